#include "modules/audio/SigGenPhases.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "modules/audio/SigGenLanes.h"

// Why a rising phase (0 < d < 2pi, 0 <= phi < 2pi) can be found many steps
// at once, with the serial loop's bits.
//
// Doubles in a binade [2^e, 2^(e+1)) lie on a grid of spacing u = 2^(e-52).
//
// (1) Runs. If phi and fl(phi + d) are in one binade, fl(phi + d) is phi + d
//     rounded to that grid; phi is on it, so this is phi + D with D = d
//     rounded to the grid, unless d mod u = u/2 (a tie, settled by phi's
//     parity). Without a tie, phi + j*D (exact: a grid point of the binade)
//     is the serial phase j steps on while it stays below the binade's top
//     and below 2pi. D = fl(phi + d) - phi exactly (Sterbenz). A tie falls
//     only in the binade where u/2 is the lowest set bit of d; there, from a
//     phase even in units of u, it goes to the even neighbour, one fixed
//     (even) D on, so from such a phase the run holds too.
//
// (2) Stretches from a wrap. A wrap subtracts 2pi (a double in [4, 8)) from
//     a sum in [2pi, 4pi): exact (Sterbenz), so its result w is a multiple of
//     2^-50. Take a stretch of steps computed serially from such a start w_a,
//     with phases w_a + T_j (T_j exact) and wraps where they fell. From
//     another start w_b = w_a + delta let c_j = w_b + T_j, and suppose c_j
//     is the serial phase. Step j is the sum x_b = c_j + d = x_a + delta.
//     If the step was no wrap and c_(j+1) lies strictly inside the binade of
//     phase j+1: c_(j+1) - x_b = phase_(j+1) - x_a is the rounding error of
//     the step from w_a, at most u/2, so fl(x_b) = c_(j+1) unless it is a
//     tie. If the step wrapped, the same holds for the sum s_a in [2pi, 16)
//     and s_b = s_a + delta, and then s_b - 2pi = c_(j+1), exact. delta is a
//     multiple of 2^-50: of 2u below 4, so there x_a and x_b round alike,
//     ties too. In [4, 8) a tie asks delta to be a multiple of 2^-49, in
//     [8, 16) any sum asks that, and a tie a multiple of 2^-48. So for every
//     w_b with each c_j strictly inside its binade and on the right side of
//     2pi, and delta's residue as asked, the stretch repeats with the same
//     T_j, written lane by lane; those w_b form one interval of doubles,
//     found once with the stretch.
namespace {
constexpr double k2Pi = kSigGenTwoPi;
constexpr int32_t kRun = 8;            // steps of D formed at once
constexpr int32_t kMinStretch = 32;    // steps a stretch spans at least ...
constexpr int32_t kMaxStretch = 256;   // ... and at most
constexpr int32_t kMaxStretches = 128;  // stretches kept for one step
constexpr size_t kFirstPool = 4096;    // room for their offsets at first
constexpr int32_t kBuckets = 256;      // slices of the starts [0, d) for finding them

inline int32_t RoundUp4(int32_t n) { return (n + 3) & ~3; }

// 2^e for x in [2^e, 2^(e+1)); 0 for 0 and numbers below the normal range.
inline double BinadeFloor(double x) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x7FF0000000000000ull);
}

// 2^e of the one binade where phi + d falls midway between doubles.
double TieBinade(double d) {
  int nExp = 0;
  const double m = std::frexp(d, &nExp);  // d = m 2^nExp, m in [0.5, 1)
  const auto nMantissa = static_cast<uint64_t>(std::ldexp(m, 53));
  return std::ldexp(1.0, nExp + std::countr_zero(nMantissa));
}

// The rounding error of s = fl(a + b), exactly (two-sum).
inline double SumError(double a, double b, double s) {
  const double bb = s - a;
  return (a - (s - bb)) + (b - bb);
}

// fl(a - b), moved a double up (or down) where it fell below (above) a - b.
inline double DifferenceAtLeast(double a, double b) {
  const double s = a - b;
  return SumError(a, -b, s) > 0.0 ? std::nextafter(s, HUGE_VAL) : s;
}
inline double DifferenceAtMost(double a, double b) {
  const double s = a - b;
  return SumError(a, -b, s) < 0.0 ? std::nextafter(s, -HUGE_VAL) : s;
}

