// A panel with one control of every kind, standard and custom, wired to a
// status line: for looking at the panel widgets and trying them by hand.
#pragma once

#include <QMetaObject>
#include <memory>
#include <string>

#include "framework/DialogModel.h"
#include "framework/PanelClient.h"

class CAppPalette;
class CPanelWindow;
class CQtPanelWindow;
class QMdiArea;

// Control ids of the test panel.
enum : int {
  IDC_TP_PUSH = 201,
  IDC_TP_DEFAULT = 202,
  IDC_TP_EDIT = 203,
  IDC_TP_LEFT = 204,
  IDC_TP_CENTRE = 205,
  IDC_TP_RIGHT = 206,
  IDC_TP_CHECK = 207,
  IDC_TP_THREESTATE = 208,
  IDC_TP_RADIO1 = 209,
  IDC_TP_RADIO2 = 210,
  IDC_TP_RADIO3 = 211,
  IDC_TP_COMBO = 212,
  IDC_TP_LIST = 213,
  IDC_TP_HSCROLL = 214,
  IDC_TP_VSCROLL = 215,
  IDC_TP_KNOB = 301,
  IDC_TP_SMALLKNOB = 302,
  IDC_TP_UPDOWN = 303,
  IDC_TP_ILLUM = 304,
  IDC_TP_LED = 305,
  IDC_TP_STATUS = 310,
};

struct CDialogTemplate;
const CDialogTemplate& TestPanelTemplate();

class CTestPanel : public CPanelClient {
 public:
  explicit CTestPanel(QMdiArea* pArea);
  ~CTestPanel() override;

  bool IsValid() const { return m_pWnd != nullptr; }
  CDialogModel& Model() { return m_model; }
  CQtPanelWindow* Window() const;
  std::string Status() const { return m_model.GetText(IDC_TP_STATUS); }

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;
  void OnVScroll(int nSBCode, int nPos, int nCtrlID) override;
  void OnFrameClose() override;

 private:
  void SetStatus(const std::string& str);
  void ScrollBar(int nID, int nSBCode, int nPos, int nMax);

  std::unique_ptr<CAppPalette> m_pOwnPalette;  // when the host has none
  CDialogModel m_model;
  std::unique_ptr<CPanelWindow> m_pWnd;
  bool m_bPower = false;

 public:
  QMetaObject::Connection m_areaGone;  // deletes the panel with its area
};

// Shows the test panel in the area; it lives as long as the area.
CTestPanel* ShowTestPanel(QMdiArea* pArea);
