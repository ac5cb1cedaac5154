#include "modules/dsp/ActionTrigScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "controls/LedCtl.h"
#include "controls/UpDnCtl.h"
#include "controls/RotaryCtl.h"
#include "modules/dsp/TracePixels.h"
#include "modules/dsp/TrigScopeDialog.h"
#include "modules/dsp/WaveViewDialog.h"
#include "framework/Archive.h"
#include "framework/Format.h"

namespace {
constexpr COLORREF kTextColor = PALETTERGB(255, 255, 0);
constexpr COLORREF kMarkColor = PALETTERGB(255, 255, 0);
constexpr COLORREF kTimeCursorColor = PALETTERGB(255, 255, 0);
constexpr COLORREF kLevelCursorColor = PALETTERGB(255, 0, 255);
constexpr COLORREF kLedLit = PALETTERGB(0, 255, 0);
constexpr COLORREF kLedDark = PALETTERGB(0, 64, 0);
// Sweeps of more sample periods than this are drawn while they are gathered.
constexpr double kPartialFrom = 2048.0;
constexpr double kSampleRate = 11025.0;
}  // namespace

std::string FormatWithPrefix(double d, const char* pszUnit) {
  if (!std::isfinite(d)) return "---";
  static const struct {
    double dScale;
    const char* pszPrefix;
  } kPrefixes[] = {{1e6, "M"}, {1e3, "k"}, {1.0, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  const double a = std::fabs(d);
  double dScale = 1.0;
  const char* pszPrefix = "";
  if (a > 0.0) {
    dScale = 1e-9;
    pszPrefix = "n";
    for (const auto& p : kPrefixes)
      // Just under a step rounds up to it: 999.96 m is 1.000.
      if (a >= p.dScale * 0.99995) {
        dScale = p.dScale;
        pszPrefix = p.pszPrefix;
        break;
      }
  }
  const double m = d / dScale;
  const char* pszFormat = std::fabs(m) < 9.9995 ? "%.3f %s%s" : std::fabs(m) < 99.995 ? "%.2f %s%s" : "%.1f %s%s";
  return FormatLimited(63, pszFormat, m, pszPrefix, pszUnit);
}

CActionTrigScope::CActionTrigScope() {
  m_strName = "Triggered Oscilloscope";
  m_strDescription =
      "This module shows the value of the incoming DSP records against time. Each sweep starts where the signal "
      "crosses the trigger level on the chosen slope. The module's output is the same as its input.";
  m_rcPanel = CRect(100, 100, 740, 460);
  m_dSamplePeriod = kSamplePeriod;
  ApplyTrigger();
}

CActionTrigScope::~CActionTrigScope() { DestroyPanelWindow(); }

CLedCtl* CActionTrigScope::FindLed() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CLedCtl*>(p->GetCustom(IDC_TRIG_LED)) : nullptr;
}

void CActionTrigScope::CreatePanel() {
  if (!HasWindow()) {
    if (!CreateScopePanel(TrigScopeDialog(), kIconID)) return;
    if (CRotaryCtl* pKnob = FindKnob(IDC_TRIG_PRE)) pKnob->SetRange(0, 100);
    ShowSettings();
  }
  UpdateTitle();
  ActivatePanel();
}

void CActionTrigScope::ShowSettings() {
  if (!GetPanel()) return;
  SetItemDouble(IDC_TRIG_LEVEL, "%.6g", m_dTrigLevel);
  SetRadio(IDC_TRIG_RISING, IDC_TRIG_FALLING, m_nTrigSlope == kSlopeFalling ? IDC_TRIG_FALLING : IDC_TRIG_RISING);
  SetRadio(IDC_TRIG_AUTO, IDC_TRIG_SINGLE, IDC_TRIG_AUTO + m_nTrigMode);
  SetRadio(IDC_CURSOR_OFF, IDC_CURSOR_LEVEL, IDC_CURSOR_OFF + m_nCursorMode);
  GetPanel()->Enable(IDC_TRIG_ARM, m_nTrigMode == kTrigSingle);
  if (CRotaryCtl* pKnob = FindKnob(IDC_TRIG_PRE)) pKnob->SetPos(static_cast<int>(std::lround(m_dPreTrigger * 100.0)));
  UpdateLed();
}

void CActionTrigScope::UpdateLed() {
  if (CLedCtl* pLed = FindLed()) {
    const std::string s = StatusText();
    pLed->SetColour(s == "Trig'd" || s == "Stop" ? kLedLit : kLedDark);
  }
}

void CActionTrigScope::ApplyTrigger() {
  const double dSpan = 10.0 * m_dXScale * kSampleRate;
  m_trigger.Setup(m_dPreTrigger * dSpan, (1.0 - m_dPreTrigger) * dSpan, m_nTrigMode, m_dTrigLevel, m_nTrigSlope);
}

bool CActionTrigScope::ShowsPartial() const { return 10.0 * m_dXScale * kSampleRate > kPartialFrom; }

const CSweep& CActionTrigScope::GetShownSweep() const {
  return ShowsPartial() && m_trigger.IsCapturing() ? m_trigger.Partial() : m_shown;
}

bool CActionTrigScope::Start(int32_t nStep, bool bHasInput) {
  if (!CActionWaveView::Start(nStep, bHasInput)) return false;
  // A new run is a new signal: no sweep may reach back into the last one.
  m_trigger.Reset();
  ApplyTrigger();
  UpdateLed();
  return true;
}

bool CActionTrigScope::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  // Pictures pass undrawn: their pixels are no samples.
  if (m_nPower && in->m_nType == dspDOUBLE && in->m_pData) {
    const double* p = in->Doubles();
    int64_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
    bool bNew = false;
    while (n > 0) {
      const int64_t k = m_trigger.Feed(p, n);
      p += k;
      n -= k;
      if (m_trigger.SweepDone()) {
        // Of several sweeps in one record only the last is drawn.
        m_trigger.TakeSweep(m_shown);
        ++m_nSweeps;
        bNew = true;
      } else if (k == 0) {
        break;
      }
    }
    if (bNew || (m_trigger.IsCapturing() && ShowsPartial())) Redraw();
    UpdateLed();
  }
  PutOutput(in);
  return true;
}

