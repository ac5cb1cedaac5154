// The waterfall display draws its history, automatic levels and trace from
// the analyser's quick levels: the picture is the one its exact levels give.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "display/WaterfallWnd.h"
#include "tests/controls/ControlTestUtil.h"
#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "kernels/WaterfallAnalyser.h"

namespace {

using testsupport::Palette;

std::vector<uint8_t> Picture(CWaterfallWnd& wnd) {
  CDIBSurface& s = wnd.GetSurface();
  std::vector<uint8_t> px;
  for (int y = 0; y < s.GetHeight(); ++y) px.insert(px.end(), s.GetPixelPtr(0, y), s.GetPixelPtr(0, y) + s.GetWidth());
  return px;
}

TEST(WaterfallWnd, QuickLevelsDrawTheExactPicture) {
  std::mt19937 rng(17);
  std::normal_distribution<double> noise(0.0, 0.2);
  const double w = 2.0 * std::numbers::pi / 256;
  const struct {
    const char* pszName;
    std::function<double(int)> f;
  } cases[] = {
      {"noise", [&](int) { return noise(rng); }},
      {"silence", [](int) { return 0.0; }},
      // Whole decibels: 0 dBFS in bin 0, -20 dBFS, a full-scale sine on bin 32.
      {"full-scale constant", [](int) { return 1.0; }},
      {"constant of a tenth", [](int) { return 0.1; }},
      {"sine on a bin", [w](int i) { return std::sin(w * 32 * i); }},
      {"tone in noise", [&](int i) { return 0.5 * std::sin(w * 40.5 * i) + 1e-3 * noise(rng); }},
  };
  for (const auto& c : cases) {
    for (int32_t nPeakHold : {0, 1}) {
      CWaterfallSettings s;
      s.nFFTSize = 256;
      s.nAutoLevels = 1;
      s.nPeakHold = nPeakHold;
      CWaterfallAnalyser a;
      ASSERT_TRUE(a.Configure(256, kWaterfallHann, 11025.0));
      a.SetPeakHold(nPeakHold != 0);
      CWaterfallWnd quick, exact;
      for (CWaterfallWnd* p : {&quick, &exact}) {
        p->Create(nullptr, &s, &a, Palette());
        p->ClearHistory();
        p->OnSize(300, 200);
      }
      std::vector<double> x(256 * 6);
      for (size_t i = 0; i < x.size(); ++i) x[i] = c.f(static_cast<int>(i));
      int nSpectra = 0;
      for (size_t i = 0; i < x.size();) {
        i += static_cast<size_t>(a.Feed(x.data() + i, static_cast<int32_t>(x.size() - i)));
        if (!a.HasNewSpectrum()) continue;
        ++nSpectra;
        quick.AddLine(a);
        quick.Render();
        const std::vector<uint8_t> pxQuick = Picture(quick);
        // Reading the exact levels makes them; the trace is drawn from them.
        exact.AddLine(a.GetLevels().data(), a.GetBinCount());
        exact.Render();
        EXPECT_EQ(pxQuick, Picture(exact)) << c.pszName << ", peak hold " << nPeakHold << ", spectrum " << nSpectra;
        EXPECT_EQ(quick.GetFloorDb(), exact.GetFloorDb()) << c.pszName;
        EXPECT_EQ(quick.GetRangeDb(), exact.GetRangeDb()) << c.pszName;
        EXPECT_EQ(std::memcmp(quick.GetHistoryLine(0), exact.GetHistoryLine(0), sizeof(float) * a.GetBinCount()), 0)
            << c.pszName;
      }
      EXPECT_GE(nSpectra, 5) << c.pszName;
    }
  }
}

// Levels whose floats lie on the middle between two floats (where the
// quick value may round the other way) and a hair either side of it.
TEST(WaterfallWnd, LevelsOnTheMiddleBetweenFloatsKeepTheirExactFloats) {
  const double b = FastScaledLog10Bound(10.0);
  std::vector<double> e, q;
  for (float f : {-60.0f, -123.4f, -0.5f, -299.9f, 3.25f}) {
    const double dMid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 0.0f))) / 2;
    for (double d : {dMid, std::nextafter(dMid, -1e9), std::nextafter(dMid, 1e9)})
      for (double dPush : {0.9 * b, -0.9 * b}) e.push_back(d), q.push_back(d + dPush);
  }
  const int32_t n = static_cast<int32_t>(e.size());
  CWaterfallSettings s;
  s.nAutoLevels = 1;
  CWaterfallWnd quick, exact;
  for (CWaterfallWnd* p : {&quick, &exact}) {
    p->Create(nullptr, &s, nullptr, Palette());
    p->OnSize(300, 200);
  }
  quick.AddLine(CBoundedLevels{q.data(), n, b, [&](int32_t k) { return e[static_cast<size_t>(k)]; }, -300.0});
  exact.AddLine(e.data(), n);
  for (int32_t k = 0; k < n; ++k)
    EXPECT_EQ(std::bit_cast<uint32_t>(quick.GetHistoryLine(0)[k]), std::bit_cast<uint32_t>(static_cast<float>(e[k])))
        << e[k];
  EXPECT_EQ(quick.GetFloorDb(), exact.GetFloorDb());
  EXPECT_EQ(quick.GetRangeDb(), exact.GetRangeDb());
  quick.Render();
  exact.Render();
  EXPECT_EQ(Picture(quick), Picture(exact));
}

