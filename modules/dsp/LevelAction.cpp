/*
 * Gives derived modules a start that refuses to run without input and a fetch that tells apart no
 * record, a usable one and a wrong type.
 */
#include "modules/dsp/LevelAction.h"

bool CLevelAction::StartWithInput(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (bHasInput) return true;
  Warn("This module requires an input.");
  return false;
}

CLevelAction::ETake CLevelAction::TakeDouble(CDspRecordRef& in, const char* pszWrongType) {
  if (!GetInput(in)) return takeNone;
  if (in->m_nType == dspDOUBLE) return takeRecord;
  Warn(pszWrongType);
  in.Set(nullptr);
  return takeWrongType;
}
