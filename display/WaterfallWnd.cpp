/*
 * Turns a stream of level spectra into a scrolling picture with an optional trace above it, a
 * frequency scale, markers and a readout at the pointer. AddLine puts each spectrum into a ring of
 * floats, adjusts the automatic levels and calls Refresh, which marks the picture as out of date.
 * The drawing itself waits for OnPaint, which runs Render when needed and copies the surface out.
 * Rendered lines are kept in a second ring with the same slots, so scrolling costs one new row
 * rather than a full redraw. The view and markers live in the shared settings; the mouse handlers
 * change them there and then tell the owner.
 */
#include "display/WaterfallWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/Format.h"
#include "kernels/WaterfallAnalyser.h"

namespace {
constexpr COLORREF kTraceBack = PALETTERGB(0, 0, 42);
constexpr COLORREF kTraceGrid = PALETTERGB(0, 42, 85);
constexpr COLORREF kTraceColour = PALETTERGB(255, 255, 0);
constexpr COLORREF kPeakColour = PALETTERGB(255, 85, 0);
constexpr COLORREF kScaleBack = PALETTERGB(42, 42, 42);
constexpr COLORREF kScaleText = PALETTERGB(212, 212, 212);
constexpr COLORREF kPresetColour = PALETTERGB(255, 0, 255);
constexpr COLORREF kUserColour = PALETTERGB(0, 255, 0);
constexpr COLORREF kCursorColour = PALETTERGB(255, 255, 255);
constexpr COLORREF kTextColour = PALETTERGB(255, 255, 255);

// The colour map, from the lowest level to the highest.
struct CColourStop {
  // Position on the scale from 0 (floor) to 1 (top).
  double t;
  uint8_t r, g, b;
};
// The stops must start at 0, end at 1 and rise strictly, because MakeColours divides by the
// distance between neighbours.
constexpr CColourStop kColourStops[] = {
    {0.0, 0, 0, 0},       {0.15, 0, 0, 127},    {0.35, 0, 42, 255}, {0.5, 0, 212, 255},
    {0.65, 42, 255, 85},  {0.8, 255, 255, 0},   {0.92, 255, 42, 0}, {1.0, 255, 255, 255},
};

// A tick step of 1, 2 or 5 times a power of ten, at least dMin.
double NiceStep(double dMin) {
  // Written as a negation so that not-a-number is caught along with zero and negative values,
  // which have no usable logarithm.
  if (!(dMin > 0.0)) return 1.0;
  // The power of ten at or below dMin. For 437.5 it is 100; 100 and 200 are too small, so the step
  // becomes 500. For 700 the factor 10 is needed and gives 1000.
  const double p = std::pow(10.0, std::floor(std::log10(dMin)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= dMin) return m * p;
  // Reached only if rounding in the logarithm or the power leaves 10 * p just short of dMin.
  return 10.0 * p;
}
}  // namespace

// Both notifications do nothing by default, so an owner overrides just those it needs.
void CWaterfallOwner::OnWaterfallViewChanged() {}
void CWaterfallOwner::OnWaterfallMarkersChanged() {}

CWaterfallWnd::CWaterfallWnd() = default;
CWaterfallWnd::~CWaterfallWnd() = default;

// Keeps the pointers as given and takes no ownership, so the objects must stay alive as long as
// the window uses them. The palette has to be stored before MakeColours, which looks the colours
// up in it.
void CWaterfallWnd::Create(CWaterfallOwner* pOwner, CWaterfallSettings* pSettings,
                           const CWaterfallAnalyser* pAnalyser, CAppPalette* pPalette) {
  m_pOwner = pOwner;
  m_pSettings = pSettings;
  m_pAnalyser = pAnalyser;
  m_pPalette = pPalette;
  MakeColours();
  // Copied even with automatic levels on: Refresh leaves the levels alone in that mode, so these
  // are the ones shown until the first line arrives.
  if (m_pSettings) {
    m_dFloorDb = m_pSettings->dFloorDb;
    m_dRangeDb = m_pSettings->dRangeDb;
  }
  Refresh();
}

// Fills the table from colour step to palette index by mixing the two stops around each step. At t
// = 0.25, halfway between the stops at 0.15 and 0.35, the mix is (0, 21, 191). Rendered pixels
// hold indices from this table, so they are invalidated at the end.
void CWaterfallWnd::MakeColours() {
  for (int i = 0; i < kColourCount; ++i) {
    const double t = static_cast<double>(i) / (kColourCount - 1);
    // Starts at 1 so that a stop s - 1 exists; the search ends at the last stop, which also serves
    // t = 1.
    size_t s = 1;
    while (s + 1 < std::size(kColourStops) && kColourStops[s].t < t) ++s;
    const CColourStop& a = kColourStops[s - 1];
    const CColourStop& b = kColourStops[s];
    const double u = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
    auto Mix = [u](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * u)); };
    const COLORREF cr = PALETTERGB(Mix(a.r, b.r), Mix(a.g, b.g), Mix(a.b, b.b));
    // Without a built palette the steps are spread evenly over the indices 0 to 255.
    m_colours[static_cast<size_t>(i)] =
        m_pPalette && m_pPalette->IsBuilt() ? static_cast<uint8_t>(m_pPalette->GetNearestPaletteIndex(cr))
                                            : static_cast<uint8_t>(i * 255 / (kColourCount - 1));
  }
  m_bPixelsValid = false;
}

