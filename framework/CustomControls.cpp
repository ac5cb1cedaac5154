/*
 * Keeps a map from class name to factory function and builds controls by looking the name up.
 */
#include "framework/CustomControls.h"

#include <map>

#include "framework/CoreWindow.h"

namespace {
std::map<std::string, CCustomControlFactory>& Classes() {
  // Built on the first call, so a registration made during static initialisation in another source
  // file finds a constructed map.
  static std::map<std::string, CCustomControlFactory> classes;
  return classes;
}
}  // namespace

void RegisterControlClass(const std::string& strClass, CCustomControlFactory pfnCreate) {
  // Registering a name again replaces its factory.
  Classes()[strClass] = pfnCreate;
}

std::unique_ptr<CCoreWindow> CreateControlOfClass(const std::string& strClass) {
  auto it = Classes().find(strClass);
  if (it == Classes().end() || !it->second) return nullptr;
  return it->second();
}
