#include <gtest/gtest.h>

#include "kernels/BoundedSine.h"
#include "tests/kernels/SineCases.h"

namespace {

void Bounded(const double* pX, double* pOut, size_t n) { BoundedSines(pX, pOut, n); }

// The method ExactSines falls back on under another library must hold on
// its own.
TEST(BoundedSine, EverySineIsTheLibrarysBitForBit) {
  for (const sine_cases::CFamily& f : sine_cases::kFamilies)
    EXPECT_EQ(sine_cases::FirstDifference(Bounded, f.fn()), "") << f.pszName;
  EXPECT_EQ(sine_cases::AnyLengthAndInPlace(Bounded), "");
}

// A method that left most lanes to the library would be right and slow.
TEST(BoundedSine, DecidesAllButAFewInThePhaseRange) {
  if (!BoundedSinesCanRun()) GTEST_SKIP() << "no AVX2 and FMA";
  const std::vector<double> x = sine_cases::Uniform(0.0, 6.28318530718, 100'000, 9);
  std::vector<double> y(x.size()), doubtful(x.size());
  const size_t n = BoundedSines(x.data(), y.data(), x.size(), doubtful.data());
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, x.size() / 8);
  for (size_t i = 0; i < n; ++i) ASSERT_TRUE(doubtful[i] >= 0.0 && doubtful[i] < 6.3) << doubtful[i];
}

}  // namespace
