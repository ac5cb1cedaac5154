// The shared FFTW plans: one plan per kind, size and flags, made safely from
// many threads at once, each computing the transform it names.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "kernels/FftwPlans.h"

namespace {

// One bin from the definition. The sign is that of the exponent, as in FFTW, where FFTW_FORWARD is
// -1; nothing is divided by n.
std::complex<double> Dft(const std::vector<std::complex<double>>& x, int k, int sign) {
  std::complex<double> s = 0.0;
  const int n = static_cast<int>(x.size());
  for (int i = 0; i < n; ++i) s += x[i] * std::polar(1.0, sign * 2.0 * M_PI * k * i / n);
  return s;
}

TEST(FftwPlans, OnePlanPerKindSizeAndFlags) {
  fftw_plan a = FftwPlans::RealToComplex(96, FFTW_ESTIMATE);
  ASSERT_NE(a, nullptr);
  // Equal handles mean the plan was shared, not made again; the flags count as part of its
  // identity, as the next line shows.
  EXPECT_EQ(FftwPlans::RealToComplex(96, FFTW_ESTIMATE), a);
  EXPECT_NE(FftwPlans::RealToComplex(96, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT), a);
  EXPECT_NE(FftwPlans::RealToComplex(128, FFTW_ESTIMATE), a);
  EXPECT_NE(FftwPlans::ComplexToReal(96, FFTW_ESTIMATE), a);
  EXPECT_NE(FftwPlans::ComplexInPlace(96, FFTW_FORWARD, FFTW_ESTIMATE),
            FftwPlans::ComplexInPlace(96, FFTW_BACKWARD, FFTW_ESTIMATE));
  EXPECT_EQ(FftwPlans::RealToComplex(0, FFTW_ESTIMATE), nullptr);
}

TEST(FftwPlans, ThreadsPlanningAtOnceGetWorkingSharedPlans) {
  // Sizes nobody else plans, asked for by several threads together.
  const std::vector<int> sizes = {600, 650, 700, 750};
  // Sized before the threads start, so each thread appends only to its own element and needs no
  // lock.
  std::vector<std::vector<fftw_plan>> got(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (int n : sizes) {
        // The order of these three calls fixes the indices used below: for sizes[i] the complex
        // plan is at 3 * i, real to complex at 3 * i + 1 and complex to real at 3 * i + 2.
        got[t].push_back(FftwPlans::ComplexInPlace(n, FFTW_FORWARD, FFTW_ESTIMATE));
        got[t].push_back(FftwPlans::RealToComplex(n, FFTW_ESTIMATE));
        got[t].push_back(FftwPlans::ComplexToReal(n, FFTW_ESTIMATE));
      }
    });
  for (std::thread& t : threads) t.join();
  for (size_t t = 1; t < got.size(); ++t) EXPECT_EQ(got[t], got[0]);

  for (size_t i = 0; i < sizes.size(); ++i) {
    const int n = sizes[i];
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = {std::sin(0.3 * j) + 0.1 * j / n, std::cos(0.7 * j)};
    // Complex, in place.
    fftw_complex* c = fftw_alloc_complex(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) c[j][0] = x[static_cast<size_t>(j)].real(), c[j][1] = x[static_cast<size_t>(j)].imag();
    // A plan may be run on other arrays only if they are aligned like those it was planned for and
    // are likewise in place or separate, hence FFTW's own allocator and c passed twice.
    fftw_execute_dft(got[0][3 * i], c, c);
    for (int k : {0, 1, 17, n - 1}) {
      const std::complex<double> want = Dft(x, k, -1);
      EXPECT_NEAR(c[k][0], want.real(), 1e-8 * n) << n << " " << k;
      EXPECT_NEAR(c[k][1], want.imag(), 1e-8 * n) << n << " " << k;
    }
    // Real there and back: n times the input.
    double* r = fftw_alloc_real(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) r[j] = x[static_cast<size_t>(j)].real();
    fftw_execute_dft_r2c(got[0][3 * i + 1], r, c);
    std::vector<std::complex<double>> re(x.size());
    for (int j = 0; j < n; ++j) re[static_cast<size_t>(j)] = x[static_cast<size_t>(j)].real();
    const std::complex<double> want5 = Dft(re, 5, -1);
    // Checked before the way back, because a complex-to-real transform overwrites its input by
    // default.
    EXPECT_NEAR(c[5][0], want5.real(), 1e-8 * n);
    EXPECT_NEAR(c[5][1], want5.imag(), 1e-8 * n);
    fftw_execute_dft_c2r(got[0][3 * i + 2], c, r);
    // FFTW does not normalise, so the round trip is divided by n here.
    for (int j : {0, 3, n - 1}) EXPECT_NEAR(r[j] / n, x[static_cast<size_t>(j)].real(), 1e-12);
    fftw_free(r);
    fftw_free(c);
  }
}

}  // namespace
