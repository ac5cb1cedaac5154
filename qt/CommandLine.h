// What the workbench does with its command line.
#pragma once

#include <QString>
#include <QStringList>

struct CCommandLine {
  enum EAction {
    FileNew,   // no arguments: a new document
    Nothing,   // started for data exchange ("-e", "/e"): no document
    FileOpen,  // the whole command line as one file name
    RunFile,   // --run FILE: open it and start its run
    Help,
    Version,
  };
  EAction eAction = FileNew;
  QString strFileName;
};

// args are the arguments after the program name (Qt's own already taken out).
CCommandLine ParseCommandLine(const QStringList& args);

QString CommandLineHelp();
QString CommandLineVersion();
