// A radio channel for the receiver tests: noise at a signal-to-noise ratio in
// a 3 kHz band or across the whole band, a sample-clock error, a frequency
// offset (as a mistuned SSB receiver gives), slow fading, and the records of
// a live sound card with their wandering measured rate. Shared by the SSTV
// and FAX receiver tests, so that every receiver is measured against the same
// channel.
#pragma once

#include <fftw3.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace channel {

// Power of a signal, mean of the squares.
inline double Power(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return x.empty() ? 0.0 : s / static_cast<double>(x.size());
}

// Adds white Gaussian noise limited to [dLowHz, dHighHz] so that the signal's
// power over the noise's power in that band is dSnrDb. Reproducible per seed.
inline std::vector<double> AddNoise(const std::vector<double>& x, double dRate, double dSnrDb, uint32_t nSeed,
                                    double dLowHz = 300.0, double dHighHz = 3300.0) {
  const int n = static_cast<int>(x.size());
  if (n < 2) return x;
  std::mt19937 rng(nSeed);
  std::normal_distribution<double> g(0.0, 1.0);
  const int nBins = n / 2 + 1;
  fftw_complex* spec = fftw_alloc_complex(static_cast<size_t>(nBins));
  double* noise = fftw_alloc_real(static_cast<size_t>(n));
  for (int k = 0; k < nBins; ++k) {
    double f = k * dRate / n;
    bool bIn = f >= dLowHz && f <= dHighHz;
    spec[k][0] = bIn ? g(rng) : 0.0;
    spec[k][1] = bIn ? g(rng) : 0.0;
  }
  fftw_plan p = fftw_plan_dft_c2r_1d(n, spec, noise, FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  std::vector<double> nz(noise, noise + n);
  fftw_free(noise);
  fftw_free(spec);
  double dScale = std::sqrt(Power(x) / std::pow(10.0, dSnrDb / 10.0) / std::max(Power(nz), 1e-300));
  std::vector<double> y(x);
  for (int i = 0; i < n; ++i) y[static_cast<size_t>(i)] += dScale * nz[static_cast<size_t>(i)];
  return y;
}

// Noise from 0 Hz up to the Nyquist frequency, as a receiver's audio carries
// it: white, scaled so that in [dLowHz, dHighHz] the signal's power over the
// noise's is still dSnrDb (the whole band then holds rate / 2 / (dHighHz -
// dLowHz) times that noise power).
inline std::vector<double> AddWideNoise(const std::vector<double>& x, double dRate, double dSnrDb, uint32_t nSeed,
                                        double dLowHz = 300.0, double dHighHz = 3300.0) {
  const double dWidth = dRate / 2.0 / (dHighHz - dLowHz);
  return AddNoise(x, dRate, dSnrDb - 10.0 * std::log10(dWidth), nSeed, 0.0, dRate / 2.0);
}

// A sound card as Wave Input Device records from it: its sample clock runs
// dClockPpm off the nominal rate, its buffers of 4096 samples reach the
// program up to dJitterMs late (the server hands them over in bursts), and
// the module stamps each record with its running estimate, which starts at
// the rate the document stored and moves by a thousandth of each buffer's
// measurement. The stamps thus wander by parts per million from buffer to
// buffer around a value a little off the nominal one.
struct SSoundCard {
  double dClockPpm = 120.0;
  double dStoredRate = 11025.0;
  double dJitterMs = 15.0;
  uint32_t nSeed = 1;
};

// The rate stamp of every sample's record, buffer by buffer, as Wave Input
// Device's estimator gives it (the estimator's rule itself, fed arrival times
// of the card's clock plus the delivery's jitter).
class CMeasuredRate {
 public:
  explicit CMeasuredRate(double dNominal, SSoundCard card = {})
      : m_dTrue(dNominal * (1.0 + card.dClockPpm * 1e-6)), m_card(card), m_rng(card.nSeed),
        m_dEstimate(card.dStoredRate) {}
  static constexpr size_t kBuffer = 4096;
  // The stamp on the record that holds sample n (counted from the run's start).
  double At(size_t n) {
    while (m_stamps.size() <= n / kBuffer) Arrive();
    return m_stamps[n / kBuffer];
  }

 private:
  void Arrive() {
    // Buffer k is full at (k + 1) buffer periods of the card's own clock.
    const double dFull = static_cast<double>(m_stamps.size() + 1) * static_cast<double>(kBuffer) / m_dTrue;
    std::uniform_real_distribution<double> late(0.0, m_card.dJitterMs * 1e-3);
    const double dArrival = std::max(dFull + late(m_rng), m_dLast);
    if (m_bAny) {
      const double m = static_cast<double>(kBuffer) / (dArrival - m_dLast);
      if (0.5 * m_dEstimate < m && m < 2.0 * m_dEstimate) m_dEstimate = m_dEstimate + (m - m_dEstimate) * 0.001;
    }
    m_bAny = true;
    m_dLast = dArrival;
    m_stamps.push_back(m_dEstimate);
  }
  double m_dTrue;
  SSoundCard m_card;
  std::mt19937 m_rng;
  double m_dEstimate;
  double m_dLast = 0.0;
  bool m_bAny = false;
  std::vector<double> m_stamps;
};

// The signal as a receiver whose sample clock is off by dPpm parts per
// million sees it: a clock that runs fast (dPpm > 0) takes more samples of
// the same signal, so every time in it stretches by (1 + dPpm / 1e6).
inline std::vector<double> ClockError(const std::vector<double>& x, double dPpm) {
  if (x.empty()) return x;
  const double dRatio = 1.0 + dPpm * 1e-6;
  std::vector<double> y(static_cast<size_t>(std::ceil(static_cast<double>(x.size()) * dRatio)) + 16);
  size_t nDone = 0;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_oneshot(1.0, dRatio, 1, x.data(), x.size(), nullptr, y.data(), y.size(), &nDone, &io, &q, nullptr);
  y.resize(nDone);
  return y;
}

// The signal as a sound card with that clock records it; its records'
// stamps come from CMeasuredRate(dNominal, card).
inline std::vector<double> SoundCardSamples(const std::vector<double>& x, const SSoundCard& card) {
  return ClockError(x, card.dClockPpm);
}

// The analytic signal of x (its negative frequencies removed).
inline std::vector<std::complex<double>> Analytic(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<std::complex<double>> z(x.begin(), x.end());
  if (n < 2) return z;
  auto* pz = reinterpret_cast<fftw_complex*>(z.data());
  fftw_plan fwd = fftw_plan_dft_1d(n, pz, pz, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_execute(fwd);
  fftw_destroy_plan(fwd);
  for (int k = 1; k < n; ++k) {
    if (2 * k < n) z[static_cast<size_t>(k)] *= 2.0;
    else if (2 * k > n) z[static_cast<size_t>(k)] = 0.0;
  }
  fftw_plan inv = fftw_plan_dft_1d(n, pz, pz, FFTW_BACKWARD, FFTW_ESTIMATE);
  fftw_execute(inv);
  fftw_destroy_plan(inv);
  for (auto& v : z) v /= static_cast<double>(n);
  return z;
}

// Every frequency in the signal moved by dHz, as a receiver tuned dHz off
// moves the audio of a single-sideband signal.
inline std::vector<double> FrequencyOffset(const std::vector<double>& x, double dRate, double dHz) {
  std::vector<std::complex<double>> z = Analytic(x);
  std::vector<double> y(x.size());
  const double w = 2.0 * M_PI * dHz / dRate;
  for (size_t i = 0; i < z.size(); ++i) y[i] = (z[i] * std::polar(1.0, w * static_cast<double>(i))).real();
  return y;
}

// Slow fading: the amplitude wanders between 1 and dDepthDb below it, with
// a period of about 1 / dRateHz seconds.
inline std::vector<double> Fade(const std::vector<double>& x, double dRate, double dDepthDb, double dRateHz,
                                uint32_t nSeed) {
  std::mt19937 rng(nSeed);
  std::uniform_real_distribution<double> u(0.0, 2.0 * M_PI);
  const double ph1 = u(rng), ph2 = u(rng);
  const double dFloor = std::pow(10.0, -dDepthDb / 20.0);
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double t = static_cast<double>(i) / dRate;
    double s = 0.5 + 0.25 * std::sin(2.0 * M_PI * dRateHz * t + ph1) + 0.25 * std::sin(2.0 * M_PI * 0.37 * dRateHz * t + ph2);
    y[i] = x[i] * (dFloor + (1.0 - dFloor) * s);
  }
  return y;
}

// Peak signal-to-noise ratio of two 8-bit pictures (or planes) of equal size,
// in dB; 99 when they are equal.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    s += d * d;
  }
  if (s == 0.0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (s / static_cast<double>(a.size())));
}

}  // namespace channel
