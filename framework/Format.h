// printf-style formatting into a std::string with the length limits of the
// fixed-size buffers the behaviour was defined with.
#pragma once

#include <cstdarg>
#include <string>

// Formats into at most nMaxChars characters (longer results are cut).
std::string FormatLimited(size_t nMaxChars, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));
std::string FormatLimitedV(size_t nMaxChars, const char* pszFormat, va_list args);
