// The control panel view: dialog 101 as a form in the document's MDI child,
// showing a CControlPanel. Both lists are drawn by the view from the actions.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>
#include <memory>

#include "app/ControlPanel.h"
#include "framework/DialogUnits.h"

class QListView;
class QPushButton;

// A list whose entries are drawn from whatever the panel says at paint time.
class CActionListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  CActionListModel(std::function<int()> count, std::function<QString(int)> text, QObject* pParent)
      : QAbstractListModel(pParent), m_count(std::move(count)), m_text(std::move(text)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int nRole) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  std::function<int()> m_count;
  std::function<QString(int)> m_text;
};

// Owner drawing: background, text at the left vertically centred, the
// selection inverted, a focus rectangle.
class CActionItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Where a panel that Insert opened goes: beside the control frame (right of
// it, else below it), else the first place inside the workspace that covers
// no frame (taken); when there is none, a caption further down for every
// frame that stands there already.
QRect PlaceBesideFrame(const QRect& rcFrame, const QSize& szPanel, const QSize& szArea,
                       const std::vector<QRect>& taken, int nStep);

// Fixed item height of the control view's lists.
int ControlListItemHeight(const QFont& listFont);

// The font a dialog template names, as this desktop has it.
QFont DialogFont(const CDialogTemplate& tmpl);
// Base units of that font on this screen.
CDialogBaseUnits DialogBaseUnitsFor(const QFont& font, const CDialogTemplate& tmpl);

class CControlDlg : public QWidget, public CControlSite {
  Q_OBJECT
 public:
  CControlDlg(CControlDocument* pDoc, CControlViewHolder* pHolder, QWidget* pParent = nullptr);
  ~CControlDlg() override;

  CControlPanel& Panel() { return *m_pPanel; }
  QListView* ProcessList() const { return m_pProcess; }
  QListView* AvailableList() const { return m_pAvailable; }
  QPushButton* Button(int nID) const;
  // The frame the view sits in asks for its size (dialog 101 in pixels).
  QSize FormSize() const { return m_formSize; }

  // Called after the frame is made: fills the lists, fits the frame.
  void OnInitialUpdate() { m_pPanel->OnInitialUpdate(); }

  // Something about the Control commands changed (the frame updates menus).
  std::function<void()> m_onCommandsChanged;
  // Lay out and fit the frame around the view.
  std::function<void()> m_onFitFrame;

  // CControlSite
  void OnListsChanged() override;
  void OnSelectionChanged() override;
  void OnControlsChanged() override;
  void InvalidateView() override;
  void FitFrame() override;
  void PlaceNewPanel(CPanelWindow& wnd) override;

 private:
  void SyncSelection(QListView* pList, int nSel);
  // Enter presses the focused button, or else the default one (Run).
  void keyPressEvent(QKeyEvent* pEvent) override;
  // The Process List's own moves: dragging an entry, Alt+Up and Alt+Down.
  bool eventFilter(QObject* pObj, QEvent* pEvent) override;
  int m_nDragRow = -1;
  bool m_bDragMoved = false;
  QPoint m_ptDragStart;

  std::unique_ptr<CControlPanel> m_pPanel;
  QListView* m_pProcess = nullptr;
  QListView* m_pAvailable = nullptr;
  CActionListModel* m_pProcessModel = nullptr;
  CActionListModel* m_pAvailableModel = nullptr;
  std::map<int, QPushButton*> m_buttons;
  QSize m_formSize;
  bool m_bSyncing = false;
};
