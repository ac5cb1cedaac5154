// quib-run with --output-dir: the files of the --input folder or pattern,
// each decoded by a quib-run of its own, several at once, with a progress
// line on a terminal and a summary at the end. Returns the exit status.
#pragma once

#include <string>

#include "cli/RunOptions.h"

int RunBatch(const CRunOptions& opt, int argc, char** argv);

// Without --output-dir: FALSE with strError for an --input folder or pattern.
bool CheckSingleInputs(const CRunOptions& opt, std::string& strError);
