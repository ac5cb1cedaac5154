// Tool tips for panel controls, made from the dialog template alone: what a
// control does, named after the label that stands beside it (or the group
// it sits in), so that every module's panel explains itself.
#pragma once

#include <cstddef>
#include <string>

#include "framework/DialogTemplate.h"

// The label a control is known by on its panel ("" when none stands near).
std::string DialogControlLabel(const CDialogTemplate& tmpl, size_t nIndex);
// The tool tip of control nIndex; "" for controls that do nothing (labels,
// lines, frames, icons).
std::string DialogControlToolTip(const CDialogTemplate& tmpl, size_t nIndex);
