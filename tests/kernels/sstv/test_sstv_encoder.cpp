// The mode table and the encoder against the published numbers, written out
// here a second time so that a slip in the table is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"
#include "tests/ChannelModel.h"

namespace {

struct SPublished {
  const char* pszName;
  int32_t nVis, nWidth, nHeight;
  double dLineMs;
  double dSyncMs;
};

const SPublished kPublished[] = {
    {"Robot 36", 8, 320, 240, 150.0, 9.0},          {"Robot 72", 12, 320, 240, 300.0, 9.0},
    {"Martin 1", 44, 320, 256, 446.446, 4.862},     {"Martin 2", 40, 320, 256, 226.798, 4.862},
    {"Scottie 1", 60, 320, 256, 428.22, 9.0},       {"Scottie 2", 56, 320, 256, 277.692, 9.0},
    {"Scottie DX", 76, 320, 256, 1050.3, 9.0},      {"Wraase SC2-180", 55, 320, 256, 711.0437, 5.5225},
    {"Wraase SC2-120", 63, 320, 256, 475.52248, 5.52248}, {"Wraase SC2-60", 59, 320, 256, 240.3846, 5.5225},
    {"PD50", 93, 320, 256, 388.16, 20.0},           {"PD90", 99, 320, 256, 703.04, 20.0},
    {"PD120", 95, 640, 496, 508.48, 20.0},          {"PD160", 98, 512, 400, 804.416, 20.0},
    {"PD180", 96, 640, 496, 754.24, 20.0},          {"PD240", 97, 640, 496, 1000.0, 20.0},
    {"PD290", 94, 800, 616, 937.28, 20.0},          {"Pasokon P3", 113, 640, 496, 409.375, 25.0 / 4.8},
    {"Pasokon P5", 114, 640, 496, 614.0625, 25.0 / 3.2}, {"Pasokon P7", 115, 640, 496, 818.75, 25.0 / 2.4},
    // The narrow modes: 16-bit codes, low byte 0x23.
    {"MR73", 0x4523, 320, 256, 286.3, 9.0},         {"MR90", 0x4623, 320, 256, 352.3, 9.0},
    {"MR115", 0x4923, 320, 256, 450.3, 9.0},        {"MR140", 0x4A23, 320, 256, 548.3, 9.0},
    {"MR175", 0x4C23, 320, 256, 684.3, 9.0},        {"ML180", 0x8523, 640, 496, 363.3, 9.0},
    {"ML240", 0x8623, 640, 496, 483.3, 9.0},        {"ML280", 0x8923, 640, 496, 565.3, 9.0},
    {"ML320", 0x8A23, 640, 496, 645.3, 9.0},        {"MP73", 0x2523, 320, 256, 570.0, 9.0},
    {"MP115", 0x2923, 320, 256, 902.0, 9.0},        {"MP140", 0x2A23, 320, 256, 1090.0, 9.0},
    {"MP175", 0x2C23, 320, 256, 1370.0, 9.0},
};

// Instantaneous frequency per sample, Hz, from the analytic signal.
std::vector<double> Frequency(const std::vector<double>& x, double dRate) {
  std::vector<std::complex<double>> z = channel::Analytic(x);
  std::vector<double> f(x.size(), 0.0);
  for (size_t i = 1; i < z.size(); ++i) f[i] = std::arg(z[i] * std::conj(z[i - 1])) * dRate / (2 * M_PI);
  return f;
}

double MeanHz(const std::vector<double>& f, double dRate, double dFromMs, double dToMs) {
  size_t a = static_cast<size_t>(dFromMs * dRate / 1000), b = static_cast<size_t>(dToMs * dRate / 1000);
  double s = 0;
  for (size_t i = a; i < b; ++i) s += f[i];
  return s / static_cast<double>(b - a);
}

}  // namespace

TEST(SSTVModes, TableHoldsThePublishedModes) {
  ASSERT_EQ(sstv::Modes().size(), std::size(kPublished));
  for (const SPublished& p : kPublished) {
    SCOPED_TRACE(p.pszName);
    const sstv::SMode* m = sstv::FindMode(p.nVis);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->pszName), p.pszName);
    EXPECT_EQ(m->nWidth, p.nWidth);
    EXPECT_EQ(m->nHeight, p.nHeight);
    EXPECT_NEAR(m->dLineMs, p.dLineMs, 1e-9);
    EXPECT_NEAR(m->SegmentsMs(), p.dLineMs, 1e-9);
    EXPECT_NEAR(m->SyncMs(), p.dSyncMs, 1e-9);
    EXPECT_EQ(m->FileTag().find(' '), std::string::npos);
  }
  EXPECT_EQ(sstv::FindMode(60)->FileTag(), "Scottie1");
  EXPECT_EQ(sstv::FindMode(1), nullptr);
  EXPECT_EQ(sstv::VisBits(60), 60u);           // 0111100: four ones, parity 0
  EXPECT_EQ(sstv::VisBits(8), 8u | 0x80u);     // one one, parity 1
}

