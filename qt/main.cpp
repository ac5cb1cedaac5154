// The QUIB workbench.
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "QuibVersion.h"
#include "qt/CommandLine.h"
#include "qt/ModuleIcons.h"
#include "qt/QuibApp.h"
#include "qt/TerminateSignal.h"

int main(int argc, char** argv) {
  // --help and --version need no display.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--run") == 0 ||
                    std::strcmp(argv[1], "--version") == 0)) {
    QStringList args{QString::fromLocal8Bit(argv[1])};
    CCommandLine cl = ParseCommandLine(args);
    QString s = cl.eAction == CCommandLine::Version ? CommandLineVersion() : CommandLineHelp();
    std::fputs(s.toLocal8Bit().constData(), stdout);
    return 0;
  }

  QApplication app(argc, argv);
  // Past a file size limit a write fails and the module says so, instead of
  // the signal killing the workbench with its files incomplete.
  std::signal(SIGXFSZ, SIG_IGN);
  // Module texts are formatted with printf and a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName(QStringLiteral("Venquist"));
  QApplication::setApplicationName(QStringLiteral("QUIB"));
  QApplication::setApplicationVersion(QStringLiteral(QUIB_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quib"));
  QApplication::setWindowIcon(ModuleIcon(2));

  // Qt took its own options out of argv; the rest is the command line.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  CCommandLine cl = ParseCommandLine(args);

  CQuibApp quib;
  if (!quib.InitInstance(cl)) return 1;
  CatchTerminateSignals([&quib] { quib.OnTerminate(); });
  return app.exec();
}
