// Shared pieces of the panel tests: a host whose panel frames are real Qt
// frames in an MDI area, and a module that records what its panel tells it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "controls/RegisterControls.h"
#include "engine/Action.h"
#include "framework/DialogTemplate.h"
#include "framework/HeadlessHost.h"
#include "qt/DialogWidgets.h"
#include "qt/FontRasterizerQt.h"
#include "qt/PanelWindowQt.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"

// m_pArea must be set before the first panel is opened. m_nFrames counts requests, including one
// that yields no window.
class CQtFrameHost : public CHeadlessHost {
 public:
  QMdiArea* m_pArea = nullptr;
  int m_nFrames = 0;
  CPanelWindow* CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) override {
    ++m_nFrames;
    return CreateQtPanelWindow(m_pArea, spec, pClient);
  }
};

// Tests build events by position, so the field order matters. A command has nPos 0.
struct CPanelEvent {
  char cKind;  // 'C' command, 'H' horizontal scroll, 'V' vertical scroll
  int nID;
  int nCode;
  int nPos;
  bool operator==(const CPanelEvent&) const = default;
};

// GoogleTest uses this to print both events when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const CPanelEvent& e) {
  return os << e.cKind << "(id " << e.nID << ", code " << e.nCode << ", pos " << e.nPos << ")";
}

class CRecordingAction : public CAction {
 public:
  explicit CRecordingAction(const CDialogTemplate& tmpl, int nIconID = 124) : m_tmpl(tmpl), m_nIconID(nIconID) {
    m_strName = "Recorder";
  }
  // Takes the window down while m_events and the overrides below still exist.
  ~CRecordingAction() override { DestroyPanelWindow(); }
  void CreatePanel() override {
    if (CreateDialogPanel(m_nIconID, m_tmpl)) ActivatePanel();
  }
  void OnCommand(int nID, int nCode) override {
    CAction::OnCommand(nID, nCode);
    m_events.push_back({'C', nID, nCode, 0});
  }
  // The callback passes code, position, id; the event stores id, code, position.
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override { m_events.push_back({'H', nCtrlID, nSBCode, nPos}); }
  void OnVScroll(int nSBCode, int nPos, int nCtrlID) override { m_events.push_back({'V', nCtrlID, nSBCode, nPos}); }

  // The cast is unchecked and holds only for frames made by CQtFrameHost; a null window stays
  // null.
  CQtPanelWindow* Frame() const { return static_cast<CQtPanelWindow*>(GetPanelWindow()); }
  CDialogPanelWidget* PanelWidget() const { return Frame() ? Frame()->DialogPanel() : nullptr; }
  template <typename W>
  W* Widget(int nID) const {
    // Null without a panel, and also when the control is not a W.
    return PanelWidget() ? qobject_cast<W*>(PanelWidget()->ControlWidget(nID)) : nullptr;
  }

  CDialogTemplate m_tmpl;
  int m_nIconID;
  std::vector<CPanelEvent> m_events;
};

// Panels held by a test body are destroyed before TearDown, so their destructors still find the
// host. TearDown then clears the global pointer because m_host dies with the fixture.
class QtPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    InstallQtFontRasterizer();
    m_palette.Build();
    m_host.m_pPalette = &m_palette;
    m_host.m_bQuiet = true;
    m_host.m_pArea = &m_area;
    SetQuibHost(&m_host);
    m_area.resize(900, 700);
    m_area.show();
  }
  void TearDown() override { SetQuibHost(nullptr); }

  // A module with its panel open.
  std::unique_ptr<CRecordingAction> Open(const CDialogTemplate& tmpl) {
    // The module is returned even if no window could be made; processEvents lets Qt finish pending
    // layout before geometry is read.
    auto p = std::make_unique<CRecordingAction>(tmpl);
    p->CreatePanel();
    QApplication::processEvents();
    return p;
  }

  CAppPalette m_palette;
  CQtFrameHost m_host;
  QMdiArea m_area;
};

// Built from width and height because QRect's two-corner form includes the last pixel: 10 to 210
// is 200 wide.
inline QRect ToQRect(const CRect& rc) { return QRect(rc.left, rc.top, rc.Width(), rc.Height()); }
