// Loads arbitrary bytes as one module's settings block, for every module
// class: the first byte picks the class, the rest is its block. A block that
// loads must store, what it stores must load again to the same bytes, and
// the module must start, take a record and stop without crashing or taking
// memory without bound (the fuzzer's limits catch that).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "engine/Action.h"
#include "engine/ActionClasses.h"
#include "engine/DspRecord.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"

namespace {

CHeadlessHost& Host() {
  static CHeadlessHost* pHost = [] {
    auto* p = new CHeadlessHost;
    p->m_bQuiet = true;
    SetQuibHost(p);
    RegisterAllActionClasses();
    return p;
  }();
  return *pHost;
}

bool Store(CAction& a, std::vector<uint8_t>& out) {
  CArchive ar;
  a.Serialize(ar);
  if (ar.Failed()) return false;
  out = ar.Buffer();
  return true;
}

// The module's input: noise at the rate of a sound card, or (bLine) a
// picture line of noise, for the modules that take pictures.
CDspRecordRef Noise(uint32_t nSeed, bool bLine) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(bLine ? 320 : 512, bLine ? dspRGBQUAD : dspDOUBLE);
  r->m_nCount = r->m_nSize;
  for (int i = 0; i < r->m_nCount; ++i) {
    nSeed = nSeed * 1103515245u + 12345u;
    if (bLine)
      r->Quads()[i] = RGBQUAD{static_cast<uint8_t>(nSeed >> 8), static_cast<uint8_t>(nSeed >> 16),
                              static_cast<uint8_t>(nSeed >> 24), 0};
    else
      r->Doubles()[i] = static_cast<double>(static_cast<int32_t>(nSeed)) / 2147483648.0;
  }
  return r;
}

// Modules whose settings name files are not run: a fuzzed path could name
// any file on the machine (the file readers have fuzz targets of their own).
// The receivers run with auto save off, for the same reason.
bool MayRun(CAction& a) {
  const std::string strClass = ActionClassName(&a);
  if (strClass == "CActionWaveSave" || strClass == "CActionWaveFile" || strClass == "CActionDIBFile") return false;
  if (auto* p = dynamic_cast<CActionSSTVReceiver*>(&a)) p->m_bAutoSave = 0;
  if (auto* p = dynamic_cast<CActionFAXReceiver*>(&a)) p->m_bAutoSave = 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CHeadlessHost& host = Host();
  const std::vector<CAvailableProcess>& classes = AvailableProcesses();
  if (nSize < 1 || classes.empty()) return 0;
  const CAvailableProcess& c = classes[pData[0] % classes.size()];
  {
    CAction* p = c.pfnCreate();
    p->AddRef();
    CArchive ar(pData + 1, nSize - 1);
    p->Serialize(ar);
    if (!ar.Failed()) {
      std::vector<uint8_t> first, second;
      if (!Store(*p, first)) std::abort();
      CAction* q = c.pfnCreate();
      q->AddRef();
      CArchive again(first);
      q->Serialize(again);
      if (again.Failed() || !Store(*q, second) || second != first) std::abort();
      q->Release();
      // What a loaded module does with its settings: start as the second
      // step of a chain, take a record, finish and stop.
      p->SetStep(2);
      if (MayRun(*p) && p->Start(2, true)) {
        // An odd length feeds a picture line, an even one sound.
        p->m_qIn.AddTail(Noise(static_cast<uint32_t>(nSize), (nSize & 1) != 0));
        p->Process(1, 0);
        for (int i = 0; i < 4 && p->Finishing(); ++i) {
        }
        p->Stop();
      }
      p->SetStep(0);
    }
    p->Release();
  }
  host.ClearMessages();
  host.m_answers.clear();
  return 0;
}
