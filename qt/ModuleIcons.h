// The icons of the module panels and of the program, by their resource ids.
#pragma once

#include <QIcon>
#include <vector>

// The icon for a resource id (module panel icons, 2 for the program); an
// empty icon for an id without one.
QIcon ModuleIcon(int nIconID);
// Every id that has an icon.
std::vector<int> ModuleIconIDs();
