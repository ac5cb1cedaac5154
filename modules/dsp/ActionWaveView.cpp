/*
 * Plots each incoming record of doubles as a curve on a gridded screen and hands the record on
 * untouched. Process copies the samples into m_trace and asks for a redraw; OnScreenRender then
 * makes the picture from that copy and the current scale, shift, ground and power fields. The
 * panel's controls change those fields and ask for another redraw, so a new setting also acts on
 * samples already held. The frame and its strip must exist before a control can be looked up, and
 * each lookup may give null.
 */
#include "modules/dsp/ActionWaveView.h"
#include "kernels/CopySamples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/IBtnCtl.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/Archive.h"
#include "modules/dsp/TracePixels.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {
constexpr COLORREF kBackground = PALETTERGB(0, 85, 0);
constexpr COLORREF kTraceColor = PALETTERGB(0, 255, 0);

// "%d %s": the number (1 if there is none) and the word after it.
double ScaleFromText(const std::string& str, const char* pszMilli, const char* pszMicro) {
  // These defaults stand for whatever the scan does not fill in. Only the first two letters of the
  // word count: "5 mU" gives 5 * 0.001 = 0.005, "20 us" gives 20 * 1e-6, and any other word leaves
  // the number as it is.
  int n = 1;
  char szWord[32] = "";
  std::sscanf(str.c_str(), "%d %31s", &n, szWord);
  if (std::strncmp(szWord, pszMilli, 2) == 0) return n * 0.001;
  if (std::strncmp(szWord, pszMicro, 2) == 0) return n * 1e-6;
  return n;
}
}  // namespace

CActionWaveView::CActionWaveView() {
  m_strName = "Oscilloscope";
  m_strDescription =
      "This module shows the value of the incoming DSP records. The values are shown plotted against time. The "
      "module's output is the same as its input.";
  m_rcPanel = CRect(100, 100, 415, 400);
}

CActionWaveView::~CActionWaveView() {
  // The frame shows the screen: it goes first.
  DestroyPanelWindow();
}

double CActionWaveView::YScaleFromText(const std::string& str) { return ScaleFromText(str, "mU", "uU"); }
double CActionWaveView::XScaleFromText(const std::string& str) { return ScaleFromText(str, "ms", "us"); }

// Null without a panel or when the control under this id is of another class, so callers test the
// result. The knob and button lookups work the same way.
CUpDnCtl* CActionWaveView::FindSelector(int nID) const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CUpDnCtl*>(p->GetCustom(nID)) : nullptr;
}

CRotaryCtl* CActionWaveView::FindKnob(int nID) const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(nID)) : nullptr;
}

CIBtnCtl* CActionWaveView::FindButton(int nID) const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CIBtnCtl*>(p->GetCustom(nID)) : nullptr;
}

// Empty without a selector, which the scale functions turn into 1.
std::string CActionWaveView::SelectorText(int nID) const {
  char szText[32] = "";
  if (CUpDnCtl* pSel = FindSelector(nID)) pSel->GetWindowText(szText, sizeof szText);
  return szText;
}

void CActionWaveView::CreatePanel() {
  // An existing window is kept with its settings and only brought forward.
  if (!HasWindow() && !CreateScopePanel(kWaveViewDialog, 106)) return;
  UpdateTitle();
  ActivatePanel();
}

