/*
 * Shows the control panel as Qt widgets: two lists and a set of buttons laid out from the template
 * kControlDialog. User actions go to the CControlPanel in m_pPanel, which holds the lists and
 * selections; the panel answers through the On... methods, and these bring the widgets into line.
 * m_bSyncing marks changes coming from the panel, so that they are not sent back as user choices.
 * The event filter adds moving entries of the process list by mouse or keyboard, and PlaceNewPanel
 * finds a spot for new windows in the MDI area.
 */
#include "qt/ControlDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

#include "qt/DialogWidgets.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"

// A flat list: only the invisible root has rows, so an entry used as parent must report none. The
// count is asked for afresh each time and not stored.
int CActionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count(); }

QVariant CActionListModel::data(const QModelIndex& index, int nRole) const {
  // The underlying list may have shrunk since a view obtained this index, so the row is checked
  // against the present count.
  if (!index.isValid() || index.row() >= m_count()) return {};
  if (nRole == Qt::DisplayRole || nRole == Qt::AccessibleTextRole) return m_text(index.row());
  return {};
}

void CActionItemDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QRect rc = option.rect;
  const QPalette& pal = option.palette;
  QColor bg = pal.color(QPalette::Base);
  QColor fg = pal.color(QPalette::Text);
  const bool bSelected = option.state & QStyle::State_Selected;
  if (bSelected) {
    // The selection is the item inverted.
    bg = QColor(255 - bg.red(), 255 - bg.green(), 255 - bg.blue());
    fg = QColor(255 - fg.red(), 255 - fg.green(), 255 - fg.blue());
  }
  pPainter->save();
  pPainter->fillRect(rc, bg);
  pPainter->setPen(fg);
  pPainter->setFont(option.font);
  // The 2 pixel indent on the left is part of the 4 pixels that sizeHint adds to the text width.
  pPainter->drawText(rc.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     index.data(Qt::DisplayRole).toString());
  if (option.state & QStyle::State_HasFocus) {
    QPen pen(fg, 1, Qt::DotLine);
    pPainter->setPen(pen);
    // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is made
    // one smaller to keep the focus frame within the item.
    pPainter->drawRect(rc.adjusted(0, 0, -1, -1));
  }
  pPainter->restore();
}

namespace {
QString ControlButtonTip(int nID) {
  switch (nID) {
    case IDC_INSERT:
      return QStringLiteral("Insert the chosen module before the selected entry of the Process List");
    case IDC_DELETE:
      return QStringLiteral("Delete the selected entry of the Process List");
    case IDC_RUN:
      return QStringLiteral("Run the process list (Enter)");
    case IDC_PAUSE:
      return QStringLiteral("Pause the run; Run goes on from there");
    case IDC_STOP:
      return QStringLiteral("Stop the run");
    case IDC_DESCRIPTION:
      return QStringLiteral("Tell what the chosen module does");
    default:
      return {};
  }
}
}  // namespace

