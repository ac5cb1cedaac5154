#include "kernels/sstv/SSTVVisDetector.h"

#include <algorithm>
#include <cmath>

#include "kernels/FftwPlans.h"
#include "kernels/FirDesign.h"
#include "kernels/sstv/LaneSums.h"
#include "kernels/sstv/SSTVDemodulator.h"
#include "kernels/sstv/SSTVModes.h"

namespace sstv {

CFftWork::~CFftWork() { fftw_free(buf); }

// Power spectrum of n complex samples zero-padded to nFft.
void CFftWork::PowerSpectrum(const std::complex<float>* p, int32_t n, int32_t nFft, std::vector<double>& out) {
  if (nSize != nFft) {
    fftw_free(buf);
    buf = fftw_alloc_complex(static_cast<size_t>(nFft));
    plan = FftwPlans::ComplexInPlace(nFft, FFTW_FORWARD, FFTW_ESTIMATE);
    nSize = nFft;
  }
  auto* b = static_cast<fftw_complex*>(buf);
  for (int32_t i = 0; i < nFft; ++i) {
    b[i][0] = i < n ? p[i].real() : 0.0;
    b[i][1] = i < n ? p[i].imag() : 0.0;
  }
  fftw_execute_dft(static_cast<fftw_plan>(plan), b, b);
  out.resize(static_cast<size_t>(nFft));
  for (int32_t i = 0; i < nFft; ++i) out[static_cast<size_t>(i)] = b[i][0] * b[i][0] + b[i][1] * b[i][1];
}

namespace {

// The SSTV band: tones and pictures lie within it, and shares of power are
// taken of what lies within it, so that noise beside it (an SDR program's
// wide audio) does not drown a header.
constexpr double kBandLowHz = 1000.0, kBandHighHz = 2500.0;

// Power of a window's spectrum (nFft bins of a baseband at dRate) inside the
// band, moved by the tuning offset dShiftHz where that is known.
double BandPower(const std::vector<double>& spec, int32_t nFft, double dRate, double dShiftHz = 0.0) {
  const int32_t a = static_cast<int32_t>(std::ceil((kBandLowHz + dShiftHz - CDemodulator::kCentreHz) * nFft / dRate));
  const int32_t b = static_cast<int32_t>(std::floor((kBandHighHz + dShiftHz - CDemodulator::kCentreHz) * nFft / dRate));
  double s = 0.0;
  for (int32_t k = std::max(a, -nFft / 2); k <= std::min(b, nFft / 2 - 1); ++k) s += spec[static_cast<size_t>(k < 0 ? k + nFft : k)];
  return s;
}

// Share of the in-band power dBandPower of the samples [p, p+n) that lies at
// the frequency of the phasors r (PhasorsFor): 1 for a pure tone there.
double ShareOf(const std::complex<double>& s, int32_t n, double dBandPower) {
  return dBandPower > 0.0 ? std::min(1.0, std::norm(s) / (n * dBandPower)) : 0.0;
}
double ToneShare(const std::complex<float>* p, int32_t n, const std::complex<double>* r, double dBandPower) {
  return ShareOf(ToneSum(p, n, r), n, dBandPower);
}

constexpr int kLeaderHops = 28;

}  // namespace

CVisDetector::CVisDetector(double dBaseRate) : m_dRate(dBaseRate) {
  m_nHop = std::max<int32_t>(1, static_cast<int32_t>(std::lround(m_dRate * 0.010)));
  m_nWin = std::max<int32_t>(4, static_cast<int32_t>(std::lround(m_dRate * 0.030)));
  m_nFft = 16;
  while (m_nFft < m_nWin) m_nFft *= 2;
  Reset();
}

void CVisDetector::Reset() {
  m_hist.clear();
  m_nHistBase = 0;
  m_nCount = 0;
  m_nNextHop = m_nWin;
  m_share.clear();
  m_hopEnd.clear();
  m_score.clear();
  m_nLastEnd = -1000000000;
  m_dBandShare = 0.0;
  m_pending.clear();
}

void CVisDetector::Process(const std::complex<float>* p, int32_t n, std::vector<SVisResult>& out) {
  for (int32_t i = 0; i < n; ++i) {
    m_hist.push_back(p[i]);
    ++m_nCount;
    if (m_nCount < m_nNextHop) continue;
    m_nNextHop += m_nHop;
    Hop();
    // A local maximum of the coarse score one hop back is a header candidate.
    const size_t k = m_score.size();
    if (k >= 3) {
      const double s0 = m_score[k - 3], s1 = m_score[k - 2], s2 = m_score[k - 1];
      const int64_t nEnd = m_hopEnd[m_hopEnd.size() - 2];
      if (s1 > 0.2 && s1 > s0 && s1 >= s2) m_pending.push_back({nEnd, false});
    }
    // A candidate is read once the signal holds the end a clock 2 % slow
    // gives it; one whose ninth bit is no stop bit waits for a 16-bit
    // header's end.
    for (size_t k = 0; k < m_pending.size();) {
      SPending& c = m_pending[k];
      const bool bWide = m_nCount >= c.nEnd + static_cast<int64_t>(m_dRate * 0.3);
      if (m_nCount < c.nEnd + static_cast<int64_t>(m_dRate * 0.035) || (c.bWaiting && !bWide)) {
        ++k;
        continue;
      }
      SVisResult r;
      const EDecode d =
          c.nEnd - m_nLastEnd > static_cast<int64_t>(m_dRate * 0.5) ? Decode(c.nEnd, r, bWide) : EDecode::None;
      if (d == EDecode::Wait) {
        c.bWaiting = true;
        ++k;
        continue;
      }
      m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(k));
      if (d == EDecode::Found) {
        m_nLastEnd = r.nEnd;
        out.push_back(r);
      }
    }
  }
  // Keep 1.2 s of baseband and 1 s of hops.
  const size_t nKeep = static_cast<size_t>(m_dRate * 1.2) + static_cast<size_t>(m_nFft);
  if (m_hist.size() > 2 * nKeep) {
    const size_t nDrop = m_hist.size() - nKeep;
    m_hist.erase(m_hist.begin(), m_hist.begin() + static_cast<std::ptrdiff_t>(nDrop));
    m_nHistBase += static_cast<int64_t>(nDrop);
  }
  const size_t nHops = 100;
  if (m_share.size() > 2 * nHops) {
    const auto d = static_cast<std::ptrdiff_t>(m_share.size() - nHops);
    m_share.erase(m_share.begin(), m_share.begin() + d);
    m_hopEnd.erase(m_hopEnd.begin(), m_hopEnd.begin() + d);
    m_score.erase(m_score.begin(), m_score.begin() + d);
  }
}

