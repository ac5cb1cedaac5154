// quib-run: runs a document without windows.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/BatchRun.h"
#include "cli/RunDocument.h"
#include "cli/RunOptions.h"
#include "cli/RunSound.h"

// Requests that need no document are answered first, then a batch, then the single run. --version
// wins when --help is given too.
int main(int argc, char** argv) {
  CRunOptions opt;
  std::string strError;
  if (!ParseRunOptions(argc, argv, opt, strError)) {
    std::fprintf(stderr, "quib-run: %s\n%s", strError.c_str(), RunUsage().c_str());
    return kExitUsage;
  }
  if (opt.bVersion) {
    std::fputs(RunVersion().c_str(), stdout);
    return kExitOK;
  }
  if (opt.bHelp) {
    std::fputs(RunUsage().c_str(), stdout);
    return kExitOK;
  }
  if (!opt.strOutputDir.empty()) return RunBatch(opt, argc, argv);
  if (!CheckSingleInputs(opt, strError)) {
    std::fprintf(stderr, "quib-run: %s\n", strError.c_str());
    return kExitUsage;
  }
  const int nStatus = RunDocument(opt);
  // _Exit runs no destructors and does not write out stdio buffers, so they are flushed first;
  // otherwise buffered output, such as text sent to a pipe, could be lost.
  if (DesktopSoundWasMade()) {
    std::fflush(nullptr);
    std::_Exit(nStatus);
  }
  return nStatus;
}