// Finds a place for a panel of size szPanel, in the coordinates of the area. The result always has
// that size, even when it has to overlap other windows or is larger than the area.
QRect PlaceBesideFrame(const QRect& rcFrame, const QSize& szPanel, const QSize& szArea,
                       const std::vector<QRect>& taken, int nStep) {
  const int nGap = 4;
  auto clampInside = [&](QPoint p) {
    // Without the inner max, a panel wider than the area would give std::clamp an upper bound
    // below its lower one, which is undefined.
    p.setX(std::clamp(p.x(), 0, std::max(0, szArea.width() - szPanel.width())));
    p.setY(std::clamp(p.y(), 0, std::max(0, szArea.height() - szPanel.height())));
    return p;
  };
  // Looks only at the right and bottom edges; negative positions are caught in free.
  auto fits = [&](QPoint p) { return p.x() + szPanel.width() <= szArea.width() && p.y() + szPanel.height() <= szArea.height(); };
  auto free = [&](QPoint p) {
    const QRect rc(p, szPanel);
    if (!fits(p) || p.x() < 0 || p.y() < 0 || rc.intersects(rcFrame)) return false;
    for (const QRect& t : taken)
      if (rc.intersects(t)) return false;
    return true;
  };
  // QRect::right() is the last pixel inside: a frame at 0 with width 200 gives 199, so the panel
  // starts at 204 and leaves pixels 200 to 203 empty.
  const QPoint right(rcFrame.right() + 1 + nGap, rcFrame.top());
  const QPoint below(rcFrame.left(), rcFrame.bottom() + 1 + nGap);
  // Beside the frame, else below it, else the first place that covers
  // nothing, looking right of the frame first, row by row.
  for (QPoint p : {right, below})
    if (free(p)) return QRect(p, szPanel);
  // The lower limit keeps the scan moving even if nStep is zero or negative, and bounds the number
  // of places tried.
  const int nScan = std::max(nStep, 8);
  for (int y = 0; y + szPanel.height() <= szArea.height(); y += nScan)
    for (int x0 : {right.x(), 0})
      for (int x = x0; x + szPanel.width() <= szArea.width(); x += nScan)
        if (free(QPoint(x, y))) return QRect(QPoint(x, y), szPanel);
  // No free place: as near as fits, each a caption further than the last.
  QPoint at = fits(right) ? right : fits(below) ? below : right;
  at = clampInside(at);
  // Corners less than 4 pixels apart count as the same place. With nStep 25 and a window at (204,
  // 0), the next goes to (229, 25); after 16 moves the position is taken as it is.
  for (int n = 0; n < 16; ++n) {
    bool bTaken = false;
    for (const QRect& t : taken)
      if ((t.topLeft() - at).manhattanLength() < 4) bTaken = true;
    if (!bTaken) break;
    QPoint next = clampInside(at + QPoint(nStep, nStep));
    // The clamp has pushed the panel back to where it was, so further steps would change nothing.
    if (next == at) break;
    at = next;
  }
  return QRect(at, szPanel);
}

int ControlListItemHeight(const QFont& listFont) {
  // A fresh drawing context holds the system font, not the dialog's: its
  // character height, and never less than the list's own line.
  const int nSystem = DialogCharHeight(10, DialogScreenDpiY());
  return std::max(nSystem, QFontMetrics(listFont).height());
}

QSize CActionItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QFontMetrics fm(option.font);
  return QSize(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4, ControlListItemHeight(option.font));
}

QFont DialogFont(const CDialogTemplate& tmpl) { return DialogQtFont(DialogFontOf(tmpl)); }

CDialogBaseUnits DialogBaseUnitsFor(const QFont& font, const CDialogTemplate& tmpl) {
  return DialogQtBaseUnits(font, DialogFontOf(tmpl).nPointSize);
}

