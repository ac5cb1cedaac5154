/*
 * Turns the command line into a CRunOptions by way of one table, whose entries hold an option's
 * name, argument, help text and the function that stores its value. ParseRunOptions walks the
 * arguments and calls the matching entry, while RunUsage prints the same entries, so the help
 * lists what the parser accepts. Options that concern the document cannot act during parsing,
 * because nothing is loaded yet; they leave checks, tasks or step files in the CRunOptions.
 * ApplyStepFiles later puts the step files into the loaded document's modules and hands back tasks
 * that undo it.
 */
#include "cli/RunOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "framework/Format.h"
#include "modules/imaging/ActionDIBFile.h"
#include "modules/imaging/ActionImageView.h"
#include "QuibVersion.h"

namespace {

// pszArgument has two uses: its text appears in the help, and its being null or not decides
// whether ParseRunOptions takes a value for the option.
struct COptionSpec {
  const char* pszName;
  const char* pszArgument;  // null for a switch
  const char* pszHelp;
  // FALSE with strError set when the argument is not acceptable.
  bool (*pfnApply)(CRunOptions& opt, const std::string& strArg, std::string& strError);
};

// Accepts plain decimal digits only. The first character is tested because strtoll itself would
// skip blanks and take a sign, so "-1", "+5" and " 7" are refused here. n keeps its old value on
// failure.
bool ParseCount(const std::string& str, int64_t& n) {
  if (str.empty() || str[0] < '0' || str[0] > '9') return false;
  // strtoll reports overflow through errno and never clears it, so an older error would otherwise
  // make a good number fail.
  errno = 0;
  char* pEnd = nullptr;
  long long v = std::strtoll(str.c_str(), &pEnd, 10);
  if (errno != 0 || *pEnd != '\0') return false;
  n = v;
  return true;
}

// The test of the first character keeps out signs, blanks, "inf" and "nan", which strtod would
// take. ".5" gives 0.5; "." alone converts nothing and fails at the end test; "1e400" becomes
// infinity and fails isfinite.
bool ParseSeconds(const std::string& str, double& d) {
  if (str.empty() || !(str[0] == '.' || (str[0] >= '0' && str[0] <= '9'))) return false;
  char* pEnd = nullptr;
  double v = std::strtod(str.c_str(), &pEnd);
  if (*pEnd != '\0' || !std::isfinite(v)) return false;
  d = v;
  return true;
}

// STEP=PATH with a step number from 1.
bool ParseStepFile(const char* pszOption, const std::string& strArg, CStepFile& f, std::string& strError) {
  // Only the first '=' separates, so the path may contain more of them: "3=a=b.wav" is step 3 with
  // the path "a=b.wav".
  size_t nEq = strArg.find('=');
  // The upper limit matters because the step is later narrowed to int32_t to index the list. A
  // refused argument may already have changed f.nStep, so the callers drop f on failure.
  if (nEq == std::string::npos || !ParseCount(strArg.substr(0, nEq), f.nStep) || f.nStep < 1 || f.nStep > INT32_MAX ||
      nEq + 1 == strArg.size()) {
    strError = std::string(pszOption) + " needs STEP=PATH with a step number from 1, not \"" + strArg + "\"";
    return false;
  }
  f.strPath = strArg.substr(nEq + 1);
  return true;
}

// The Image Viewer at a step, or null with the message shown.
CActionImageView* ImageViewAt(const CQuibDoc& doc, int64_t nStep) {
  // Steps count from 1 and list positions from 0, so step 3 is position 2. The count is compared
  // before GetAt, which is therefore not called past the end; that nStep is at least 1 is left to
  // the caller.
  auto* pView = nStep <= doc.m_list.GetCount()
                    ? dynamic_cast<CActionImageView*>(doc.m_list.GetAt(static_cast<int32_t>(nStep - 1)))
                    : nullptr;
  if (!pView) QuibMessageBox(FormatLimited(127, "Step %d is not an Image Viewer.", static_cast<int>(nStep)));
  return pView;
}

// The order here is the order in the help. The functions capture nothing, which is what lets them
// convert to the plain pointer in COptionSpec; whatever they learn has to go into opt.
const COptionSpec kOptions[] = {
    {"--max-steps", "N", "stop the run after N scheduler steps (0: load, do not run)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       // Because a sign is refused, -1 cannot be typed: "no limit" is had only by leaving the
       // option out.
       if (ParseCount(strArg, opt.nMaxSteps)) return true;
       strError = "--max-steps needs a whole number of steps, not \"" + strArg + "\"";
       return false;
     }},
    {"--max-seconds", "S", "stop the run after S seconds",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       if (ParseSeconds(strArg, opt.dMaxSeconds)) return true;
       strError = "--max-seconds needs a number of seconds, not \"" + strArg + "\"";
       return false;
     }},
    {"--save-document", "OUT.quib", "store the document after the run",
     [](CRunOptions& opt, const std::string& strArg, std::string&) {
       // The path is captured by value, since strArg is gone when the task runs. Each use of the
       // option adds a task, so several copies can be stored.
       opt.m_afterRun.push_back([strArg](CQuibDoc& doc) { return doc.SaveToFile(strArg); });
       return true;
     }},
    {"--save-image", "STEP=PATH", "save the picture of the Image Viewer at step STEP after the run (PNG for a .png name, else BMP)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       size_t nEq = strArg.find('=');
       int64_t nStep = 0;
       if (nEq == std::string::npos || !ParseCount(strArg.substr(0, nEq), nStep) || nStep < 1 || nStep > INT32_MAX ||
           nEq + 1 == strArg.size()) {
         strError = "--save-image needs STEP=PATH with a step number from 1, not \"" + strArg + "\"";
         return false;
       }
       // The same lookup is done twice: here to stop before a long run whose picture could not be
       // saved, and again in the task below, which keeps the step number and not a pointer from
       // before the run.
       opt.m_beforeRun.push_back([nStep](const CQuibDoc& doc) { return ImageViewAt(doc, nStep) != nullptr; });
       opt.m_afterRun.push_back([nStep, strPath = strArg.substr(nEq + 1)](CQuibDoc& doc) {
         CActionImageView* pView = ImageViewAt(doc, nStep);
         if (!pView) return false;
         return pView->SavePicture(strPath);
       });
       return true;
     }},
    {"--list-devices", nullptr, "list the sound input and output devices by the names documents store, then exit",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bListDevices = true;
       return true;
     }},
    {"--simulated-sound", nullptr, "use simulated sound devices instead of the desktop's (tests)",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bSimulatedSound = true;
       return true;
     }},
    {"--input", "STEP=PATH", "read PATH in the Wave File or Bitmap Image File at step STEP (this run only)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       CStepFile f;
       if (!ParseStepFile("--input", strArg, f, strError)) return false;
       opt.m_stepFiles.push_back(f);
       return true;
     }},
    {"--output", "STEP=PATH", "write PATH from the Wave File Save at step STEP (this run only)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       CStepFile f;
       if (!ParseStepFile("--output", strArg, f, strError)) return false;
       // bOutput is false in a fresh CStepFile, which is what marks an --input. ApplyStepFiles
       // goes by it to pick the kind of module and the file test.
       f.bOutput = true;
       opt.m_stepFiles.push_back(f);
       return true;
     }},
    {"--output-dir", "OUT", "decode every file of the --input folder or pattern (quote it) into the folder OUT, one run per file (see Batch below)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       // An empty folder has to be refused, because an empty strOutputDir is how main recognises a
       // single run.
       if (strArg.empty()) {
         strError = "--output-dir needs a folder";
         return false;
       }
       opt.strOutputDir = strArg;
       return true;
     }},
    {"--jobs", "N", "with --output-dir: decode N files at once (default: one per processor core)",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       // 0 stays reserved for "not given", which the check of --jobs against --output-dir in
       // ParseRunOptions depends on.
       if (ParseCount(strArg, opt.nJobs) && opt.nJobs >= 1 && opt.nJobs <= 4096) return true;
       strError = "--jobs needs a number of runs from 1 to 4096, not \"" + strArg + "\"";
       return false;
     }},
    {"--output-base", "BASE", "name what the run saves after BASE: every Image Viewer's and receiver's picture BASE.png, BASE-2.png ..., a Wave File Save's recording BASE.wav",
     [](CRunOptions& opt, const std::string& strArg, std::string& strError) {
       // "out/" names a folder but leaves no name to put before ".png". The test for empty comes
       // first because back() needs at least one character.
       if (strArg.empty() || strArg.back() == '/') {
         strError = "--output-base needs a path and a name, not \"" + strArg + "\"";
         return false;
       }
       opt.strOutputBase = strArg;
       return true;
     }},
    {"--timestamps", nullptr, "start every message line with the date and time (logs of a long run)",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bTimeStamps = true;
       return true;
     }},
    {"--quiet", nullptr, "print no summary and no module messages (except those explaining a failure)",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bQuiet = true;
       return true;
     }},
    {"--help", nullptr, "print this help",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bHelp = true;
       return true;
     }},
    {"--version", nullptr, "print the program's version",
     [](CRunOptions& opt, const std::string&, std::string&) {
       opt.bVersion = true;
       return true;
     }},
};

