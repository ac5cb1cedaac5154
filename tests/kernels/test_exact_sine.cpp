/*
 * Holds ExactSines to the C library's sine bit for bit over the argument families of SineCases.h,
 * at varied lengths and in place, and again under the three directed rounding modes. A separate
 * test asks which method was chosen, because a slow fallback would give the same bits and pass the
 * comparisons.
 */
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>

#include "kernels/ExactSine.h"
#include "tests/kernels/SineCases.h"

namespace {

TEST(ExactSine, TakesTheLibrarysStepsWhereTheyAreThisLibrarys) {
  // A fast method that disowned itself at its first check would pass unseen.
  if (LibrarySinesCanRun() && std::strcmp(gnu_get_libc_version(), "2.36") == 0) {
    EXPECT_EQ(ExactSineMethod(), ESineMethod::kLibrarysSteps);
  } else if (BoundedSinesCanRun()) {
    EXPECT_TRUE(ExactSinesAreFast());
  }
}

TEST(ExactSine, EverySineIsTheLibrarysBitForBit) {
  for (const sine_cases::CFamily& f : sine_cases::kFamilies)
    EXPECT_EQ(sine_cases::FirstDifference(ExactSines, f.fn()), "") << f.pszName;
  EXPECT_EQ(sine_cases::AnyLengthAndInPlace(ExactSines), "");
}

// The library rounds to nearest whatever the caller's mode; so must we.
TEST(ExactSine, AnotherRoundingModeGivesTheLibrarysSinesToo) {
  const std::vector<double> x = sine_cases::Uniform(0.0, 6.28318530718, 20'000, 13);
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::string s = sine_cases::FirstDifference(ExactSines, x);
    // Back to nearest before the expectation below runs; the mode belongs to the thread and would
    // otherwise carry over into later tests.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(s, "") << "mode " << mode;
  }
}

TEST(ExactSine, HardArgumentsHoldTheDoubtfulAndTheBranchPoints) {
  const std::vector<double> hard = HardSineArguments();
  EXPECT_GT(hard.size(), LibrarySineEdges().size() + 1000);
}

}  // namespace