// A start's residue modulo 4 in units of 2^-50.
inline int32_t Residue(double w) { return static_cast<int32_t>(static_cast<int64_t>(w * 0x1p50) & 3); }
}  // namespace

// A stretch by (2): the starts it holds for, its offsets, the next start.
struct CStretch {
  double wFrom = -1.0;  // w > wFrom ...
  double wTo = 0.0;     // ... and w < wTo ...
  int32_t nMask = 0;    // ... with Residue(w) & nMask == nResidue
  int32_t nResidue = 0;
  double dNext = 0.0;  // the start after it is w + dNext
  int32_t n = 0;       // steps
  int32_t nAt = 0;     // offsets at pool[nAt .. nAt + n)

  bool Holds(double w) const { return wFrom < w && w < wTo && (Residue(w) & nMask) == nResidue; }
};

// The stretches as they were met, and for each residue of the start a list
// of them by wFrom: in one list the starts do not overlap, since a start
// has one trajectory.
struct CSigGenPeriods::CData {
  double d = -1.0;
  int32_t nStretches = 0, nPoolUsed = 0;
  CStretch stretches[kMaxStretches];
  int32_t nListed[4] = {0, 0, 0, 0};
  int32_t lists[4][kMaxStretches];
  std::vector<double> pool;
  // For each residue and slice of [0, d), the first two stretches (or -1)
  // whose starts meet the slice.
  double dSlices = 0.0;  // slices per unit of start
  int16_t slices[4][kBuckets][2];
  // Where the last call left off inside a stretch.
  int32_t nOpen = -1, nOpenAt = 0;
  double wOpen = 0.0, phiOpen = 0.0;

  void Forget(double dStep) {
    d = dStep;
    nStretches = nPoolUsed = 0;
    std::fill(std::begin(nListed), std::end(nListed), 0);
    std::fill(&slices[0][0][0], &slices[0][0][0] + 4 * kBuckets * 2, int16_t{-1});
    dSlices = kBuckets / dStep;
    nOpen = -1;
  }
  int32_t Slice(double w) const { return static_cast<int32_t>(std::clamp(w * dSlices, 0.0, kBuckets - 1.0)); }
};

CSigGenPeriods::CSigGenPeriods() : m_p(std::make_unique<CData>()) {}
CSigGenPeriods::~CSigGenPeriods() = default;

namespace {
using CData = CSigGenPeriods::CData;

// Phases from phi on into p[i..m), in runs of kRun where (1) allows; stops
// right after a wrap once i >= iStop. phi stays in a register (the stores to
// p could not be told from it through a reference).
struct CSteps {
  int32_t i;
  double phi;
  bool bWrapped;
};
CSteps Steps(double phi, double d, double dTie, double* p, int32_t i, int32_t m, int32_t iStop) {
  while (i < m) {
    const double lo = BinadeFloor(phi);
    const double hi = std::min(2.0 * lo, k2Pi);
    const double s = phi + d;
    const bool bEven = (std::bit_cast<uint64_t>(phi) & 1u) == 0;
    if (s < hi && (lo != dTie || bEven) && m - i >= kRun) {
      const double D = s - phi;
      const double DRun = kRun * D;
      const V2 D01 = V2{0.0, 1.0} * D, D23 = V2{2.0, 3.0} * D, D45 = V2{4.0, 5.0} * D, D67 = V2{6.0, 7.0} * D;
      while (m - i >= kRun && phi + DRun < hi) {
        const V2 v = Splat2(phi);
        Store2(p + i, v + D01);
        Store2(p + i + 2, v + D23);
        Store2(p + i + 4, v + D45);
        Store2(p + i + 6, v + D67);
        phi += DRun;
        i += kRun;
      }
      if (i >= m) break;
    }
    p[i++] = phi;
    phi += d;
    if (phi >= k2Pi) {
      phi -= k2Pi;
      if (i >= iStop) return {i, phi, true};
    }
  }
  return {i, phi, false};
}

// What the steps of a stretch from w ask of another start: each rounded sum
// w + t + off (off = 2pi where it wrapped, t an exact offset) strictly
// inside the binade it fell in, and the residue a tie or a coarse grid there
// asks for. The bounds are rounded inwards.
struct CBounds {
  double wFrom = -1.0, wTo = HUGE_VAL;
  int32_t nMask = 0;

