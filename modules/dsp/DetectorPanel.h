// What the two detector modules share: their panel and the record checks.
#pragma once

#include <string>

#include "engine/DspRecord.h"
#include "framework/DialogTemplate.h"

// The "Not configurable" panel (133 x 16 dialog units) with the given id.
CDialogTemplate MakeDetectorDialog(int nDialogID);

// A fresh output record for pIn (same capacity and type, count of the input),
// or false after showing "The <name> requires a DSP DOUBLE data." when the
// input is not a DSP DOUBLE record.
bool PrepareDetectorOutput(const char* pszName, const CDspRecordRef& in, CDspRecordRef& out);