// Names must match in full; abbreviations are not found. The result points into the static table
// and stays valid.
const COptionSpec* FindOption(const std::string& strName) {
  for (const COptionSpec& o : kOptions)
    if (strName == o.pszName) return &o;
  return nullptr;
}

}  // namespace

// Works in command-line order and stops at the first misfit. The entries before it are then
// already applied, with their undo tasks in restore. If a step is named twice, the later task
// holds the earlier option's path: with A stored and B, then C given, the tasks put back A and B,
// so only running them last to first ends at A.
bool ApplyStepFiles(const CRunOptions& opt, CQuibDoc& doc, std::vector<std::function<void()>>& restore) {
  for (const CStepFile& f : opt.m_stepFiles) {
    // A step past the end leaves p null; the casts below then yield null too, and it gets the same
    // message as a module of the wrong kind.
    CAction* p = f.nStep <= doc.m_list.GetCount() ? doc.m_list.GetAt(static_cast<int32_t>(f.nStep - 1)) : nullptr;
    std::string* pPath = nullptr;
    if (f.bOutput) {
      if (auto* pSave = dynamic_cast<CActionWaveSave*>(p)) pPath = &pSave->m_strPath;
    } else if (auto* pWave = dynamic_cast<CActionWaveFile*>(p)) {
      pPath = &pWave->m_strPath;
    } else if (auto* pBitmap = dynamic_cast<CActionDIBFile*>(p)) {
      pPath = &pBitmap->m_strPath;
    }
    if (!pPath) {
      QuibMessageBox(FormatLimited(127, f.bOutput ? "--output: step %d is not a Wave File Save."
                                                  : "--input: step %d is not a Wave File or Bitmap Image File.",
                                   static_cast<int>(f.nStep)));
      return false;
    }
    struct stat st {};
    if (!f.bOutput && ::stat(f.strPath.c_str(), &st) != 0) {
      QuibMessageBox("--input: the file " + f.strPath + " does not exist.");
      return false;
    }
    if (f.bOutput) {
      const size_t nSlash = f.strPath.find_last_of('/');
      // An output need not exist yet, but its folder must. "rec.wav" gives ".", "/rec.wav" gives
      // "/" and "out/rec.wav" gives "out".
      const std::string strFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : f.strPath.substr(0, nSlash);
      if (::stat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        QuibMessageBox("--output: the folder " + strFolder + " does not exist.");
        return false;
      }
    }
    // The old path must be copied before the assignment below overwrites it. The task keeps a raw
    // pointer into the module, so it may run only while that module exists.
    restore.push_back([pPath, strOld = *pPath] { *pPath = strOld; });
    *pPath = f.strPath;
  }
  return true;
}