void CVisDetector::Hop() {
  std::vector<double>& spec = m_spec;
  m_fftHop.PowerSpectrum(&At(m_nCount - m_nWin), m_nWin, m_nFft, spec);
  double dTotal = 0.0;
  for (double v : spec) dTotal += v;
  const double dInBand = BandPower(spec, m_nFft, m_dRate);
  // Signal or not: an SSTV signal keeps nearly all its power in the band,
  // noise only the band's part of the baseband.
  m_dBandShare = 0.95 * m_dBandShare + 0.05 * (dTotal > 0.0 ? dInBand / dTotal : 0.0);
  // The strongest three bins within 150 Hz of the leader tone.
  const int32_t nReach = static_cast<int32_t>(150.0 * m_nFft / m_dRate) + 1;
  double dBest = 0.0;
  for (int32_t b = -nReach; b <= nReach; ++b) {
    double s = 0.0;
    for (int32_t d = -1; d <= 1; ++d) s += spec[static_cast<size_t>(b + d < 0 ? b + d + m_nFft : b + d)];
    dBest = std::max(dBest, s);
  }
  m_share.push_back(dInBand > 0.0 ? std::min(1.0, dBest / dInBand) : 0.0);
  m_hopEnd.push_back(m_nCount);
  // Score for "a stop bit ends with this hop": hops are 10 ms apart.
  const size_t h = m_share.size() - 1;
  if (h < 88) {
    m_score.push_back(0.0);
    return;
  }
  auto Mean = [&](size_t nFromBack, int nHops) {
    double s = 0.0;
    for (int i = 0; i < nHops; ++i) s += m_share[h - nFromBack - static_cast<size_t>(i)];
    return s / nHops;
  };
  // Bits: windows ending 0 .. 270 ms back; leader 2: 300 .. 570; leader 1: 610 .. 880.
  const double dBits = Mean(0, kLeaderHops), dLead2 = Mean(30, kLeaderHops), dLead1 = Mean(61, kLeaderHops);
  m_score.push_back(std::min(dLead1, dLead2) - dBits);
}

