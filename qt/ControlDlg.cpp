#include "qt/ControlDlg.h"

#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

#include "qt/DialogWidgets.h"

int CActionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count(); }

QVariant CActionListModel::data(const QModelIndex& index, int nRole) const {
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
  pPainter->drawText(rc.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     index.data(Qt::DisplayRole).toString());
  if (option.state & QStyle::State_HasFocus) {
    QPen pen(fg, 1, Qt::DotLine);
    pPainter->setPen(pen);
    pPainter->drawRect(rc.adjusted(0, 0, -1, -1));
  }
  pPainter->restore();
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

CControlDlg::CControlDlg(CControlDocument* pDoc, CControlViewHolder* pHolder, QWidget* pParent)
    : QWidget(pParent), m_pPanel(std::make_unique<CControlPanel>(pDoc, pHolder)) {
  setObjectName(QStringLiteral("ControlDlg"));
  QFont font = DialogFont(kControlDialog);
  setFont(font);
  // Dialogs are light grey with black text.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Button, QColor(192, 192, 192));
  pal.setColor(QPalette::ButtonText, Qt::black);
  setPalette(pal);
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
        p->setUniformItemSizes(true);
        p->setEditTriggers(QAbstractItemView::NoEditTriggers);
        p->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        p->setItemDelegate(new CActionItemDelegate(p));
        QPalette lp = p->palette();
        lp.setColor(QPalette::Base, Qt::white);
        lp.setColor(QPalette::Text, Qt::black);
        p->setPalette(lp);
        if (c.nID == IDC_PROCESS_LIST) {
          p->setObjectName(QStringLiteral("ProcessList"));
          m_pProcess = p;
          m_pProcessModel =
              new CActionListModel([this] { return m_pPanel->GetProcessCount(); },
                                   [this](int i) { return QString::fromStdString(m_pPanel->GetProcessText(i)); }, this);
          p->setModel(m_pProcessModel);
        } else {
          p->setObjectName(QStringLiteral("AvailableList"));
          m_pAvailable = p;
          m_pAvailableModel = new CActionListModel(
              [this] { return m_pPanel->GetAvailableCount(); },
              [this](int i) { return QString::fromStdString(m_pPanel->GetAvailableText(i)); }, this);
          p->setModel(m_pAvailableModel);
        }
        break;
      }
      case EControlKind::PushButton:
      case EControlKind::DefPushButton: {
        auto* p = new QPushButton(QString::fromStdString(c.strText), this);
        p->setGeometry(geom);
        p->setObjectName(QString::fromStdString(c.strText));
        if (c.eKind == EControlKind::DefPushButton) p->setDefault(true);
        m_buttons[c.nID] = p;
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
    connect(pList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, bProcess](const QModelIndex& current) {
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
  connect(m_pAvailable, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    m_pPanel->SelectAvailable(index.row());
    m_pPanel->Description();
  });
  m_pPanel->SetSite(this);
}

CControlDlg::~CControlDlg() {
  // The panel goes first: its end may still tell the site about the run.
  m_pPanel->SetSite(nullptr);
  m_pPanel.reset();
}

QPushButton* CControlDlg::Button(int nID) const {
  auto it = m_buttons.find(nID);
  return it == m_buttons.end() ? nullptr : it->second;
}

void CControlDlg::SyncSelection(QListView* pList, int nSel) {
  m_bSyncing = true;
  QItemSelectionModel* pSel = pList->selectionModel();
  if (nSel < 0) {
    pSel->clearSelection();
    pSel->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  } else {
    QModelIndex index = pList->model()->index(nSel, 0);
    pSel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    pList->scrollTo(index);
  }
  m_bSyncing = false;
}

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
  OnSelectionChanged();
}

void CControlDlg::OnSelectionChanged() {
  SyncSelection(m_pProcess, m_pPanel->GetProcessSel());
  SyncSelection(m_pAvailable, m_pPanel->GetAvailableSel());
}

void CControlDlg::OnControlsChanged() {
  const CControlEnable& e = m_pPanel->GetEnable();
  auto set = [this](int nID, bool b) {
    if (QPushButton* p = Button(nID)) p->setEnabled(b);
  };
  set(IDC_RUN, e.bRun);
  set(IDC_PAUSE, e.bPause);
  set(IDC_STOP, e.bStop);
  set(IDC_INSERT, e.bInsert);
  set(IDC_DELETE, e.bDelete);
  if (m_onCommandsChanged) m_onCommandsChanged();
}

void CControlDlg::InvalidateView() {
  update();
  m_pProcess->viewport()->update();
  m_pAvailable->viewport()->update();
}

void CControlDlg::FitFrame() {
  if (m_onFitFrame) m_onFitFrame();
}
