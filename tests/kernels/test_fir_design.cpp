// The window-method designs the receivers and the transmitter filter with:
// each design's gain in its pass band, at its edges and in its stop band,
// measured on its response, and the taps' shape (odd, symmetric).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kernels/FirDesign.h"

namespace {

double Gain(const std::vector<double>& taps, double dHz, double dRate) {
  std::complex<double> h(0.0, 0.0);
  for (size_t i = 0; i < taps.size(); ++i) h += taps[i] * std::polar(1.0, -2 * M_PI * dHz / dRate * static_cast<double>(i));
  return std::abs(h);
}

double Db(double g) { return 20 * std::log10(g); }

TEST(FirDesign, EachDesignPassesItsBandAndStopsTheRest) {
  struct {
    std::string strName;
    SFirDesign d;
    double dTransitionHz;  // from the edge to where the stop band is reached
    double dStopDb;
  } cases[] = {
      // The SSTV demodulator's low pass at 11025 and 48000.
      {"hamming 2000/11025", {11025, 0, 2000, 33, EFirWindow::Hamming, 7.0, true}, 3.5 * 11025 / 33, -50},
      {"hamming 2000/48000", {48000, 0, 2000, 179, EFirWindow::Hamming, 7.0, true}, 3.5 * 48000 / 179, -50},
      // The VIS detector's band at its baseband rate.
      {"inner 750/2756.25", {2756.25, 0, 750, 111, EFirWindow::HammingInner, 7.0, true}, 3.5 * 2756.25 / 111, -50},
      // The transmitter's band limit.
      {"kaiser 1100-2400/11025", {11025, 1100, 2400, 201, EFirWindow::Kaiser, 7.0, false}, 4.4 * 11025 / 200, -65},
      {"kaiser 1000-2500/48000", {48000, 1000, 2500, 401, EFirWindow::Kaiser, 7.0, false}, 4.4 * 48000 / 400, -65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strName);
    const std::vector<double> t = DesignFir(c.d);
    ASSERT_EQ(t.size(), static_cast<size_t>(c.d.nTaps | 1));
    for (size_t i = 0; i < t.size(); ++i) ASSERT_NEAR(t[i], t[t.size() - 1 - i], 1e-15) << i;
    const double dRate = c.d.dRate, dLow = c.d.dLowHz, dHigh = c.d.dHighHz;
    const double dMid = (dLow + dHigh) / 2;
    EXPECT_NEAR(Gain(t, dMid, dRate), 1.0, 0.01);
    if (c.d.bUnitGain) {
      EXPECT_NEAR(Gain(t, 0, dRate), 1.0, 1e-12);
    }
    EXPECT_NEAR(Gain(t, dHigh, dRate), 0.5, 0.02);
    if (dLow > 0) {
      EXPECT_NEAR(Gain(t, dLow, dRate), 0.5, 0.02);
    }
    // Stop band: everything beyond the transitions, up to Nyquist.
    for (double f = 0; f <= dRate / 2; f += dRate / 997) {
      if (f > dLow - c.dTransitionHz && f < dHigh + c.dTransitionHz) continue;
      ASSERT_LT(Db(Gain(t, f, dRate)), c.dStopDb) << f << " Hz";
    }
  }
}

TEST(FirDesign, ALowPassSumsToOneAtAnyLengthAndOneTapPassesAll) {
  for (int32_t n : {-3, 0, 1, 15, 33, 41, 168}) {
    const std::vector<double> t = LowPassTaps(900.0, 11025, n);
    ASSERT_EQ(t.size() % 2, 1u) << n;
    double s = 0.0;
    for (size_t i = 0; i < t.size(); ++i) {
      s += t[i];
      EXPECT_NEAR(t[i], t[t.size() - 1 - i], 1e-15) << n;
    }
    EXPECT_NEAR(s, 1.0, 1e-12) << n;
  }
  EXPECT_EQ(LowPassTaps(900.0, 11025, 1), std::vector<double>{1.0});
  EXPECT_EQ(DesignFir({11025, 1100, 2400, 1, EFirWindow::Kaiser, 7.0, false}), std::vector<double>{1.0});
}

}  // namespace
