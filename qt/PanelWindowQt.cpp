/*
 * Shows a module's panel as a child frame of the MDI area: a fixed frame cut to one dialog, or a
 * sizable frame with dialog bars above and below, an optional side column and a client surface in
 * the middle. Moves, resizes and close requests made on the frame widget go to the module's
 * client, while the module's own calls come in through the window object, which lays out and
 * places that widget. The widget is held by a guarded pointer, so calls that arrive after the MDI
 * area has destroyed it do nothing or return a default. A frame whose dialog is incomplete is
 * built but not shown, and the factory function then discards it.
 */
#include "qt/PanelWindowQt.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>
#include <memory>

#include "framework/PanelClient.h"
#include "qt/DialogWidgets.h"
#include "qt/ModuleIcons.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"

CPanelSubWindow::CPanelSubWindow(CPanelClient* pClient, QWidget* pParent) : QMdiSubWindow(pParent), m_pClient(pClient) {
  // The window object's destructor deletes the frame, so a close must not do it as well.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void CPanelSubWindow::closeEvent(QCloseEvent* e) {
  // A panel lives as long as its module: closing only asks the module, which
  // minimises it.
  e->ignore();
  // The client is null once the window object's destructor has cut the frame off from it.
  if (m_pClient) m_pClient->OnFrameClose();
}

void CPanelSubWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // Only a left double click on a minimised frame is handled here; Qt keeps its own handling for
  // the rest.
  if (isMinimized() && e->button() == Qt::LeftButton) {
    showNormal();
    return;
  }
  QMdiSubWindow::mouseDoubleClickEvent(e);
}

void CPanelSubWindow::moveEvent(QMoveEvent* e) {
  QMdiSubWindow::moveEvent(e);
  Report();
}

// A change of both place and size can arrive as a move and a resize, so the client may be told the
// same rectangle twice and must cope with that.
void CPanelSubWindow::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  Report();
}

