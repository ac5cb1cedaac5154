// The module classes the control panel offers, in the order it lists them,
// and their registration for documents.
#pragma once

#include <vector>

#include "engine/ActionClasses.h"

struct CAvailableProcess {
  const char* pszClass;
  CActionFactory pfnCreate;
};

// In Available Processes order; only the modules this build has.
const std::vector<CAvailableProcess>& AvailableProcesses();
// Registers every module class by name (idempotent).
void RegisterAllActionClasses();