namespace {

// One word's masks for dLow and dMean, and for each level the samples next
// to it on either side: the masks hold for any level between those two.
CPassWords::CWord MakeWord(const double* p, int nBits, double dLow, double dMean) {
  CPassWords::CWord w{0, 0, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, {}, false};
  int b = 0;
#if defined(__SSE2__)
  if (nBits >= 2) {
    // Both comparisons are false for not-a-number, as they are below.
    const __m128d vLow = _mm_set1_pd(dLow), vMean = _mm_set1_pd(dMean);
    __m128d vLowUnder = _mm_set1_pd(-HUGE_VAL), vLowOver = _mm_set1_pd(HUGE_VAL);
    __m128d vMeanUnder = vLowUnder, vMeanOver = vLowOver;
    for (; b + 2 <= nBits; b += 2) {
      const __m128d x = _mm_loadu_pd(p + b);
      const __m128d bLow = _mm_cmplt_pd(x, vLow), bLowOver = _mm_cmpge_pd(x, vLow);
      const __m128d bHigh = _mm_cmpge_pd(x, vMean), bHighUnder = _mm_cmplt_pd(x, vMean);
      w.nLow |= static_cast<uint64_t>(_mm_movemask_pd(bLow)) << b;
      w.nHigh |= static_cast<uint64_t>(_mm_movemask_pd(bHigh)) << b;
      vLowUnder = _mm_max_pd(vLowUnder, _mm_or_pd(_mm_and_pd(bLow, x), _mm_andnot_pd(bLow, _mm_set1_pd(-HUGE_VAL))));
      vLowOver = _mm_min_pd(vLowOver, _mm_or_pd(_mm_and_pd(bLowOver, x), _mm_andnot_pd(bLowOver, _mm_set1_pd(HUGE_VAL))));
      vMeanUnder =
          _mm_max_pd(vMeanUnder, _mm_or_pd(_mm_and_pd(bHighUnder, x), _mm_andnot_pd(bHighUnder, _mm_set1_pd(-HUGE_VAL))));
      vMeanOver = _mm_min_pd(vMeanOver, _mm_or_pd(_mm_and_pd(bHigh, x), _mm_andnot_pd(bHigh, _mm_set1_pd(HUGE_VAL))));
    }
    double d[2];
    _mm_storeu_pd(d, vLowUnder);
    w.dLowUnder = std::max(d[0], d[1]);
    _mm_storeu_pd(d, vLowOver);
    w.dLowOver = std::min(d[0], d[1]);
    _mm_storeu_pd(d, vMeanUnder);
    w.dMeanUnder = std::max(d[0], d[1]);
    _mm_storeu_pd(d, vMeanOver);
    w.dMeanOver = std::min(d[0], d[1]);
  }
#endif
  for (; b < nBits; ++b) {
    const double x = p[b];
    w.nLow |= static_cast<uint64_t>(x < dLow) << b;
    w.nHigh |= static_cast<uint64_t>(x >= dMean) << b;
    if (x < dLow) w.dLowUnder = std::max(w.dLowUnder, x);
    if (x >= dLow) w.dLowOver = std::min(w.dLowOver, x);
    if (x < dMean) w.dMeanUnder = std::max(w.dMeanUnder, x);
    if (x >= dMean) w.dMeanOver = std::min(w.dMeanOver, x);
  }
  w.nHigh &= ~w.nLow;
  return w;
}

bool Holds(const CPassWords::CWord& w, double dLow, double dMean) {
  return w.dLowUnder < dLow && dLow <= w.dLowOver && w.dMeanUnder < dMean && dMean <= w.dMeanOver;
}

bool AllHold(const CPassWords::CWord& w, double dLow, double dMean) {
  return w.dAllLowUnder < dLow && dLow <= w.dAllLowOver && w.dAllMeanUnder < dMean && dMean <= w.dAllMeanOver;
}

// The bounds of w and of every word before it (pBefore, null for the first).
void MeetBounds(CPassWords::CWord& w, const CPassWords::CWord* pBefore) {
  w.dAllLowUnder = pBefore ? std::max(pBefore->dAllLowUnder, w.dLowUnder) : w.dLowUnder;
  w.dAllLowOver = pBefore ? std::min(pBefore->dAllLowOver, w.dLowOver) : w.dLowOver;
  w.dAllMeanUnder = pBefore ? std::max(pBefore->dAllMeanUnder, w.dMeanUnder) : w.dMeanUnder;
  w.dAllMeanOver = pBefore ? std::min(pBefore->dAllMeanOver, w.dMeanOver) : w.dMeanOver;
}

}  // namespace

