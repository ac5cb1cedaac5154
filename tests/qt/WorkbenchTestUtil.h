// The workbench as the Qt tests drive it: an application with its main
// window, a script that answers the modal windows it opens, and helpers to
// build a chain through the control panel.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <deque>
#include <optional>

#include "app/ControlPanel.h"
#include "app/QuibDoc.h"
#include "engine/ActionEnd.h"
#include "framework/PanelClient.h"
#include "qt/CommandLine.h"
#include "qt/ControlDlg.h"
#include "qt/DocumentQt.h"
#include "qt/MainFrame.h"
#include "qt/QuibApp.h"
#include "qt/RecentFiles.h"

// Answers the modal windows the workbench opens, in order, and notes them.
class CModalScript : public QObject {
 public:
  struct CSeen {
    QString strTitle;
    QString strText;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int nWidth = 0;
  };
  CModalScript() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &CModalScript::Poll);
    m_timer.start();
  }
  // Stops looking for modal windows (a CPU measurement must not count it).
  void Pause(bool bPause) {
    if (bPause)
      m_timer.stop();
    else
      m_timer.start();
  }
  // The next message box is answered with this button (default: its default).
  void Answer(QMessageBox::StandardButton b) { m_answers.push_back(b); }
  // The next file dialog gets this path (nullopt: cancelled).
  void File(std::optional<QString> s, int nFilter = 0) {
    m_files.push_back(std::move(s));
    m_filters.push_back(nFilter);
  }

  std::vector<CSeen> m_seen;
  std::vector<QString> m_dialogs;  // other dialogs, by title, closed with accept

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (auto* mb = qobject_cast<QMessageBox*>(w)) {
      m_seen.push_back({mb->windowTitle(), mb->text(), mb->icon(), mb->standardButtons(), mb->width()});
      QAbstractButton* b = mb->defaultButton();
      if (!m_answers.empty()) {
        b = mb->button(m_answers.front());
        m_answers.pop_front();
      }
      if (!b) b = mb->buttons().value(0);
      b->click();
    } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      m_dialogs.push_back(fd->windowTitle() + QStringLiteral(" | ") + fd->nameFilters().join(QStringLiteral(";;")));
      std::optional<QString> s;
      int nFilter = 0;
      if (!m_files.empty()) {
        s = m_files.front();
        m_files.pop_front();
        nFilter = m_filters.front();
        m_filters.pop_front();
      }
      if (nFilter > 0) fd->selectNameFilter(fd->nameFilters().value(nFilter - 1));
      if (!s) {
        fd->reject();
        return;
      }
      // selectFile leaves the name box alone while it has the keyboard
      // focus, and accept() reads the box: type the name into it instead.
      const QFileInfo info(*s);
      fd->setDirectory(info.absolutePath());
      if (auto* pName = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        pName->setText(info.fileName());
      else
        fd->selectFile(*s);
      QMetaObject::invokeMethod(fd, "accept");
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      QStringList labels;
      for (QLabel* l : d->findChildren<QLabel*>())
        if (!l->text().isEmpty()) labels << l->text();
      m_dialogs.push_back(d->windowTitle() + QStringLiteral(" | ") + labels.join(QLatin1Char(',')));
      d->accept();
    }
  }
  QTimer m_timer;
  std::deque<QMessageBox::StandardButton> m_answers;
  std::deque<std::optional<QString>> m_files;
  std::deque<int> m_filters;
};

struct Workbench : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<CQuibApp> app;
  CModalScript modal;

  void SetUp() override {
    QSettings().remove(QStringLiteral("Recent File List"));
    app = std::make_unique<CQuibApp>();
    ASSERT_TRUE(app->CreateMainWindow());
    app->MainFrame()->show();
  }
  void TearDown() override {
    // Nothing is left to ask about when the test ends.
    for (const auto& d : app->Documents()) d->Doc().SetModifiedFlag(false);
    app.reset();
    QSettings().remove(QStringLiteral("Recent File List"));
  }
  QString Path(const char* psz) const { return dir.filePath(QString::fromLatin1(psz)); }
  CMainFrame* Frame() const { return app->MainFrame(); }
  CControlDlg* View() const { return app->ActiveView(); }
  static QStringList Texts(QListView* p) {
    QStringList out;
    for (int i = 0; i < p->model()->rowCount(); ++i) out << p->model()->index(i, 0).data().toString();
    return out;
  }
  // Picks an available class by its name and inserts it before the selected entry.
  void Insert(CControlDlg* v, const QString& strName) {
    int n = static_cast<int>(Texts(v->AvailableList()).indexOf(strName));
    ASSERT_GE(n, 0) << strName.toStdString();
    v->AvailableList()->setCurrentIndex(v->AvailableList()->model()->index(n, 0));
    ASSERT_TRUE(v->Button(IDC_INSERT)->isEnabled());
    v->Button(IDC_INSERT)->click();
  }
  // A new document whose list holds a module that does nothing before the
  // End: a run of it goes on until stopped (a list of only the End is refused).
  CQtDocument* NewIdleDocument() {
    CQtDocument* pDoc = app->OnFileNew();
    pDoc->Doc().m_list.Insert(new CAction, pDoc->Doc().m_list.GetAt(0));
    pDoc->UpdateAllViews();
    return pDoc;
  }
  void SelectProcess(CControlDlg* v, int n) {
    v->ProcessList()->setCurrentIndex(v->ProcessList()->model()->index(n, 0));
  }
  QStringList SubWindowTitles() const {
    QStringList out;
    for (QMdiSubWindow* p : Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)) out << p->windowTitle();
    return out;
  }
  QMdiSubWindow* SubWindow(const QString& strTitle) const {
    for (QMdiSubWindow* p : Frame()->MdiArea()->subWindowList())
      if (p->windowTitle() == strTitle) return p;
    return nullptr;
  }
  // The menu bar as the user reads it: menus, then their visible items.
  QStringList MenuLayout() const {
    QStringList out;
    for (QAction* m : Frame()->menuBar()->actions()) {
      if (!m->isVisible() || !m->menu()) continue;
      QStringList items;
      for (QAction* a : m->menu()->actions()) {
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
          items << QStringLiteral("-");
          continue;
        }
        QString s = a->text();
        if (!a->shortcut().isEmpty()) s += QLatin1Char('\t') + a->shortcut().toString();
        if (!a->isEnabled()) s += QStringLiteral(" (grey)");
        items << s;
      }
      out << m->text() + QStringLiteral(": ") + items.join(QStringLiteral(" | "));
    }
    return out;
  }
};

// A workbench whose test builds its document's chain through the control
// panel, as a user does, and reads its steps back.
struct ChainWorkbench : Workbench {
  CQtDocument* pDoc = nullptr;

  CControlDlg* ControlView() const { return pDoc->FirstFrame()->View(); }
  // A new document whose chain is the named modules, each inserted before
  // the End through the control panel.
  void Build(const QStringList& names) {
    pDoc = app->OnFileNew();
    for (const QString& s : names) {
      CControlDlg* v = ControlView();
      SelectProcess(v, v->Panel().GetProcessCount() - 1);
      Insert(v, s);
      // Inserting leaves the new panel active; the control panel takes the next one.
      Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
    }
    QCoreApplication::processEvents();
  }
  template <typename T>
  T* Step(int n) const {
    auto* p = dynamic_cast<T*>(pDoc->Doc().m_list.GetAt(n));
    EXPECT_NE(p, nullptr) << "step " << n + 1;
    return p;
  }
};

