// The FIR convolution as a kernel over plain arrays, and the filter state a
// stream of records runs through.
//
// Every output is b[0]*x[n] + b[1]*x[n-1] + ... + b[N-1]*x[n-N+1] in double
// precision, added up from k = 0 upward starting with the product of k = 0.
// That order fixes every bit of the result, so the fast paths keep it: they
// never shift a delay line and compute several outputs side by side, one per
// SIMD lane, each lane with its own sum in that order (multiply, then add; no
// fused multiply-add). The instruction set is chosen at run time.
#pragma once

#include <cstdint>
#include <vector>

enum class EFirPath {
  Auto,    // the fastest path this machine runs
  Plain,   // portable C++, four outputs at a time
  Avx2,    // 4 doubles per lane group, 16 outputs per pass
  Avx512,  // 8 doubles per lane group, 32 outputs per pass
};

// True when this machine can run the path (Auto and Plain always).
bool FirPathAvailable(EFirPath ePath);
// The path Auto stands for on this machine.
EFirPath FirBestPath();
const char* FirPathName(EFirPath ePath);

// Filters nCount samples with nTaps coefficients (nTaps >= 1; 0 or less
// gives silence). pHist holds nTaps - 1 older samples, oldest first, directly
// followed by the nCount new ones; pOut (not overlapping pHist) receives
// nCount outputs. A path the machine lacks falls back to Plain.
void FirFilterBlock(const double* pTaps, int nTaps, const double* pHist, double* pOut, int nCount,
                    EFirPath ePath = EFirPath::Auto);

// Coefficients and delay line of a filter of up to kMaxTaps coefficients.
// The delay line has the layout of the shifting form (x[0] the newest input,
// x[k] the sample k steps older), so the state between records is exactly
// what that loop would leave.
class CFirFilter {
 public:
  static constexpr int kMaxTaps = 128;

  CFirFilter();

  // All coefficients and the whole delay line to 0.0.
  void Reset();
  // Number of coefficients in use: 1 to kMaxTaps.
  void SetLength(int nTaps);
  int GetLength() const { return m_nTaps; }

  // Filters nCount samples of pIn into pOut (which must not overlap pIn)
  // and carries the delay line on to the next call.
  void Filter(const double* pIn, double* pOut, int nCount, EFirPath ePath = EFirPath::Auto);

  double m_dCoef[kMaxTaps];   // b[0] ... b[N-1]; the rest stay 0.0
  double m_dDelay[kMaxTaps];  // x[0] newest

 private:
  int m_nTaps = 32;
  std::vector<double> m_hist;  // older samples then the record, reused
};