CPasses FindPasses(const double* p, int64_t jLo, int64_t jHi, double dLow, double dMean, CPassWords* pWords) {
  // Sixty-four samples at a time as bits: low (below dLow), high (at or
  // above dMean, and not low) and the rest. A pass is a high sample whose
  // latest low-or-high sample before it was low. "The latest was low"
  // carries through the other samples like a carry through an adder's
  // propagating bits, so one addition finds every pass of a word.
  CPasses r;
  bool bBelow = false;
  int64_t j0 = jLo;
  if (pWords) {
    if (pWords->jLo != jLo) {
      pWords->jLo = jLo;
      pWords->words.clear();
    }
    // Words whose classes no longer hold are classed anew; up to the first
    // of them the passes are those found last time.
    const size_t nWhole = static_cast<size_t>(std::max<int64_t>(0, (jHi - jLo + 1) / 64));
    if (pWords->words.size() > nWhole) pWords->words.resize(nWhole);
    // The bounds met by all words up to one only narrow from word to word:
    // the first word from which they fail the levels is found by halving.
    std::vector<CPassWords::CWord>& v = pWords->words;
    const size_t nSame = static_cast<size_t>(
        std::partition_point(v.begin(), v.end(), [&](const CPassWords::CWord& w) { return AllHold(w, dLow, dMean); }) -
        v.begin());
    for (size_t i = nSame; i < v.size(); ++i) {
      CPassWords::CWord& w = v[i];
      if (!Holds(w, dLow, dMean)) w = MakeWord(p + jLo + static_cast<int64_t>(i) * 64, 64, dLow, dMean);
    }
    if (nSame > 0) {
      const CPassWords::CWord& w = pWords->words[nSame - 1];
      r = w.upTo;
      bBelow = w.bBelowAfter;
      j0 = jLo + static_cast<int64_t>(nSame) * 64;
    }
  }
  for (; j0 <= jHi; j0 += 64) {
    const int nBits = static_cast<int>(std::min<int64_t>(64, jHi - j0 + 1));
    const size_t iWord = static_cast<size_t>((j0 - jLo) / 64);
    const bool bKept = pWords && nBits == 64 && iWord < pWords->words.size();
    // Kept words are brought up to date where they lie.
    CPassWords::CWord wNew;
    if (!bKept) wNew = MakeWord(p + j0, nBits, dLow, dMean);
    CPassWords::CWord& w = bKept ? pWords->words[iWord] : wNew;
    const uint64_t nRest = ~(w.nLow | w.nHigh);
    // Carries into each bit: generate where low, propagate where neither.
    const unsigned __int128 nSum =
        static_cast<unsigned __int128>(w.nLow | nRest) + w.nLow + static_cast<unsigned __int128>(bBelow ? 1 : 0);
    const uint64_t nCarries = static_cast<uint64_t>(nSum) ^ nRest;
    uint64_t nPasses = w.nHigh & nCarries;
    if (nBits < 64) nPasses &= (uint64_t{1} << nBits) - 1;
    bBelow = (nSum >> 64) != 0;
    if (nPasses) {
      if (r.nCount == 0) r.jFirst = j0 + __builtin_ctzll(nPasses);
      r.jLast = j0 + 63 - __builtin_clzll(nPasses);
      r.nCount += __builtin_popcountll(nPasses);
    }
    // Whole words are kept: as levels drift little, most still hold.
    if (pWords && nBits == 64) {
      w.upTo = r;
      w.bBelowAfter = bBelow;
      MeetBounds(w, iWord > 0 ? &pWords->words[iWord - 1] : nullptr);
      if (!bKept) pWords->words.push_back(w);
    }
  }
  return r;
}

