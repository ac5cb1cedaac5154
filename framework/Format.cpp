/*
 * Formats printf-style text into a zero-filled buffer of nMaxChars + 1 bytes, so vsnprintf cuts a
 * longer result and a formatting error gives an empty string.
 */
#include "framework/Format.h"

#include <cstdio>
#include <vector>

std::string FormatLimitedV(size_t nMaxChars, const char* pszFormat, va_list args) {
  std::vector<char> buf(nMaxChars + 1);
  int n = std::vsnprintf(buf.data(), buf.size(), pszFormat, args);
  if (n < 0) return std::string();
  return std::string(buf.data());
}

std::string FormatLimited(size_t nMaxChars, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::string s = FormatLimitedV(nMaxChars, pszFormat, args);
  va_end(args);
  return s;
}
