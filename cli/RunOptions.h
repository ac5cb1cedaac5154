// The command line of quib-run. Options live in one table (RunOptions.cpp):
// an option that writes something after the run adds a task to m_afterRun.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQuibDoc;

// Exit statuses.
enum : int {
  kExitOK = 0,          // the run ended by itself or by a limit
  kExitFileError = 1,   // not loaded, an output not written, or a run ended by a failure
  kExitRunRefused = 2,  // a module refused to start
  kExitUsage = 64,      // the command line made no sense
  kExitNoDevice = 75,   // refused because a sound input is not there (yet): try again later
};

// Work done after the run, in command-line order; FALSE when it failed (it
// has shown its message).
using CAfterRunTask = std::function<bool(CQuibDoc& doc)>;
// A check of the loaded document before the run begins, so that a command
// line that cannot be carried out stops before the work, not after it;
// FALSE when it failed (it has shown its message).
using CBeforeRunCheck = std::function<bool(const CQuibDoc& doc)>;

// A file given on the command line for one step, for this run only.
struct CStepFile {
  int64_t nStep = 0;
  std::string strPath;
  bool bOutput = false;  // --output (a Wave File Save), else --input
};

struct CRunOptions {
  std::string strDocument;
  int64_t nMaxSteps = -1;     // -1: no limit
  double dMaxSeconds = -1.0;  // below 0: no limit
  bool bQuiet = false;
  bool bHelp = false;
  bool bVersion = false;
  bool bListDevices = false;
  bool bSimulatedSound = false;
  bool bTimeStamps = false;
  std::vector<CBeforeRunCheck> m_beforeRun;
  // A batch: every file of the one --input folder or pattern decoded into
  // this folder by a run of its own, nJobs of them at once (0: one per core).
  std::string strOutputDir;
  int64_t nJobs = 0;
  // What the run saves is named after this (BASE.png, BASE-2.png, BASE.wav).
  std::string strOutputBase;
  std::vector<CAfterRunTask> m_afterRun;
  std::vector<CStepFile> m_stepFiles;
};

// Puts the command line's files into their steps; FALSE (with the message
// shown) for a step of the wrong kind or an input that does not exist. The
// tasks put the document's own files back.
bool ApplyStepFiles(const CRunOptions& opt, CQuibDoc& doc, std::vector<std::function<void()>>& restore);

// FALSE with a message for a command line that cannot be used.
bool ParseRunOptions(int argc, char** argv, CRunOptions& opt, std::string& strError);
std::string RunUsage();
// Whether the option of that name (--jobs) takes a value.
bool RunOptionTakesValue(const std::string& strName);
std::string RunVersion();
