// Registry of custom control classes by window class name ("RotaryCtl", ...),
// filled once at program start, used when a dialog with such controls is built.
#pragma once

#include <memory>
#include <string>

class CCoreWindow;

using CCustomControlFactory = std::unique_ptr<CCoreWindow> (*)();

void RegisterControlClass(const std::string& strClass, CCustomControlFactory pfnCreate);
// A new control of the class, or null for a class nobody registered.
std::unique_ptr<CCoreWindow> CreateControlOfClass(const std::string& strClass);