CActionTrigScope::CMeasurement CActionTrigScope::Measure() const {
  CMeasurement m;
  const CSweep& s = GetShownSweep();
  const double dFirst = TriggerTime() - s.dTrigger * m_dSamplePeriod;
  const double dSpan = 10.0 * m_dXScale;
  const int64_t n = static_cast<int64_t>(s.samples.size());
  const int64_t jLo = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(-dFirst / m_dSamplePeriod)));
  const int64_t jHi = std::min<int64_t>(n - 1, static_cast<int64_t>(std::floor((dSpan - dFirst) / m_dSamplePeriod)));
  if (jHi < jLo) return m;
  // A sweep only grows: the sums go on from where the last call stopped.
  const CSumsKey key{s.nSerial, dFirst, dSpan, m_dSamplePeriod};
  if (!m_bSumsValid || !(key == m_sumsKey) || s.nSerial == 0 || m_nSumsTo > jHi) {
    m_sumsKey = key;
    m_bSumsValid = true;
    m_nSumsTo = jLo - 1;
    m_dSumMin = m_dSumMax = s.samples[static_cast<size_t>(jLo)];
    m_dSum = m_dSquares = 0.0;
  }
  double dMin = m_dSumMin, dMax = m_dSumMax, dSum = m_dSum, dSquares = m_dSquares;
  for (int64_t j = m_nSumsTo + 1; j <= jHi; ++j) {
    const double x = s.samples[static_cast<size_t>(j)];
    dMin = std::min(dMin, x);
    dMax = std::max(dMax, x);
    dSum += x;
    dSquares += x * x;
  }
  m_nSumsTo = jHi;
  m_dSumMin = dMin;
  m_dSumMax = dMax;
  m_dSum = dSum;
  m_dSquares = dSquares;
  const double nCount = static_cast<double>(jHi - jLo + 1);
  m.bValid = true;
  m.dVpp = dMax - dMin;
  m.dMean = dSum / nCount;
  m.dRms = std::sqrt(dSquares / nCount);
  // Rising passes through the mean, each after the signal was clearly below
  // it, timed where the line between two samples meets the mean.
  const double dLow = m.dMean - 0.05 * m.dVpp;
  if (m_passWords.nSerial != s.nSerial || s.nSerial == 0) {
    m_passWords.nSerial = s.nSerial;
    m_passWords.words.clear();
  }
  const CPasses passes = FindPasses(s.samples.data(), jLo, jHi, dLow, m.dMean, &m_passWords);
  const int64_t nPasses = passes.nCount;
  auto PassTime = [&](int64_t j) {
    const double a = s.samples[static_cast<size_t>(j - 1)];
    return static_cast<double>(j - 1) + (m.dMean - a) / (s.samples[static_cast<size_t>(j)] - a);
  };
  const double dFirstPass = nPasses > 0 ? PassTime(passes.jFirst) : 0.0;
  const double dLastPass = nPasses > 0 ? PassTime(passes.jLast) : 0.0;
  if (m.dVpp > 0.0 && nPasses >= 2 && dLastPass > dFirstPass)
    m.dFrequency = (nPasses - 1) / ((dLastPass - dFirstPass) * m_dSamplePeriod);
  return m;
}

