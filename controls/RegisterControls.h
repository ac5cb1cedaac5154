// Registers the custom panel controls ("RotaryCtl", "UpDownCtl",
// "IllumBtnCtl", "LedCtl") with the control class registry. Idempotent.
#pragma once

void RegisterControlClasses();
