// --output-base BASE: everything a run saves is named after one base, so that
// the runs of a batch, one per recording, never write the same file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/RunOptions.h"

class CQuibDoc;

// Before the run: pictures that receivers save go to BASE.png, BASE-2.png
// ..., every Wave File Save writes the first free of BASE.wav, BASE-2.wav
// ..., made (empty) at once so that nothing else takes it. FALSE with the
// message shown when BASE's folder does not exist or no file can be made
// there. The tasks put the document's own paths back and remove the files
// a run never wrote.
bool ApplyOutputBase(const CRunOptions& opt, CQuibDoc& doc, std::vector<std::function<void()>>& restore);

// After the run: every Image Viewer that received lines saves its picture
// under the next free name; then each file saved is printed as "Saved PATH"
// (unless quiet). FALSE when a picture could not be saved.
bool SaveOutputsAfterRun(const CRunOptions& opt, CQuibDoc& doc);
