// Moving one 512-sample record through a chain of pass-through actions,
// driven by the scheduler step: cost per hop and heap allocations per hop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"

namespace {
std::atomic<long> g_nAllocs{0};
}

// Counts allocations; the replaced pair keeps new and delete matched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  ++g_nAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {
// Emits the same record once per step.
class CBenchSource : public CAction {
 public:
  CBenchSource() {
    m_rec.NewRecord();
    m_rec->Allocate(512, dspDOUBLE);
    m_rec->m_nCount = 512;
  }
  bool Process(int32_t, int32_t) override {
    PutOutput(m_rec);
    return true;
  }
  CDspRecordRef m_rec;
};

void BM_SchedulerHop(benchmark::State& state) {
  const int nPass = static_cast<int>(state.range(0));
  CActionList list;
  list.AddTail(new CBenchSource);
  for (int i = 0; i < nPass; ++i) list.AddTail(new CAction);
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  run.Run();
  for (int i = 0; i < 100; ++i) run.IdleStep();  // warm up the queues
  long nAllocs0 = g_nAllocs.load();
  for (auto _ : state) run.IdleStep();
  long nAllocs = g_nAllocs.load() - nAllocs0;
  // Hops: source -> pass-throughs -> End, one per action after the source.
  const double nHops = static_cast<double>(state.iterations()) * (nPass + 1);
  state.counters["ns_per_hop"] =
      benchmark::Counter(nHops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_hop"] = static_cast<double>(nAllocs) / nHops;
  run.Stop();
  run.IdleStep();
}
}  // namespace

BENCHMARK(BM_SchedulerHop)->Arg(20);