  void Sum(double s, double err, double t, double off) {
    const double lo = BinadeFloor(s);
    wFrom = std::max(wFrom, DifferenceAtLeast(DifferenceAtLeast(lo, off), t));
    wTo = std::min(wTo, DifferenceAtMost(DifferenceAtMost(2.0 * lo, off), t));
    const bool bTie = std::fabs(err) == lo * 0x1p-53;
    if (lo >= 8.0)
      nMask |= bTie ? 3 : 1;
    else if (lo >= 4.0 && bTie)
      nMask |= 1;
  }
  void Below(double t, double top) { wTo = std::min(wTo, DifferenceAtMost(top, t)); }
  void AtLeastZero(double t) { wFrom = std::max(wFrom, std::nextafter(-t, -HUGE_VAL)); }
};

// Keeps the stretch p[0..n) that started at w and ended in a wrap to wNext;
// its index, or -1.
int32_t Learn(CData& m, double d, double w, const double* p, int32_t n, double wNext) {
  CBounds b;
  for (int32_t j = 1; j <= n; ++j) {
    const double prev = p[j - 1];
    const double phase = j < n ? p[j] : wNext;
    const double s = prev + d;  // the serial step's sum
    const double t = phase - w;
    if (s >= k2Pi) {
      b.Sum(s, SumError(prev, d, s), t, k2Pi);
      b.AtLeastZero(t);
    } else {
      if (j == n) return -1;  // (Steps stops right after a wrap)
      b.Sum(s, SumError(prev, d, s), t, 0.0);
      b.Below(t, k2Pi);
    }
  }
  CStretch st;
  st.wFrom = b.wFrom;
  st.wTo = b.wTo;
  st.nMask = b.nMask;
  st.nResidue = Residue(w) & b.nMask;
  st.dNext = wNext - w;
  st.n = n;
  if (!st.Holds(w)) return -1;  // a phase on a power of 2: of no use again
  const int32_t n4 = RoundUp4(n);  // written four at a time
  if (m.nStretches == kMaxStretches || m.nPoolUsed + n4 > kMaxStretches * kMaxStretch) m.Forget(d);
  st.nAt = m.nPoolUsed;
  if (m.pool.size() < static_cast<size_t>(m.nPoolUsed + n4))
    m.pool.resize(std::max(static_cast<size_t>(m.nPoolUsed + n4), std::max(m.pool.size() * 2, kFirstPool)));
  for (int32_t j = 0; j < n4; ++j) m.pool[static_cast<size_t>(st.nAt + j)] = j < n ? p[j] - w : 0.0;
  m.nPoolUsed += n4;
  const int32_t k = m.nStretches++;
  m.stretches[k] = st;
  for (int32_t r = 0; r < 4; ++r) {
    if ((r & st.nMask) != st.nResidue) continue;
    int32_t* list = m.lists[r];
    int32_t& nCount = m.nListed[r];
    int32_t at = 0;
    while (at < nCount && m.stretches[list[at]].wFrom < st.wFrom) ++at;
    if (at < nCount && m.stretches[list[at]].wFrom == st.wFrom) {
      list[at] = k;  // the same stretch met again
    } else {
      std::memmove(&list[at + 1], &list[at], sizeof(int32_t) * static_cast<size_t>(nCount - at));
      list[at] = k;
      ++nCount;
    }
    // The slices its starts meet, anew.
    const int32_t b0 = m.Slice(std::max(st.wFrom, 0.0)), b1 = m.Slice(st.wTo);
    for (int32_t b = b0; b <= b1; ++b) {
      int32_t nFound = 0;
      m.slices[r][b][0] = m.slices[r][b][1] = -1;
      for (int32_t i = 0; i < nCount && nFound < 2; ++i) {
        const CStretch& q = m.stretches[list[i]];
        if (m.Slice(std::max(q.wFrom, 0.0)) <= b && b <= m.Slice(q.wTo))
          m.slices[r][b][nFound++] = static_cast<int16_t>(list[i]);
      }
    }
  }
  return k;
}

// The kept stretch whose starts hold w, or -1.
int32_t Find(const CData& m, double w) {
  const int32_t r = Residue(w);
  const int32_t* list = m.lists[r];
  const int32_t nCount = m.nListed[r];
  int32_t at = 0;
  while (at + 1 < nCount && m.stretches[list[at + 1]].wFrom < w) ++at;
  return nCount > 0 && m.stretches[list[at]].Holds(w) ? list[at] : -1;
}

// The kept stretch whose starts hold w, or -1: found by its slice.
inline int32_t Look(const CData& m, double w) {
  const int16_t* k = m.slices[Residue(w)][m.Slice(w)];
  if (k[0] >= 0 && m.stretches[k[0]].Holds(w)) [[likely]]
    return k[0];
  if (k[1] >= 0 && m.stretches[k[1]].Holds(w)) return k[1];
  return Find(m, w);
}

// Writes p[0..n) = w + t[0..n), four at a time (t is padded).
inline void Offsets(double w, const double* t, double* p, int32_t n) {
  const V2 v = Splat2(w);
  for (int32_t j = 0; j < n; j += 4) {
    Store2(p + j, v + Load2(t + j));
    Store2(p + j + 2, v + Load2(t + j + 2));
  }
}

void RisingPhases(CData& m, double& dPhase, double d, double* p, int32_t n) {
  if (m.d != d) m.Forget(d);
  const double dTie = TieBinade(d);
  int32_t i = 0;
  double w = dPhase;
  if (m.nOpen >= 0 && m.phiOpen == dPhase) {
    // The rest of the stretch the last call stopped in.
    const CStretch& st = m.stretches[m.nOpen];
    const int32_t nRest = std::min(st.n - m.nOpenAt, n);
    for (int32_t j = 0; j < nRest; ++j) p[j] = m.wOpen + m.pool[static_cast<size_t>(st.nAt + m.nOpenAt + j)];
    i = nRest;
    if (m.nOpenAt + nRest == st.n) {
      w = m.wOpen + st.dNext;
    } else {
      w = m.wOpen + m.pool[static_cast<size_t>(st.nAt + m.nOpenAt + nRest)];
      m.nOpenAt += nRest;
      m.phiOpen = w;
      dPhase = w;
      return;
    }
  } else {
    const CSteps r = Steps(w, d, dTie, p, 0, n, 0);
    i = r.i;
    w = r.phi;
  }
  m.nOpen = -1;
  while (i < n) {
    // w is a wrap's result here.
    const int32_t k = Look(m, w);
    if (k >= 0) {
      const CStretch& st = m.stretches[k];
      const double* t = &m.pool[static_cast<size_t>(st.nAt)];
      if (RoundUp4(st.n) <= n - i) [[likely]] {
        Offsets(w, t, p + i, st.n);
        w += st.dNext;
        i += st.n;
        continue;
      }
      if (st.n <= n - i) {
        for (int32_t j = 0; j < st.n; ++j) p[i + j] = w + t[j];
        w += st.dNext;
        i += st.n;
        continue;
      }
      // The record ends inside it: the next call takes it up there.
      for (int32_t j = 0; j < n - i; ++j) p[i + j] = w + t[j];
      m.nOpen = k;
      m.nOpenAt = n - i;
      m.wOpen = w;
      w += t[n - i];
      m.phiOpen = w;
      i = n;
      break;
    }
    const CSteps r = Steps(w, d, dTie, p, i, std::min(n, i + kMaxStretch), i + kMinStretch);
    if (r.bWrapped) Learn(m, d, w, p + i, r.i - i, r.phi);
    i = r.i;
    w = r.phi;
    if (!r.bWrapped && i < n) {  // no wrap in kMaxStretch steps: on to the next
      const CSteps r2 = Steps(w, d, dTie, p, i, n, 0);
      i = r2.i;
      w = r2.phi;
    }
  }
  dPhase = w;
}
}  // namespace

double WrapPhaseBelowZero(double phi) {
  phi = std::fmod(phi, k2Pi);
  if (phi < 0.0) phi += k2Pi;
  if (phi >= k2Pi) phi = 0.0;
  return phi;
}

void SigGenPhases(double& dPhase, double d, double* pPhases, int32_t n, CSigGenPeriods* pPeriods) {
  if (d > 0.0 && d < k2Pi && dPhase >= 0.0 && dPhase < k2Pi) {
    if (pPeriods) return RisingPhases(*pPeriods->m_p, dPhase, d, pPhases, n);
    CSigGenPeriods periods;
    return RisingPhases(*periods.m_p, dPhase, d, pPhases, n);
  }
  double phi = dPhase;
  for (int32_t i = 0; i < n; ++i) {
    pPhases[i] = phi;
    phi = AdvancePhase(phi, d);
  }
  dPhase = phi;
}
