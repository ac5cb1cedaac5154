/*
 * Draws the spectrum of passing records and hands the records on. Process only copies samples and
 * asks for a redraw; the transform waits until OnScreenRender or GetSpectrum needs it, and runs
 * once per copy. Two flags carry this: m_bAnalysisPending for samples not yet transformed,
 * m_bDecibelsPending for magnitudes not yet turned into decibels. Drawing leaves the second one
 * set and works from quick logarithms, while GetSpectrum converts in place and clears it. Scale,
 * power and cursor changes just alter their fields and request a new picture.
 */
#include "modules/dsp/ActionSpectrumView.h"
#include "kernels/CopySamples.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

#include "controls/IBtnCtl.h"
#include "controls/UpDnCtl.h"
#include "kernels/FFT.h"
#include "kernels/FastLog10.h"
#include "modules/dsp/AnalyserDialog.h"
#include "framework/Archive.h"
#include "framework/Format.h"

namespace {
constexpr COLORREF kBackground = PALETTERGB(0, 85, 127);
constexpr COLORREF kTraceColor = PALETTERGB(0, 255, 255);
constexpr COLORREF kCursorColor = PALETTERGB(255, 0, 0);
constexpr COLORREF kTextColor = PALETTERGB(255, 255, 0);
}  // namespace

CActionSpectrumView::CActionSpectrumView() {
  m_strName = "Spectrum Analyser";
  m_strDescription =
      "This module shows the frequency spectrum of the incoming DSP records. The module's output is the same as its "
      "input.";
  m_rcPanel = CRect(100, 100, 415, 400);
  m_spectrum.NewRecord();
  m_spectrum->Allocate(kFFTMaxPoints / 2, dspDOUBLE);
  // A count of 0 marks the record as holding nothing yet, so a picture drawn before the first
  // analysis has no trace.
  m_spectrum->m_nCount = 0;
  m_analysed.NewRecord();
  m_analysed->Allocate(kFFTMaxPoints, dspDOUBLE);
  m_analysed->m_nCount = 0;
}

CActionSpectrumView::~CActionSpectrumView() {
  // The frame shows the screen: it goes first.
  DestroyPanelWindow();
}

CUpDnCtl* CActionSpectrumView::FindScaleSelector() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CUpDnCtl*>(p->GetCustom(IDC_SPECTRUM_SCALE)) : nullptr;
}

CIBtnCtl* CActionSpectrumView::FindPowerButton() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CIBtnCtl*>(p->GetCustom(IDC_SPECTRUM_POWER)) : nullptr;
}

void CActionSpectrumView::CreatePanel() {
  if (!HasWindow()) {
    if (!Create(m_strName, true, m_rcPanel, 109, m_pPalette)) return;
    if (!CreatePanelBar(kSpectrumDialog, true, m_pPalette)) {
      // The half-built window is taken down, so that a later call builds it from the start.
      DestroyPanelWindow();
      return;
    }
    m_wndScreen.Create(this, kScreenID, 5, 1, 5, 0, 0, 0, m_pPalette, kBackground);
    // A new panel starts on the linear scale: selecting item 0 notifies us.
    if (CUpDnCtl* pSel = FindScaleSelector()) {
      pSel->SetButtonText("Up", "Dn");
      pSel->SetList(kSpectrumScaleList);
      pSel->SetIndex(0);
    } else {
      // Without a selector nothing would notify, so the scale and the grid are set directly.
      OnScaleChange();
    }
    if (CIBtnCtl* pPwr = FindPowerButton()) pPwr->SetUnlit(m_nPower == 0);
    GetPanelWindow()->SetClientWindow(&m_wndScreen);
  }
  UpdateTitle();
  ActivatePanel();
}

bool CActionSpectrumView::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  Redraw();
  return true;
}

bool CActionSpectrumView::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  // Only full sample records are analysed; pictures pass undrawn.
  if (m_nPower && in->m_nType == dspDOUBLE && in->m_nCount == in->m_nSize) {
    // The spectrum is made when it is wanted (drawn or read): records may
    // come far faster than pictures are drawn. The samples the transform
    // reads are kept, as later modules may change the record.
    if (in->m_nCount >= kMinAnalysed) {
      // Of a longer record only the first kFFTMaxPoints samples are kept, which is all that
      // m_analysed has room for. A newer record overwrites samples whose transform still waits.
      const int32_t n = std::min(in->m_nCount, kFFTMaxPoints);
      CopySamples(m_analysed->Doubles(), in->Doubles(), static_cast<size_t>(n));
      m_analysed->m_nCount = n;
      m_bAnalysisPending = true;
      m_bAnalysedInDecibels = m_nScale != 0;
    }
    Redraw();
  }
  PutOutput(in);
  return true;
}

namespace {
// Magnitudes are amplitudes: 20 dB per decade.
constexpr double kDbPerDecade = 20.0;
}  // namespace