// Without an analyser, this and BinWidth fall back to fixed values (5512.5 Hz and about 5.38 Hz),
// so a view can still be computed and the divisions by the bin width stay defined.
double CWaterfallWnd::Nyquist() const { return m_pAnalyser ? m_pAnalyser->GetRate() / 2 : 11025.0 / 2; }
double CWaterfallWnd::BinWidth() const { return m_pAnalyser ? m_pAnalyser->GetBinWidth() : 11025.0 / 2048; }

// Worked out anew from the settings on each call, so a change to them counts at once. A span of 0
// stands for the whole band, as SetView stores it.
CFrequencyView CWaterfallWnd::GetView() const {
  if (!m_pSettings) return MakeFrequencyView(0.0, 0.0, Nyquist(), BinWidth());
  return MakeFrequencyView(m_pSettings->dSpanHz, m_pSettings->dCentreHz, Nyquist(), BinWidth());
}

// The bin nearest to a frequency, or -1 when there are no bins. With bins 5 Hz wide, 12 Hz gives
// bin 2 and 13 Hz gives bin 3. Frequencies outside the band go to the first or last bin, so
// callers must check the range themselves if it matters.
int32_t CWaterfallWnd::BinAt(double dHz) const {
  const int32_t nBins = m_pAnalyser ? m_pAnalyser->GetBinCount() : 0;
  if (nBins <= 0) return -1;
  const double k = std::floor(dHz / BinWidth() + 0.5);
  return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(nBins - 1)));
}

// The trace takes its height from the waterfall, so switching it changes how many lines are held
// and needs a new layout.
void CWaterfallWnd::ShowTrace(bool bShow) {
  if (bShow == m_bTrace) return;
  m_bTrace = bShow;
  Layout();
  Refresh();
}

// Splits the height between trace and waterfall and resizes the history to match. The trace gets a
// quarter, at most 160 logical pixels, and is dropped below 24: at scale 1 a height of 400 gives
// 100, while 80 would give 20 and so gives none. The surface's scale must be set before this runs.
void CWaterfallWnd::Layout() {
  const int H = m_nHeight;
  const CSurfaceDC& dc = m_surface.m_dc;
  m_nTraceHeight = m_bTrace ? std::clamp(H / 4, 0, dc.Scaled(160)) : 0;
  if (m_nTraceHeight < dc.Scaled(24)) m_nTraceHeight = 0;
  // A line a logical pixel high, as many device rows as the ratio gives it:
  // the same span of time on any screen.
  const int nRows = LineAt(std::max(1, H - GetWaterfallTop()) - 1) + 1;
  if (nRows != m_nRows) {
    // Keep the newest lines that still fit, newest first.
    std::vector<float> keep;
    // A line's slot depends on the ring's size, so the lines are copied out before the size
    // changes and put back in afterwards.
    const int32_t nKeep = std::min(m_nLineCount, static_cast<int32_t>(nRows));
    keep.reserve(static_cast<size_t>(nKeep) * m_nBins);
    for (int32_t i = 0; i < nKeep; ++i) {
      const float* p = GetHistoryLine(i);
      keep.insert(keep.end(), p, p + m_nBins);
    }
    m_nRows = nRows;
    m_history.assign(static_cast<size_t>(m_nRows) * m_nBins, 0.0f);
    m_nLineCount = 0;
    m_nNewest = -1;
    // The copy is newest first, so walking it backwards puts the oldest line in slot 0 and leaves
    // m_nNewest on the newest, where AddLine carries on.
    for (int32_t i = nKeep - 1; i >= 0; --i) {
      m_nNewest = (m_nNewest + 1) % m_nRows;
      std::copy_n(keep.data() + static_cast<size_t>(i) * m_nBins, m_nBins,
                  m_history.data() + static_cast<size_t>(m_nNewest) * m_nBins);
      ++m_nLineCount;
    }
  }
  // The pixel ring shares the history's slots, which may have just moved.
  m_bPixelsValid = false;
}

// Empties the ring and takes the analyser's bin count. m_nLinesAdded runs on; RenderWaterfall
// works from differences and starts over because the pixels are invalid. The automatic levels
// start afresh with the next line.
void CWaterfallWnd::ClearHistory() {
  m_nBins = m_pAnalyser ? m_pAnalyser->GetBinCount() : 0;
  m_history.assign(static_cast<size_t>(std::max(m_nRows, 1)) * m_nBins, 0.0f);
  m_nNewest = -1;
  m_nLineCount = 0;
  m_bAutoStarted = false;
  m_bPixelsValid = false;
  Refresh();
}

// Line i counted back from the newest, which is 0; null when that line isn't held.
const float* CWaterfallWnd::GetHistoryLine(int32_t i) const {
  if (i < 0 || i >= m_nLineCount || m_nRows <= 0) return nullptr;
  // The remainder of a negative number is negative in C++, hence the added m_nRows. With 10 rows,
  // the newest in slot 1 and i = 3, -2 becomes slot 8.
  const int32_t nSlot = ((m_nNewest - i) % m_nRows + m_nRows) % m_nRows;
  return m_history.data() + static_cast<size_t>(nSlot) * m_nBins;
}

