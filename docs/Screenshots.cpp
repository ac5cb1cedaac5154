// Takes the guide's screenshots (docs/screenshots.sh runs it under Xvfb):
// opens the examples in the real workbench, runs them to their end, and
// saves the main window as the user sees it.
// Usage: quib-screenshots EXAMPLES-FOLDER IMAGES-FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "app/ControlPanel.h"
#include "qt/ControlDlg.h"
#include "qt/DocumentQt.h"
#include "qt/MainFrame.h"
#include "qt/ModuleIcons.h"
#include "qt/QuibApp.h"

namespace {

void Settle(int nMs = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < nMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Runs the active document until its run ends (at most nMaxMs).
void RunToEnd(CQuibApp& app, int nMaxMs = 20000) {
  CControlDlg* v = app.CommandView();
  if (!v) return;
  v->Panel().Run();
  QElapsedTimer t;
  t.start();
  while (v->Panel().GetRunState().IsRunning() && t.elapsed() < nMaxMs) QCoreApplication::processEvents();
  Settle();
}

bool Shot(CQuibApp& app, const QString& strFolder, const char* pszName) {
  Settle();
  const QString strPath = QDir(strFolder).filePath(QString::fromLatin1(pszName));
  const bool bOK = app.MainFrame()->grab().save(strPath);
  std::printf("%s %s\n", bOK ? "wrote" : "could not write", strPath.toLocal8Bit().constData());
  return bOK;
}

// Picks a module by its name and inserts it before the End.
void Insert(CControlDlg* v, const char* pszName) {
  CControlPanel& p = v->Panel();
  for (int i = 0; i < p.GetAvailableCount(); ++i)
    if (p.GetAvailableText(i) == pszName) {
      p.SelectProcess(p.GetProcessCount() - 1);
      p.SelectAvailable(i);
      p.Insert();
      return;
    }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 3) {
    std::fprintf(stderr, "Usage: quib-screenshots EXAMPLES-FOLDER IMAGES-FOLDER\n");
    return 64;
  }
  const QString strExamples = QString::fromLocal8Bit(argv[1]), strImages = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(strImages);
  // The guide's pictures do not depend on the user's recent files.
  QApplication::setOrganizationName(QStringLiteral("QuibScreenshots"));
  QApplication::setApplicationName(QStringLiteral("QuibScreenshots"));
  QApplication::setWindowIcon(ModuleIcon(2));

  CQuibApp app;
  if (!app.CreateMainWindow()) return 1;
  CMainFrame* pFrame = app.MainFrame();
  pFrame->setGeometry(0, 0, 1280, 800);
  pFrame->show();
  Settle();
  bool bOK = true;

  // Building a chain: a new document, modules picked from Available Processes.
  CQtDocument* pDoc = app.OnFileNew();
  CControlDlg* v = pDoc->FirstFrame()->View();
  for (const char* psz : {"Wave File", "FM Detector", "SSTV Image Converter", "Image Viewer"}) {
    Insert(v, psz);
    pFrame->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  }
  v->Panel().SelectProcess(3);
  v->AvailableList()->setFocus();
  bOK &= Shot(app, strImages, "building-a-chain.png");
  pDoc->Doc().SetModifiedFlag(false);
  app.CloseAllDocuments();

  struct {
    const char* pszDocument;
    const char* pszImage;
  } shots[] = {
      {"sstv-receiver.quib", "sstv-receiver.png"},
      {"fax-receiver.quib", "fax-receiver.png"},
      {"waterfall-and-scope.quib", "waterfall-and-scope.png"},
      {"look-at-a-signal.quib", "scope-and-analyser.png"},
      {"filter-and-record.quib", "filter-and-record.png"},
  };
  for (const auto& s : shots) {
    CQtDocument* p = app.OpenDocumentFile(QDir(strExamples).filePath(QString::fromLatin1(s.pszDocument)));
    if (!p) {
      bOK = false;
      continue;
    }
    Settle();
    RunToEnd(app);
    bOK &= Shot(app, strImages, s.pszImage);
    p->Doc().SetModifiedFlag(false);
    app.CloseAllDocuments();
  }
  return bOK ? 0 : 1;
}
