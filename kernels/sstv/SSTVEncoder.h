// Slow-scan television encoder: a picture in any mode of the table as audio
// samples at a chosen rate, with or without the VIS header. The tone is
// phase-continuous and every segment starts at its exact time from the
// start of the transmission (sample boundaries never accumulate into drift).
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVModes.h"

namespace sstv {

// An RGB picture, three bytes per pixel, top row first.
struct SPicture {
  int32_t nWidth = 0, nHeight = 0;
  std::vector<uint8_t> rgb;

  SPicture() = default;
  SPicture(int32_t w, int32_t h) : nWidth(w), nHeight(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  uint8_t* At(int32_t x, int32_t y) { return &rgb[(static_cast<size_t>(y) * nWidth + x) * 3]; }
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * nWidth + x) * 3]; }
};

class CEncoder {
 public:
  explicit CEncoder(double dRate, double dAmplitude = 0.5);

  // A tone of dHz lasting dMs, from where the last one ended.
  void Tone(double dHz, double dMs);
  // Leader, break, start bit, seven data bits LSB first, even parity, stop
  // bit; a 16-bit code sends its sixteen bits instead (no parity).
  void Vis(int32_t nVis);
  // Every line of the picture (the picture must have the mode's size; a
  // smaller one is sent black where it has no pixels).
  void Picture(const SMode& mode, const SPicture& pic);
  // Sent line n (0 .. SentLines()-1) alone, for callers that stream.
  void Line(const SMode& mode, const SPicture& pic, int32_t nLine);

  // The samples made so far; Take() hands them over and clears the buffer.
  const std::vector<double>& Samples() const { return m_samples; }
  std::vector<double> Take();
  // Time from the first sample to the end of the last segment, ms.
  double TimeMs() const { return m_dEndMs; }
  double Rate() const { return m_dRate; }

 private:
  // Fills samples up to the time dUntilMs with the frequency fHz(t in ms).
  template <typename F>
  void Fill(double dUntilMs, F fHz);

  double m_dRate;
  double m_dAmplitude;
  double m_dPhase = 0.0;
  double m_dEndMs = 0.0;
  int64_t m_nSample = 0;  // index of the next sample
  std::vector<double> m_samples;
};

// The whole transmission in one call.
std::vector<double> Encode(const SMode& mode, const SPicture& pic, double dRate, bool bVis = true,
                           double dAmplitude = 0.5);

}  // namespace sstv
