// Demodulator and VIS detector: tones measured, headers read through noise
// and mistuning, nothing read from noise, silence or a carrier.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <random>
#include <vector>

#include "kernels/sstv/SSTVDemodulator.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVVisDetector.h"
#include "tests/ChannelModel.h"
#include "tests/kernels/sstv/SstvSignals.h"

namespace {

std::vector<sstv::SVisResult> Detect(const std::vector<double>& x, double fs) {
  sstv::CDemodulator demod(fs);
  sstv::CVisDetector vis(demod.BasebandRate());
  std::vector<float> f(x.size()), u(x.size());
  std::vector<std::complex<float>> base;
  std::vector<sstv::SVisResult> out;
  // In blocks, as records come.
  for (size_t i = 0; i < x.size(); i += 1000) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(1000, x.size() - i));
    base.clear();
    demod.Process(&x[i], n, &f[i], &u[i], base);
    vis.Process(base.data(), static_cast<int32_t>(base.size()), out);
  }
  return out;
}

std::vector<double> Header(int32_t nVis, double fs, int nLines = 1) {
  const sstv::SMode& m = *sstv::FindMode(nVis);
  sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  sstv::CEncoder enc(fs, 0.5);
  enc.Vis(nVis);
  for (int i = 0; i < nLines; ++i) enc.Line(m, pic, i);
  return enc.Take();
}

}  // namespace

TEST(SSTVDemodulator, MeasuresToneFrequencies) {
  for (double fs : {8000.0, 11025.0, 15000.0, 48000.0}) {
    sstv::CDemodulator demod(fs);
    for (double hz : {1100.0, 1200.0, 1500.0, 1900.0, 2300.0}) {
      sstv::CEncoder enc(fs, 0.3);
      enc.Tone(hz, 100);
      std::vector<double> x = enc.Take();
      std::vector<float> f(x.size()), u(x.size());
      std::vector<std::complex<float>> base;
      demod.Reset();
      const size_t n = static_cast<size_t>(demod.Process(x.data(), static_cast<int32_t>(x.size()), f.data(), u.data(), base));
      double s = 0;
      for (size_t i = n / 2; i < n; ++i) s += f[i];
      EXPECT_NEAR(s / static_cast<double>(n - n / 2), hz, 0.5) << fs << " " << hz;
    }
  }
  // Not-a-number samples are silence and leave the state sound.
  sstv::CDemodulator demod(11025);
  std::vector<double> x(500, std::nan(""));
  std::vector<float> f(500), u(500);
  std::vector<std::complex<float>> base;
  demod.Process(x.data(), 500, f.data(), u.data(), base);
  for (size_t i = 0; i < 500; ++i) EXPECT_TRUE(std::isfinite(f[i]) && std::isfinite(u[i]));
}

TEST(SSTVVisDetector, ReadsEveryModeCleanAndMistuned) {
  const double fs = 11025.0;
  int nCase = 0;
  for (const sstv::SMode& m : sstv::Modes()) {
    SCOPED_TRACE(m.pszName);
    const double dOffset = (nCase++ % 5 - 2) * 50.0;  // -100 .. +100 Hz
    std::vector<double> x = sstvtest::Silence(fs, 200);
    sstvtest::Append(x, channel::FrequencyOffset(Header(m.nVis, fs), fs, dOffset));
    std::vector<sstv::SVisResult> r = Detect(x, fs);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].nVis, m.nVis);
    EXPECT_NEAR(r[0].dOffsetHz, dOffset, 3.0);
    // The end of the stop bit, in input samples (baseband index times the decimation).
    sstv::CDemodulator demod(fs);
    const double dEnd = static_cast<double>(r[0].nEnd * demod.Decimation()) - demod.Delay();
    // Eight bits, or the narrow modes' sixteen.
    EXPECT_NEAR(dEnd / demod.Rate() * 1000.0, 200.0 + (sstv::IsWideVis(m.nVis) ? 1150.0 : 910.0), 2.0);
  }
}