// Creates the panel object before any widget, because the list models built below ask it for their
// counts and texts.
CControlDlg::CControlDlg(CControlDocument* pDoc, CControlViewHolder* pHolder, QWidget* pParent)
    : QWidget(pParent), m_pPanel(std::make_unique<CControlPanel>(pDoc, pHolder)) {
  setObjectName(QStringLiteral("ControlDlg"));
  // The same font serves the widgets and the base units, so that the template's dialog units turn
  // into pixels that suit the text.
  QFont font = DialogFont(kControlDialog);
  setFont(font);
  // Dialogs are light grey with black text.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Button, QColor(192, 192, 192));
  pal.setColor(QPalette::ButtonText, Qt::black);
  setPalette(pal);
  // A child widget does not paint its own background by default, so the grey set above would not
  // show.
  setAutoFillBackground(true);

  const CDialogBaseUnits bu = DialogBaseUnitsFor(font, kControlDialog);
  for (const CDialogControl& c : kControlDialog.controls) {
    CRect rc = DialogRectToPixels(c, bu);
    QRect geom(rc.left, rc.top, rc.Width(), rc.Height());
    switch (c.eKind) {
      case EControlKind::LText: {
        auto* p = new QLabel(QString::fromStdString(c.strText), this);
        p->setGeometry(geom);
        p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        break;
      }
      case EControlKind::ListBox: {
        auto* p = new QListView(this);
        p->setGeometry(geom);
        p->setSelectionMode(QAbstractItemView::SingleSelection);
        // Lets the view measure one entry for all, which holds here because the row height depends
        // on the font alone.
        p->setUniformItemSizes(true);
        p->setEditTriggers(QAbstractItemView::NoEditTriggers);
        p->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A view does not own its delegate; the list as parent is what deletes it.
        p->setItemDelegate(new CActionItemDelegate(p));
        QPalette lp = p->palette();
        lp.setColor(QPalette::Base, Qt::white);
        lp.setColor(QPalette::Text, Qt::black);
        p->setPalette(lp);
        // A list box with another ID becomes the available list. The template needs both, as the
        // connections below use both pointers without a check.
        if (c.nID == IDC_PROCESS_LIST) {
          p->setObjectName(QStringLiteral("ProcessList"));
          m_pProcess = p;
          m_pProcessModel =
              new CActionListModel([this] { return m_pPanel->GetProcessCount(); },
                                   [this](int i) { return QString::fromStdString(m_pPanel->GetProcessText(i)); }, this);
          p->setModel(m_pProcessModel);
          p->setToolTip(QStringLiteral("The chain in process order; drag an entry, or press Alt+Up or Alt+Down, "
                                       "to move it"));
          // Mouse events arrive at the viewport but key presses at the list itself, so eventFilter
          // has to be installed on both.
          p->viewport()->installEventFilter(this);
          p->installEventFilter(this);
        } else {
          p->setObjectName(QStringLiteral("AvailableList"));
          m_pAvailable = p;
          m_pAvailableModel = new CActionListModel(
              [this] { return m_pPanel->GetAvailableCount(); },
              [this](int i) { return QString::fromStdString(m_pPanel->GetAvailableText(i)); }, this);
          p->setModel(m_pAvailableModel);
          p->setToolTip(QStringLiteral("The modules Insert can add; double-click one for its description"));
        }
        break;
      }
      case EControlKind::PushButton:
      case EControlKind::DefPushButton: {
        auto* p = new QPushButton(QString::fromStdString(c.strText), this);
        p->setToolTip(ControlButtonTip(c.nID));
        p->setGeometry(geom);
        p->setObjectName(QString::fromStdString(c.strText));
        if (c.eKind == EControlKind::DefPushButton) p->setDefault(true);
        m_buttons[c.nID] = p;
        // Captured by value, so each button keeps its own command ID after the loop has moved on.
        const int nID = c.nID;
        connect(p, &QPushButton::clicked, this, [this, nID] { m_pPanel->OnCommand(nID); });
        break;
      }
      default:
        break;
    }
  }
  CSize sz = DialogClientSize(kControlDialog, bu);
  m_formSize = QSize(sz.cx, sz.cy);
  setFixedSize(m_formSize);

  auto connectSelection = [this](QListView* pList, bool bProcess) {
    // The selection model exists only once setModel has run, and another setModel would replace
    // it, so this must come after the loop.
    connect(pList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, bProcess](const QModelIndex& current) {
              // The panel already knows about changes made under this flag; reporting them back
              // could overwrite its selection midway.
              if (m_bSyncing) return;
              int n = current.isValid() ? current.row() : -1;
              if (bProcess)
                m_pPanel->SelectProcess(n);
              else
                m_pPanel->SelectAvailable(n);
            });
  };
  connectSelection(m_pProcess, true);
  connectSelection(m_pAvailable, false);
  // A double click on an entry brings its panel back (a closed panel is only minimised).
  connect(m_pProcess, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    // The panel may have no action for the row, so the pointer is tested.
    if (CAction* a = m_pPanel->GetProcessAt(index.row())) a->CreatePanel();
  });
  connect(m_pAvailable, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    // Description takes no row, so the entry has to be the panel's selection first.
    m_pPanel->SelectAvailable(index.row());
    m_pPanel->Description();
  });
  // Done last: from here on the panel can call the On... methods, which use both lists and their
  // models.
  m_pPanel->SetSite(this);
}