bool CActionWaveView::CreateScopePanel(const CDialogTemplate& dialog, int nIconID) {
  if (!Create(m_strName, true, m_rcPanel, nIconID, m_pPalette)) return false;
  if (!CreatePanelBar(dialog, true, m_pPalette)) {
    // Without its strip the frame is of no use, so it is taken down again before failure is
    // reported.
    DestroyPanelWindow();
    return false;
  }
  m_wndScreen.Create(this, kScreenID, 10, 8, 5, 5, 4, 5, m_pPalette, kBackground);
  if (CRotaryCtl* pKnob = FindKnob(IDC_WAVE_YPOS)) {
    // ZeroRow and XShift divide by 100, so knob positions are percentages: 50 puts the zero level
    // at half height and shifts the trace sideways by nothing.
    pKnob->SetRange(0, 100);
    pKnob->SetPos(m_nYPos);
  }
  if (CRotaryCtl* pKnob = FindKnob(IDC_WAVE_XPOS)) {
    pKnob->SetRange(0, 100);
    pKnob->SetPos(m_nXPos);
  }
  // Each selection notifies us, which sets the scale and redraws.
  if (CUpDnCtl* pSel = FindSelector(IDC_WAVE_YSCALE)) {
    pSel->SetButtonText("U", "uU");
    // The list goes in before the index that picks from it.
    pSel->SetList(kWaveYScaleList);
    pSel->SetIndex(kWaveYScaleItem);
  }
  if (CIBtnCtl* pGnd = FindButton(IDC_WAVE_GROUND)) pGnd->SetUnlit(m_nGround == 0);
  if (CUpDnCtl* pSel = FindSelector(IDC_WAVE_XSCALE)) {
    pSel->SetButtonText("s", "us");
    pSel->SetList(kWaveXScaleList);
    pSel->SetIndex(kWaveXScaleItem);
  }
  if (CIBtnCtl* pPwr = FindButton(IDC_WAVE_POWER)) pPwr->SetUnlit(m_nPower == 0);
  GetPanelWindow()->SetClientWindow(&m_wndScreen);
  return true;
}

bool CActionWaveView::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  return true;
}

bool CActionWaveView::Process(int32_t, int32_t) {
  CDspRecordRef in;
  // A step without a record is no failure: nothing is put out and the run goes on.
  if (!GetInput(in)) return true;
  // Pictures pass undrawn: their pixels are no samples.
  if (m_nPower && in->m_nType == dspDOUBLE) {
    // The count is capped by the capacity, so a record that claims 1000 samples in a buffer of 800
    // is read only to 800.
    const int32_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
    if (n > 0 && in->m_pData)
    {
      // An empty record clears the trace instead, and DrawSamples then shows the flat zero line
      // rather than old samples.
      m_trace.resize(static_cast<size_t>(n));
      CopySamples(m_trace.data(), in->Doubles(), static_cast<size_t>(n));
    }
    else
      m_trace.clear();
    m_dSamplePeriod = kSamplePeriod;
    Redraw();
  }
  // Outside the test above, so records pass on with the power off too; m_trace then keeps the last
  // record shown.
  PutOutput(in);
  return true;
}

void CActionWaveView::Redraw() { m_wndScreen.RequestRender(); }

void CActionWaveView::OnScreenRender(int) {
  // The order decides what covers what: trace first, grid over it, then the marks of DrawOverGrid.
  // With the power off only the grid is drawn.
  CSurfaceDC& dc = m_wndScreen.BeginTrace(KeepsSettledTrace());
  if (m_nPower) {
    CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(2), kTraceColor));
    DrawTrace();
    dc.SelectPen(penOld);
  }
  m_wndScreen.GridOverTrace();
  if (m_nPower) DrawOverGrid();
  m_wndScreen.EndTrace();
}

void CActionWaveView::DrawTrace() { DrawSamples(m_trace.data(), m_trace.size(), 0.0); }

void CActionWaveView::DrawOverGrid() {}