// Plain levels are already exact, so they are passed with a bound of 0.
void CWaterfallWnd::AddLine(const double* pLevels, int32_t nBins) {
  if (!pLevels || nBins <= 0) return;
  AddLine(CBoundedLevels{pLevels, nBins, 0.0, {}});
}

// Takes nothing until the analyser has a quick level for every bin, since the line is read over
// the full bin count.
void CWaterfallWnd::AddLine(const CWaterfallAnalyser& analyser) {
  const int32_t nBins = analyser.GetBinCount();
  if (nBins <= 0 || analyser.GetQuickLevels().size() != static_cast<size_t>(nBins)) return;
  AddLine(analyser.GetBoundedLevels());
}

// Stores one line and updates what depends on it. When the ring is full, the new line overwrites
// the oldest.
void CWaterfallWnd::AddLine(const CBoundedLevels& levels) {
  const int32_t nBins = levels.nCount;
  // Lines are stored back to back with m_nBins values each, so lines of another length can't stay.
  // ClearHistory sets the analyser's count, which may differ from this line's, so the count and
  // the buffer are set again here.
  if (nBins != m_nBins) {
    ClearHistory();
    m_nBins = nBins;
    m_history.assign(static_cast<size_t>(std::max(m_nRows, 1)) * m_nBins, 0.0f);
  }
  const int32_t nRows = std::max(m_nRows, 1);
  // An empty ring has m_nNewest at -1, which makes slot 0 the first one used.
  m_nNewest = (m_nNewest + 1) % nRows;
  float* pOut = m_history.data() + static_cast<size_t>(m_nNewest) * m_nBins;
  // The history holds floats: a quick level decides its float unless it
  // lies within the bound of the middle between two.
  const double* q = levels.pQuick;
  // Rounding to float keeps order: if both ends of the interval round to the same float, so does
  // the exact level between them, and the costlier Exact isn't called.
  const double b = levels.dBound;
  for (int32_t k = 0; k < nBins; ++k) {
    const float lo = static_cast<float>(q[k] - b), hi = static_cast<float>(q[k] + b);
    pOut[k] = lo == hi ? lo : static_cast<float>(levels.Exact(k));
  }
  // The count of held lines stops at the ring's size, while m_nLinesAdded goes on, which tells
  // RenderWaterfall how many lines came since its last run.
  m_nLineCount = std::min(m_nLineCount + 1, nRows);
  ++m_nLinesAdded;
  UpdateAutoLevels(levels);
  Refresh();
}

void CWaterfallWnd::UpdateAutoLevels(const CBoundedLevels& levels) {
  if (!m_pSettings || !m_pSettings->nAutoLevels) return;
  const int32_t nBins = levels.nCount;
  // Noise is what most visible bins show, the top what the strongest does;
  // both are smoothed and the levels move in 5 dB steps, so the colours
  // stay steady while the signal wanders.
  const CFrequencyView v = GetView();
  // Clamped to this line's own bins, because BinAt goes by the analyser's count.
  int32_t k0 = std::clamp(BinAt(v.dLow), 0, nBins - 1), k1 = std::clamp(BinAt(v.dHigh), 0, nBins - 1);
  if (k1 < k0) std::swap(k0, k1);
  const int32_t nVisible = k1 - k0 + 1;
  double dPeak = 0.0;
  // One pass yields both figures: the level ranked a fifth of the way through the visible bins,
  // and their peak in dPeak.
  const double dMeasured = m_levelHistogram.Rank(levels, k0, nVisible, nVisible / 5, &dPeak);
  // Noise below any sound card's is digital silence: the levels rest at the
  // lowest automatic floor, and the sound after it sets them afresh rather
  // than climbing up from there.
  const double dQuietest = CWaterfallSettings::kMinAutoFloorDb + 10.0;
  const double dNoise = std::max(dMeasured, dQuietest);
  if (!m_bAutoStarted) {
    m_dAutoNoise = dNoise;
    m_dAutoPeak = dPeak;
    m_bAutoStarted = true;
  } else {
    // Noise moves a tenth of the way per line: from -80 towards -70 it goes to -79. The peak rises
    // at once but falls by at most 0.5 dB per line, so a short gap in the sound doesn't shift the
    // colours.
    m_dAutoNoise += 0.1 * (dNoise - m_dAutoNoise);
    m_dAutoPeak = std::max(dPeak, m_dAutoPeak - 0.5);
  }
  // The floor lies at least 10 dB under the noise and the top at least 3 dB over the peak, with 30
  // dB or more between them, before the limits. Noise of -92 and a peak of -20 give a floor of
  // -105, a top of -15 and so a range of 90.
  const double dFloor = std::floor((m_dAutoNoise - 10.0) / 5.0) * 5.0;
  const double dTop = std::ceil(std::max(m_dAutoPeak + 3.0, dFloor + 30.0) / 5.0) * 5.0;
  m_dFloorDb = std::clamp(dFloor, CWaterfallSettings::kMinFloorDb, CWaterfallSettings::kMaxFloorDb);
  // Measured from the floor after clamping, so the top stays in place when the floor is limited.
  m_dRangeDb = std::clamp(dTop - m_dFloorDb, CWaterfallSettings::kMinRangeDb, CWaterfallSettings::kMaxRangeDb);
  if (dMeasured < dQuietest) m_bAutoStarted = false;
}