// Fills opt as it goes, so after a failure opt holds the options read so far and is not to be
// used. A repeated option that sets a single value overwrites the earlier one.
bool ParseRunOptions(int argc, char** argv, CRunOptions& opt, std::string& strError) {
  bool bOptionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string strArg = argv[i];
    // A lone "-" counts as a document, not an option. After "--" everything does, which allows a
    // file name such as "-x.quib".
    if (bOptionsEnd || strArg.size() < 2 || strArg.compare(0, 1, "-") != 0) {
      if (!opt.strDocument.empty()) {
        strError = "only one document can be run, \"" + strArg + "\" is one too many";
        return false;
      }
      opt.strDocument = strArg;
      continue;
    }
    if (strArg == "--") {
      bOptionsEnd = true;
      continue;
    }
    std::string strName = strArg, strValue;
    bool bInline = false;
    // "--input=3=a.wav" splits into "--input" and "3=a.wav"; the second '=' is left for
    // ParseStepFile.
    if (size_t nEq = strArg.find('='); nEq != std::string::npos) {
      strName = strArg.substr(0, nEq);
      strValue = strArg.substr(nEq + 1);
      bInline = true;
    }
    if (strName == "-h") strName = "--help";
    const COptionSpec* pSpec = FindOption(strName);
    if (!pSpec) {
      strError = "unknown option " + strName;
      return false;
    }
    // The next argument is taken whatever it looks like: in "--max-steps --quiet" the value is
    // "--quiet", which ParseCount then refuses. Advancing i keeps it from being read again as an
    // option.
    if (pSpec->pszArgument && !bInline) {
      if (i + 1 >= argc) {
        strError = strName + " needs " + pSpec->pszArgument;
        return false;
      }
      strValue = argv[++i];
    } else if (!pSpec->pszArgument && bInline) {
      strError = strName + " takes no value";
      return false;
    }
    if (!pSpec->pfnApply(opt, strValue, strError)) return false;
  }
  // Rules that involve more than one option wait until the loop is over, so that their order on
  // the command line does not matter.
  if (opt.nJobs > 0 && opt.strOutputDir.empty()) {
    strError = "--jobs needs --output-dir";
    return false;
  }
  if (opt.strDocument.empty() && !opt.bHelp && !opt.bVersion && !opt.bListDevices) {
    strError = "no document given";
    return false;
  }
  return true;
}