std::string CActionTrigScope::MeasurementText() const {
  const CMeasurement m = Measure();
  if (!m.bValid) return "";
  return "Vpp " + FormatWithPrefix(m.dVpp, "U") + "  RMS " + FormatWithPrefix(m.dRms, "U") + "  Mean " +
         FormatWithPrefix(m.dMean, "U") + "  f " + (m.dFrequency > 0.0 ? FormatWithPrefix(m.dFrequency, "Hz") : "---");
}

std::string CActionTrigScope::CursorText() const {
  const double dt = std::fabs(CursorDeltaT());
  return "\xCE\x94t " + FormatWithPrefix(dt, "s") + "  1/\xCE\x94t " +
         (dt > 0.0 ? FormatWithPrefix(1.0 / dt, "Hz") : std::string("---")) + "  \xCE\x94V " +
         FormatWithPrefix(std::fabs(CursorDeltaV()), "U");
}

std::string CActionTrigScope::StatusText() const {
  if (m_trigger.IsHeld()) return "Stop";
  if (m_nTrigMode == kTrigSingle || m_nSweeps == 0) return "Armed";
  return m_shown.bTriggered ? "Trig'd" : "Auto";
}

bool CActionTrigScope::DrawsColumns(const CSweep& s) const { return s.samples.size() >= 2 && !m_nGround && s.nSerial != 0; }

bool CActionTrigScope::KeepsSettledTrace() const { return m_nPower && ShowsPartial() && DrawsColumns(GetShownSweep()); }

void CActionTrigScope::DrawTrace() {
  const CSweep& s = GetShownSweep();
  const double dFirst = TriggerTime() - s.dTrigger * m_dSamplePeriod;
  if (!DrawsColumns(s)) {
    DrawSamples(s.samples.data(), s.samples.size(), dFirst, true);
    return;
  }
  DrawColumns(s, dFirst);
}

