/*
 * Computes the magnitudes of a real signal's spectrum with an in-place radix-2 transform: samples
 * are copied to a workspace, put in bit-reversed order, combined in M stages, and the lower half
 * of the bins is written out unscaled. The workspace is one static buffer, so calls must not
 * overlap. The caller provides the output record, already allocated.
 */
#include "dsp/FFT.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "dsp/Complex.h"

namespace {

// Grown to the largest size asked for and kept, so that steady running
// allocates nothing.
std::vector<CComplex>& Workspace() {
  static std::vector<CComplex> v;
  return v;
}

}  // namespace

size_t FFTWorkspaceSize() { return Workspace().size(); }

bool FFT(const CDspRecord& in, CDspRecordRef& out) {
  if (in.m_nType != dspDOUBLE || !in.m_pData) return false;
  const int32_t n = in.m_nCount < in.m_nSize ? in.m_nCount : in.m_nSize;
  if (n < 2) return false;

  // N must stay 2 to the power M, so kFFTMaxPoints has to be 1024; n = 600 then gives N = 512, M =
  // 9, and the last 88 samples are ignored.
  int N = kFFTMaxPoints, M = 10;
  if (n < kFFTMaxPoints) {
    do {
      --M;
      N /= 2;
    } while (N > n);
  }

  CDspRecord* pOut = out.Get();
  if (!pOut || pOut->m_nType != dspDOUBLE || !pOut->m_pData || pOut->m_nSize < N / 2) return false;

  std::vector<CComplex>& x = Workspace();
  if (x.size() < static_cast<size_t>(N)) {
    try {
      std::vector<CComplex>(static_cast<size_t>(N)).swap(x);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  const double* s = in.Doubles();
  for (int i = 0; i < N; ++i) x[static_cast<size_t>(i)] = CComplex(s[i], 0.0);

  for (int i = 0, j = 0; i < N; ++i) {
    // Swapping only when i < j exchanges each pair once; a second swap would undo it.
    if (i < j) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(j)]);
    int k = N / 2;
    while (k != 0 && j >= k) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  const double pi = 4.0 * std::atan(1.0);
  for (int L = 1; L <= M; ++L) {
    const int le = 1 << L, le2 = le / 2;
    CComplex u(1.0, 0.0);
    const CComplex w(std::cos(pi / le2), -std::sin(pi / le2));
    for (int j = 0; j < le2; ++j) {
      for (int i = j; i < N; i += le) {
        const int ip = i + le2;
        const CComplex t = x[static_cast<size_t>(ip)] * u;
        // Written before x[i], whose old value both results need.
        x[static_cast<size_t>(ip)] = x[static_cast<size_t>(i)] - t;
        x[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] + t;
      }
      // Carried along by multiplication, not recomputed.
      u = u * w;
    }
  }

  double* d = pOut->Doubles();
  for (int i = 0; i < N / 2; ++i) d[i] = x[static_cast<size_t>(i)].Magnitude();
  pOut->m_nCount = N / 2;
  return true;
}
