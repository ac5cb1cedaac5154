// Loads a document with the headless host, runs it to its end or a limit,
// does the after-run tasks and prints the summary. Returns the exit status.
#pragma once

#include "cli/RunOptions.h"

int RunDocument(const CRunOptions& opt);