class CRatioSite : public CFakeSite {
 public:
  explicit CRatioSite(double d) : dRatio(d) {}
  double dRatio;
  double GetPixelRatio() const override { return dRatio; }
};

// On a screen of twice (or one and a half times) the pixels a history line
// is a logical pixel high: as many lines, the same span of time, as at 1x,
// each line whole rows of one colour; the readout reads the line under the
// pointer.
TEST(WaterfallWnd, ALineIsALogicalPixelHighOnAnyScreen) {
  CWaterfallSettings s;
  s.nAutoLevels = 0;  // floor -100, range 80: a line's level is its colour
  CWaterfallAnalyser a;
  CWaterfallWnd one;
  one.Create(nullptr, &s, &a, Palette());
  one.OnSize(300, 200);
  const int nLines = one.GetWaterfallRows();
  ASSERT_EQ(nLines, 200 - 50 - CWaterfallWnd::kScaleHeight);
  std::vector<double> levels(static_cast<size_t>(a.GetBinCount()));
  auto Feed = [&](CWaterfallWnd& wnd) {
    for (int j = 0; j < nLines + 5; ++j) {
      std::fill(levels.begin(), levels.end(), -100.0 + (j * 7 % 80));
      wnd.AddLine(levels.data(), a.GetBinCount());
    }
    wnd.Render();
  };
  Feed(one);
  for (double r : {2.0, 1.5}) {
    SCOPED_TRACE(r);
    CRatioSite site(r);
    CWaterfallWnd wnd;
    wnd.AttachSite(&site);
    wnd.Create(nullptr, &s, &a, Palette());
    wnd.OnSize(static_cast<int>(300 * r), static_cast<int>(200 * r));
    EXPECT_EQ(wnd.GetWaterfallRows(), nLines);
    EXPECT_EQ(wnd.GetWaterfallTop(), static_cast<int>(one.GetWaterfallTop() * r));
    Feed(wnd);
    const int nTop = wnd.GetWaterfallTop(), nTop1 = one.GetWaterfallTop();
    for (int y = nTop; y < wnd.GetSurface().GetHeight(); ++y) {
      const int i = wnd.LineAt(y - nTop);
      ASSERT_LT(i, nLines);
      EXPECT_GE(y - nTop, wnd.LineTop(i));
      EXPECT_LT(y - nTop, wnd.LineTop(i + 1));
      EXPECT_EQ(wnd.LineTop(i + 1) - wnd.LineTop(i), r == 2.0 ? 2 : 1 + i % 2);
      for (int x : {0, 100, static_cast<int>(300 * r) - 1})
        ASSERT_EQ(*wnd.GetSurface().GetPixelPtr(x, y), *one.GetSurface().GetPixelPtr(x * 300 / wnd.GetSurface().GetWidth(), nTop1 + i))
            << "row " << y << ", line " << i;
    }
    // The pointer on the lower row of line 9 reads line 9's level.
    wnd.OnMouseMove(CPoint{50, nTop + wnd.LineTop(10) - 1});
    double dHz = 0.0, dLevel = 0.0;
    bool bLevel = false;
    ASSERT_TRUE(wnd.GetReadout(dHz, dLevel, bLevel));
    EXPECT_TRUE(bLevel);
    EXPECT_EQ(dLevel, one.GetHistoryLine(9)[0]);
    wnd.AttachSite(nullptr);
  }
}