// Expects the bare table name, without "=value"; an unknown name gives false.
bool RunOptionTakesValue(const std::string& strName) {
  const COptionSpec* p = FindOption(strName);
  return p && p->pszArgument;
}

std::string RunVersion() { return std::string("quib-run (QUIB - Venquist) ") + QUIB_VERSION + "\n"; }

std::string RunUsage() {
  std::string strLine = "Usage: quib-run FILE.quib", strList;
  for (const COptionSpec& o : kOptions) {
    std::string strForm = o.pszName;
    if (o.pszArgument) strForm += std::string(" ") + o.pszArgument;
    if (std::strcmp(o.pszName, "--help") != 0 && std::strcmp(o.pszName, "--version") != 0) strLine += " [" + strForm + "]";
    strForm = "  " + strForm;
    // Pads to column 28, or by two blanks when the form is longer than 26. "  --quiet" has 9
    // characters and gets 19 blanks.
    strForm.resize(std::max<size_t>(strForm.size() + 2, 28), ' ');
    strList += strForm + o.pszHelp + "\n";
  }
  return strLine + "\n" +
         "Loads a document, runs its process list without windows and prints a summary:\n"
         "steps, records that reached the end of the chain, seconds and, for a source that\n"
         "counts its samples, samples per second and the multiple of real time at 11025.\n\n"
         "Options:\n" +
         strList +
         "\nExit status: 0 when the run ended by itself or by a limit, 1 when the document could not\n"
         "be loaded, an --input, --output or --save-image does not fit its step (checked before the\n"
         "run) or file, an output was not written or a module ended the run because of a failure, 2\n"
         "when a module refused to start, 64 for a bad command line, 75 when the run did not start because\n"
         "a sound input device is not there (yet: the sound server is not running, the card is unplugged).\n"
         "\nBatch: with --output-dir OUT, the one --input STEP=PATH whose PATH is a folder (its sound\n"
         "and picture files) or a pattern such as 'recordings/*.wav' (quoted) names the files to decode;\n"
         "each is run by a quib-run of its own, --jobs at once, and what it saves is named after it\n"
         "(OUT/REC.png, OUT/REC-2.png, OUT/REC.wav for REC.wav). On a terminal a progress line shows\n"
         "the files done and the multiple of real time; at the end a summary gives the pictures of\n"
         "every file and the failures with their messages. Exit status 1 if any file failed.\n"
         "Ctrl-C or SIGTERM stops a batch: the runs under way stop and nothing they saved is kept,\n"
         "no other run starts (a second Ctrl-C ends the runs at once); the summary says how many\n"
         "files were done, and the exit status is 130 (Ctrl-C) or 143 (SIGTERM).\n"
         "\nCtrl-C and SIGTERM end the run as Stop does. A run with a sound module uses the desktop's\n"
         "sound devices; a device that goes away during the run ends it with a message.\n";
}