// With manual levels the settings are read again here, so whoever changes them must call this for
// the change to show. Nothing is drawn yet; many calls between two paints cost one Render.
void CWaterfallWnd::Refresh() {
  if (m_pSettings && !m_pSettings->nAutoLevels) {
    m_dFloorDb = m_pSettings->dFloorDb;
    m_dRangeDb = m_pSettings->dRangeDb;
  }
  m_bDirty = true;
  m_pacer.Changed(m_pSite, false);
}

// Maps a level to a step of the colour table: at or below the floor gives 0, at or above the top
// the last step, and a level midway gives half of kColourCount. Both bounds are tested before the
// cast, since converting a double outside int's range is undefined.
int CWaterfallWnd::ColourStep(double dLevelDb) const {
  const double t = (dLevelDb - m_dFloorDb) / (m_dRangeDb > 0.0 ? m_dRangeDb : 1.0) * kColourCount;
  if (!(t > 0.0)) return 0;  // also not-a-number
  return t >= kColourCount - 1 ? kColourCount - 1 : static_cast<int>(t);
}

// Works out which bins each pixel column covers. ColumnLevel and TraceRow read these tables, so
// this must run before any drawing that uses them.
void CWaterfallWnd::UpdateColumns() {
  const int W = std::max(m_nWidth, 1);
  const CFrequencyView v = GetView();
  const double bw = BinWidth();
  const int32_t nLast = std::max(m_nBins, 1) - 1;
  // The columns follow the view, the width and the bins only.
  const CColumnsKey key{W, v.dLow, v.dHigh, bw, nLast};
  if (m_bColumnsValid && key == m_columnsKey && m_columnFirst.size() == static_cast<size_t>(W)) return;
  m_columnsKey = key;
  m_bColumnsValid = true;
  m_columnFirst.assign(static_cast<size_t>(W), 0);
  m_columnLast.assign(static_cast<size_t>(W), 0);
  for (int x = 0; x < W; ++x) {
    // The bins whose centres fall in the column; else the one nearest it.
    const double f0 = v.FrequencyAt(x, W) / bw, f1 = v.FrequencyAt(x + 1, W) / bw;
    // The last bin is one below the next column's first, so neighbours neither share nor skip a
    // bin: edges at 10.2 and 13.2 give bins 10 to 12, and the next column starts at 13. Zoomed in,
    // a column may hold none: 10.6 to 10.9 gives 11 to 10, and the middle then selects bin 11.
    int32_t k0 = static_cast<int32_t>(std::ceil(f0 - 0.5)), k1 = static_cast<int32_t>(std::ceil(f1 - 0.5)) - 1;
    if (k1 < k0) k0 = k1 = static_cast<int32_t>(std::floor(0.5 * (f0 + f1) + 0.5));
    // Keeps the indices inside a line even where the view reaches past the last bin.
    m_columnFirst[static_cast<size_t>(x)] = std::clamp(k0, 0, nLast);
    m_columnLast[static_cast<size_t>(x)] = std::clamp(k1, 0, nLast);
  }
}

// The largest level in a column rather than the mean, so a narrow peak stays visible when many
// bins share a pixel. Used on doubles for the trace and on floats for the history.
template <typename T>
double CWaterfallWnd::ColumnLevel(const T* pLevels, int x) const {
  const int32_t k0 = m_columnFirst[static_cast<size_t>(x)], k1 = m_columnLast[static_cast<size_t>(x)];
  double m = pLevels[k0];
  for (int32_t k = k0 + 1; k <= k1; ++k) m = std::max(m, static_cast<double>(pLevels[k]));
  return m;
}

// The trace's row for a column: the top level is row 0, the floor row Ht - 1, and levels beyond
// are held at the edges. With 101 rows, a floor of -100 and a range of 100, -25 dB lands on row
// 25.
int CWaterfallWnd::TraceRow(const CBoundedLevels& levels, int x) const {
  const int Ht = m_nTraceHeight;
  auto Row = [&](double m) {
    const double t = (m - m_dFloorDb) / m_dRangeDb;
    return Ht - 1 - static_cast<int>(std::clamp(t, 0.0, 1.0) * (Ht - 1));
  };
  // The column's largest exact level lies within the bound of its largest
  // quick one; only bins within twice the bound of that may be it.
  const double m = ColumnLevel(levels.pQuick, x);
  return DecideMonotone(m, levels.dBound, Row, [&] {
    const int32_t k0 = m_columnFirst[static_cast<size_t>(x)], k1 = m_columnLast[static_cast<size_t>(x)];
    // The true maximum is at least m minus the bound, and its own quick level can be lower by one
    // more bound. With m = -40 and a bound of 0.01, bins under -40.02 can't win and are spared the
    // exact computation.
    double e = -std::numeric_limits<double>::infinity();
    for (int32_t k = k0; k <= k1; ++k)
      if (levels.pQuick[k] >= m - 2 * levels.dBound) e = std::max(e, levels.Exact(k));
    return e;
  });
}