void CActionTrigScope::DrawColumns(const CSweep& s, double dFirst) {
  CSurfaceDC& dc = m_wndScreen.GetDC();
  CRect rc;
  m_wndScreen.GetRect(rc);
  const int W = rc.Width(), H = rc.Height();
  const int x0 = XShift(W);
  const int y0 = ZeroRow(H);
  const double k = PixelsPerUnit(H);
  const CColumnKey key{s.nSerial, dFirst, m_dXScale, k, m_dSamplePeriod, W, x0, y0};
  const size_t n = s.samples.size();
  if (!(key == m_columnKey) || m_nColumnSamples > n || m_columns.empty()) {
    m_columnKey = key;
    m_columns.clear();
    m_bColumnsEnd = false;
    m_bLayerStale = true;
    const int x = x0 + TruncPixel(dFirst / m_dXScale * W * 0.1);
    const int y = y0 + TruncPixel(s.samples[0] * k);
    m_columns.push_back({x, y, y, y, y});
    m_nColumnSamples = 1;
  }
  // The same pixels as the oscilloscope's own loop, a block of samples at
  // a time.
  const CTraceScale scale{m_dSamplePeriod, dFirst, m_dXScale, W, x0, y0, k};
  constexpr size_t kBlock = 256;
  m_xs.resize(kBlock);
  m_ys.resize(kBlock);
  // Slow time bases put hundreds of samples on a column: its end is found
  // by halving and its rows from its smallest and largest value.
  const bool bRuns = ColumnsRise(scale) && m_dXScale * 10.0 / (W * m_dSamplePeriod) > 16.0;
  if (bRuns) {
    CColumn c = m_columns.back();
    for (size_t i = m_nColumnSamples; i < n && !m_bColumnsEnd;) {
      const size_t e = TraceRunEnd(scale, i, n, c.x);
      if (e > i) {
        int yLo = 0, yHi = 0;
        TraceRowRange(scale, s.samples.data() + i, e - i, yLo, yHi);
        c.yMin = std::min(c.yMin, yLo);
        c.yMax = std::max(c.yMax, yHi);
        c.yLast = TraceRow(scale, s.samples[e - 1]);
      }
      if (e == n) break;
      m_columns.back() = c;
      const int x = TraceColumn(scale, e), y = TraceRow(scale, s.samples[e]);
      c = CColumn{x, y, y, y, y};
      m_columns.push_back(c);
      m_bColumnsEnd = x > W;
      i = e + 1;
    }
    m_columns.back() = c;
  }
  for (size_t i0 = m_nColumnSamples; !bRuns && i0 < n && !m_bColumnsEnd; i0 += kBlock) {
    const size_t nBlock = std::min(n - i0, kBlock);
    TracePixels(scale, s.samples.data() + i0, i0, nBlock, m_xs.data(), m_ys.data());
    CColumn c = m_columns.back();
    for (size_t j = 0; j < nBlock; ++j) {
      const int x = m_xs[j], y = m_ys[j];
      if (x == c.x) {
        c.yMin = std::min(c.yMin, y);
        c.yMax = std::max(c.yMax, y);
        c.yLast = y;
        continue;
      }
      m_columns.back() = c;
      c = CColumn{x, y, y, y, y};
      m_columns.push_back(c);
      if (x > W) {
        m_bColumnsEnd = true;
        break;
      }
    }
    m_columns.back() = c;
  }
  m_nColumnSamples = n;
  // The lines the oscilloscope draws: into each column at its first point,
  // then to its lowest, highest and last. Each line sets its own pixels in
  // one colour, so columns that can no longer change are kept drawn in the
  // screen's clean layer and only the rest is drawn at each redraw (only
  // sweeps drawn while they are gathered are drawn again and again).
  // Columns j0 .. j1 - 1 as one polyline: into each column at its first
  // point (from the last point of the one before), then to its lowest,
  // highest and last.
  auto DrawRange = [this](CSurfaceDC& d, size_t j0, size_t j1) {
    if (j0 >= j1) return;
    if (j0 > 0)
      d.MoveTo(m_columns[j0 - 1].x, m_columns[j0 - 1].yLast);
    else
      d.MoveTo(m_columns[0].x, m_columns[0].yFirst);
    std::vector<CPoint>& pts = m_points;
    if (pts.size() < 4 * (j1 - j0)) pts.resize(4 * (j1 - j0));
    // A line to where the pen is draws nothing: such points are left out.
    CPoint* q = pts.data();
    CPoint ptAt = d.GetCurrentPosition();
    auto To = [&q, &ptAt](int x, int y) {
      *q = CPoint{x, y};
      q += x != ptAt.x || y != ptAt.y;
      ptAt = CPoint{x, y};
    };
    for (size_t j = j0; j < j1; ++j) {
      const CColumn& c = m_columns[j];
      if (j > 0) To(c.x, c.yFirst);
      To(c.x, c.yMin);
      To(c.x, c.yMax);
      To(c.x, c.yLast);
    }
    d.PolylineTo(pts.data(), static_cast<size_t>(q - pts.data()));
  };
  const size_t nClosed = m_bColumnsEnd ? m_columns.size() : m_columns.size() - 1;
  if (ShowsPartial()) {
    if (m_bLayerStale || m_nSettledSerial != m_wndScreen.GetSettledSerial() || m_nLayerColumns > nClosed) {
      m_wndScreen.ClearSettled();
      m_nLayerColumns = 0;
      m_bLayerStale = false;
    }
    const size_t j0 = m_nLayerColumns;
    if (nClosed > j0 && !m_wndScreen.DrawSettled([&](CSurfaceDC& d) { DrawRange(d, j0, nClosed); })) {
      // Nothing kept: what was settled before is drawn again as well.
      DrawRange(dc, 0, j0);
      m_nLayerColumns = 0;
    } else {
      m_nLayerColumns = std::max(nClosed, j0);
    }
    m_nSettledSerial = m_wndScreen.GetSettledSerial();
  } else {
    DrawRange(dc, 0, nClosed);
  }
  DrawRange(dc, nClosed, m_columns.size());
  dc.MoveTo(m_columns.back().x, m_columns.back().yLast);
}

