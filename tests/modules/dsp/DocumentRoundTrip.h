// A display module stored in a document with the End after it and loaded
// back by class name, as the document tests of the displays do.
#pragma once

#include <gtest/gtest.h>

#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"

// Takes p; loaded receives the list read back. FALSE when storing or loading failed.
inline bool StoreAndLoadAlone(CAction* p, CActionList& loaded) {
  RegisterAllActionClasses();
  CActionList list;
  list.AddTail(p);
  list.AddTail(new CActionEnd);
  CArchive out;
  if (!StoreActionList(out, list)) return false;
  CArchive in(out.Buffer());
  return LoadActionList(in, loaded);
}