CControlDlg::~CControlDlg() {
  // The panel goes first: its end may still tell the site about the run.
  m_pPanel->SetSite(nullptr);
  m_pPanel.reset();
}

// Gives null for an ID the template has no button for; the callers test for it.
QPushButton* CControlDlg::Button(int nID) const {
  auto it = m_buttons.find(nID);
  return it == m_buttons.end() ? nullptr : it->second;
}

void CControlDlg::SyncSelection(QListView* pList, int nSel) {
  m_bSyncing = true;
  QItemSelectionModel* pSel = pList->selectionModel();
  if (nSel < 0) {
    pSel->clearSelection();
    // clearSelection leaves the current index in place, and a later click on that same row would
    // then raise no currentChanged and never reach the panel.
    pSel->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  } else {
    QModelIndex index = pList->model()->index(nSel, 0);
    pSel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    pList->scrollTo(index);
  }
  // Clears the flag and does not restore an earlier value, so calls must not be nested within
  // another guarded stretch. OnListsChanged ends its own before it gets here.
  m_bSyncing = false;
}

// Qt gives a default button its Enter key only inside a QDialog, and this is a plain widget. A
// focused button is pressed, otherwise Run; the key is used up even when that button is disabled.
void CControlDlg::keyPressEvent(QKeyEvent* pEvent) {
  if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
    auto* pFocus = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* p = pFocus ? pFocus : Button(IDC_RUN);
    if (p && p->isEnabled()) p->click();
    pEvent->accept();
    return;
  }
  QWidget::keyPressEvent(pEvent);
}

void CControlDlg::OnListsChanged() {
  m_bSyncing = true;
  m_pProcessModel->Reset();
  m_pAvailableModel->Reset();
  m_bSyncing = false;
  // Resetting the models drops the selection in the views, so it is set again from the panel,
  // which still has it.
  OnSelectionChanged();
}

void CControlDlg::OnSelectionChanged() {
  SyncSelection(m_pProcess, m_pPanel->GetProcessSel());
  SyncSelection(m_pAvailable, m_pPanel->GetAvailableSel());
}

void CControlDlg::OnControlsChanged() {
  const CControlEnable& e = m_pPanel->GetEnable();
  auto set = [this](int nID, bool b) {
    // Tolerates a template without one of these buttons.
    if (QPushButton* p = Button(nID)) p->setEnabled(b);
  };
  set(IDC_RUN, e.bRun);
  set(IDC_PAUSE, e.bPause);
  set(IDC_STOP, e.bStop);
  set(IDC_INSERT, e.bInsert);
  set(IDC_DELETE, e.bDelete);
  // Comes after the buttons are set, so a listener that looks at them finds the new state.
  if (m_onCommandsChanged) m_onCommandsChanged();
}

void CControlDlg::InvalidateView() {
  update();
  // The entries are painted on the viewports, not on this widget, so each is asked to repaint as
  // well.
  m_pProcess->viewport()->update();
  m_pAvailable->viewport()->update();
}

// Moves a newly opened window next to the control frame. It leaves the window where it is when
// this view is not inside an MDI area or the window has no Qt sub-window.
void CControlDlg::PlaceNewPanel(CPanelWindow& wnd) {
  // The control frame is the sub-window this view sits in.
  QWidget* pFrame = parentWidget();
  while (pFrame && !qobject_cast<QMdiSubWindow*>(pFrame)) pFrame = pFrame->parentWidget();
  auto* pSub = qobject_cast<QMdiSubWindow*>(pFrame);
  QMdiArea* pArea = pSub ? pSub->mdiArea() : nullptr;
  if (!pArea) return;
  auto* pQt = dynamic_cast<CQtPanelWindow*>(&wnd);
  QMdiSubWindow* pPanel = pQt ? pQt->SubWindow() : nullptr;
  if (!pPanel) return;
  // A new display opens wide enough for its whole bar.
  QSize sz = pPanel->size();
  // A window of fixed size keeps its width; others are only ever widened here.
  if (!pQt->IsFixedSize()) sz.setWidth(std::max(sz.width(), pQt->WholeBarsWidth()));
  std::vector<QRect> taken;
  // The new panel is left out, or its present position would count as taken. Hidden and minimised
  // windows do not block a place.
  for (QMdiSubWindow* p : pArea->subWindowList())
    if (p != pPanel && p->isVisible() && !p->isMinimized()) taken.push_back(p->geometry());
  // One title bar and a little more, so that the captions of stacked windows stay readable.
  const int nStep = pPanel->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pPanel) + 2;
  QRect rc = PlaceBesideFrame(pSub->geometry(), sz, pArea->viewport()->size(), taken, nStep);
  // The right and bottom of a CRect lie just outside it, unlike QRect::right(): left 204 and width
  // 300 must give 504, not 503.
  wnd.MoveWindow(CRect(rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()));
}