void CPanelSubWindow::Report() {
  // The minimised stand-in's rectangle is not the panel's place.
  if (!m_pClient || isMinimized()) return;
  QRect g = geometry();
  // CRect's right and bottom lie one past the last pixel, whereas QRect::right() is the last pixel
  // itself. A frame at x 10 with width 200 is reported with right 210, not 209, so Width() still
  // gives 200. The coordinates are relative to the MDI area, not to the screen.
  m_pClient->OnFrameMoved(CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
}

namespace {
// Returns a bar without a parent that has taken over pPanel as its child; the caller must put it
// in a layout, which then gives it an owner.
QWidget* MakeBar(CDialogPanelWidget* pPanel, bool bBottom) {
  // A dialog bar spans the frame; the dialog sits at its left, with an edge
  // towards the client area.
  auto* pBar = new QWidget;
  // A child widget paints no background of its own by default, so without this the panel colour
  // set below would not appear beside the dialog.
  pBar->setAutoFillBackground(true);
  QPalette pal = pBar->palette();
  pal.setColor(QPalette::Window, CDialogPanelWidget::PanelColour());
  pBar->setPalette(pal);
  auto* pLayout = new QVBoxLayout(pBar);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(0);
  auto* pEdge = new QFrame;
  pEdge->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  pEdge->setFixedHeight(2);
  if (bBottom) pLayout->addWidget(pEdge);
  pLayout->addWidget(pPanel, 0, Qt::AlignLeft | Qt::AlignTop);
  if (!bBottom) pLayout->addWidget(pEdge);
  // The 2 added pixels are the edge's height: a dialog 60 high makes a bar of 62.
  pBar->setFixedHeight(pPanel->DialogSize().height() + 2);
  // Narrower frames cut the dialog off; its width must not become the
  // frame's minimum, which a drag of the frame would enforce.
  pBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return pBar;
}
}  // namespace

// The frame is fixed only when it has a dialog and the spec does not ask for a resizable one. The
// client can already receive moves while this constructor runs, before the caller has the new
// window in hand.
CQtPanelWindow::CQtPanelWindow(QMdiArea* pArea, const CPanelWindowSpec& spec, CPanelClient* pClient)
    : m_rcAsked(spec.rc.left, spec.rc.top, spec.rc.Width(), spec.rc.Height()),
      m_pArea(pArea),
      m_bFixed(spec.pDialog != nullptr && !spec.bResizable) {
  auto* pSub = new CPanelSubWindow(pClient);
  m_pSub = pSub;
  // Closing a panel minimises it, so a fixed panel has a minimise button too:
  // its minimised stand-in needs one to be restored.
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint;
  if (!m_bFixed) flags |= Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint;
  pSub->setWindowFlags(flags);
  pSub->setWindowTitle(QString::fromStdString(spec.strCaption));
  if (spec.nIconID) pSub->setWindowIcon(ModuleIcon(spec.nIconID));

  m_pContent = new QWidget;
  auto* pLayout = new QVBoxLayout(m_pContent);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(0);
  m_pTopBars = new QVBoxLayout;
  m_pTopBars->setSpacing(0);
  m_pBottomBars = new QVBoxLayout;
  m_pBottomBars->setSpacing(0);
  m_pClientArea = new QWidget;
  m_pClientArea->setAutoFillBackground(true);
  m_pClientLayout = new QVBoxLayout(m_pClientArea);
  m_pClientLayout->setContentsMargins(0, 0, 0, 0);
  m_pMiddle = new QHBoxLayout;
  m_pMiddle->setContentsMargins(0, 0, 0, 0);
  m_pMiddle->setSpacing(0);
  m_pMiddle->addWidget(m_pClientArea, 1);
  // Only the middle row has a stretch factor, so extra frame height goes to the client area and
  // the bars keep theirs.
  pLayout->addLayout(m_pTopBars);
  pLayout->addLayout(m_pMiddle, 1);
  pLayout->addLayout(m_pBottomBars);

  if (spec.pDialog) {
    auto* pPanel = new CDialogPanelWidget(*spec.pDialog);
    // An incomplete dialog does not stop the construction: the frame is still finished, so the
    // destructor has one whole widget tree to delete.
    m_bValid = pPanel->IsComplete();
    m_pDialogPanel = pPanel;
    if (m_bFixed) {
      // The frame shows exactly the dialog.
      m_pClientArea->hide();
      m_pTopBars->addWidget(pPanel);
      // adjustSize() below derives the frame's size from this fixed content size.
      m_pContent->setFixedSize(pPanel->DialogSize());
    } else {
      m_pTopBars->addWidget(MakeBar(pPanel, false));
    }
  }
  pSub->setWidget(m_pContent);
  // The area becomes the frame's parent here, so the placing below is in the area's coordinates.
  // The flags go along so that the frame is reparented with the chosen buttons.
  pArea->addSubWindow(pSub, flags);

  if (m_bFixed) {
    pSub->adjustSize();
    pSub->setFixedSize(pSub->size());
    // Kept before FitCaption() can widen the frame, because every later caption is measured
    // against this width. The spec's own width and height are not used for a fixed frame.
    m_nDialogFrameWidth = pSub->width();
    FitCaption();
    pSub->move(spec.rc.left, spec.rc.top);
  } else {
    pSub->setGeometry(spec.rc.left, spec.rc.top, spec.rc.Width(), spec.rc.Height());
  }
  if (m_bValid) pSub->show();
}

CQtPanelWindow::~CQtPanelWindow() {
  if (m_pSub) {
    // Cut off first, so that events sent while the frame is being deleted no longer reach the
    // client. Deleting the frame deletes its content widget too.
    m_pSub->SetClient(nullptr);
    delete m_pSub.data();
  }
}

void CQtPanelWindow::SetCaption(const std::string& str) {
  if (!m_pSub) return;
  m_pSub->setWindowTitle(QString::fromStdString(str));
  FitCaption();
}

void CQtPanelWindow::FitCaption() {
  // A fixed frame as narrow as a small dialog would cut its caption short
  // ("Step 2 : FAX Image Conv..."): it is made wide enough for the caption,
  // in the title bar's bold font, the dialog at its left.
  if (!m_bFixed || !m_pSub || m_nDialogFrameWidth <= 0) return;
  QStyleOptionTitleBar opt;
  opt.initFrom(m_pSub);
  // The label is measured at the dialog's own width, not at the frame's present one. Repeated
  // calls therefore do not add up, and a shorter caption lets the frame shrink again.
  opt.rect = QRect(0, 0, m_nDialogFrameWidth, m_pSub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_pSub));
  opt.text = m_pSub->windowTitle();
  opt.titleBarFlags = m_pSub->windowFlags();
  opt.titleBarState = Qt::WindowActive;
  opt.subControls = QStyle::SC_All;
  const int nLabel =
      m_pSub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, m_pSub).width();
  QFont font = m_pSub->font();
  font.setBold(true);
  const int nNeed = QFontMetrics(font).horizontalAdvance(opt.text) + QFontMetrics(font).averageCharWidth();
  // Only the shortfall is added. With a dialog frame of 200, a label space of 120 and a caption
  // needing 170, the frame becomes 250; a caption needing 100 leaves it at 200.
  const int nWidth = m_nDialogFrameWidth + std::max(0, nNeed - nLabel);
  if (nWidth != m_pSub->width()) m_pSub->setFixedSize(nWidth, m_pSub->height());
}