// At 0 dB in a 3 kHz band, with the tuning anywhere within +-100 Hz.
TEST(SSTVVisDetector, ReadsHeadersAtZeroDb) {
  const double fs = 11025.0;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> off(-100.0, 100.0);
  int nRight = 0;
  const std::vector<sstv::SMode>& modes = sstv::Modes();
  for (int t = 0; t < 20; ++t) {
    const sstv::SMode& m = modes[static_cast<size_t>(t) % modes.size()];
    std::vector<double> x = channel::FrequencyOffset(Header(m.nVis, fs), fs, off(rng));
    x = channel::AddNoise(x, fs, 0.0, static_cast<uint32_t>(100 + t));
    std::vector<sstv::SVisResult> r = Detect(x, fs);
    if (r.size() == 1 && r[0].nVis == m.nVis) ++nRight;
  }
  EXPECT_GE(nRight, 19);
}

TEST(SSTVVisDetector, FindsNothingInNoiseSilenceOrCarrier) {
  const double fs = 11025.0;
  std::vector<double> noise = channel::AddNoise(std::vector<double>(static_cast<size_t>(fs * 20), 0.0), fs, 0.0, 3);
  // AddNoise scales to the signal's power; silence gets none, so make some.
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0.0, 0.3);
  for (double& v : noise) v = g(rng);
  EXPECT_TRUE(Detect(noise, fs).empty());
  EXPECT_TRUE(Detect(sstvtest::Silence(fs, 5000), fs).empty());
  sstv::CEncoder enc(fs, 0.5);
  enc.Tone(1200, 5000);
  EXPECT_TRUE(Detect(enc.Take(), fs).empty());
  sstv::CEncoder lead(fs, 0.5);
  lead.Tone(1900, 5000);
  EXPECT_TRUE(Detect(lead.Take(), fs).empty());
}

// Noise across the whole band (an SDR program's wide audio) at -4 dB in the
// 3 kHz channel: shares of power are taken within the SSTV band, so the
// noise beside it does not hide the headers.
TEST(SSTVVisDetector, ReadsHeadersWithWideNoiseAtMinusFourDb) {
  for (double fs : {11025.0, 48000.0}) {
    SCOPED_TRACE(fs);
    int nRight = 0, nFalse = 0;
    const std::vector<sstv::SMode>& modes = sstv::Modes();
    for (int t = 0; t < 30; ++t) {
      const sstv::SMode& m = modes[static_cast<size_t>(t) % modes.size()];
      std::vector<double> x = sstvtest::Silence(fs, 300);
      sstvtest::Append(x, Header(m.nVis, fs));
      x = channel::AddWideNoise(x, fs, -4.0, static_cast<uint32_t>(300 + t));
      for (const sstv::SVisResult& r : Detect(x, fs)) (r.nVis == m.nVis ? nRight : nFalse)++;
    }
    std::printf("  %.0f Hz, wide noise at -4 dB: %d of 30 headers, %d wrong\n", fs, nRight, nFalse);
    EXPECT_GE(nRight, 25);
    EXPECT_EQ(nFalse, 0);
  }
}

// A sound card's clock up to 2 % off (the manual clock's range) stretches the
// header's bits and the break and moves its tones; every mode's header is
// still read (what follows it differs).
TEST(SSTVVisDetector, ReadsEveryModesHeaderWithTheClockAPerCentOff) {
  const double fs = 11025.0;
  for (const sstv::SMode& m : sstv::Modes())
    for (double dPpm : {-20000.0, -10000.0, 10000.0, 20000.0}) {
      SCOPED_TRACE(std::string(m.pszName) + " " + std::to_string(dPpm));
      std::vector<double> x = sstvtest::Silence(fs, 300);
      sstvtest::Append(x, Header(m.nVis, fs, 3));
      std::vector<sstv::SVisResult> r = Detect(channel::ClockError(x, dPpm), fs);
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0].nVis, m.nVis);
    }
}

