#include "qt/CommandLine.h"

#include "QuibVersion.h"

CCommandLine ParseCommandLine(const QStringList& args) {
  CCommandLine cl;
  QString strLine = args.join(QLatin1Char(' ')).trimmed();
  if (strLine.isEmpty()) return cl;
  if (strLine == QLatin1String("--help") || strLine == QLatin1String("-h")) {
    cl.eAction = CCommandLine::Help;
    return cl;
  }
  if (strLine == QLatin1String("--version")) {
    cl.eAction = CCommandLine::Version;
    return cl;
  }
  // --run and the rest of the line as the document: a station that starts at login.
  if (args.front() == QLatin1String("--run")) {
    cl.strFileName = args.mid(1).join(QLatin1Char(' ')).trimmed();
    cl.eAction = cl.strFileName.isEmpty() ? CCommandLine::Help : CCommandLine::RunFile;
    return cl;
  }
  // The data-exchange switch: a dash or a slash and the letter e. A slash
  // also begins every absolute path here, so "/e" counts only on its own.
  const QString& first = args.front();
  bool bDash = first.size() >= 2 && first[0] == QLatin1Char('-') &&
               (first[1] == QLatin1Char('e') || first[1] == QLatin1Char('E'));
  bool bSlash = first == QLatin1String("/e") || first == QLatin1String("/E");
  if (bDash || bSlash) {
    cl.eAction = CCommandLine::Nothing;
    return cl;
  }
  cl.eAction = CCommandLine::FileOpen;
  cl.strFileName = strLine;
  return cl;
}

QString CommandLineHelp() {
  return QStringLiteral(
      "Usage: quib [FILE.quib]\n"
      "       quib --run FILE.quib\n"
      "Starts the QUIB workbench. Without a file it opens a new document;\n"
      "with one it opens that document (the whole command line is the file name).\n"
      "\n"
      "  --run FILE   open the document and start its run (a station started at login)\n"
      "  -e, /e       start without opening a document\n"
      "  --help       show this text\n"
      "  --version    show the program's version\n"
      "\n"
      "Without a display, run it under Xvfb (xvfb-run quib) or set QT_QPA_PLATFORM=offscreen;\n"
      "quib-run runs a document with no window at all.\n"
      "QUIB is free software under the GNU General Public License, version 3 or later.\n");
}

QString CommandLineVersion() { return QStringLiteral("QUIB - Venquist Version " QUIB_VERSION "\n"); }