std::string CQtPanelWindow::GetCaption() const { return m_pSub ? m_pSub->windowTitle().toStdString() : std::string(); }

void CQtPanelWindow::MoveWindow(const CRect& rc) {
  // Recorded before any check or fitting, so AskedRect() gives the module's wish even where the
  // frame ends up with another size.
  m_rcAsked = QRect(rc.left, rc.top, rc.Width(), rc.Height());
  if (!m_pSub) return;
  if (m_bFixed)
    m_pSub->move(rc.left, rc.top);  // the dialog decides the size
  else if (m_pSidePanel)
    FitSidePanel(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
  else
    m_pSub->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
}

void CQtPanelWindow::FitSidePanel(const QRect& rc) {
  // A frame stored smaller than its side panel (or without a size) shows the
  // panel whole and a window beside it.
  const int nFrame = m_pSub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_pSub);
  const int nTitle = m_pSub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_pSub);
  const QSize chrome(2 * nFrame, nTitle + 2 * nFrame);
  // With a side panel 200 wide and 300 high, a border of 4 and a title of 20, the chrome is 8 by
  // 28, least is 368 by 328 and want is 628 by 388.
  const QSize least = QSize(m_pSidePanel->width() + 160, m_pSidePanel->minimumHeight()) + chrome;
  const QSize want = QSize(m_pSidePanel->width() + 420, m_pSidePanel->minimumHeight() + 60) + chrome;
  // Stays in force afterwards, so the user cannot drag the frame smaller than this either.
  m_pSub->setMinimumSize(least);
  QSize sz = rc.size();
  // One dimension that is too small makes both grow to at least the wanted size. With the numbers
  // above, 300 by 500 becomes 628 by 500, while 400 by 330 is kept as it is.
  if (sz.width() < least.width() || sz.height() < least.height()) sz = sz.expandedTo(want);
  m_pSub->setGeometry(QRect(rc.topLeft(), sz));
}

