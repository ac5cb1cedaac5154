// Both displays in a process list behind the signal generator, run by the
// scheduler with their panels open.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/AppPalette.h"
#include "modules/audio/ActionSigGen.h"
#include "controls/RegisterControls.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionWaveView.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"

namespace {

// Sends one known tone down the list and checks what each display kept of it: the trace for its
// amplitude, the spectrum for its frequency and height. The run is started once, then advanced by
// hand with idle steps before anything is read.
TEST(DisplayChain, GeneratorThroughOscilloscopeAndSpectrum) {
  RegisterControlClasses();
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  host->m_pPalette = &palette;
  CActionList list;
  auto* gen = new CActionSigGen;
  gen->m_settings.dFrequency = 2000.0;
  gen->m_settings.dAmplitude = 0.5;
  auto* scope = new CActionWaveView;
  auto* spectrum = new CActionSpectrumView;
  list.AddTail(gen);
  list.AddTail(scope);
  list.AddTail(spectrum);
  list.AddTail(new CActionEnd);
  list.Renumber();
  list.CreatePanels();
  scope->GetScreen().OnSize(300, 240);
  spectrum->GetScreen().OnSize(300, 200);

  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  for (int i = 0; i < 6; ++i) run.IdleStep();
  EXPECT_TRUE(host->m_messages.empty());

  ASSERT_EQ(scope->m_trace.size(), 512u);
  double dMax = 0.0;
  for (double d : scope->m_trace) dMax = std::max(dMax, d);
  // 2000 / 11025 reduces to 80 / 441, so 512 samples cover all 441 phases and one lands almost on
  // the crest.
  EXPECT_NEAR(dMax, 0.5, 0.01);

  // 2000 Hz in 512-point transforms: bin 2000 * 512 / 11025 = 92.9.
  const CDspRecord* s = spectrum->GetSpectrum().Get();
  ASSERT_EQ(s->m_nCount, 256);
  int nPeak = 0;
  for (int k = 0; k < 256; ++k)
    if (s->Doubles()[k] > s->Doubles()[nPeak]) nPeak = k;
  EXPECT_EQ(nPeak, 93);
  // A sine of amplitude A peaks near A * N / 2, here 128; the 10 % leaves room for the tone lying
  // 0.12 bin off centre.
  EXPECT_NEAR(s->Doubles()[nPeak], 0.5 * 256, 0.5 * 256 * 0.1);
}

}  // namespace