// The narrow modes' 16-bit headers as stations send them: the usual leader,
// break and start bit, sixteen data bits LSB first at the usual tones
// (1100 Hz a one, 1300 Hz a zero), no parity, a 1200 Hz stop bit; built here
// tone by tone, not by our encoder. Read clean and mistuned, and through
// noise across the whole band at 0 dB.
TEST(SSTVVisDetector, ReadsSixteenBitHeadersAtTheUsualTones) {
  const double fs = 11025.0;
  int nCase = 0;
  for (const sstv::SMode& m : sstv::Modes()) {
    if (!sstv::IsWideVis(m.nVis)) continue;
    SCOPED_TRACE(m.pszName);
    sstv::CEncoder enc(fs, 0.5);
    for (auto [dHz, dMs] : {std::pair{1900.0, 300.0}, {1200.0, 10.0}, {1900.0, 300.0}, {1200.0, 30.0}}) enc.Tone(dHz, dMs);
    for (int i = 0; i < 16; ++i) enc.Tone((m.nVis >> i) & 1 ? 1100.0 : 1300.0, 30.0);
    enc.Tone(1200.0, 30.0);
    enc.Tone(1500.0, 200.0);
    std::vector<double> x = sstvtest::Silence(fs, 300);
    sstvtest::Append(x, channel::FrequencyOffset(enc.Take(), fs, (nCase++ % 5 - 2) * 40.0));
    for (bool bNoise : {false, true}) {
      const std::vector<sstv::SVisResult> r =
          Detect(bNoise ? channel::AddWideNoise(x, fs, 0.0, static_cast<uint32_t>(40 + nCase)) : x, fs);
      ASSERT_EQ(r.size(), 1u) << (bNoise ? "noisy" : "clean");
      EXPECT_EQ(r[0].nVis, m.nVis) << (bNoise ? "noisy" : "clean");
    }
  }
  EXPECT_EQ(nCase, 13);
}

namespace {

// The sync likeness of each demodulator output.
std::vector<float> Likeness(const std::vector<double>& x, double fs) {
  sstv::CDemodulator demod(fs);
  std::vector<float> f(x.size() + 1), u(x.size() + 1);
  std::vector<std::complex<float>> base;
  size_t nOut = 0;
  for (size_t i = 0; i < x.size(); i += 1000) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(1000, x.size() - i));
    nOut += static_cast<size_t>(demod.Process(&x[i], n, &f[nOut], &u[nOut], base));
  }
  u.resize(nOut);
  return u;
}

}  // namespace

// Noise beside the SSTV band (a receiver's wide audio, up to Nyquist) is no
// part of the likeness: on the sync pulses and between them it reads as with
// the same noise inside the band alone. (Over the whole baseband the noise
// beside the band had halved it on the pulses.)
TEST(SSTVDemodulator, NoiseBesideTheBandNeitherDilutesNorFakesTheSyncLikeness) {
  for (double fs : {11025.0, 48000.0}) {
    SCOPED_TRACE(fs);
    const sstv::SMode& m = *sstv::FindMode(60);
    sstv::CEncoder enc(fs, 0.5);
    for (int32_t n = 0; n < 20; ++n) enc.Line(m, sstvtest::TestPicture(m.nWidth, m.nHeight), n);
    const std::vector<double> x = enc.Take();
    const std::vector<float> clean = Likeness(x, fs);
    // 3 dB in 300-3300 Hz, the same noise density in 900-2600 Hz alone.
    const std::vector<float> wide = Likeness(channel::AddWideNoise(x, fs, 3.0, 21), fs);
    const std::vector<float> band =
        Likeness(channel::AddNoise(x, fs, 3.0 - 10 * std::log10(1700.0 / 3000.0), 21, 900.0, 2600.0), fs);
    double dWide[2] = {0, 0}, dBand[2] = {0, 0};
    int n[2] = {0, 0};
    for (size_t i = static_cast<size_t>(0.3 * fs / sstv::CDemodulator::InputDecimation(fs)); i < clean.size(); ++i) {
      const int k = clean[i] > 0.9f ? 0 : clean[i] < 0.05f ? 1 : -1;  // on a pulse, away from one
      if (k < 0) continue;
      dWide[k] += wide[i], dBand[k] += band[i], ++n[k];
    }
    ASSERT_GT(n[0], 100);
    std::printf("  %.0f Hz: likeness on the pulses %.2f (wide noise) %.2f (band noise), off them %.3f %.3f\n", fs,
                dWide[0] / n[0], dBand[0] / n[0], dWide[1] / n[1], dBand[1] / n[1]);
    EXPECT_NEAR(dWide[0] / dBand[0], 1.0, 0.12);
    EXPECT_LT(dWide[1] / n[1], 0.12);
    EXPECT_NEAR(dWide[1] / dBand[1], 1.0, 0.25);
  }
}