void CActionSpectrumView::Analyse() {
  if (!m_bAnalysisPending) return;
  // Cleared before the transform, so one that fails is not tried again for the same samples.
  m_bAnalysisPending = false;
  if (FFT(*m_analysed.Get(), m_spectrum)) m_bDecibelsPending = m_bAnalysedInDecibels;
}

const CDspRecordRef& CActionSpectrumView::GetSpectrum() {
  Analyse();
  // The logarithm is taken in place, so the flag must be cleared with it: a second pass would take
  // decibels of decibels.
  if (m_bDecibelsPending) {
    double* v = m_spectrum->Doubles();
    for (int32_t i = 0; i < m_spectrum->m_nCount; ++i) v[i] = kDbPerDecade * std::log10(v[i]);
    m_bDecibelsPending = false;
  }
  return m_spectrum;
}

void CActionSpectrumView::Redraw() { m_wndScreen.RequestRender(); }

void CActionSpectrumView::OnScreenRender(int) {
  // The trace reaches from its peak to the floor, over most of the picture:
  // putting back only the rows it drew on would save nothing.
  m_wndScreen.Clear();
  if (m_nPower) DrawSpectrum();
  m_wndScreen.DrawGrid();
}

// The cursor is in pixels from the top left. In a picture of 300 x 200, a cursor at (150, 50)
// reads 2.5 kHz and 75 % on the linear scale, or -10 dB on the 40 dB scale, counted down from the
// top edge. The products are formed in 64 bits.
std::string CActionSpectrumView::ReadoutText(int W, int H) const {
  const int cx = m_nCursorX, cy = m_nCursorY;
  const double f = W != 0 ? static_cast<double>(cx) / W * 5.0 : 0.0;
  if (H == 0) H = 1;  // the picture is never smaller than 10 pixels
  if (m_nScale == 0) {
    const int64_t nLevel = (static_cast<int64_t>(H) - cy) * 100 / H;
    return FormatLimited(63, "%3.1f kHz, %d %%", f, static_cast<int>(nLevel));
  }
  const int64_t nLevel = -(static_cast<int64_t>(cy) * m_nScale / H);
  return FormatLimited(63, "%3.1f kHz, %d dB", f, static_cast<int>(nLevel));
}

void CActionSpectrumView::DrawSpectrum() {
  Analyse();
  CSurfaceDC& dc = m_wndScreen.GetDC();
  CRect rc;
  m_wndScreen.GetRect(rc);
  const int W = rc.Width(), H = rc.Height();

  const int32_t n = m_spectrum->m_nCount;
  const double* v = m_spectrum->Doubles();
  // The values as drawn: held ones exactly, or quick decibels of pending
  // magnitudes within dBound of the exact ones, which decide the points.
  const double* a = v;
  double dBound = 0.0;
  if (m_bDecibelsPending) {
    m_quickDb.resize(static_cast<size_t>(n));
    FastScaledLog10(v, m_quickDb.data(), static_cast<size_t>(n), kDbPerDecade);
    a = m_quickDb.data();
    dBound = FastScaledLog10Bound(kDbPerDecade);
  }
  // Gives the value without the quick error; v holds plain magnitudes only while decibels are
  // pending.
  auto Exact = [&](int32_t k) { return m_bDecibelsPending ? kDbPerDecade * std::log10(v[k]) : v[k]; };
  // The largest value: only those within twice the bound of the largest
  // quick one may be it.
  double dQuickTop = -std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < n; ++i)
    if (a[i] > dQuickTop) dQuickTop = a[i];
  // Both the largest quick value and the true largest may be off by the bound, in opposite
  // directions. With a bound of 0.01 and a quick top of 50, a value of 49.98 may really be 49.99,
  // and so may the top. Held values have a bound of 0, so only the maximum itself passes.
  const double dCut = dQuickTop - 2 * dBound;
  // Starts finite, so that a spectrum of nothing but minus infinity still leaves a usable top and
  // span.
  double top = -1e11;
  for (int32_t i = 0; i < n; ++i)
    if (a[i] >= dCut)
      if (const double e = Exact(i); e > top) top = e;
  // The top edge lies on a whole unit: a peak of 37.2 dB gives 38, and on the 40 dB scale a bottom
  // of -2.
  top = std::ceil(top);
  double bottom;
  if (m_nScale != 0) {
    bottom = top - m_nScale;
  } else {
    bottom = 0.0;
    // An all-zero spectrum would otherwise give a span of 0 and a division by it in Row.
    if (top == 0.0) top = 1.0;
  }
  const double span = top - bottom;

  // The columns depend only on the width and the count: made once for them.
  if (m_nColumnsW != W || static_cast<int32_t>(m_columns.size()) != n) {
    m_columns.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
      m_columns[static_cast<size_t>(k)] = static_cast<int>(static_cast<int64_t>(k) * 11025 * W / 10000 / n);
    m_nColumnsW = W;
  }
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(2), kTraceColor));
  m_points.resize(static_cast<size_t>(n));
  // The bottom maps to row H and the top to row 0: from 0 to 40 in 200 rows, a value of 30 lies at
  // row 50.
  auto Row = [&](double d) {
    double t = (d - bottom) / span * H;
    // A magnitude of 0 on a decibel scale (minus infinity) lies below the bottom.
    if (std::isnan(t)) t = -std::numeric_limits<double>::infinity();
    return H - TruncPixel(t);
  };
  // Row only ever falls or stays as the value grows, since span is positive. The exact logarithm
  // goes along as a callback, for points the quick value cannot decide.
  for (int32_t k = 0; k < n; ++k)
    m_points[static_cast<size_t>(k)] =
        CPoint{m_columns[static_cast<size_t>(k)], DecideMonotone(a[k], dBound, Row, [&] { return Exact(k); })};
  if (n > 0) {
    dc.MoveTo(m_points[0].x, m_points[0].y);
    dc.PolylineTo(m_points.data() + 1, static_cast<size_t>(n - 1));
  }

  const int cx = m_nCursorX, cy = m_nCursorY;
  const int nArm = dc.Scaled(5);
  dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), kCursorColor));
  dc.MoveTo(cx, cy - nArm);
  dc.LineTo(cx, cy + nArm);
  dc.MoveTo(cx - nArm, cy);
  dc.LineTo(cx + nArm, cy);

  const EStockFont eFontOld = dc.SelectFont(EStockFont::AnsiVar);
  const COLORREF crOld = dc.SetTextColor(kTextColor);
  const int nBkOld = dc.SetBkMode(TRANSPARENT);
  CRect rcText = rc;
  unsigned nFormat = DT_SINGLELINE;
  // The read-out goes to the side of the cursor with more room, and likewise above or below it.
  if (cx < W / 2) {
    rcText.left = cx + nArm;
    nFormat |= DT_LEFT;
  } else {
    rcText.right = cx - nArm;
    nFormat |= DT_RIGHT;
  }
  if (cy > H / 2) {
    rcText.bottom = cy - nArm;
    nFormat |= DT_BOTTOM;
  } else {
    rcText.top = cy + nArm;
    nFormat |= DT_TOP;
  }
  dc.DrawText(ReadoutText(W, H), rcText, nFormat);
  dc.DrawText("1 kHz/Div.", rc, DT_CENTER | DT_TOP | DT_SINGLELINE);
  dc.DrawText(m_nScale != 0 ? "10dB/Div." : "20%/Div.", rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
  // The surface belongs to the screen and outlives this call, so its text settings, font and pen
  // are put back.
  dc.SetBkMode(nBkOld);
  dc.SetTextColor(crOld);
  dc.SelectFont(eFontOld);
  dc.SelectPen(penOld);
}