// The band's power over windows of the signal kept from nFrom on: the
// baseband through a band pass on the band (moved by the tuning), its power
// summed up once so that any window costs two look-ups.
void CVisDetector::PrepareBandPower(int64_t nFrom, double dShiftHz) {
  const int32_t nHalf = static_cast<int32_t>(m_dRate / 50.0);
  if (static_cast<int32_t>(m_bandTaps.size()) != 2 * nHalf + 1 || m_dBandShift != dShiftHz) {
    const double f0 = ((kBandHighHz + kBandLowHz) / 2 + dShiftHz - CDemodulator::kCentreHz) / m_dRate;
    SFirDesign d;
    d.dRate = m_dRate;
    d.dHighHz = (kBandHighHz - kBandLowHz) / 2;
    d.nTaps = 2 * nHalf + 1;
    d.window = EFirWindow::HammingInner;
    d.bUnitGain = true;
    const std::vector<double> lp = DesignFir(d);
    m_bandTaps.resize(lp.size());
    for (int32_t k = -nHalf; k <= nHalf; ++k)
      m_bandTaps[static_cast<size_t>(k + nHalf)] = std::polar(lp[static_cast<size_t>(k + nHalf)], 2 * M_PI * f0 * k);
    m_dBandShift = dShiftHz;
  }
  m_nBandBase = std::max(nFrom, m_nHistBase);
  const int64_t n = m_nCount - m_nBandBase;
  m_bandSum.assign(static_cast<size_t>(std::max<int64_t>(0, n)) + 1, 0.0);
  m_bandNorm.resize(m_bandSum.size());
  auto Edge = [&](int64_t i) {  // an output whose taps reach past the samples kept
    std::complex<double> y(0.0, 0.0);
    const int64_t c = m_nBandBase + i;
    for (int32_t k = -nHalf; k <= nHalf; ++k) {
      const int64_t j = c - k;
      if (j < m_nHistBase || j >= m_nCount) continue;
      const std::complex<float>& v = At(j);
      y += m_bandTaps[static_cast<size_t>(k + nHalf)] * std::complex<double>(v.real(), v.imag());
    }
    m_bandNorm[static_cast<size_t>(i)] = std::norm(y);
  };
  // Outputs [a, b) have all their taps on samples kept.
  const int64_t a = std::clamp<int64_t>(m_nHistBase + nHalf - m_nBandBase, 0, std::max<int64_t>(0, n));
  const int64_t b = std::max(a, m_nCount - nHalf - m_nBandBase);
  for (int64_t i = 0; i < a; ++i) Edge(i);
  if (b > a) {
    const int64_t nFirst = m_nBandBase + a - nHalf, nSamples = b - a + 2 * nHalf;
    m_bandRe.resize(static_cast<size_t>(nSamples));
    m_bandIm.resize(static_cast<size_t>(nSamples));
    for (int64_t j = 0; j < nSamples; ++j) {
      m_bandRe[static_cast<size_t>(j)] = At(nFirst + j).real();
      m_bandIm[static_cast<size_t>(j)] = At(nFirst + j).imag();
    }
    BandNorms(m_bandTaps.data(), 2 * nHalf + 1, m_bandRe.data(), m_bandIm.data(), static_cast<int32_t>(b - a),
              m_bandNorm.data() + a);
  }
  for (int64_t i = b; i < n; ++i) Edge(i);
  for (int64_t i = 0; i < n; ++i)
    m_bandSum[static_cast<size_t>(i + 1)] = m_bandSum[static_cast<size_t>(i)] + m_bandNorm[static_cast<size_t>(i)];
}

const std::complex<double>* CVisDetector::PhasorsFor(double w, int32_t n) {
  for (const SPhasors& t : m_phasors)
    if (t.w == w && static_cast<int32_t>(t.r.size()) >= n) return t.r.data();
  // The rotation by -w per sample, by repeated steps: a header's search asks
  // for the same few tones and lengths thousands of times.
  SPhasors t{w, std::vector<std::complex<double>>(static_cast<size_t>(n))};
  std::complex<double> r(1, 0);
  const std::complex<double> step = std::polar(1.0, -w);
  for (int32_t i = 0; i < n; ++i) {
    t.r[static_cast<size_t>(i)] = r;
    r *= step;
  }
  m_phasors.push_back(std::move(t));
  return m_phasors.back().r.data();
}

double CVisDetector::WindowBandPower(const std::complex<float>* p, int32_t n) const {
  const int64_t a = m_nHistBase + (p - m_hist.data()) - m_nBandBase;
  const int64_t nMax = static_cast<int64_t>(m_bandSum.size()) - 1;
  const int64_t lo = std::clamp<int64_t>(a, 0, nMax), hi = std::clamp<int64_t>(a + n, 0, nMax);
  return m_bandSum[static_cast<size_t>(hi)] - m_bandSum[static_cast<size_t>(lo)];
}

