#include "qt/ModuleIcons.h"

#include <QString>
#include <array>
#include <utility>

namespace {
// Resource id -> file under :/icons.
// One line a module beyond the first ones, so additions do not collide.
constexpr std::pair<int, const char*> kIcons[] = {
    {2, "program"},    {106, "scope"},   {108, "wavefile"}, {109, "analyser"},  {110, "wavein"},   {111, "siggen"},
    {112, "amdet"},    {113, "fmdet"},   {115, "fax"},      {117, "imageview"}, {118, "sstv"},     {119, "fir"},
    {121, "waveplay"}, {122, "squelch"}, {123, "dcoffset"}, {124, "gain"},      {125, "accouple"}, {126, "wavesave"},
    {128, "dibfile"},  {129, "stretch"}, {130, "shift"},    {136, "vumeter"},
    {140, "sstvrx"},
    {141, "faxrx"},
    {144, "sstvtx"},
    {142, "waterfall"},
    {143, "trigscope"},
};
}  // namespace

// At global scope: the resource initialiser may not be named from a namespace.
static void InitIconResources() {
  // The resources live in a static library; register them before first use.
  static bool bDone = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)bDone;
}

QIcon ModuleIcon(int nIconID) {
  InitIconResources();
  for (const auto& [nID, pszName] : kIcons)
    if (nID == nIconID) return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(pszName)));
  return QIcon();
}

std::vector<int> ModuleIconIDs() {
  std::vector<int> ids;
  for (const auto& e : kIcons) ids.push_back(e.first);
  return ids;
}
