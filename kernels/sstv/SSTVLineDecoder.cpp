#include "kernels/sstv/SSTVLineDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "kernels/sstv/SSTVColour.h"

namespace sstv {

namespace {

// Where a scan's pixels go: R, Y, Y0 in slot 0; G, R-Y in 1; B, B-Y in 2; Y1 in 3.
int SlotOf(EChannel ch, int32_t k) {
  switch (ch) {
    case EChannel::R:
    case EChannel::Y:
    case EChannel::Y0: return 0;
    case EChannel::G:
    case EChannel::RY: return 1;
    case EChannel::B:
    case EChannel::BY: return 2;
    case EChannel::Y1: return 3;
    case EChannel::Chroma: return k % 2 == 0 ? 1 : 2;
    case EChannel::None: break;
  }
  return 0;
}

// v[i] = ValueOfHz(v[i] * c - dShiftHz) where v[i] is finite, else 0; two at a time.
void ValuesOfHz(double* v, int32_t n, double c, double dShiftHz) {
  int32_t i = 0;
#if defined(__x86_64__)
  const __m128d vc = _mm_set1_pd(c), vs = _mm_set1_pd(dShiftHz), vb = _mm_set1_pd(kBlackHz);
  const __m128d v255 = _mm_set1_pd(255.0), vSpan = _mm_set1_pd(kWhiteHz - kBlackHz);
  const __m128d vInf = _mm_set1_pd(std::numeric_limits<double>::infinity());
  const __m128d vAbs = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  for (; i + 2 <= n; i += 2) {
    const __m128d f = _mm_loadu_pd(v + i);
    const __m128d y = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(_mm_sub_pd(_mm_mul_pd(f, vc), vs), vb), v255), vSpan);
    const __m128d bFinite = _mm_cmplt_pd(_mm_and_pd(f, vAbs), vInf);  // false for NaN too
    _mm_storeu_pd(v + i, _mm_and_pd(y, bFinite));
  }
#endif
  for (; i < n; ++i) v[i] = std::isfinite(v[i]) ? ValueOfHz(v[i] * c - dShiftHz) : 0.0;
}

}  // namespace

void CLineDecoder::Begin(const SMode& mode) {
  m_pMode = &mode;
  m_bHavePrev = false;
  for (auto& v : m_ch) v.assign(static_cast<size_t>(mode.nWidth), 0.0);
}

void CLineDecoder::Decode(const CStream& st, int32_t k, const SLineTiming& t, SPicture& pic, std::vector<int32_t>& rows) {
  const SMode& m = *m_pMode;
  const double spm = t.dSamplesPerMs;
  const double dStart = t.dSyncPos - m.SyncStartMs() * spm;
  const double c = t.dClock;
  double dAt = 0.0;
  const int32_t w = m.nWidth;
  for (const SSegment& s : m.segments) {
    if (s.channel != EChannel::None) {
      std::vector<double>& out = m_ch[SlotOf(s.channel, k)];
      const double dPix = s.dMs / w;
      // The demodulator smears the tone next to a scan into its first and
      // last quarter millisecond: pixels there are read just inside.
      const double dGuard = std::min(0.25, s.dMs / 8) * spm;
      const double dLo = dStart + dAt * spm + dGuard, dHi = dStart + (dAt + s.dMs) * spm - dGuard;
      const double dWide = std::max(0.0, t.dSmoothMs - dPix) / 2.0 * spm;
      m_a.resize(static_cast<size_t>(w));
      m_b.resize(static_cast<size_t>(w));
      for (int32_t x = 0; x < w; ++x) {
        double a = dStart + (dAt + x * dPix) * spm - dWide, b = a + dPix * spm + 2 * dWide;
        // Pixels at the scan's ends are read over their whole width just
        // inside it: cut short, they would read mostly the porch (a
        // transmitter whose scans begin a little late gives a dark column).
        const double dLen = b - a;
        if (a < dLo) a = dLo, b = std::max(b, dLo + dLen);
        if (b > dHi) b = dHi, a = std::min(a, dHi - dLen);
        m_a[static_cast<size_t>(x)] = a;
        m_b[static_cast<size_t>(x)] = b;
      }
      st.MeanFreqs(m_a.data(), m_b.data(), w, out.data());
      ValuesOfHz(out.data(), w, c, t.dShiftHz);
    }
    dAt += s.dMs;
  }
  switch (m.colour) {
    case EColour::Rgb:
      PutRgb(pic, k, m_ch[0].data(), m_ch[1].data(), m_ch[2].data(), rows);
      break;
    case EColour::YuvPairs:
      PutYuv(pic, 2 * k, m_ch[0].data(), m_ch[1].data(), m_ch[2].data(), rows);
      PutYuv(pic, 2 * k + 1, m_ch[3].data(), m_ch[1].data(), m_ch[2].data(), rows);
      break;
    case EColour::YuvRobot: {
      if (!m.AlternatesLines()) {
        PutYuv(pic, k, m_ch[0].data(), m_ch[1].data(), m_ch[2].data(), rows);
      } else if (k % 2 == 0) {
        // R-Y now, B-Y with the next line; the last line has no partner.
        m_prevY = m_ch[0];
        m_prevRy = m_ch[1];
        m_bHavePrev = true;
        if (k + 1 >= m.nHeight) {
          std::vector<double> by(static_cast<size_t>(w), 128.0);
          PutYuv(pic, k, m_prevY.data(), m_prevRy.data(), by.data(), rows);
        }
      } else {
        if (m_bHavePrev) PutYuv(pic, k - 1, m_prevY.data(), m_prevRy.data(), m_ch[2].data(), rows);
        else {
          std::vector<double> ry(static_cast<size_t>(w), 128.0);
          m_ch[1] = ry;
        }
        PutYuv(pic, k, m_ch[0].data(), m_bHavePrev ? m_prevRy.data() : m_ch[1].data(), m_ch[2].data(), rows);
        m_bHavePrev = false;
      }
      break;
    }
  }
}

void CLineDecoder::PutRgb(SPicture& pic, int32_t y, const double* pR, const double* pG, const double* pB,
                          std::vector<int32_t>& rows) {
  if (y < 0 || y >= pic.nHeight) return;
  for (int32_t x = 0; x < pic.nWidth; ++x) {
    uint8_t* q = pic.At(x, y);
    q[0] = ClampByte(pR[x]);
    q[1] = ClampByte(pG[x]);
    q[2] = ClampByte(pB[x]);
  }
  rows.push_back(y);
}

void CLineDecoder::PutYuv(SPicture& pic, int32_t y, const double* pY, const double* pRy, const double* pBy,
                          std::vector<int32_t>& rows) {
  if (y < 0 || y >= pic.nHeight) return;
  for (int32_t x = 0; x < pic.nWidth; ++x) {
    const SRgb c = RgbOfYuv(pY[x], pRy[x], pBy[x]);
    uint8_t* q = pic.At(x, y);
    q[0] = c.r, q[1] = c.g, q[2] = c.b;
  }
  rows.push_back(y);
}

}  // namespace sstv