void CWaterfallWnd::RenderRow(const float* pLevels, uint8_t* pOut) const {
  for (int x = 0; x < m_nWidth; ++x) pOut[x] = m_colours[static_cast<size_t>(ColourStep(ColumnLevel(pLevels, x)))];
}

// Brings the pixel ring up to date, then copies it to the surface row by row, newest line at the
// top.
void CWaterfallWnd::RenderWaterfall() {
  const CFrequencyView v = GetView();
  // Each pixel depends on the view, the levels and the width, so a change in any of them makes the
  // whole ring stale. Changes of colours or slots arrive through m_bPixelsValid.
  const bool bSame = m_bPixelsValid && v.dLow == m_dRenderedLow && v.dHigh == m_dRenderedHigh &&
                     m_dFloorDb == m_dRenderedFloor && m_dRangeDb == m_dRenderedRange &&
                     m_pixels.size() == static_cast<size_t>(m_nRows) * m_nWidth;
  if (!bSame) {
    m_pixels.assign(static_cast<size_t>(m_nRows) * m_nWidth, m_colours[0]);
    // Makes every held line count as not drawn: with 500 added and 200 held this becomes 300, and
    // the loop below draws 200.
    m_nLinesRendered = m_nLinesAdded - m_nLineCount;
    m_dRenderedLow = v.dLow, m_dRenderedHigh = v.dHigh;
    m_dRenderedFloor = m_dFloorDb, m_dRenderedRange = m_dRangeDb;
    m_bPixelsValid = true;
  }
  // Lines not drawn yet, oldest first; those pushed out need no drawing.
  const int64_t nNew = std::min<int64_t>(m_nLinesAdded - m_nLinesRendered, m_nLineCount);
  for (int64_t i = nNew - 1; i >= 0; --i) {
    const int32_t nSlot = static_cast<int32_t>(((m_nNewest - i) % m_nRows + m_nRows) % m_nRows);
    RenderRow(m_history.data() + static_cast<size_t>(nSlot) * m_nBins,
              m_pixels.data() + static_cast<size_t>(nSlot) * m_nWidth);
  }
  m_nLinesRendered = m_nLinesAdded;

  const int nTop = GetWaterfallTop();
  // The copy must fit both the rendered row and the surface's row.
  const int n = std::min(m_nWidth, m_surface.GetWidth());
  for (int y = nTop; y < m_surface.GetHeight(); ++y) {
    uint8_t* pDst = m_surface.GetPixelPtr(0, y);
    if (!pDst) continue;
    const int r = LineAt(y - nTop);
    // Rows below the oldest held line get the floor's colour.
    if (r < m_nLineCount) {
      const int32_t nSlot = ((m_nNewest - r) % m_nRows + m_nRows) % m_nRows;
      std::memcpy(pDst, m_pixels.data() + static_cast<size_t>(nSlot) * m_nWidth, static_cast<size_t>(n));
    } else {
      std::memset(pDst, m_colours[0], static_cast<size_t>(n));
    }
  }
}

int CWaterfallWnd::LineTop(int nLine) const {
  return static_cast<int>(static_cast<double>(nLine) * m_surface.m_dc.GetScale());
}

// The inverse of LineTop: the last line that starts at or above a device row. Layout, drawing and
// the readout share it, so the level read out belongs to the line under the pointer.
int CWaterfallWnd::LineAt(int nRow) const {
  if (nRow <= 0) return 0;
  if (m_surface.m_dc.GetScale() == 1.0) return nRow;
  int i = static_cast<int>(nRow / m_surface.m_dc.GetScale());
  while (i > 0 && LineTop(i) > nRow) --i;
  while (LineTop(i + 1) <= nRow) ++i;
  return i;
}

void CWaterfallWnd::DrawTrace(CSurfaceDC& dc) {
  const int W = m_nWidth, Ht = m_nTraceHeight;
  dc.FillSolidRect(CRect(0, 0, W, Ht), kTraceBack);
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kTraceGrid));
  // A line every 10 dB.
  for (double d = std::ceil(m_dFloorDb / 10.0) * 10.0; d < m_dFloorDb + m_dRangeDb; d += 10.0) {
    // The same mapping as in TraceRow, so the grid agrees with the curve.
    const int y = Ht - 1 - static_cast<int>((d - m_dFloorDb) / m_dRangeDb * (Ht - 1));
    dc.MoveTo(0, y);
    dc.LineTo(W, y);
  }
  // The column tables were built for m_nBins, so an analyser with another bin count can't be
  // indexed through them.
  if (m_pAnalyser && m_pAnalyser->GetSpectrumCount() > 0 && m_pAnalyser->GetBinCount() == m_nBins) {
    auto Plot = [&](const CBoundedLevels& levels, COLORREF cr) {
      dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), cr));
      m_tracePoints.resize(static_cast<size_t>(std::max(W, 0)));
      for (int x = 0; x < W; ++x) m_tracePoints[static_cast<size_t>(x)] = {x, TraceRow(levels, x)};
      if (W > 0) {
        dc.MoveTo(m_tracePoints[0].x, m_tracePoints[0].y);
        dc.PolylineTo(m_tracePoints.data() + 1, static_cast<size_t>(W - 1));
      }
    };
    const CWaterfallAnalyser& a = *m_pAnalyser;
    // Peaks are drawn first, so the live trace stays visible where the two meet. They are exact
    // already, hence the bound of 0.
    if (a.GetPeakHold()) Plot(CBoundedLevels{a.GetPeaks().data(), m_nBins, 0.0, {}}, kPeakColour);
    Plot(a.GetBoundedLevels(), kTraceColour);
  }
  dc.SelectPen(penOld);
}

