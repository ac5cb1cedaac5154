// Morse code identification: a text keyed as an 800 Hz tone at 20 words per
// minute (PARIS timing: a dot lasts 1.2 s / wpm), each element's edges
// shaped with a raised cosine so that keying makes no clicks.
#pragma once

#include <string>
#include <vector>

namespace sstv {

struct SCWSettings {
  double dHz = 800.0;
  double dWpm = 20.0;
  double dAmplitude = 0.5;
  double dEdgeMs = 5.0;
};

// The dots and dashes of a character ('.' and '-'), empty for one Morse does
// not have; letters in either case.
std::string MorseOf(char c);

// The samples of the text keyed at the rate; characters Morse lacks are
// skipped, a space is a word gap. Starts and ends in silence.
std::vector<double> KeyMorse(const std::string& strText, double dRate, const SCWSettings& s = {});

}  // namespace sstv
