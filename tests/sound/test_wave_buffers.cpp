/*
 * Runs waves against a simulated sound system whose clock moves only when a test calls Elapse.
 * Play puts a wave's blocks into the queue of the shared output adapter, and the wave reports
 * OnPlayDone once its last buffer is back; Record keeps buffers queued at an input adapter and
 * reports each filled block. Much of the checking is about lifetime: who holds a wave while
 * buffers are out, and how buffers return after a refusal, a reset, a destroyed wave or a vanished
 * host.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/HeadlessHost.h"
#include "framework/SimulatedSound.h"
#include "sound/Wave.h"
#include "sound/WaveInWnd.h"
#include "sound/WaveOutWnd.h"

namespace {

// Remembers every notice, in order.
class CRecorder : public CWaveNotify {
 public:
  void OnBlockReceived(CWave* pWave, CWaveBlock* pBlock) override { blocks.push_back({pWave, pBlock}); }
  void OnPlayDone(CWave* pWave) override { done.push_back(pWave); }
  std::vector<std::pair<CWave*, CWaveBlock*>> blocks;
  // Waves that delete themselves can be gone when a test looks at this list, so its pointers are
  // only for comparing and must not be followed.
  std::vector<CWave*> done;
};

class WaveBuffersTest : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  // Initialized from host, so it has to stay declared after it.
  CSimulatedSoundSystem& sim = host->SimulatedSound();
  void SetUp() override { host->m_bQuiet = true; }
  // Lets the clock run and the devices deliver what is due.
  void Elapse(int64_t nMicroseconds) {
    host->AdvanceClock(nMicroseconds);
    host->FireTimers();
  }
  // An 8-bit wave at 11025 holding blocks of the given bytes.
  static CWave* MakeWave(bool bAutoDelete, const std::vector<std::vector<uint8_t>>& blocks) {
    // With bAutoDelete the wave frees itself with its last reference and the test must not delete
    // it; without it the caller owns the result.
    auto* p = new CWave(bAutoDelete);
    // A length of 0 adds no block, so the wave holds only those appended below.
    p->SetFormat(11025, 8, 0);
    for (const auto& b : blocks) {
      auto pBlock = std::make_unique<CWaveBlock>(static_cast<int32_t>(b.size()));
      std::copy(b.begin(), b.end(), pBlock->Data());
      p->m_blocks.AddTail(std::move(pBlock));
    }
    return p;
  }
};

TEST_F(WaveBuffersTest, GetSampleScales) {
  CWaveBlock b(6);
  // Read as 8 bits, a byte becomes (byte - 128) * 256, so 0xFF gives 127 * 256 = 32512. Read as 16
  // bits, the low byte comes first, so 0x34, 0x12 gives 0x1234. An index outside the block or
  // another width gives 0.
  const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12};
  std::copy(bytes, bytes + 6, b.Data());
  struct {
    int nIndex, nBits, nWant;
  } cases[] = {
      {0, 8, -32768},  {1, 8, 0},  {2, 8, 32512}, {3, 8, -256}, {0, 16, -32768}, {1, 16, 32767},
      {2, 16, 0x1234}, {3, 16, 0}, {6, 8, 0},     {-1, 8, 0},   {0, 12, 0},      {0, 32, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(b.GetSample(c.nIndex, c.nBits), c.nWant) << "index " << c.nIndex << ", " << c.nBits << " bits";
  EXPECT_EQ(b.m_nSampleCount, 0);

  auto p = std::make_unique<uint8_t[]>(4);
  uint8_t* pRaw = p.get();
  // The block takes over the array without copying it, as the equal pointer shows.
  CWaveBlock r(std::move(p), 4, 2);
  EXPECT_EQ(r.Data(), pRaw);
  EXPECT_EQ(r.m_nSize, 4);
  EXPECT_EQ(r.m_nSampleCount, 2);
}

TEST_F(WaveBuffersTest, SetFormat) {
  CWave w;
  EXPECT_EQ(w.m_format.nSamplesPerSec, 11025u);
  EXPECT_EQ(w.m_format.wBitsPerSample, 8);
  struct {
    uint32_t nRate;
    int nBits;
    bool bOK;
  } cases[] = {{11025, 8, true},   {22050, 16, true},  {44100, 8, true},   {8000, 8, false},
               {48000, 16, false}, {11025, 12, false}, {11025, 24, false}, {0, 16, false}};
  for (const auto& c : cases) {
    // Sets a known state first, so a refused call can be seen to leave both format and blocks
    // alone: the block then still has 3 * 2 = 6 bytes, while 22050 at 16 bits gets 10 * 2 = 20.
    w.SetFormat(11025, 16, 3);
    const bool bOK = w.SetFormat(c.nRate, c.nBits, 10);
    EXPECT_EQ(bOK, c.bOK) << c.nRate << "/" << c.nBits;
    const uint32_t nRate = bOK ? c.nRate : 11025;
    const int nBits = bOK ? c.nBits : 16;
    EXPECT_EQ(w.m_format.wFormatTag, 1);
    EXPECT_EQ(w.m_format.nChannels, 1);
    EXPECT_EQ(w.m_format.nSamplesPerSec, nRate);
    EXPECT_EQ(w.m_format.wBitsPerSample, nBits);
    EXPECT_EQ(w.m_format.nBlockAlign, nBits / 8);
    EXPECT_EQ(w.m_format.nAvgBytesPerSec, nRate * nBits / 8);
    ASSERT_EQ(w.m_blocks.GetCount(), 1);
    EXPECT_EQ((*w.m_blocks.begin())->m_nSize, (bOK ? 10 : 3) * nBits / 8);
  }
  CPcmFormat f;
  // Only rate and width are filled in; the byte rate of 44100 is derived by the wave. This
  // overload also drops the old block and adds none.
  f.nSamplesPerSec = 22050;
  f.wBitsPerSample = 16;
  EXPECT_TRUE(w.SetFormat(f));
  EXPECT_TRUE(w.m_blocks.IsEmpty());
  EXPECT_EQ(w.m_format.nAvgBytesPerSec, 44100u);
}

TEST_F(WaveBuffersTest, BlocksPlayInOrderAndTheDeviceClosesAfterTheLast) {
  CRecorder rec;
  CWave* a = MakeWave(true, {{1, 2, 3}, {4, 5}});
  CWave* b = MakeWave(true, {{6, 7, 8, 9}});
  // These references keep both waves readable after Play. Once they are released below, only the
  // queued buffers hold the waves.
  a->AddRef();
  b->AddRef();
  CWaveOutWnd& out = CWaveOutWnd::Get();
  ASSERT_TRUE(a->Play(nullptr, &rec));
  ASSERT_TRUE(b->Play(nullptr, &rec));
  // Blocks of both waves share one queue and one opened device.
  EXPECT_EQ(out.GetQueuedCount(), 3);
  EXPECT_EQ(a->m_nBuffersOutstanding, 2);
  EXPECT_EQ(sim.m_nOutputOpens, 1);
  EXPECT_EQ(sim.m_lastOutputFormat.nAvgBytesPerSec, 11025u);
  a->Release();
  b->Release();
  // 3 bytes at 11025 per second are 273 microseconds.
  Elapse(272);
  EXPECT_TRUE(sim.m_played.empty());
  // The exact time is 272.1 microseconds, so the block is due only at the next whole one.
  Elapse(1);
  EXPECT_EQ(sim.m_played, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(rec.done.empty()) << "a still has a buffer out";
  // The six bytes left need about 545 microseconds.
  Elapse(1000);
  EXPECT_EQ(sim.m_played, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(rec.done, (std::vector<CWave*>{a, b}));
  EXPECT_EQ(out.GetQueuedCount(), 0);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(sim.m_nOutputCloses, 1);
  EXPECT_TRUE(host->m_timers.empty()) << "no device, no timer";
  // A later wave opens the device again.
  CWave* c = MakeWave(true, {{10}});
  // No extra reference is taken here, so c may be gone once its block has played and is not
  // touched after that.
  ASSERT_TRUE(c->Play(nullptr, &rec));
  EXPECT_EQ(sim.m_nOutputOpens, 2);
  Elapse(1000);
  EXPECT_EQ(rec.done.size(), 3u);
  EXPECT_EQ(sim.m_nOutputCloses, 2);
}

TEST_F(WaveBuffersTest, RefusedPlays) {
  CRecorder rec;
  CWaveOutWnd& out = CWaveOutWnd::Get();
  {
    CWave empty;
    EXPECT_FALSE(empty.Play(nullptr, &rec));
    EXPECT_FALSE(out.IsOpen()) << "nothing queued, so the device is not kept open";
  }
  {
    // A refused buffer leaves nothing waiting: the wave is freed with its last reference.
    sim.m_bOutputRefusesBuffers = true;
    CWave* w = MakeWave(true, {{1, 2}});
    // Without this reference the failed Play would free the wave before the checks below could
    // read it. The count of 1 shows that Play gave back what it took.
    w->AddRef();
    EXPECT_FALSE(w->Play(nullptr, &rec));
    EXPECT_EQ(w->m_nBuffersOutstanding, 0);
    EXPECT_EQ(w->m_nRefCount, 1);
    EXPECT_EQ(out.GetQueuedCount(), 0);
    EXPECT_FALSE(out.IsOpen());
    w->Release();
    sim.m_bOutputRefusesBuffers = false;
  }
  {
    sim.m_bOutputFails = true;
    CWave* w = MakeWave(true, {{1}});
    w->AddRef();
    EXPECT_FALSE(w->Play(nullptr, &rec));
    EXPECT_EQ(w->m_nRefCount, 1);
    w->Release();
    // Cleared so that the next case fails for its own reason only.
    sim.m_bOutputFails = false;
  }
  {
    // Without a sound system nothing can play.
    class CNoSound : public CSoundSystem {
     public:
      int GetInputDeviceCount() override { return 0; }
      bool GetInputDeviceCaps(int, CSoundDeviceCaps&) override { return false; }
      std::unique_ptr<CSoundDevice> OpenOutput(int, const CPcmFormat&, CSoundBufferNotify*) override { return nullptr; }
      std::unique_ptr<CSoundDevice> OpenInput(int, const CPcmFormat&, CSoundBufferNotify*) override { return nullptr; }
    } none;
    host->m_pSoundSystem = &none;
    CWave w;
    // Gives the wave a block of 4 samples, so the refusal cannot come from its being empty.
    w.SetFormat(11025, 8, 4);
    EXPECT_FALSE(w.Play(nullptr, &rec));
    // The host must let go of the pointer before none goes out of scope.
    host->m_pSoundSystem = nullptr;
  }
  EXPECT_TRUE(rec.done.empty());
  EXPECT_TRUE(sim.m_played.empty());
}

TEST_F(WaveBuffersTest, ResetAndDestructionGiveEveryBufferBack) {
  CRecorder rec;
  CWaveOutWnd& out = CWaveOutWnd::Get();
  CWave* a = MakeWave(true, {{1}, {2}});
  ASSERT_TRUE(a->Play(nullptr, &rec));
  auto owned = std::unique_ptr<CWave>(MakeWave(false, {{3}, {4}}));
  ASSERT_TRUE(owned->Play(nullptr, &rec));
  EXPECT_EQ(out.GetQueuedCount(), 4);
  // The owner drops its wave while it plays: every buffer comes back at once,
  // and the dying wave tells nobody.
  owned.reset();
  EXPECT_EQ(out.GetQueuedCount(), 0);
  // Taking back the buffers of the destroyed wave empties the whole queue, so a finishes early as
  // well and is reported.
  EXPECT_EQ(rec.done, std::vector<CWave*>{a});
  EXPECT_FALSE(out.IsOpen());

  CWave* b = MakeWave(true, {{5}, {6}, {7}});
  ASSERT_TRUE(b->Play(nullptr, &rec));
  out.Reset();
  EXPECT_EQ(out.GetQueuedCount(), 0);
  // Three buffers of b return but only one notice is added, because a wave reports after its last
  // buffer.
  EXPECT_EQ(rec.done.size(), 2u);
  EXPECT_EQ(rec.done.back(), b);
  // Gives the device ample time to show that it has really dropped the buffers.
  Elapse(100000);
  EXPECT_TRUE(sim.m_played.empty()) << "reset buffers are not played";
}

TEST_F(WaveBuffersTest, TheHostGoingAwayReturnsQueuedBuffers) {
  CRecorder rec;
  auto pHost = std::make_unique<CHeadlessHost>();
  pHost->m_bQuiet = true;
  SetQuibHost(pHost.get());
  CWave* w = MakeWave(true, {{1}, {2}});
  ASSERT_TRUE(w->Play(nullptr, &rec));
  // The output adapter outlives the host, so the host's end has to return the buffers still queued
  // there.
  pHost.reset();
  // The next Play must reach the fixture's host, because sim refers to that host's devices.
  SetQuibHost(&*host);
  EXPECT_EQ(rec.done, std::vector<CWave*>{w});
  EXPECT_EQ(CWaveOutWnd::Get().GetQueuedCount(), 0);
  // The adapter opens the new host's device.
  CWave* v = MakeWave(true, {{3}});
  ASSERT_TRUE(v->Play(nullptr, &rec));
  Elapse(1000);
  EXPECT_EQ(sim.m_played, std::vector<uint8_t>{3});
}

TEST_F(WaveBuffersTest, RecordingKeepsTwoBuffersQueued) {
  // A rising ramp gives each sample its own value, so a lost, repeated or swapped sample is
  // noticed; 400 samples reach 2793, well within 16 bits.
  sim.m_inputs[0].fnSample = [](int64_t n) { return static_cast<int32_t>(n * 7); };
  CRecorder rec;
  CWaveInWnd in;
  CWave w;
  w.SetFormat(11025, 16, 0);
  ASSERT_TRUE(w.Record(&in, 200, &rec));
  // While one buffer fills, the next already waits, so there is no gap when a full one is handed
  // over.
  EXPECT_EQ(in.GetQueuedCount(), 2);
  EXPECT_EQ(sim.m_nLastInputDevice, 0) << "the default device";
  EXPECT_EQ(sim.m_lastInputFormat.wBitsPerSample, 16);
  // 100 samples per buffer: one every 9070.3 microseconds.
  Elapse(9070);
  EXPECT_TRUE(rec.blocks.empty());
  Elapse(1);
  ASSERT_EQ(rec.blocks.size(), 1u);
  // Three buffers fall due in a single step, and each must be replaced in the queue at its proper
  // time for the ramp to go on unbroken.
  Elapse(9071 * 3);
  ASSERT_EQ(rec.blocks.size(), 4u);
  EXPECT_EQ(in.GetQueuedCount(), 2);
  ASSERT_EQ(w.m_blocks.GetCount(), 4);
  // Runs on across all blocks, so it is both the expected position in the ramp and, divided by
  // 100, the index of the block.
  int64_t n = 0;
  for (const auto& pBlock : w.m_blocks) {
    EXPECT_EQ(pBlock->m_nSize, 200);
    EXPECT_EQ(pBlock->m_nSampleCount, 100);
    // The notice names the very block that the wave keeps in its list.
    EXPECT_EQ(rec.blocks[static_cast<size_t>(n / 100)].second, pBlock.get());
    for (int i = 0; i < 100; ++i, ++n) ASSERT_EQ(pBlock->GetSample(i, 16), n * 7) << "sample " << n;
  }
  // Reset hands the queued buffers back empty; nothing more is recorded.
  in.Reset();
  EXPECT_EQ(in.GetQueuedCount(), 0);
  Elapse(100000);
  EXPECT_EQ(w.m_blocks.GetCount(), 4);
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(sim.m_nInputCloses, 1);
}

TEST_F(WaveBuffersTest, RecordingStopsWhenItsWaveGoes) {
  CRecorder rec;
  CWaveInWnd in;
  {
    CWave w;
    w.SetFormat(11025, 8, 0);
    ASSERT_TRUE(w.Record(&in, 100, &rec));
    // At 8 bits the 100 bytes are 100 samples, or 9071 microseconds, so exactly one buffer is
    // full.
    Elapse(10000);
    EXPECT_EQ(rec.blocks.size(), 1u);
  }
  // The dying wave detaches itself from the adapter, which lives longer, so no later buffer can
  // reach it.
  EXPECT_EQ(in.GetWave(), nullptr);
  EXPECT_EQ(in.GetQueuedCount(), 0);
  Elapse(100000);
  EXPECT_EQ(rec.blocks.size(), 1u);
}

TEST_F(WaveBuffersTest, InputOpenKeepsTheOpenDevice) {
  sim.m_inputs = {{"A"}, {"B", false, true}};
  CWaveInWnd in;
  // The derived fields are set by hand to match 16 bits: 2 bytes per sample and 11025 * 2 bytes
  // per second.
  CPcmFormat f16;
  f16.wBitsPerSample = 16;
  f16.nBlockAlign = 2;
  f16.nAvgBytesPerSec = 22050;
  EXPECT_FALSE(in.Open(1, f16)) << "device B takes only 8 bits";
  EXPECT_FALSE(in.Open(2, f16)) << "no such device";
  EXPECT_TRUE(in.Open(1, CPcmFormat{}));
  EXPECT_EQ(sim.m_nLastInputDevice, 1);
  // Open again only asks about the format.
  EXPECT_FALSE(in.Open(0, f16));
  // Device number 0 has no effect while device 1 is open: the call succeeds without opening
  // anything, which is why the count stays at 1.
  EXPECT_TRUE(in.Open(0, CPcmFormat{}));
  EXPECT_EQ(sim.m_nInputOpens, 1);
}

}  // namespace