// Only the first seven characters are compared, so whatever follows the depth in an item does not
// matter; any other text means linear. The grid must agree with the captions drawn: one division
// for each 10 dB, or five of 20 %.
void CActionSpectrumView::OnScaleChange() {
  char szText[32] = "";
  if (CUpDnCtl* pSel = FindScaleSelector()) pSel->GetWindowText(szText, sizeof szText);
  int nYDiv = 5, nYSub = 2;
  if (std::strncmp(szText, "Log -20", 7) == 0) {
    m_nScale = 20;
    nYDiv = 2, nYSub = 0;
  } else if (std::strncmp(szText, "Log -30", 7) == 0) {
    m_nScale = 30;
    nYDiv = 3, nYSub = 0;
  } else if (std::strncmp(szText, "Log -40", 7) == 0) {
    m_nScale = 40;
    nYDiv = 4, nYSub = 0;
  } else {
    m_nScale = 0;
  }
  m_wndScreen.SetYGrid(nYDiv, nYSub, 0);
  Redraw();
}

void CActionSpectrumView::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  if (nID == IDC_SPECTRUM_SCALE && nCode == kUpDnSelChange) {
    OnScaleChange();
  } else if (nID == IDC_SPECTRUM_POWER && nCode == BN_CLICKED) {
    // With the power off Process keeps no samples and the picture is the bare grid, but records
    // still pass.
    m_nPower = !m_nPower;
    if (CIBtnCtl* pPwr = FindPowerButton()) pPwr->SetUnlit(m_nPower == 0);
    Redraw();
  }
}

void CActionSpectrumView::OnScreenLButtonDown(int, unsigned, CPoint pt) {
  m_nCursorX = pt.x;
  m_nCursorY = pt.y;
  Redraw();
}

void CActionSpectrumView::OnScreenMouseMove(int, unsigned nFlags, CPoint pt) {
  // The cursor follows the mouse only while the left button is held.
  if (!(nFlags & CScreenWnd::kLButton)) return;
  m_nCursorX = pt.x;
  m_nCursorY = pt.y;
  Redraw();
}

// The cursor is kept in pixels, which mean another place after a resize, so it returns to the
// middle.
void CActionSpectrumView::OnScreenSize(int, int cx, int cy) {
  m_nCursorX = cx / 2;
  m_nCursorY = cy / 2;
  Redraw();
}

// Of this class's own settings only the power is archived. The base part comes first both ways, as
// reading must follow the order of writing.
void CActionSpectrumView::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_nPower;
  else
    ar >> m_nPower;
}