// Every sync edge falls on the first sample at or after its exact time (the
// start plus k published line periods; the measurement itself is good to a
// sample), and the fitted period over the lines is the published one. The
// encoder's own clock, which the edges follow, must have run exactly k
// periods: nothing accumulates from rounding to samples.
TEST(SSTVEncoder, SyncEdgesFollowThePublishedLinePeriod) {
  const double fs = 11025.0;
  for (const SPublished& p : kPublished) {
    SCOPED_TRACE(p.pszName);
    const sstv::SMode& m = *sstv::FindMode(p.nVis);
    const int32_t nLines = 24;
    sstv::SPicture pic(m.nWidth, m.nHeight);  // black
    sstv::CEncoder enc(fs, 1.0);
    if (m.dLeadSyncMs > 0) enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
    for (int32_t n = 0; n < nLines; ++n) enc.Line(m, pic, n);
    EXPECT_NEAR(enc.TimeMs(), m.dLeadSyncMs + nLines * p.dLineMs, 1e-6);
    const std::vector<double> f = Frequency(enc.Samples(), fs);
    // Falling crossings of 1350 Hz. f[i] is the phase step from sample i-1
    // to i, made by the frequency of sample i-1.
    std::vector<double> edges;
    for (size_t i = 8; i + 8 < f.size(); ++i)
      if (f[i - 1] > 1350 && f[i] <= 1350) edges.push_back(static_cast<double>(i - 1));
    ASSERT_EQ(edges.size(), static_cast<size_t>(nLines) - (m.SyncStartMs() == 0 ? 1 : 0));
    const double t0 = m.dLeadSyncMs + m.SyncStartMs();
    int32_t nFirst = m.SyncStartMs() == 0 ? 1 : 0;  // line 0's sync at time 0 has no falling edge
    for (size_t e = 0; e < edges.size(); ++e) {
      const int32_t k = nFirst + static_cast<int32_t>(e);
      const double dExact = (t0 + k * p.dLineMs) * fs / 1000.0;
      EXPECT_NEAR(edges[e], std::ceil(dExact - 1e-9), 1.0) << "line " << k;
    }
    // Least-squares slope of edge sample against line number.
    double sk = 0, se = 0, skk = 0, ske = 0, n = static_cast<double>(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
      const double k = static_cast<double>(nFirst) + static_cast<double>(e);
      sk += k, se += edges[e], skk += k * k, ske += k * edges[e];
    }
    const double dPeriodMs = (n * ske - sk * se) / (n * skk - sk * sk) * 1000.0 / fs;
    EXPECT_NEAR(dPeriodMs / p.dLineMs - 1.0, 0.0, 2e-5);
  }
}

// The header's tones and bits, and the picture tones, measured in the signal.
TEST(SSTVEncoder, VisHeaderAndPictureTones) {
  const double fs = 11025.0;
  for (const SPublished& p : kPublished) {
    SCOPED_TRACE(p.pszName);
    const sstv::SMode& m = *sstv::FindMode(p.nVis);
    sstv::SPicture pic(m.nWidth, m.nHeight);
    for (size_t i = 0; i < pic.rgb.size(); i += 3) pic.rgb[i] = pic.rgb[i + 1] = pic.rgb[i + 2] = 255;
    sstv::CEncoder enc(fs, 1.0);
    enc.Vis(p.nVis);
    // Eight bits (seven and even parity), or sixteen for the narrow modes.
    const int nBits = p.nVis > 0xFF ? 16 : 8;
    const double dEnd = 670.0 + 30 * nBits;
    EXPECT_NEAR(enc.TimeMs(), dEnd, 1e-9);
    enc.Line(m, pic, 0);
    const std::vector<double> f = Frequency(enc.Samples(), fs);
    auto Tone = [&](double a, double b) { return MeanHz(f, fs, a + 5, b - 5); };
    EXPECT_NEAR(Tone(0, 300), 1900, 1);
    EXPECT_NEAR(MeanHz(f, fs, 302, 308), 1200, 5);
    EXPECT_NEAR(Tone(310, 610), 1900, 1);
    EXPECT_NEAR(Tone(610, 640), 1200, 1);
    // The 16-bit headers' bits have the usual tones, as stations send them.
    const double dOne = 1100, dZero = 1300;
    int32_t nCode = 0, nOnes = 0;
    for (int b = 0; b < nBits; ++b) {
      const double hz = Tone(640 + 30 * b, 670 + 30 * b);
      EXPECT_TRUE(std::abs(hz - dOne) < 2 || std::abs(hz - dZero) < 2) << hz;
      const int bit = hz < 1200 ? 1 : 0;
      nOnes += bit;
      if (nBits == 16 || b < 7) nCode |= bit << b;
    }
    EXPECT_EQ(nCode, p.nVis);
    if (nBits == 8) {
      EXPECT_EQ(nOnes % 2, 0);
    }
    EXPECT_NEAR(Tone(dEnd - 30, dEnd), 1200, 1);
    // A white picture: every scan of the first line at the white tone (Y 235
    // in the YUV modes), colour differences at their zero of 128.
    double dAt = dEnd;
    for (const sstv::SSegment& s : m.segments) {
      if (s.channel != sstv::EChannel::None && s.dMs > 20) {
        const double hz = MeanHz(f, fs, dAt + 3, dAt + s.dMs - 3);
        const bool bColourDiff =
            s.channel == sstv::EChannel::RY || s.channel == sstv::EChannel::BY || s.channel == sstv::EChannel::Chroma;
        const bool bLuma = s.channel == sstv::EChannel::Y || s.channel == sstv::EChannel::Y0 ||
                           s.channel == sstv::EChannel::Y1;
        const double dWant = bColourDiff ? 1500 + 128 * 800 / 255.0 : bLuma ? 1500 + 235 * 800 / 255.0 : 2300;
        EXPECT_NEAR(hz, dWant, 3);
      }
      dAt += s.dMs;
    }
  }
}