void CActionWaveView::DrawSamples(const double* p, size_t n, double dFirst, bool bColumns) {
  CSurfaceDC& dc = m_wndScreen.GetDC();
  CRect rc;
  m_wndScreen.GetRect(rc);
  const int W = rc.Width(), H = rc.Height();
  // With H = 400, m_nYPos = 50 and m_dYScale = 1, y0 is 200 and k is -400 * 0.125 = -50, so a
  // sample of 2.0 lands in row 100.
  const int x0 = XShift(W);
  const int y0 = ZeroRow(H);
  const double k = PixelsPerUnit(H);
  if (n < 2 || m_nGround) {
    // The pen's two rows lie at and below the zero level: at the bottom edge
    // they would both fall outside the picture.
    const int yZero = std::min(y0, H - dc.GetPen().nWidth);
    dc.MoveTo(x0, yZero);
    dc.LineTo(x0 + W, yZero);
    return;
  }
  const CTraceScale scale{m_dSamplePeriod, dFirst, m_dXScale, W, x0, y0, k};
  // The samples' pixels a block at a time, up to the first beyond the
  // right edge.
  constexpr size_t kBlock = 128;
  m_xs.resize(kBlock);
  m_ys.resize(kBlock);
  TracePixels(scale, p, 0, std::min(n, kBlock), m_xs.data(), m_ys.data());
  CPoint ptLast{m_xs[0], m_ys[0]};
  dc.MoveTo(ptLast.x, ptLast.y);
  // The lines go to the context as one polyline (the pen looked up once).
  std::vector<CPoint>& pts = m_points;
  pts.clear();
  // Columns: the lines within one column cover the rows from its lowest to
  // its highest point, so its first, lowest, highest and last points draw
  // them with four lines however many samples fall on it.
  int yMin = ptLast.y, yMax = ptLast.y;
  // For rows 10, 40, 5, 20 in one column the pen stands at 10 and goes to 5, 40 and 20. Ending on
  // the last sample's row makes the line to the next column start at the right place.
  auto Column = [&] {
    pts.push_back({ptLast.x, yMin});
    pts.push_back({ptLast.x, yMax});
    pts.push_back({ptLast.x, ptLast.y});
  };
  for (size_t i = 1; i < n; ++i) {
    // At i = 128 the buffers are refilled with samples 128 to 255. The index goes along with the
    // moved pointer, because the column is computed from it.
    if (i % kBlock == 0) TracePixels(scale, p + i, i, std::min(n - i, kBlock), m_xs.data(), m_ys.data());
    const int x = m_xs[i % kBlock];
    const int y = m_ys[i % kBlock];
    if (bColumns) {
      if (x == ptLast.x) {
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
        ptLast.y = y;
        continue;
      }
      // A new column begins: the finished one is put out first, while ptLast still holds its last
      // point.
      Column();
      yMin = yMax = y;
    }
    // A point on the same pixel as the one before adds nothing to the polyline and is dropped.
    if (x != ptLast.x || y != ptLast.y) {
      pts.push_back({x, y});
      ptLast = CPoint{x, y};
    }
    // Tested after the point is stored, so the last line still runs out past the right edge.
    if (x > W) break;
  }
  // The loop puts a column out only when the next one starts, so the last is still open here.
  if (bColumns) Column();
  dc.PolylineTo(pts.data(), pts.size());
}

void CActionWaveView::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  if (nCode == kUpDnSelChange && nID == IDC_WAVE_YSCALE) {
    // The scale comes from the item's text, not its index, so the wording of the list defines the
    // scales.
    m_dYScale = YScaleFromText(SelectorText(nID));
    Redraw();
  } else if (nCode == kUpDnSelChange && nID == IDC_WAVE_XSCALE) {
    m_dXScale = XScaleFromText(SelectorText(nID));
    Redraw();
  } else if (nCode == BN_CLICKED && nID == IDC_WAVE_GROUND) {
    m_nGround = !m_nGround;
    if (CIBtnCtl* p = FindButton(nID)) p->SetUnlit(m_nGround == 0);
    Redraw();
  } else if (nCode == BN_CLICKED && nID == IDC_WAVE_POWER) {
    m_nPower = !m_nPower;
    if (CIBtnCtl* p = FindButton(nID)) p->SetUnlit(m_nPower == 0);
    Redraw();
  }
}

void CActionWaveView::OnHScroll(int, int, int nCtrlID) {
  // Either knob causes both positions to be read again; other scrolling controls are ignored.
  if (nCtrlID != IDC_WAVE_YPOS && nCtrlID != IDC_WAVE_XPOS) return;
  if (CRotaryCtl* p = FindKnob(IDC_WAVE_YPOS)) m_nYPos = p->GetPos();
  if (CRotaryCtl* p = FindKnob(IDC_WAVE_XPOS)) m_nXPos = p->GetPos();
  Redraw();
}

void CActionWaveView::OnScreenSize(int, int, int) { Redraw(); }

void CActionWaveView::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  // Only the power state follows the base class's data; scales, knob positions and ground are not
  // stored. Reading must keep the order of writing.
  if (ar.IsStoring())
    ar << m_nPower;
  else
    ar >> m_nPower;
}
