/*
 * Turns text into the samples of a keyed Morse tone. KeyMorse looks each character up with MorseOf
 * and lays its elements as marks on a whole-number grid of dots. Only then does it convert dots to
 * seconds and samples and render the marks into a buffer that starts as silence, so rounding does
 * not build up from one element to the next.
 */
#include "kernels/sstv/CWKeyer.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace sstv {

std::string MorseOf(char c) {
  static const char* const kLetters[26] = {".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
                                           ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
                                           "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
  static const char* const kDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                          ".....", "-....", "--...", "---..", "----."};
  // The character tests below need an unsigned char value; a negative char passed straight in is
  // undefined behaviour.
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return kLetters[std::toupper(u) - 'A'];
  if (std::isdigit(u)) return kDigits[u - '0'];
  switch (c) {
    case '/': return "-..-.";
    case '-': return "-....-";
    case '?': return "..--..";
    case '.': return ".-.-.-";
    case ',': return "--..--";
    case '=': return "-...-";
    default: return "";
  }
}

std::vector<double> KeyMorse(const std::string& strText, double dRate, const SCWSettings& s) {
  // Key-down intervals in dot units, then rendered as one phase-continuous tone.
  std::vector<std::pair<int, int>> marks;  // start, length (dots)
  int t = 0;
  bool bAny = false;
  for (char c : strText) {
    if (c == ' ') {
      // Leading spaces add nothing, since bAny is still false; each further space in a run adds
      // four more dots, so two spaces make eleven.
      if (bAny) t += 4;  // with the letter gap before it, seven dots
      continue;
    }
    const std::string strCode = MorseOf(c);
    if (strCode.empty()) continue;
    for (char e : strCode) {
      const int n = e == '-' ? 3 : 1;
      marks.emplace_back(t, n);
      t += n + 1;
    }
    t += 2;  // letter gap: three dots with the element gap
    bAny = true;
  }
  std::vector<double> out;
  if (marks.empty()) return out;
  const double dDot = 1.2 / s.dWpm;
  // t already stands at least three dots past the last mark. For "E" at 20 wpm the mark is (0, 1),
  // t ends at 4 and the total is 5 dots of 0.06 s, or 0.3 s.
  const size_t nTotal = static_cast<size_t>(std::ceil((t + 1) * dDot * dRate));
  out.assign(nTotal, 0.0);
  const double dEdge = s.dEdgeMs / 1000.0;
  const double w = 2.0 * M_PI * s.dHz / dRate;
  for (const auto& [nStart, nLen] : marks) {
    const double t0 = nStart * dDot, t1 = (nStart + nLen) * dDot;
    const size_t i0 = static_cast<size_t>(std::ceil(t0 * dRate));
    const size_t i1 = std::min(nTotal, static_cast<size_t>(std::ceil((t1 + dEdge) * dRate)));
    for (size_t i = i0; i < i1; ++i) {
      const double ti = static_cast<double>(i) / dRate;
      // Rises over the first dEdge of the element and falls over dEdge after its end.
      double g = 1.0;
      if (ti < t0 + dEdge) g = 0.5 - 0.5 * std::cos(M_PI * (ti - t0) / dEdge);
      else if (ti > t1) g = 0.5 + 0.5 * std::cos(M_PI * (ti - t1) / dEdge);
      // The phase counts from sample 0 of the whole text, not from the mark's start, which keeps
      // it continuous across the gaps.
      out[i] = s.dAmplitude * g * std::sin(w * static_cast<double>(i));
    }
  }
  return out;
}

}  // namespace sstv
