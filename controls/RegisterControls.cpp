/*
 * Connects class names to factory functions, so that panel controls can be created by name.
 */
#include "controls/RegisterControls.h"

#include <memory>

#include "controls/IBtnCtl.h"
#include "controls/LedCtl.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/CustomControls.h"

namespace {
// One instance per control class gives all factories the same signature; the caller owns the new
// control.
template <typename T>
std::unique_ptr<CCoreWindow> Make() {
  return std::make_unique<T>();
}
}  // namespace

void RegisterControlClasses() {
  RegisterControlClass(CRotaryCtl::kClassName, &Make<CRotaryCtl>);
  RegisterControlClass(CUpDnCtl::kClassName, &Make<CUpDnCtl>);
  RegisterControlClass(CIBtnCtl::kClassName, &Make<CIBtnCtl>);
  RegisterControlClass(CLedCtl::kClassName, &Make<CLedCtl>);
}