void CWaterfallWnd::DrawLevels(CSurfaceDC& dc) {
  // The levels at the top and bottom of the trace, on the trace's own
  // background over whatever was drawn there: a trace at the floor runs
  // along the bottom row, right through the lower one.
  const int W = m_nWidth, Ht = m_nTraceHeight;
  const EStockFont eOld = dc.SelectFont(EStockFont::AnsiVar);
  const COLORREF crOld = dc.SetTextColor(kScaleText);
  const COLORREF crBkOld = dc.SetBkColor(kTraceBack);
  const int nBkOld = dc.SetBkMode(OPAQUE);
  const int nPad = dc.Scaled(2);
  const CRect rc(nPad, nPad, W - nPad, Ht - nPad);
  for (bool bTop : {true, false}) {
    // A floor of -105 with a range of 90 reads "-15 dBFS" at the top and "-105 dBFS" at the
    // bottom.
    const std::string str = FormatLimited(63, "%.0f dBFS", bTop ? m_dFloorDb + m_dRangeDb : m_dFloorDb);
    const CSize sz = dc.GetTextExtent(str);
    const int x = rc.right - sz.cx, y = bTop ? rc.top : rc.bottom - sz.cy;
    dc.FillSolidRect(CRect(x - nPad, y - nPad, rc.right + nPad, y + sz.cy + nPad), kTraceBack);
    dc.DrawText(str, rc, DT_RIGHT | (bTop ? DT_TOP : DT_BOTTOM) | DT_SINGLELINE);
  }
  // The surface keeps its drawing context between calls, so the state is put back for the next
  // drawing step.
  dc.SetBkMode(nBkOld);
  dc.SetBkColor(crBkOld);
  dc.SetTextColor(crOld);
  dc.SelectFont(eOld);
}

