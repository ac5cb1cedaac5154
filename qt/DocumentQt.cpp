#include "qt/DocumentQt.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>

#include "qt/ControlDlg.h"
#include "qt/MainFrame.h"
#include "qt/ModuleIcons.h"
#include "qt/QuibApp.h"

CControlFrame::CControlFrame(CQuibApp* pApp, CQtDocument* pDoc) : m_pApp(pApp), m_pDoc(pDoc) {
  setObjectName(QStringLiteral("ControlFrame"));
  setWindowIcon(ModuleIcon(2));
}

void CControlFrame::FitToView() {
  if (!m_pView) return;
  // The frame grows, then shrinks, to show exactly the form.
  QSize client = contentsRect().size();
  QSize want = m_pView->FormSize();
  QSize frameExtra = size() - client;
  if (client != want) resize(want + frameExtra);
  if (contentsRect().size() != want) adjustSize();
}

void CControlFrame::closeEvent(QCloseEvent* pEvent) {
  // The application decides, and removes the frame itself when it may go.
  pEvent->ignore();
  m_pApp->OnCloseFrame(this);
}

CQtDocument::CQtDocument(CQuibApp* pApp) : m_pApp(pApp) { m_doc.SetWindows(this); }

CQtDocument::~CQtDocument() {
  // Views go before the list they show.
  RemoveAllFrames();
  m_doc.SetWindows(nullptr);
}

CControlFrame* CQtDocument::AddFrame() {
  auto* pFrame = new CControlFrame(m_pApp, this);
  pFrame->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* pView = new CControlDlg(this, m_pApp);
  pFrame->m_pView = pView;
  pFrame->setWidget(pView);
  // A maximised frame keeps the form at its top left, the rest plain.
  if (QLayout* pLayout = pFrame->layout()) pLayout->setAlignment(pView, Qt::AlignLeft | Qt::AlignTop);
  pView->m_onFitFrame = [pFrame] { pFrame->FitToView(); };
  pView->m_onCommandsChanged = [app = m_pApp] {
    if (app->MainFrame()) app->MainFrame()->UpdateCommands();
  };
  if (m_pApp->MainFrame()) m_pApp->MainFrame()->MdiArea()->addSubWindow(pFrame);
  m_frames.push_back(pFrame);
  UpdateFrameTitles();
  return pFrame;
}

void CQtDocument::RemoveFrame(CControlFrame* pFrame) {
  auto it = std::find(m_frames.begin(), m_frames.end(), pFrame);
  if (it == m_frames.end()) return;
  m_frames.erase(it);
  CControlDlg* pView = pFrame->m_pView;
  pFrame->m_pView = nullptr;
  pFrame->hide();
  if (QMdiArea* pArea = pFrame->mdiArea()) pArea->removeSubWindow(pFrame);
  delete pView;  // ends its run and lets go of the modules' observer pointers
  pFrame->deleteLater();
  // The remaining views take the modules' observer pointers.
  if (!m_frames.empty()) UpdateAllViews();
  UpdateFrameTitles();
}

void CQtDocument::RemoveAllFrames() {
  while (!m_frames.empty()) RemoveFrame(m_frames.back());
}

void CQtDocument::UpdateFrameTitles() {
  QString strTitle = QString::fromStdString(m_doc.GetTitle());
  for (size_t i = 0; i < m_frames.size(); ++i) {
    QString s = m_frames.size() > 1 ? QStringLiteral("%1:%2").arg(strTitle).arg(i + 1) : strTitle;
    m_frames[i]->setWindowTitle(s);
  }
}

void CQtDocument::NoteSaved() { m_bSavedKnown = m_doc.StoreToBytes(m_saved); }

bool CQtDocument::ChangedSinceSaved() {
  if (!m_bSavedKnown) return false;
  // The rectangles as held: moving the main window alone asks nothing.
  std::vector<uint8_t> now;
  return !m_doc.StoreToBytes(now) || now != m_saved;
}

void CQtDocument::UpdateAllViews() {
  for (CControlFrame* p : m_frames)
    if (p->View()) p->View()->Panel().OnUpdate();
}

bool CQtDocument::GetMainFrameRect(CRect& rc) {
  CMainFrame* p = m_pApp->MainFrame();
  if (!p) return false;
  QRect r = p->frameGeometry();
  rc = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return true;
}

bool CQtDocument::GetControlFrameRect(CRect& rc) {
  CControlFrame* p = FirstFrame();
  if (!p) return false;
  QRect r = p->geometry();  // in the MDI area's viewport
  rc = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return true;
}

bool CQtDocument::SetMainFrameRect(const CRect& rc) {
  CMainFrame* p = m_pApp->MainFrame();
  if (!p) return false;
  p->PlaceFrame(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
  return true;
}

bool CQtDocument::SetControlFrameRect(const CRect& rc) {
  CControlFrame* p = FirstFrame();
  if (!p) return false;
  p->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
  return true;
}
