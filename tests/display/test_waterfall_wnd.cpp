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
#include "framework/AppPalette.h"
#include "kernels/WaterfallAnalyser.h"

namespace {

CAppPalette* Palette() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return &p;
}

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

}  // namespace
