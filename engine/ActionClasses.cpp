/*
 * Maps class names to factories, and dynamic types back to names, so that a document can store an
 * action under its name and create it again. Both maps sit in one registry, and registering a
 * class fills both.
 */
#include "engine/ActionClasses.h"

#include <map>
#include <typeindex>

#include "engine/ActionEnd.h"

namespace {
struct CRegistry {
  std::map<std::string, CActionClass> byName;
  std::map<std::type_index, std::string> byType;
  CRegistry() {
    byName["CAction"] = {"CAction", 0, &CreateActionOf<CAction>};
    byName["CActionEnd"] = {"CActionEnd", 0, &CreateActionOf<CActionEnd>};
    byType.emplace(typeid(CAction), "CAction");
    byType.emplace(typeid(CActionEnd), "CActionEnd");
  }
};
// Built on the first call, so a registration made during static initialisation finds it ready.
CRegistry& Registry() {
  static CRegistry r;
  return r;
}
}  // namespace

void RegisterActionClass(const std::string& strName, CActionFactory pfnCreate, unsigned nSchema) {
  CRegistry& r = Registry();
  r.byName[strName] = {strName, nSchema, pfnCreate};
  // Learn the dynamic type from one instance.
  CAction* p = pfnCreate();
  // If two names create the same type, the later registration decides the name it is stored under.
  r.byType[typeid(*p)] = strName;
  // Deleted directly: from a count of 0, Release would go to -1 and free nothing.
  delete p;
}

const CActionClass* FindActionClass(const std::string& strName) {
  CRegistry& r = Registry();
  auto it = r.byName.find(strName);
  return it == r.byName.end() ? nullptr : &it->second;
}

std::string ActionClassName(const CAction* pAction) {
  CRegistry& r = Registry();
  auto it = r.byType.find(typeid(*pAction));
  return it == r.byType.end() ? "CAction" : it->second;
}