bool CControlDlg::eventFilter(QObject* pObj, QEvent* pEvent) {
  if (!m_pProcess) return QWidget::eventFilter(pObj, pEvent);
  if (pObj == m_pProcess && pEvent->type() == QEvent::KeyPress) {
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    if (pKey->modifiers() == Qt::AltModifier && (pKey->key() == Qt::Key_Up || pKey->key() == Qt::Key_Down)) {
      const int n = m_pPanel->GetProcessSel();
      if (n >= 0) m_pPanel->MoveProcess(n, n + (pKey->key() == Qt::Key_Up ? -1 : 1));
      // The key is used up even when there is no selection to move, so the list does not also
      // treat it as navigation.
      return true;
    }
  }
  if (pObj == m_pProcess->viewport()) {
    auto rowAt = [this](const QPoint& pt) {
      QModelIndex i = m_pProcess->indexAt(pt);
      if (i.isValid()) return i.row();
      // Below the last entry counts as the last one.
      return pt.y() >= 0 ? m_pPanel->GetProcessCount() - 1 : 0;
    };
    switch (pEvent->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        QModelIndex i = m_pProcess->indexAt(e->position().toPoint());
        // Only a left press on an entry prepares a drag; -1 means none. The event still goes on to
        // the list, which selects the row as usual.
        m_nDragRow = e->button() == Qt::LeftButton && i.isValid() ? i.row() : -1;
        m_bDragMoved = false;
        m_ptDragStart = e->position().toPoint();
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        if (m_nDragRow < 0 || !(e->buttons() & Qt::LeftButton)) break;
        const QPoint pt = e->position().toPoint();
        // Small jitters within a click do not count as a drag. Once the distance has been passed
        // m_bDragMoved stays set, so coming back near the start does not end the drag.
        if (!m_bDragMoved && (pt - m_ptDragStart).manhattanLength() < QApplication::startDragDistance()) break;
        m_bDragMoved = true;
        // The cursor tells whether the entry may go where it is.
        const int nTo = rowAt(pt);
        // The entry's own row shows the permitted cursor too, so a drag does not begin with a
        // forbidden sign.
        m_pProcess->viewport()->setCursor(nTo == m_nDragRow || m_pPanel->CanMoveProcess(m_nDragRow, nTo)
                                              ? Qt::DragMoveCursor
                                              : Qt::ForbiddenCursor);
        return true;  // no rubber-band selection while dragging
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        // The drag state is copied and cleared before MoveProcess runs, so whatever the move sets
        // off finds no drag in progress. Releasing another button ends the drag as well, without a
        // move.
        const int nFrom = m_nDragRow;
        const bool bMoved = m_bDragMoved;
        m_nDragRow = -1;
        m_bDragMoved = false;
        m_pProcess->viewport()->unsetCursor();
        if (e->button() == Qt::LeftButton && nFrom >= 0 && bMoved) {
          m_pPanel->MoveProcess(nFrom, rowAt(e->position().toPoint()));
          // Only a finished drag is kept from the list; the release of a plain click passes
          // through to it.
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(pObj, pEvent);
}

void CControlDlg::FitFrame() {
  // The callback is optional; without one the request has no effect.
  if (m_onFitFrame) m_onFitFrame();
}