void CWaterfallWnd::DrawScale(CSurfaceDC& dc) {
  const int W = m_nWidth, y0 = m_nTraceHeight, nScale = GetScaleHeight();
  dc.FillSolidRect(CRect(0, y0, W, y0 + nScale), kScaleBack);
  const CFrequencyView v = GetView();
  // An empty view would give no sensible step; the strip is left blank.
  if (!(v.Span() > 0.0) || W <= 0) return;
  // Labels are at least 70 logical pixels apart. At scale 1, a span of 5000 Hz over 800 pixels
  // needs 437.5 Hz and gets 500.
  const double dStep = NiceStep(v.Span() * dc.Scaled(70) / W);
  const int nTick = dc.Scaled(4), nSmallTick = dc.Scaled(2), nGap = dc.Scaled(2);
  const EStockFont eOld = dc.SelectFont(EStockFont::AnsiVar);
  const COLORREF crOld = dc.SetTextColor(kScaleText);
  const int nBkOld = dc.SetBkMode(TRANSPARENT);
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kScaleText));
  // Starts at the first multiple of the step inside the view: from 1230 Hz with a step of 500, at
  // 1500.
  for (double f = std::ceil(v.dLow / dStep) * dStep; f <= v.dHigh; f += dStep) {
    const int x = v.ColumnOf(f, W);
    dc.MoveTo(x, y0);
    dc.LineTo(x, y0 + nTick);
    // Four small ticks follow each labelled one. The limit lies half a small step before the next
    // label, so rounding in the sum can't add a fifth there.
    for (double g = f + dStep / 5; g < f + dStep - dStep / 10 && g <= v.dHigh; g += dStep / 5) {
      const int xs = v.ColumnOf(g, W);
      dc.MoveTo(xs, y0);
      dc.LineTo(xs, y0 + nSmallTick);
    }
    dc.DrawText(FormatLimited(31, "%.0f", f), CRect(x + nGap, y0 + nGap, x + dc.Scaled(80), y0 + nScale),
                DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  dc.SelectPen(penOld);
  dc.SetBkMode(nBkOld);
  dc.SetTextColor(crOld);
  dc.SelectFont(eOld);
}

void CWaterfallWnd::DrawMarkers(CSurfaceDC& dc) {
  if (!m_pSettings) return;
  const CFrequencyView v = GetView();
  const int W = m_nWidth, nTop = GetWaterfallTop(), H = m_nHeight;
  const int nWidth = dc.ScaledPen(1), nDash = dc.Scaled(3);
  auto Mark = [&](double f, COLORREF cr) {
    if (f < v.dLow || f > v.dHigh) return;
    // Keeps a marker at the very end of the view inside the picture at its full width.
    const int x0 = std::min(v.ColumnOf(f, W), W - nWidth);
    // Looked up once here rather than for each pixel.
    const uint8_t n = dc.MapColor(cr);
    // Solid over the trace, dashed over the waterfall so the signal shows.
    for (int x = x0; x < x0 + nWidth; ++x) {
      for (int y = 0; y < m_nTraceHeight; ++y) dc.SetPixel(x, y, PALETTEINDEX(n));
      // Dashes are counted from the waterfall's top, so they stay still while the lines scroll
      // beneath. A dash of 3 sets rows 0 to 2 and skips 3 to 5.
      for (int y = nTop; y < H; ++y)
        if ((y - nTop) % (2 * nDash) < nDash) dc.SetPixel(x, y, PALETTEINDEX(n));
    }
  };
  for (double f : PresetMarkers(m_pSettings->nMarkerPreset)) Mark(f, kPresetColour);
  for (double f : m_pSettings->userMarkers) Mark(f, kUserColour);
}

// Returns false when there is nothing to read out. True with bLevel false means that just the
// frequency is known, and dLevelDb is then left as it was.
bool CWaterfallWnd::GetReadout(double& dHz, double& dLevelDb, bool& bLevel) const {
  if (!m_bMouseIn || m_nWidth <= 0) return false;
  const CFrequencyView v = GetView();
  dHz = v.FrequencyAt(m_ptMouse.x, m_nWidth);
  bLevel = false;
  const int32_t k = BinAt(dHz);
  if (k < 0 || k >= m_nBins) return true;
  const int r = m_ptMouse.y - GetWaterfallTop();
  // In the waterfall the level comes from the line under the pointer; above it, on the scale as
  // well as the trace, from the latest spectrum.
  if (r >= 0) {
    if (const float* p = GetHistoryLine(LineAt(r))) {
      dLevelDb = p[k];
      bLevel = true;
    }
  } else if (m_pAnalyser && m_pAnalyser->GetSpectrumCount() > 0 && m_pAnalyser->GetBinCount() == m_nBins) {
    dLevelDb = m_pAnalyser->ExactLevel(k);
    bLevel = true;
  }
  return true;
}

std::string CWaterfallWnd::ReadoutText() const {
  double dHz = 0.0, dLevel = 0.0;
  bool bLevel = false;
  if (!GetReadout(dHz, dLevel, bLevel)) return std::string();
  if (!bLevel) return FormatLimited(63, "%.0f Hz", dHz);
  return FormatLimited(63, "%.0f Hz  %.1f dBFS", dHz, dLevel);
}

void CWaterfallWnd::DrawReadout(CSurfaceDC& dc) {
  const std::string str = ReadoutText();
  if (str.empty()) return;
  const int x = m_ptMouse.x;
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kCursorColour));
  if (m_nTraceHeight > 0) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, m_nTraceHeight);
  }
  dc.SelectPen(penOld);
  const EStockFont eOld = dc.SelectFont(EStockFont::AnsiVar);
  const COLORREF crOld = dc.SetTextColor(kTextColour);
  const COLORREF crBkOld = dc.SetBkColor(PALETTERGB(0, 0, 0));
  const int nBkOld = dc.SetBkMode(OPAQUE);
  // Beside the pointer, on the side with room, in the trace (or at the top).
  const CSize sz = dc.GetTextExtent(str);
  const int nGap = dc.Scaled(6);
  int xText = x + nGap;
  // Moves the text to the pointer's left when it would run past the right edge; the limit at 0
  // below keeps its start visible in a narrow window.
  if (xText + sz.cx > m_nWidth) xText = x - nGap - sz.cx;
  // Below the level at the top of the trace, so the two never overlap.
  const int yText = m_nTraceHeight >= 3 * sz.cy + dc.Scaled(6) ? sz.cy + dc.Scaled(5) : dc.Scaled(2);
  dc.TextOut(std::max(xText, 0), yText, str);
  dc.SetBkMode(nBkOld);
  dc.SetBkColor(crBkOld);
  dc.SetTextColor(crOld);
  dc.SelectFont(eOld);
}

// Draws the layers back to front. UpdateColumns comes first because the trace and the waterfall
// read its tables; the level labels follow the markers so that marker lines don't cross them, and
// the readout goes on top.
void CWaterfallWnd::Render() {
  // Until the surface has been made there is nothing to draw on, and m_bDirty stays set for a
  // later paint.
  if (m_surface.GetWidth() < kMinPicture) return;
  CSurfaceDC& dc = m_surface.m_dc;
  UpdateColumns();
  if (m_nTraceHeight > 0) DrawTrace(dc);
  RenderWaterfall();
  DrawScale(dc);
  DrawMarkers(dc);
  if (m_nTraceHeight > 0) DrawLevels(dc);
  DrawReadout(dc);
  m_bDirty = false;
}

void CWaterfallWnd::OnSize(int cx, int cy) {
  m_surface.Create(std::max(cx, kMinPicture), std::max(cy, kMinPicture), m_pPalette);
  // Must precede Layout, which takes its pixel sizes and line count from this scale.
  m_surface.m_dc.SetScale(PixelRatio());
  m_nWidth = std::max(cx, kMinPicture);
  m_nHeight = std::max(cy, kMinPicture);
  Layout();
  Refresh();
}

void CWaterfallWnd::OnTimer(int nIDEvent) { m_pacer.OnTimer(m_pSite, nIDEvent); }