void CActionTrigScope::DrawOverGrid() {
  DrawMarks();
  DrawTexts();
}

void CActionTrigScope::DrawMarks() {
  CSurfaceDC& dc = m_wndScreen.GetDC();
  CRect rc;
  m_wndScreen.GetRect(rc);
  const int W = rc.Width(), H = rc.Height();
  const CPen penOld = dc.SelectPen(CPen(PS_SOLID, 1, kMarkColor));
  // Small triangles: the trigger instant on the top edge, pointing down,
  // and the level on the right edge, pointing left.
  const int xT = XShift(W) + TruncPixel(TriggerTime() / m_dXScale * W * 0.1);
  const int yL = ZeroRow(H) + TruncPixel(m_dTrigLevel * PixelsPerUnit(H));
  const int nRows = dc.Scaled(5);
  for (int i = 0; i < nRows; ++i) {
    const int h = nRows - 1 - i;
    dc.MoveTo(xT - h, i);
    dc.LineTo(xT + h + 1, i);
    dc.MoveTo(W - 1 - i, yL - h);
    dc.LineTo(W - 1 - i, yL + h + 1);
  }
  if (m_nCursorMode != kCursorsOff) {
    dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kTimeCursorColor));
    for (double d : m_dCursorT) {
      const int x = TruncPixel(d * W / 10.0);
      dc.MoveTo(x, 0);
      dc.LineTo(x, H);
    }
    dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kLevelCursorColor));
    for (double d : m_dCursorV) {
      const int y = ZeroRow(H) - TruncPixel(d * H / 8.0);
      dc.MoveTo(0, y);
      dc.LineTo(W, y);
    }
  }
  dc.SelectPen(penOld);
}

