// The program's palette, built once for the tests that draw.
#pragma once

#include "framework/AppPalette.h"

namespace testsupport {
inline CAppPalette* Palette() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return &p;
}
}  // namespace testsupport