double CVisDetector::LeaderPeakHz(int64_t nFrom, int64_t nTo) {
  const int32_t n = static_cast<int32_t>(nTo - nFrom);
  int32_t nFft = 16;
  while (nFft < 4 * n) nFft *= 2;
  std::vector<double> spec;
  m_fftLeader.PowerSpectrum(&At(nFrom), n, nFft, spec);
  const int32_t nReach = static_cast<int32_t>(150.0 * nFft / m_dRate) + 1;
  int32_t bBest = 0;
  double dBest = -1.0;
  auto P = [&](int32_t b) { return spec[static_cast<size_t>((b + nFft) % nFft)]; };
  for (int32_t b = -nReach; b <= nReach; ++b)
    if (P(b) > dBest) dBest = P(b), bBest = b;
  const double a = P(bBest - 1), c = P(bBest + 1), m = P(bBest);
  const double den = a - 2 * m + c;
  const double dFrac = den < 0.0 ? 0.5 * (a - c) / den : 0.0;
  return (bBest + dFrac) * m_dRate / nFft;
}

CVisDetector::EDecode CVisDetector::Decode(int64_t nEnd, SVisResult& r, bool bWideToo) {
  const double fs = m_dRate;
  auto Ms = [fs](double ms) { return static_cast<int64_t>(std::lround(ms * fs / 1000.0)); };
  if (nEnd - Ms(620) < m_nHistBase || nEnd > m_nCount) return EDecode::None;
  const double dLeader = LeaderPeakHz(nEnd - Ms(590), nEnd - Ms(320));
  PrepareBandPower(nEnd - Ms(650), dLeader);
  m_phasors.clear();  // the tones follow the leader
  // A clock that stretches the header's times by c scales every tone by
  // 1 / c; the leader's peak shows that and the tuning together. Tones (as
  // offsets in the baseband) per stretch:
  struct STones {
    double wSync, wOne, wZero;
  };
  auto TonesFor = [&](double c) {
    const double w = 2 * M_PI / fs;
    auto W = [&](double hz) { return w * ((hz - CDemodulator::kCentreHz) / c + dLeader); };
    return STones{W(kSyncHz), W(kVisOneHz), W(kVisZeroHz)};
  };
  // A data bit's tone, 1100 Hz for a one and 1300 Hz for a zero, in the
  // 16-bit headers too.
  auto Bit = [&](const std::complex<float>* p, int32_t n, const STones& t, double& e1, double& e0) {
    const double dBand = WindowBandPower(p, n);
    e1 = ToneShare(p, n, PhasorsFor(t.wOne, n), dBand);
    e0 = ToneShare(p, n, PhasorsFor(t.wZero, n), dBand);
  };
  // The timing, and the clock (a sound card's, up to 2 % off), from the
  // start bit and the first eight data bits: the stop bit runs on into a
  // sync in most modes, so its end is no mark. e is where an 8-bit header's
  // stop bit ends.
  double dBestScore = -1.0, dScale = 1.0;
  int64_t nBestEnd = nEnd;
  const int64_t nStep = std::max<int64_t>(1, Ms(1));
  // Four ends a step apart are scored side by side: their windows lie a
  // step apart too.
  const int64_t nLanesFrom = std::max(m_nHistBase, nEnd - Ms(30) - Ms(300 * 1.02) - 1);
  m_lanes.Take(&At(nLanesFrom), static_cast<int32_t>(m_nCount - nLanesFrom), static_cast<int32_t>(nStep));
  for (double c : {1.0, 0.99, 1.01, 0.98, 1.02}) {
    const STones t = TonesFor(c);
    const int32_t nLen = static_cast<int32_t>(Ms(30 * c));
    const std::complex<double>* rSync = PhasorsFor(t.wSync, nLen);
    const std::complex<double>* rOne = PhasorsFor(t.wOne, nLen);
    const std::complex<double>* rZero = PhasorsFor(t.wZero, nLen);
    auto Valid = [&](int64_t e) { return e - Ms(300 * c) >= m_nHistBase && e <= m_nCount; };
    for (int64_t e = nEnd - Ms(30); e <= nEnd + Ms(30);) {
      double dScores[4];
      int nScored = 0;
      if (e + 3 * nStep <= nEnd + Ms(30) && Valid(e) && Valid(e + 3 * nStep) &&
          m_lanes.Holds(e - Ms(300 * c) - nLanesFrom, nLen)) {
        for (double& d : dScores) d = 0.0;
        for (int b = 0; b < 9; ++b) {
          const int64_t a = e - Ms((300 - 30.0 * b) * c);
          const auto nAt = static_cast<int32_t>(a - nLanesFrom);
          std::complex<double> s1[4], s0[4];
          if (b == 0) {
            m_lanes.Sums(nAt, nLen, rSync, s1);
            for (int j = 0; j < 4; ++j) dScores[j] += ShareOf(s1[j], nLen, WindowBandPower(&At(a + j * nStep), nLen));
          } else {
            m_lanes.Sums2(nAt, nLen, rOne, rZero, s1, s0);
            for (int j = 0; j < 4; ++j) {
              const double dBand = WindowBandPower(&At(a + j * nStep), nLen);
              dScores[j] += std::max(ShareOf(s1[j], nLen, dBand), ShareOf(s0[j], nLen, dBand));
            }
          }
        }
        nScored = 4;
      } else if (Valid(e)) {
        double dScore = 0.0;
        for (int b = 0; b < 9; ++b) {
          const std::complex<float>* p = &At(e - Ms((300 - 30.0 * b) * c));
          if (b == 0) {
            dScore += ToneShare(p, nLen, rSync, WindowBandPower(p, nLen));
          } else {
            double e1, e0;
            Bit(p, nLen, t, e1, e0);
            dScore += std::max(e1, e0);
          }
        }
        dScores[0] = dScore;
        nScored = 1;
      }
      for (int j = 0; j < nScored; ++j)
        if (dScores[j] > dBestScore) dBestScore = dScores[j], nBestEnd = e + j * nStep, dScale = c;
      e += nScored > 1 ? nScored * nStep : nStep;
    }
  }
  if (dBestScore < 0.0) return EDecode::None;
  const STones t = TonesFor(dScale);
  const int32_t nLen = static_cast<int32_t>(Ms(30 * dScale));
  const int64_t nStart = nBestEnd - Ms(300 * dScale);  // the start bit's beginning
  auto BitAt = [&](int i) { return &At(nStart + Ms(30.0 * i * dScale)); };  // 0: start bit
  auto SyncShare = [&](int i) {
    if (nStart + Ms(30.0 * (i + 1) * dScale) > m_nCount) return 0.0;
    return ToneShare(BitAt(i), nLen, PhasorsFor(t.wSync, nLen), WindowBandPower(BitAt(i), nLen));
  };
  // Every bit, the start and stop bits and the break must stand out: picture
  // content with leader-like grey and a sync pulse must not pass for a header.
  double dBreak = 0.0;
  for (double d = -6.0; d <= 6.0; d += 1.0) {
    const int64_t a = nBestEnd - Ms(610 * dScale - d);
    const int32_t nBreak = static_cast<int32_t>(Ms(10));
    if (a >= m_nHistBase) dBreak = std::max(dBreak, ToneShare(&At(a), nBreak, PhasorsFor(t.wSync, nBreak), WindowBandPower(&At(a), nBreak)));
  }
  const double dQuality = dBestScore / 9.0;
  if (dQuality < 0.3 || dBreak < 0.15 || SyncShare(0) < 0.15) return EDecode::None;
  // Seven data bits and even parity, or (where the ninth bit is no stop bit)
  // sixteen data bits, low byte first, then the stop bit.
  auto ReadBits = [&](int nBits, uint32_t& nCode) {
    nCode = 0;
    double dWorst = 1.0;
    for (int i = 0; i < nBits; ++i) {
      if (nStart + Ms(30.0 * (i + 2) * dScale) > m_nCount) return 0.0;
      double e1, e0;
      Bit(BitAt(i + 1), nLen, t, e1, e0);
      if (e1 > e0) nCode |= 1u << i;
      dWorst = std::min(dWorst, std::max(e1, e0));
    }
    return std::min(dWorst, SyncShare(nBits + 1));
  };
  uint32_t nCode = 0;
  if (ReadBits(8, nCode) >= 0.15) {
    if (VisBits(static_cast<int32_t>(nCode & 0x7F)) != nCode) return EDecode::None;  // parity
    r.nVis = static_cast<int32_t>(nCode & 0x7F);
  } else if (!bWideToo) {
    return EDecode::Wait;
  } else if (ReadBits(16, nCode) >= 0.15 && (nCode & 0xFF) == kVisWidePrefix) {
    r.nVis = static_cast<int32_t>(nCode);
    nBestEnd += Ms(240 * dScale);
  } else {
    return EDecode::None;
  }
  r.dOffsetHz = dLeader;
  r.nEnd = nBestEnd;
  r.dQuality = dQuality;
  return EDecode::Found;
}

}  // namespace sstv
