#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kernels/LibrarySine.h"
#include "tests/kernels/SineCases.h"

namespace {

// The steps are those of one library build; elsewhere ExactSines finds out
// at first use and takes another method.
bool StepsAreThisLibrarys() { return LibrarySinesCanRun() && std::strcmp(gnu_get_libc_version(), "2.36") == 0; }

TEST(LibrarySine, EverySineIsTheLibrarysBitForBit) {
  if (!StepsAreThisLibrarys()) GTEST_SKIP() << "another library or processor";
  for (const sine_cases::CFamily& f : sine_cases::kFamilies)
    EXPECT_EQ(sine_cases::FirstDifference(LibrarySines, f.fn()), "") << f.pszName;
}

TEST(LibrarySine, AnyLengthAndInPlace) {
  if (!StepsAreThisLibrarys()) GTEST_SKIP() << "another library or processor";
  EXPECT_EQ(sine_cases::AnyLengthAndInPlace(LibrarySines), "");
}

}  // namespace
