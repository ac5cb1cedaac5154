// Action classes by name, for documents: every class has a default
// constructor and schema 0. "CAction" and "CActionEnd" are always known;
// modules are added by the application at start-up.
#pragma once

#include <string>
#include <vector>

class CAction;

using CActionFactory = CAction* (*)();

struct CActionClass {
  std::string strName;
  unsigned nSchema = 0;
  CActionFactory pfnCreate = nullptr;
};

// Adds or replaces a class.
void RegisterActionClass(const std::string& strName, CActionFactory pfnCreate, unsigned nSchema = 0);
// Null for a name that is not an action class.
const CActionClass* FindActionClass(const std::string& strName);
// The class name an action is stored under ("CAction" when not registered).
std::string ActionClassName(const CAction* pAction);

template <class T>
CAction* CreateActionOf() {
  return new T;
}
