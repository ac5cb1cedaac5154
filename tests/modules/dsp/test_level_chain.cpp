// Level controls and the FIR filter in a process list run by the scheduler,
// with knobs turned in the middle of the run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionDCOffset.h"
#include "modules/dsp/ActionFIR.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionSquelch.h"
#include "modules/dsp/FirDialog.h"
#include "modules/dsp/LevelPanels.h"

namespace {

// Emits one record of 256 samples of a constant 0.1 per step.
class CConstSource : public CAction {
 public:
  bool Process(int32_t, int32_t) override {
    CDspRecordRef ref;
    ref.NewRecord();
    ref->Allocate(256, dspDOUBLE);
    ref->m_nCount = 256;
    for (int i = 0; i < 256; ++i) ref->Doubles()[i] = 0.1;
    ref->m_nSequence = m_nNext++;
    PutOutput(ref);
    return true;
  }
  int m_nNext = 0;
};

// Keeps the first sample and the sequence number of what reaches it.
class CCollector : public CAction {
 public:
  bool Process(int32_t, int32_t) override {
    CDspRecordRef ref;
    while (GetInput(ref)) {
      m_first.push_back(ref->m_nCount ? ref->Doubles()[0] : 0.0);
      m_seq.push_back(ref->m_nSequence);
    }
    return true;
  }
  std::vector<double> m_first;
  std::vector<int32_t> m_seq;
};

void TurnKnob(CAction* p, int nPos) {
  CRotaryCtl* k = FindKnob(p->GetPanel());
  k->SetPos(nPos);
  k->GetParentClient()->OnHScroll(SB_THUMBPOSITION, nPos, k->GetCtrlID());
}

TEST(LevelChain, KnobsTurnedDuringARunReachTheOutput) {
  RegisterControlClasses();
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionList list;
  auto* src = new CConstSource;
  auto* gain = new CActionGain;
  auto* offset = new CActionDCOffset;
  auto* squelch = new CActionSquelch;
  auto* fir = new CActionFIR;
  auto* sink = new CCollector;
  for (CAction* p : std::vector<CAction*>{src, gain, offset, squelch, fir, sink, new CActionEnd}) list.AddTail(p);
  list.Renumber();
  list.CreatePanels();
  fir->GetPanel()->UserClick(IDC_FIR_ALLPASS);
  TurnKnob(squelch, 50);  // 0.5: only records reaching it pass

  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  for (int i = 0; i < 10; ++i) run.IdleStep();
  EXPECT_TRUE(sink->m_first.empty());  // 0.1 stays below the squelch
  TurnKnob(gain, 400);                 // x 100
  TurnKnob(offset, 50);                // -5.0
  for (int i = 0; i < 10; ++i) run.IdleStep();
  ASSERT_FALSE(sink->m_first.empty());
  EXPECT_EQ(sink->m_first[0], 0.1 * 100.0 + (50 - 100) * 0.1);
  // The filter designed anew mid-run starts from silence.
  fir->GetPanel()->UserClick(IDC_FIR_LOWPASS);
  const size_t nBefore = sink->m_first.size();
  for (int i = 0; i < 10; ++i) run.IdleStep();
  ASSERT_GT(sink->m_first.size(), nBefore);
  EXPECT_EQ(sink->m_first[nBefore], fir->GetCoefficient(0) * 5.0);
  run.Stop();
  run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(host->m_messages.empty());
}

}  // namespace
