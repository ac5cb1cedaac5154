/*
 * Names the end entry and gives it a title apart from its name.
 */
#include "engine/ActionEnd.h"

CActionEnd::CActionEnd() {
  m_strName = "-- End --";
  m_strDescription = "The last item in the process list. Stops the process.";
}

const char* CActionEnd::GetTitle() { return m_strTitle.c_str(); }