void CWaterfallWnd::OnPaint(CPaintTarget& dc) {
  m_pacer.Painted();
  // A repaint without a change, such as after being uncovered, just copies the surface again.
  if (m_bDirty) Render();
  m_surface.Blit(dc);
}

// Reports the background as handled: the picture is copied over it anyway, and erasing first would
// flicker.
bool CWaterfallWnd::OnEraseBackground(CPaintTarget&) { return true; }

// Shared by dragging and zooming. A span of the whole band or more is stored as 0, so it still
// means the whole band if the rate changes.
void CWaterfallWnd::SetView(double dLow, double dSpan) {
  if (!m_pSettings) return;
  const double dNyq = Nyquist();
  if (dSpan >= dNyq) {
    m_pSettings->dSpanHz = 0.0;
    m_pSettings->dCentreHz = dNyq / 2;
  } else {
    // The view that comes back is stored rather than the one asked for, so the settings agree with
    // what is shown.
    const CFrequencyView v = MakeFrequencyView(dSpan, dLow + dSpan / 2, dNyq, BinWidth());
    m_pSettings->dSpanHz = v.Span();
    m_pSettings->dCentreHz = v.Centre();
  }
  Refresh();
  if (m_pOwner) m_pOwner->OnWaterfallViewChanged();
}

void CWaterfallWnd::OnLButtonDown(CPoint pt) {
  m_bDragging = true;
  m_nDragX = pt.x;
  // Moves are measured from this starting edge, not from the previous move, so rounding doesn't
  // add up during a drag. The capture keeps the moves coming when the pointer leaves the window.
  m_dDragLow = GetView().dLow;
  if (m_pSite) m_pSite->SetCapture();
}

void CWaterfallWnd::OnLButtonUp(CPoint) {
  if (m_bDragging && m_pSite) m_pSite->ReleaseCapture();
  m_bDragging = false;
}

void CWaterfallWnd::OnLButtonDblClk(CPoint pt) {
  if (!m_pSettings || m_nWidth <= 0) return;
  auto& markers = m_pSettings->userMarkers;
  if (markers.size() >= CWaterfallSettings::kMaxUserMarkers) return;
  // Rounded to whole hertz, the precision of the scale and the readout.
  markers.push_back(std::round(GetView().FrequencyAt(pt.x, m_nWidth)));
  Refresh();
  if (m_pOwner) m_pOwner->OnWaterfallMarkersChanged();
}

// Removes the user marker nearest to the pointer, if one lies within reach; preset markers aren't
// in this list and stay.
void CWaterfallWnd::OnRButtonDown(CPoint pt) {
  if (!m_pSettings || m_nWidth <= 0) return;
  auto& markers = m_pSettings->userMarkers;
  const CFrequencyView v = GetView();
  auto best = markers.end();
  double dBest = m_surface.m_dc.Scaled(kMarkerGrab) + 0.5;
  for (auto it = markers.begin(); it != markers.end(); ++it) {
    const double d = std::abs(v.PixelOf(*it, m_nWidth) - pt.x);
    // On equal distances the later entry wins, so of markers at the same place the last added goes
    // first, one per click.
    if (d <= dBest) dBest = d, best = it;
  }
  if (best == markers.end()) return;
  markers.erase(best);
  Refresh();
  if (m_pOwner) m_pOwner->OnWaterfallMarkersChanged();
}

void CWaterfallWnd::OnMouseMove(CPoint pt) {
  m_ptMouse = pt;
  // Needed because a captured pointer also reports positions outside the window.
  m_bMouseIn = pt.x >= 0 && pt.y >= 0 && pt.x < m_nWidth && pt.y < m_nHeight;
  if (m_bDragging && m_nWidth > 0) {
    const CFrequencyView v = GetView();
    // With 1000 Hz over 500 pixels, dragging 50 pixels to the right lowers the view's edge by 100
    // Hz. A view of the whole band has nowhere to go and isn't moved.
    const double dHzPerPixel = v.Span() / m_nWidth;
    // The band under the pointer follows it.
    if (v.Span() < Nyquist()) SetView(m_dDragLow - (pt.x - m_nDragX) * dHzPerPixel, v.Span());
  }
  // Needed without a drag too, since the readout follows the pointer.
  Refresh();
}

bool CWaterfallWnd::OnMouseWheel(CPoint pt, int nDelta) {
  if (!m_pSettings || m_nWidth <= 0 || nDelta == 0) return false;
  const CFrequencyView v = GetView();
  // A wheel notch is 120 units, so finer wheels zoom by a fraction of a notch.
  const double dSpan = v.Span() * std::pow(kZoomPerNotch, nDelta / 120.0);
  // The frequency under the pointer stays under it.
  const double dHz = v.FrequencyAt(pt.x, m_nWidth);
  // A pointer a quarter of the way across at 1000 Hz, with a new span of 1000 Hz, puts the lower
  // edge at 750.
  const double dFraction = static_cast<double>(pt.x) / m_nWidth;
  SetView(dHz - dFraction * dSpan, std::max(dSpan, MinimumSpan(BinWidth())));
  return true;
}

void CWaterfallWnd::OnMouseLeave() {
  m_bMouseIn = false;
  Refresh();
}
