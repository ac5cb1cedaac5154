// The pictures the displays draw, pixel for pixel: a digest of each screen
// for fixed inputs, taken from the drawing code before it was made faster.
// A changed digest means a changed picture, which must be a deliberate one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "framework/FontRasterizer.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

using testsupport::Palette;

// Ink in a checker of 5 x 9 cells per character, so text placement counts.
class CCheckerFont : public CFontRasterizer {
 public:
  // The size ignores font and scale, so the layout in the digests does not depend on the fonts of
  // the machine.
  CSize GetTextExtent(EStockFont, const std::string& str, double) override {
    return {static_cast<int32_t>(str.size()) * 5, 9};
  }
  // Neighbouring cells differ, so text moved by one pixel in x or y swaps ink and background and
  // changes the digest.
  void Render(EStockFont, const std::string&, double, uint8_t* pMask, int cx, int cy, int nStride) override {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) pMask[y * nStride + x] = static_cast<uint8_t>((x + y) % 2);
  }
};

// Each byte is mixed in before a multiplication modulo 2^64, so its position counts as well as its
// value. The loop covers the whole surface buffer.
uint64_t Digest(CScreenWnd& screen) {
  CDIBSurface& s = screen.GetSurface();
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < s.GetBitsSize(); ++i) h = (h ^ s.GetBits()[i]) * 1099511628211ull;
  return h;
}

// Two steady tones and one of rising frequency, without any random part. The amplitudes add up to
// 0.95, so no sample reaches 1.
CDspRecordRef Tones(int32_t n) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, dspDOUBLE);
  r->m_nCount = n;
  for (int i = 0; i < n; ++i)
    r->Doubles()[i] = 0.7 * std::sin(0.57 * i) + 0.2 * std::sin(2.1 * i + 0.3) + 0.05 * std::cos(0.013 * i * i);
  return r;
}

class DisplayPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    SetFontRasterizer(&font);
  }
  // Runs before the members are destroyed, so the global rasterizer pointer never outlives font.
  void TearDown() override { SetFontRasterizer(nullptr); }
  // Empties the output queue after each record, as nothing downstream takes it.
  template <typename T>
  void Pass(T& view, const CDspRecordRef& r) {
    view.m_qIn.AddTail(r);
    view.Process(0, 0);
    view.m_qOut.RemoveAll();
  }
  CScopedHeadlessHost host;
  CCheckerFont font;
};

TEST_F(DisplayPictures, SpectrumAnalyser) {
  CActionSpectrumView view;
  view.CreatePanel();
  view.GetScreen().OnSize(307, 230);
  Pass(view, Tones(512));
  EXPECT_EQ(Digest(view.GetScreen()), 5319225905757486441ull) << "linear";
  // No record follows the click, so this digest covers a redraw of the data already shown.
  view.OnScreenLButtonDown(0, CScreenWnd::kLButton, CPoint{40, 190});
  EXPECT_EQ(Digest(view.GetScreen()), 16632339516211734067ull) << "cursor low left";
  view.GetScreen().OnSize(421, 173);
  Pass(view, Tones(1024));
  EXPECT_EQ(Digest(view.GetScreen()), 4795978749527985914ull) << "1024 points";
}

TEST_F(DisplayPictures, Oscilloscope) {
  CActionWaveView view;
  view.CreatePanel();
  view.GetScreen().OnSize(307, 230);
  Pass(view, Tones(512));
  EXPECT_EQ(Digest(view.GetScreen()), 16878755542976893807ull) << "defaults";
  auto* pX = dynamic_cast<CUpDnCtl*>(view.GetPanel()->GetCustom(IDC_WAVE_XSCALE));
  auto* pY = dynamic_cast<CUpDnCtl*>(view.GetPanel()->GetCustom(IDC_WAVE_YSCALE));
  // dynamic_cast yields null for a missing control or one of another class; the test stops here
  // instead of dereferencing it.
  ASSERT_TRUE(pX && pY);
  // The steps build on each other: each digest includes the settings made before it, with the one
  // record passed above.
  pX->SetIndex(12);  // 100 us/div
  pY->SetIndex(6);   // 100 mU/div
  EXPECT_EQ(Digest(view.GetScreen()), 5657347077015836479ull) << "fast, sensitive";
  pX->SetIndex(3);  // 100 ms/div
  auto* pKnob = dynamic_cast<CRotaryCtl*>(view.GetPanel()->GetCustom(IDC_WAVE_YPOS));
  ASSERT_TRUE(pKnob);
  pKnob->SetPos(70);
  // After setting the knob, the test hands the view the scroll message itself.
  view.OnHScroll(SB_THUMBPOSITION, 70, IDC_WAVE_YPOS);
  EXPECT_EQ(Digest(view.GetScreen()), 2164862774500365555ull) << "slow, raised";
}

}  // namespace
