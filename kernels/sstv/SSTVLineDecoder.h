// Reads the pixels of one sent line out of the demodulated stream, given
// where its sync lies and how many samples a millisecond holds, and turns
// the scans into picture rows. Robot 36 sends the colour of a line pair
// half on each line, so the decoder keeps the even line until its partner.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"
#include "kernels/sstv/SSTVStream.h"

namespace sstv {

struct SLineTiming {
  double dSyncPos = 0.0;       // start of the line's sync pulse, samples
  double dSamplesPerMs = 0.0;  // fitted: the line period over the mode's
  double dSmoothMs = 0.0;      // averaging window per pixel
  double dClock = 1.0;         // clock factor: every frequency is scaled by it
  double dShiftHz = 0.0;       // tuning offset, taken out after the scaling
};

class CLineDecoder {
 public:
  // Forgets any held line; the channels take the mode's width.
  void Begin(const SMode& mode);
  // Decodes sent line k into pic; the picture rows it completed are
  // appended to rows, in the order they were completed.
  void Decode(const CStream& s, int32_t k, const SLineTiming& t, SPicture& pic, std::vector<int32_t>& rows);

 private:
  void PutRgb(SPicture& pic, int32_t y, const double* pR, const double* pG, const double* pB, std::vector<int32_t>& rows);
  void PutYuv(SPicture& pic, int32_t y, const double* pY, const double* pRy, const double* pBy, std::vector<int32_t>& rows);

  const SMode* m_pMode = nullptr;
  // Channels of the line being decoded, and the colour a Robot 36 even line left.
  std::vector<double> m_ch[4];
  std::vector<double> m_prevY, m_prevRy;
  std::vector<double> m_a, m_b;  // the spans a scan's pixels are read over
  bool m_bHavePrev = false;
};

}  // namespace sstv
