// A radio channel for the receiver tests: noise at a signal-to-noise ratio in
// a 3 kHz band, a sample-clock error, a frequency offset (as a mistuned SSB
// receiver gives) and slow fading. Shared by the SSTV and FAX receiver tests,
// so that every receiver is measured against the same channel.
#pragma once

#include <fftw3.h>
#include <soxr.h>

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