CRect CQtPanelWindow::GetWindowRect() const {
  if (!m_pSub) return CRect();
  QRect g = m_pSub->geometry();
  return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void CQtPanelWindow::Minimize() {
  if (m_pSub) m_pSub->showMinimized();
}

bool CQtPanelWindow::IsMinimized() const { return m_pSub && m_pSub->isMinimized(); }

// A hidden frame is shown and a minimised one restored before the activation, so that the active
// panel is one the user can see.
void CQtPanelWindow::Activate() {
  if (!m_pSub || !m_pArea) return;
  if (m_pSub->isHidden()) m_pSub->show();
  if (m_pSub->isMinimized()) m_pSub->showNormal();
  m_pArea->setActiveSubWindow(m_pSub);
}

bool CQtPanelWindow::AddPanelBar(CDialogModel& model, bool bBottom) {
  if (!m_pSub) return false;
  auto* pPanel = new CDialogPanelWidget(model);
  if (!pPanel->IsComplete()) {
    // The panel has no parent until MakeBar() puts it in a bar, so it has to be deleted by hand
    // here.
    delete pPanel;
    return false;
  }
  QWidget* pBar = MakeBar(pPanel, bBottom);
  if (bBottom)
    m_pBottomBars->addWidget(pBar);
  else
    m_pTopBars->addWidget(pBar);
  // Bars stack downwards in the order of the calls, at the top and at the bottom alike. This list
  // does not own them; their parent widgets do.
  m_bars.push_back(pPanel);
  return true;
}

bool CQtPanelWindow::AddSidePanel(CDialogModel& model) {
  // A frame takes one side panel at most; a second request is refused and the first stays.
  if (!m_pSub || m_pSidePanel) return false;
  auto* pPanel = new CDialogPanelWidget(model);
  if (!pPanel->IsComplete()) {
    delete pPanel;
    return false;
  }
  // The dialog at the top of a column of its colour, an edge towards the client.
  auto* pSide = new QWidget;
  pSide->setAutoFillBackground(true);
  QPalette pal = pSide->palette();
  pal.setColor(QPalette::Window, CDialogPanelWidget::PanelColour());
  pSide->setPalette(pal);
  auto* pLayout = new QHBoxLayout(pSide);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(0);
  pLayout->addWidget(pPanel, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* pEdge = new QFrame;
  pEdge->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  pEdge->setFixedWidth(2);
  pLayout->addWidget(pEdge);
  pSide->setFixedWidth(pPanel->DialogSize().width() + 2);
  pSide->setMinimumHeight(pPanel->DialogSize().height());
  m_pMiddle->insertWidget(0, pSide);
  // From here on MoveWindow() and SetClientWindow() fit the frame round the panel; adding the
  // panel does not resize the frame by itself.
  m_pSidePanel = pSide;
  m_bars.push_back(pPanel);
  return true;
}

// Replaces the client surface; a null pWnd only removes the present one. The old surface is
// detached from its core window before it is deleted.
void CQtPanelWindow::SetClientWindow(CCoreWindow* pWnd) {
  if (!m_pSub) return;
  if (m_pSurface) {
    m_pSurface->DetachCoreWindow();
    delete m_pSurface.data();
  }
  if (!pWnd) return;
  m_pSurface = new CSurfaceWidget(pWnd, m_pClientArea);
  m_pClientLayout->addWidget(m_pSurface);
  if (m_pSidePanel) FitSidePanel(m_pSub->geometry());
  // The window's first size is the client area's real one.
  m_pContent->layout()->activate();
  // Qt would otherwise run the layout later from the event loop, and the rectangle read here would
  // still be the old one.
  m_pSurface->PlaceAt(m_pClientArea->rect());
  m_pSurface->show();
}

int CQtPanelWindow::WholeBarsWidth() const {
  if (!m_pSub) return 0;
  int w = m_pDialogPanel ? m_pDialogPanel->DialogSize().width() : 0;
  // The side panel's dialog is in this list too and is compared like a bar.
  for (CDialogPanelWidget* p : m_bars) w = std::max(w, p->DialogSize().width());
  if (QLayout* pLayout = m_pSub->layout()) pLayout->activate();
  // The difference is the frame's own border. A widest dialog of 420 in a frame 508 wide with
  // content 500 wide gives 428. The layout is activated first so that both widths belong to the
  // same state.
  return w + (m_pSub->width() - m_pContent->width());
}

CPanelWindow* CreateQtPanelWindow(QMdiArea* pArea, const CPanelWindowSpec& spec, CPanelClient* pClient) {
  if (!pArea) return nullptr;
  auto p = std::make_unique<CQtPanelWindow>(pArea, spec, pClient);
  // Returning here lets the unique_ptr delete the unfinished window together with its hidden
  // frame.
  if (!p->IsValid()) return nullptr;
  return p.release();
}