// Digital silence (a null sink) reads sensibly: the automatic levels rest at
// the lowest automatic floor instead of the analyser's floor for empty bins,
// and the sound after it gets the levels and pixels a window that never saw
// the silence gives it. The quietest noise a 24-bit card gives stays above
// that floor at every FFT size.
TEST(WaterfallWnd, AutomaticLevelsAfterDigitalSilence) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lsb(-1.0, 1.0);
  const double q = std::ldexp(1.0, -23);
  const double w = 2.0 * std::numbers::pi * 1000.0 / 11025.0;
  const struct {
    const char* pszName;
    std::function<double(int)> f;
  } sounds[] = {
      // Triangular dither of one step of 24 bits, quantised.
      {"24-bit dither", [&](int) { return std::round((lsb(rng) + lsb(rng)) / 2.0) * q; }},
      {"tone in 16-bit noise", [&](int i) { return 0.3 * std::sin(w * i) + std::round(lsb(rng) * 2.0) / 32768.0; }},
  };
  for (int32_t nSize : {2048, CWaterfallAnalyser::kMaxSize}) {
    for (const auto& sound : sounds) {
      SCOPED_TRACE(testing::Message() << sound.pszName << ", FFT " << nSize);
      CWaterfallSettings s;
      s.nFFTSize = nSize;
      s.nAutoLevels = 1;
      CWaterfallAnalyser a;
      ASSERT_TRUE(a.Configure(nSize, kWaterfallHann, 11025.0));
      CWaterfallWnd afterSilence, fresh;
      for (CWaterfallWnd* p : {&afterSilence, &fresh}) {
        p->Create(nullptr, &s, &a, Palette());
        p->ClearHistory();
        p->OnSize(300, 200);
      }
      std::vector<double> x(static_cast<size_t>(nSize) * 4, 0.0);
      auto Feed = [&](bool bBoth) {
        for (size_t i = 0; i < x.size();) {
          i += static_cast<size_t>(a.Feed(x.data() + i, static_cast<int32_t>(x.size() - i)));
          if (!a.HasNewSpectrum()) continue;
          afterSilence.AddLine(a);
          if (bBoth) fresh.AddLine(a);
        }
      };
      Feed(false);
      EXPECT_EQ(afterSilence.GetFloorDb(), CWaterfallSettings::kMinAutoFloorDb);
      EXPECT_EQ(afterSilence.GetFloorDb() + afterSilence.GetRangeDb(), CWaterfallSettings::kMinAutoFloorDb + 30.0);
      for (size_t i = 0; i < x.size(); ++i) x[i] = sound.f(static_cast<int>(i));
      Feed(true);
      EXPECT_GT(fresh.GetFloorDb(), CWaterfallSettings::kMinAutoFloorDb) << "a card's quietest noise is above the floor";
      EXPECT_EQ(afterSilence.GetFloorDb(), fresh.GetFloorDb());
      EXPECT_EQ(afterSilence.GetRangeDb(), fresh.GetRangeDb());
      afterSilence.Render();
      fresh.Render();
      // The newest lines, those of the sound, have the same colours.
      const CDIBSurface& sa = afterSilence.GetSurface();
      const int nTop = afterSilence.GetWaterfallTop();
      for (int y = nTop; y < nTop + 3; ++y)
        EXPECT_EQ(std::memcmp(sa.GetPixelPtr(0, y), fresh.GetSurface().GetPixelPtr(0, y), sa.GetWidth()), 0) << y;
    }
  }
}

}  // namespace
