// The panel frame behind CreateQtPanelWindow, for code that needs to reach
// its widgets (tests, the test panel).
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "framework/Host.h"

class CDialogPanelWidget;
class CSurfaceWidget;
class QMdiArea;
class QHBoxLayout;
class QVBoxLayout;

// The MDI child: closing asks the module, moves and resizes are reported.
class CPanelSubWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CPanelSubWindow(CPanelClient* pClient, QWidget* pParent = nullptr);
  // Null cuts the frame off from its module: a close is still ignored but asks no one, and moves
  // go unreported.
  void SetClient(CPanelClient* pClient) { m_pClient = pClient; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Report();
  // Not owned, and null once the owner has begun to delete the frame.
  CPanelClient* m_pClient;
};

class CQtPanelWindow : public CPanelWindow {
 public:
  CQtPanelWindow(QMdiArea* pArea, const CPanelWindowSpec& spec, CPanelClient* pClient);
  ~CQtPanelWindow() override;

  bool IsValid() const { return m_bValid; }
  QMdiSubWindow* SubWindow() const { return m_pSub; }
  CDialogPanelWidget* DialogPanel() const { return m_pDialogPanel; }
  const std::vector<CDialogPanelWidget*>& Bars() const { return m_bars; }
  CSurfaceWidget* ClientSurface() const { return m_pSurface; }
  bool IsFixedSize() const { return m_bFixed; }
  // The frame width that shows its widest bar whole.
  int WholeBarsWidth() const;
  // The place and size the module last asked for: a frame that has them
  // stands where the user left it; one sized otherwise (by its dialog, its
  // side panel, a size the document did not hold) was placed by the program.
  QRect AskedRect() const { return m_rcAsked; }

  void SetCaption(const std::string& str) override;
  std::string GetCaption() const override;
  void MoveWindow(const CRect& rc) override;
  CRect GetWindowRect() const override;
  void Minimize() override;
  bool IsMinimized() const override;
  void Activate() override;
  bool AddPanelBar(CDialogModel& model, bool bBottom) override;
  bool AddSidePanel(CDialogModel& model) override;
  void SetClientWindow(CCoreWindow* pWnd) override;

 private:
  void FitSidePanel(const QRect& rc);
  void FitCaption();

  QRect m_rcAsked;
  int m_nDialogFrameWidth = 0;  // a fixed frame's width for its dialog alone
  QPointer<QMdiArea> m_pArea;
  QPointer<CPanelSubWindow> m_pSub;
  QWidget* m_pContent = nullptr;
  QVBoxLayout* m_pTopBars = nullptr;
  QVBoxLayout* m_pBottomBars = nullptr;
  QHBoxLayout* m_pMiddle = nullptr;  // side panel, client area
  QWidget* m_pSidePanel = nullptr;
  QWidget* m_pClientArea = nullptr;
  QVBoxLayout* m_pClientLayout = nullptr;
  // Null until SetClientWindow is given a window, and again after it is given null.
  QPointer<CSurfaceWidget> m_pSurface;
  CDialogPanelWidget* m_pDialogPanel = nullptr;
  std::vector<CDialogPanelWidget*> m_bars;
  // Set once at construction; MoveWindow then uses only the corner of its rectangle.
  bool m_bFixed = false;
  bool m_bValid = true;
};