void CActionTrigScope::DrawTexts() {
  CSurfaceDC& dc = m_wndScreen.GetDC();
  CRect rc;
  m_wndScreen.GetRect(rc);
  const EStockFont eFontOld = dc.SelectFont(EStockFont::AnsiVar);
  const COLORREF crOld = dc.SetTextColor(kTextColor);
  const int nBkOld = dc.SetBkMode(TRANSPARENT);
  CRect rcText(rc.left + dc.Scaled(4), rc.top + dc.Scaled(2), rc.right - dc.Scaled(10), rc.bottom - dc.Scaled(2));
  if (m_nCursorMode != kCursorsOff) dc.DrawText(CursorText(), rcText, DT_LEFT | DT_TOP | DT_SINGLELINE);
  dc.DrawText(StatusText(), rcText, DT_RIGHT | DT_TOP | DT_SINGLELINE);
  dc.DrawText(MeasurementText(), rcText, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
  dc.SetBkMode(nBkOld);
  dc.SetTextColor(crOld);
  dc.SelectFont(eFontOld);
}

void CActionTrigScope::MoveCursor(CPoint pt, bool bPick) {
  CRect rc;
  m_wndScreen.GetRect(rc);
  const int W = std::max(rc.Width(), 1), H = std::max(rc.Height(), 1);
  double* pCursors = m_nCursorMode == kCursorsTime ? m_dCursorT : m_dCursorV;
  double d;
  if (m_nCursorMode == kCursorsTime) {
    d = std::clamp(pt.x * 10.0 / W, 0.0, 10.0);
  } else {
    const int y0 = ZeroRow(H);
    d = std::clamp((y0 - pt.y) * 8.0 / H, (y0 - H) * 8.0 / H, y0 * 8.0 / H);
  }
  if (bPick) m_nDragged = std::fabs(d - pCursors[0]) <= std::fabs(d - pCursors[1]) ? 0 : 1;
  pCursors[m_nDragged] = d;
  Redraw();
}

void CActionTrigScope::OnScreenLButtonDown(int, unsigned, CPoint pt) {
  if (m_nCursorMode != kCursorsOff) MoveCursor(pt, true);
}

void CActionTrigScope::OnScreenMouseMove(int, unsigned nFlags, CPoint pt) {
  if (m_nCursorMode != kCursorsOff && (nFlags & CScreenWnd::kLButton)) MoveCursor(pt, false);
}

void CActionTrigScope::OnCommand(int nID, int nCode) {
  CActionWaveView::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (nID == IDC_WAVE_XSCALE && nCode == kUpDnSelChange) {
    ApplyTrigger();
    Redraw();
    return;
  }
  if (nCode != BN_CLICKED || !p) return;
  if (nID == IDC_TRIG_SET) {
    const double d = GetItemDouble(IDC_TRIG_LEVEL);
    if (std::isfinite(d)) m_dTrigLevel = d;
    SetItemDouble(IDC_TRIG_LEVEL, "%.6g", m_dTrigLevel);
  } else if (nID == IDC_TRIG_RISING || nID == IDC_TRIG_FALLING) {
    m_nTrigSlope = nID == IDC_TRIG_FALLING ? kSlopeFalling : kSlopeRising;
    SetRadio(IDC_TRIG_RISING, IDC_TRIG_FALLING, nID);
  } else if (nID >= IDC_TRIG_AUTO && nID <= IDC_TRIG_SINGLE) {
    m_nTrigMode = nID - IDC_TRIG_AUTO;
    SetRadio(IDC_TRIG_AUTO, IDC_TRIG_SINGLE, nID);
    p->Enable(IDC_TRIG_ARM, m_nTrigMode == kTrigSingle);
  } else if (nID == IDC_TRIG_ARM) {
    m_trigger.Arm();
    UpdateLed();
    Redraw();
    return;
  } else if (nID >= IDC_CURSOR_OFF && nID <= IDC_CURSOR_LEVEL) {
    m_nCursorMode = nID - IDC_CURSOR_OFF;
    SetRadio(IDC_CURSOR_OFF, IDC_CURSOR_LEVEL, nID);
    Redraw();
    return;
  } else {
    return;
  }
  ApplyTrigger();
  UpdateLed();
  Redraw();
}

void CActionTrigScope::OnHScroll(int nSBCode, int nPos, int nCtrlID) {
  if (nCtrlID != IDC_TRIG_PRE) {
    CActionWaveView::OnHScroll(nSBCode, nPos, nCtrlID);
    return;
  }
  if (CRotaryCtl* pKnob = FindKnob(IDC_TRIG_PRE)) m_dPreTrigger = std::clamp(pKnob->GetPos(), 0, 100) / 100.0;
  ApplyTrigger();
  Redraw();
}

void CActionTrigScope::Serialize(CArchive& ar) {
  CActionWaveView::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nTrigMode << m_dTrigLevel << m_nTrigSlope << m_dPreTrigger;
    return;
  }
  int32_t nMode = kTrigAuto, nSlope = kSlopeRising;
  double dLevel = 0.0, dPre = 0.5;
  ar >> nMode >> dLevel >> nSlope >> dPre;
  // Values no panel can set are read as the nearest that it can.
  m_nTrigMode = nMode >= kTrigAuto && nMode <= kTrigSingle ? nMode : kTrigAuto;
  m_dTrigLevel = std::isfinite(dLevel) ? dLevel : 0.0;
  m_nTrigSlope = nSlope == kSlopeFalling ? kSlopeFalling : kSlopeRising;
  m_dPreTrigger = dPre >= 0.0 && dPre <= 1.0 ? dPre : (dPre > 1.0 ? 1.0 : 0.0);
  ApplyTrigger();
  ShowSettings();
}
