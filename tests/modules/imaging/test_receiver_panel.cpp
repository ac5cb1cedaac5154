// The receivers' panel: the level meter's reading, and the SSTV Receiver
// feeding its receive view the picture it receives, the one it saved, and
// the gallery of its folder.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/sstv/SSTVEncoder.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "modules/imaging/ReceiverPanel.h"
#include "pictures/PngFile.h"
#include "tests/kernels/sstv/SstvSignals.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

// One recorded DrawPicture call. pBits is borrowed from the view that painted, so it must be read
// before the view changes or frees its picture.
struct CDrawn {
  CRect rcSrc;
  const uint8_t* pBits;
};

// A paint target that draws nothing and only records the pictures it is handed, in call order.
// Blits and fills are ignored.
class CPictureTarget : public CPaintTarget {
 public:
  std::vector<CDrawn> drawn;
  void Blit(int, int, int, int, const CBitmapView&, int, int) override {}
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect&, uint8_t) override {}
  void DrawPicture(const CRect&, const CColorPictureView& src, const CRect& rcSrc, bool) override {
    drawn.push_back({rcSrc, src.pBits});
  }
};

}  // namespace

TEST(ReceiverPanel, LevelMeterReadsDecibelsOfFullScale) {
  // One second of samples holds 1000 whole cycles. A full-scale sine has a mean square of 0.5, and
  // 10 log10(0.5) is -3.01 dB.
  std::vector<double> x(11025);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(6.28318530718 * 1000.0 * static_cast<double>(i) / 11025.0);
  EXPECT_NEAR(SignalLevelDb(x.data(), static_cast<int32_t>(x.size())), -3.01, 0.02);
  // A hundredth of the amplitude is 40 dB less, so -3.01 becomes -43.01.
  for (double& v : x) v *= 0.01;
  EXPECT_NEAR(SignalLevelDb(x.data(), static_cast<int32_t>(x.size())), -43.01, 0.02);
  std::vector<double> silence(100, 0.0);
  // Silence has no finite level in decibels, so it reads as the floor of -200, and so does an
  // empty block with a null pointer.
  EXPECT_EQ(SignalLevelDb(silence.data(), 100), -200.0);
  EXPECT_EQ(SignalLevelDb(nullptr, 0), -200.0);
  EXPECT_EQ(MeterLevelDb(-40.0, -10.0), -10.0);  // rises at once
  EXPECT_EQ(MeterLevelDb(-10.0, -60.0), -11.5);  // falls slowly
  // A fall is limited to 1.5 dB per call. From -10 to -11 is only 1 dB, so the meter goes straight
  // to the new level.
  EXPECT_EQ(MeterLevelDb(-10.0, -11.0), -11.0);
}

TEST(ReceiverPanel, TheSSTVReceiverShowsThePictureItReceives) {
  // Declared before the run, so it is destroyed after the receiver that saves into its folder.
  rxtest::CScratch scratch;
  rxtest::CRxRun<CActionSSTVReceiver, 1024> run;
  run.rx.m_bAutoSave = 1;
  run.rx.m_strSaveFolder = scratch.dir.string();
  const sstv::SMode& m = *sstv::FindMode(8);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  sstv::CEncoder enc(11025.0, 0.5);
  enc.Vis(m.nVis);
  for (int32_t n = 0; n < m.SentLines(); ++n) enc.Line(m, pic, n);
  std::vector<double> x = sstvtest::Silence(11025.0, 300);
  sstvtest::Append(x, enc.Take());
  sstvtest::Append(x, sstvtest::Silence(11025.0, 2 * m.dLineMs + 300));
  CReceiveView& view = run.rx.View();
  view.OnSize(600, 500);
  ASSERT_TRUE(run.rx.Start(2, true));
  // Only the first half of the signal goes in here, so that status and painting can be checked
  // while the picture is still arriving.
  ASSERT_TRUE(run.Feed({x.begin(), x.begin() + static_cast<long>(x.size() / 2)}));
  EXPECT_EQ(view.Status().strMode, "Robot 36 (VIS 8)");
  EXPECT_EQ(view.Status().strLines.rfind("Lines ", 0), 0u);
  EXPECT_GT(view.Status().dSync, 0.5);
  EXPECT_GT(view.Status().dLevelDb, -12.0);
  CPictureTarget t;
  view.OnPaint(t);
  ASSERT_FALSE(t.drawn.empty());
  EXPECT_EQ(t.drawn.front().rcSrc, CRect(0, 0, 320, 240));
  ASSERT_TRUE(run.Feed({x.begin() + static_cast<long>(x.size() / 2), x.end()}));
  // The finished picture stays in view, in the colours saved, and is in the gallery.
  ASSERT_FALSE(run.rx.m_strLastSaved.empty());
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(run.rx.m_strLastSaved, png));
  // Drops the records of the earlier paint, so that front() below is the finished picture and not
  // the half-received one.
  t.drawn.clear();
  view.OnPaint(t);
  ASSERT_FALSE(t.drawn.empty());
  // Compares byte for byte with the file read back, which needs the view's picture to have the
  // same channel order and row length as the decoded PNG.
  EXPECT_EQ(std::vector<uint8_t>(t.drawn.front().pBits, t.drawn.front().pBits + png.pixels.size()), png.pixels);
  ASSERT_EQ(view.Gallery().Count(), 1u);
  EXPECT_EQ(view.Gallery().At(0).strPath, run.rx.m_strLastSaved);
  run.rx.Stop();
  // A negative value stands for no sync reading once the receiver has stopped.
  EXPECT_LT(view.Status().dSync, 0.0);
}
