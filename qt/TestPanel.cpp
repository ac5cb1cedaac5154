/*
 * Shows a panel of standard and custom controls and reports what the user does with them in a
 * status line. The constructor builds the model from a fixed template, makes the window for it and
 * fills the controls; after that, notices arrive through OnCommand, OnHScroll and OnVScroll. The
 * Gain knob and the horizontal bar drive each other, and the power button sets the lamp.
 * ShowTestPanel makes the panel and ties its life to the MDI area.
 */
#include "qt/TestPanel.h"

#include <QMdiArea>
#include <QObject>
#include <algorithm>

#include "framework/AppPalette.h"
#include "controls/IBtnCtl.h"
#include "controls/LedCtl.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/DialogTemplate.h"
#include "framework/Format.h"
#include "framework/Host.h"
#include "qt/DialogWidgets.h"
#include "qt/PanelWindowQt.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"

namespace {
constexpr int kTestPanelIcon = 2;

// Entries with ID -1 are captions, frames and other decoration that the code does not address
// later. A custom control names its class in the last field, and Custom must be asked for the
// matching C++ type.
CDialogTemplate MakeTemplate() {
  using K = EControlKind;
  CDialogTemplate t;
  t.nID = 900;
  t.cx = 262;
  t.cy = 150;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  t.controls = {
      {-1, K::GroupBox, "Standard controls", 4, 2, 132, 144},
      {IDC_TP_PUSH, K::PushButton, "Push", 10, 14, 38, 14, CS_TABSTOP},
      {IDC_TP_DEFAULT, K::DefPushButton, "Default", 52, 14, 38, 14, CS_TABSTOP},
      {-1, K::Icon, "information", 104, 12, 20, 20},
      {-1, K::LText, "Edit:", 10, 37, 20, 8},
      {IDC_TP_EDIT, K::Edit, "", 32, 35, 94, 12, CS_TABSTOP},
      {IDC_TP_LEFT, K::LText, "Left", 10, 52, 36, 10, CS_SUNKEN},
      {IDC_TP_CENTRE, K::CText, "Centre", 50, 52, 36, 10, CS_SUNKEN},
      {IDC_TP_RIGHT, K::RText, "Right", 90, 52, 36, 10, CS_SUNKEN},
      {IDC_TP_CHECK, K::CheckBox, "Check box", 10, 67, 56, 10, CS_TABSTOP},
      {IDC_TP_THREESTATE, K::Auto3State, "Three-state", 70, 67, 60, 10, CS_TABSTOP},
      {IDC_TP_RADIO1, K::RadioButton, "One", 10, 80, 36, 10, CS_GROUP | CS_TABSTOP},
      {IDC_TP_RADIO2, K::RadioButton, "Two", 48, 80, 36, 10},
      {IDC_TP_RADIO3, K::RadioButton, "Three", 86, 80, 40, 10},
      {-1, K::Line, "", 10, 94, 116, 2},
      {IDC_TP_COMBO, K::ComboBox, "", 10, 100, 56, 60, CS_TABSTOP},
      {IDC_TP_LIST, K::ListBox, "", 70, 100, 44, 40, CS_TABSTOP | CS_NOTIFY},
      {IDC_TP_VSCROLL, K::ScrollBar, "", 116, 100, 10, 40, CS_VERT},
      {IDC_TP_HSCROLL, K::ScrollBar, "", 10, 130, 56, 10},
      {-1, K::GroupBox, "Custom controls", 140, 2, 118, 144},
      {-1, K::CText, "Gain", 146, 13, 40, 8},
      {IDC_TP_KNOB, K::Custom, "", 148, 22, 36, 36, CS_NONE, "RotaryCtl"},
      {-1, K::CText, "Pos", 196, 13, 40, 8},
      {IDC_TP_SMALLKNOB, K::Custom, "", 208, 24, 16, 16, CS_NONE, "RotaryCtl"},
      {-1, K::LText, "Scale", 146, 64, 40, 8},
      {IDC_TP_UPDOWN, K::Custom, "", 146, 74, 60, 24, CS_NONE, "UpDownCtl"},
      {-1, K::GroupBox, "Pwr", 214, 66, 36, 32},
      {IDC_TP_ILLUM, K::Custom, "", 228, 80, 8, 8, CS_NONE, "IllumBtnCtl"},
      {-1, K::LText, "Lamp", 146, 108, 24, 8},
      {IDC_TP_LED, K::Custom, "", 172, 107, 8, 8, CS_NONE, "LedCtl"},
      {IDC_TP_STATUS, K::LText, "Ready", 146, 126, 106, 12, CS_SUNKEN},
  };
  return t;
}

// Gives null when the control is missing or of another class, so callers test the result before
// using it.
template <typename T>
T* Custom(CDialogModel& m, int nID) {
  return dynamic_cast<T*>(m.GetCustom(nID));
}

const char* ScrollCodeName(int n) {
  switch (n) {
    case SB_LINEUP:
      return "line up";
    case SB_LINEDOWN:
      return "line down";
    case SB_PAGEUP:
      return "page up";
    case SB_PAGEDOWN:
      return "page down";
    case SB_THUMBPOSITION:
      return "thumb position";
    case SB_THUMBTRACK:
      return "thumb track";
    case SB_TOP:
      return "top";
    case SB_BOTTOM:
      return "bottom";
    default:
      return "end";
  }
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays good for as long
// as a panel lives.
const CDialogTemplate& TestPanelTemplate() {
  static const CDialogTemplate t = MakeTemplate();
  return t;
}

static const CDialogTemplate& TemplateWithControls() {
  RegisterControlClasses();  // before the model makes its custom controls
  return TestPanelTemplate();
}

CTestPanel::CTestPanel(QMdiArea* pArea) : m_model(TemplateWithControls(), this) {
  CAppPalette* pPalette = QuibHost().GetAppPalette();
  // Without a host palette the panel builds and keeps its own. Only that one has to be set on the
  // dialog panel below, since a CSurfaceWidget with no palette of its own asks the host.
  if (!pPalette) {
    m_pOwnPalette = std::make_unique<CAppPalette>();
    m_pOwnPalette->Build();
    pPalette = m_pOwnPalette.get();
  }
  CPanelWindowSpec spec;
  spec.strCaption = "Test Panel";
  spec.rc = CRect(10, 10, 10, 10);
  spec.nIconID = kTestPanelIcon;
  spec.pDialog = &m_model;
  m_pWnd.reset(CreateQtPanelWindow(pArea, spec, this));
  // Leaves the controls unfilled; ShowTestPanel checks IsValid before it uses the panel.
  if (!m_pWnd) return;
  if (m_pOwnPalette) Window()->DialogPanel()->SetPalette(pPalette);
  m_model.SendPanelPalette(pPalette);

  // Fill the controls, as a module does when its panel is made.
  m_model.SetText(IDC_TP_EDIT, "Some text");
  m_model.SetCheck(IDC_TP_CHECK, BST_CHECKED);
  m_model.SetCheck(IDC_TP_THREESTATE, BST_INDETERMINATE);
  m_model.SetCheck(IDC_TP_RADIO2, BST_CHECKED);
  for (const char* s : {"Sine", "Square", "Triangle", "Random"}) m_model.AddString(IDC_TP_COMBO, s);
  m_model.SetCurSel(IDC_TP_COMBO, 0);
  for (const char* s : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}) m_model.AddString(IDC_TP_LIST, s);
  m_model.SetCurSel(IDC_TP_LIST, 1);
  // Range and position match those given to the Gain knob below, because OnHScroll copies
  // positions between the two unscaled. The upper ends 100 and 10 appear again in OnHScroll and
  // OnVScroll and must change with these.
  m_model.SetScrollRange(IDC_TP_HSCROLL, 0, 100);
  m_model.SetScrollPos(IDC_TP_HSCROLL, 50);
  m_model.SetScrollRange(IDC_TP_VSCROLL, 0, 10);
  m_model.SetScrollPos(IDC_TP_VSCROLL, 3);
  m_model.SetToolTip(IDC_TP_KNOB, "Drag to turn");
  m_model.SetToolTip(IDC_TP_ILLUM, "Power on and off");
  m_model.SetToolTip(IDC_TP_HSCROLL, "Moves with the Gain knob");
  if (auto* k = Custom<CRotaryCtl>(m_model, IDC_TP_KNOB)) {
    k->SetRange(0, 100);
    k->SetPos(50);
  }
  if (auto* k = Custom<CRotaryCtl>(m_model, IDC_TP_SMALLKNOB)) {
    k->SetRange(0, 10);
    k->SetPos(2);
  }
  if (auto* u = Custom<CUpDnCtl>(m_model, IDC_TP_UPDOWN)) {
    u->SetButtonText("Up", "Dn");
    u->SetList("1 s/div|500 ms/div|200 ms/div|100 ms/div|50 ms/div");
    u->SetIndex(1);
  }
  if (auto* l = Custom<CLedCtl>(m_model, IDC_TP_LED)) l->SetColour(PALETTERGB(76, 76, 76));
  // Comes last, so it replaces any status text that filling the controls may have caused.
  SetStatus("Ready");
}

// The connection is cut first, or the area's end would delete this panel a second time. The window
// goes next, while the model it points to still exists.
CTestPanel::~CTestPanel() {
  QObject::disconnect(m_areaGone);
  m_pWnd.reset();
}

// The unchecked cast relies on m_pWnd coming from CreateQtPanelWindow; a null window stays null.
CQtPanelWindow* CTestPanel::Window() const { return static_cast<CQtPanelWindow*>(m_pWnd.get()); }

void CTestPanel::SetStatus(const std::string& str) { m_model.SetText(IDC_TP_STATUS, str); }

// Closing the frame only minimizes it, so the panel and the state of its controls live on.
void CTestPanel::OnFrameClose() {
  if (m_pWnd) m_pWnd->Minimize();
}

void CTestPanel::OnCommand(int nID, int nCode) {
  switch (nID) {
    case IDC_TP_PUSH:
      SetStatus("Push pressed");
      break;
    case IDC_TP_DEFAULT:
      SetStatus("Default: " + m_model.GetText(IDC_TP_EDIT));
      break;
    case IDC_TP_EDIT:
      if (nCode == EN_CHANGE) SetStatus("Edit: " + m_model.GetText(IDC_TP_EDIT));
      break;
    case IDC_TP_CHECK:
    case IDC_TP_THREESTATE: {
      static const char* const kStates[] = {"clear", "ticked", "indeterminate"};
      // The check state indexes kStates, so it is held to 0 to 2.
      int n = std::clamp(m_model.GetCheck(nID), 0, 2);
      SetStatus(std::string(nID == IDC_TP_CHECK ? "Check box " : "Three-state ") + kStates[n]);
      break;
    }
    case IDC_TP_RADIO1:
    case IDC_TP_RADIO2:
    case IDC_TP_RADIO3:
      SetStatus("Radio " + m_model.GetText(nID));
      break;
    case IDC_TP_COMBO:
      if (nCode == CBN_SELCHANGE) SetStatus("Shape " + m_model.GetItemText(nID, m_model.GetCurSel(nID)));
      break;
    case IDC_TP_LIST:
      if (nCode == LBN_SELCHANGE)
        SetStatus("List " + m_model.GetItemText(nID, m_model.GetCurSel(nID)));
      else if (nCode == LBN_DBLCLK)
        SetStatus("Opened " + m_model.GetItemText(nID, m_model.GetCurSel(nID)));
      break;
    case IDC_TP_UPDOWN:
      if (auto* u = Custom<CUpDnCtl>(m_model, nID); u && nCode == kUpDnSelChange)
        SetStatus("Scale " + u->GetWindowText());
      break;
    case IDC_TP_ILLUM:
      if (nCode == BN_CLICKED) {
        // The flag flips first; button, lamp and status text then follow it. The unlit lamp gets
        // the same grey as in the constructor.
        m_bPower = !m_bPower;
        if (auto* b = Custom<CIBtnCtl>(m_model, nID)) b->SetUnlit(!m_bPower);
        if (auto* l = Custom<CLedCtl>(m_model, IDC_TP_LED))
          l->SetColour(m_bPower ? PALETTERGB(0, 255, 0) : PALETTERGB(76, 76, 76));
        SetStatus(m_bPower ? "Power on" : "Power off");
      }
      break;
    default:
      break;
  }
}

// Line and page codes carry no target, so they step from the position stored in the model. With
// the vertical bar at 3, page down gives 13, which is clamped to nMax = 10. SB_ENDSCROLL falls to
// the default and changes nothing.
void CTestPanel::ScrollBar(int nID, int nSBCode, int nPos, int nMax) {
  int n = m_model.GetScrollPos(nID);
  switch (nSBCode) {
    case SB_LINEUP:
      --n;
      break;
    case SB_LINEDOWN:
      ++n;
      break;
    case SB_PAGEUP:
      n -= 10;
      break;
    case SB_PAGEDOWN:
      n += 10;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      n = nPos;
      break;
    case SB_TOP:
      n = 0;
      break;
    case SB_BOTTOM:
      n = nMax;
      break;
    default:
      return;
  }
  m_model.SetScrollPos(nID, std::clamp(n, 0, nMax));
}

void CTestPanel::OnHScroll(int nSBCode, int nPos, int nCtrlID) {
  // The knobs report through horizontal scroll notices under their own IDs. The position is read
  // from the knob itself, not from nPos, and only the Gain knob moves the bar.
  if (nCtrlID == IDC_TP_KNOB || nCtrlID == IDC_TP_SMALLKNOB) {
    auto* k = Custom<CRotaryCtl>(m_model, nCtrlID);
    if (!k) return;
    if (nCtrlID == IDC_TP_KNOB) m_model.SetScrollPos(IDC_TP_HSCROLL, k->GetPos());
    SetStatus(FormatLimited(127, "%s %d (%s)", nCtrlID == IDC_TP_KNOB ? "Gain" : "Pos", k->GetPos(),
                            ScrollCodeName(nSBCode)));
  } else if (nCtrlID == IDC_TP_HSCROLL) {
    ScrollBar(nCtrlID, nSBCode, nPos, 100);
    // The end notice follows the real action and would overwrite its name in the status line.
    if (nSBCode == SB_ENDSCROLL) return;
    int n = m_model.GetScrollPos(nCtrlID);
    if (auto* k = Custom<CRotaryCtl>(m_model, IDC_TP_KNOB)) k->SetPos(n);
    SetStatus(FormatLimited(127, "Bar %d (%s)", n, ScrollCodeName(nSBCode)));
  }
}

void CTestPanel::OnVScroll(int nSBCode, int nPos, int nCtrlID) {
  if (nCtrlID != IDC_TP_VSCROLL) return;
  ScrollBar(nCtrlID, nSBCode, nPos, 10);
  if (nSBCode != SB_ENDSCROLL)
    SetStatus(FormatLimited(127, "Vertical %d (%s)", m_model.GetScrollPos(nCtrlID), ScrollCodeName(nSBCode)));
}

// Returns null without an area or when the window could not be made. Otherwise the panel is
// deleted when the area is destroyed; a caller may delete it sooner, since the destructor drops
// the connection.
CTestPanel* ShowTestPanel(QMdiArea* pArea) {
  if (!pArea) return nullptr;
  auto* p = new CTestPanel(pArea);
  if (!p->IsValid()) {
    delete p;
    return nullptr;
  }
  p->m_areaGone = QObject::connect(pArea, &QObject::destroyed, [p] { delete p; });
  if (CQtPanelWindow* w = p->Window()) w->Activate();
  return p;
}
