// A dialog written as data: the panel or form layout in dialog units, as a
// module declares it next to its code. Hosts build widgets from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EControlKind {
  PushButton,
  DefPushButton,
  Edit,
  LText,  // left-aligned label
  CText,  // centred label
  RText,  // right-aligned label
  GroupBox,
  CheckBox,       // automatic two-state check box
  Auto3State,     // automatic three-state check box
  RadioButton,    // automatic radio button
  ComboBox,       // drop-down list
  ListBox,
  ScrollBar,      // horizontal unless CS_VERT
  Line,           // etched horizontal line
  Icon,           // a stock icon (text names it: "information", "warning")
  Custom,         // a registered custom control class (strClass)
};

// Control style flags (ours; only what the panels use).
enum : uint32_t {
  CS_NONE = 0,
  CS_GROUP = 1u << 0,      // starts a group (radio buttons)
  CS_TABSTOP = 1u << 1,
  CS_DISABLED = 1u << 2,
  CS_READONLY = 1u << 3,   // edit box
  CS_VERT = 1u << 4,       // vertical scroll bar
  CS_OWNERDRAW = 1u << 5,  // list drawn by the owner
  CS_SORT = 1u << 6,       // list keeps its items sorted
  CS_BORDER = 1u << 7,
  CS_SUNKEN = 1u << 8,     // static with a sunken edge
  CS_HIDDEN = 1u << 9,
  CS_NUMBER = 1u << 10,    // edit box takes digits only
  CS_MULTILINE = 1u << 11,
  CS_NOTIFY = 1u << 12,    // static/list sends notifications
};

struct CDialogControl {
  int nID = -1;  // -1: a control nobody addresses (labels)
  EControlKind eKind = EControlKind::LText;
  std::string strText;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t nStyle = CS_NONE;
  std::string strClass;  // for EControlKind::Custom
};

struct CDialogTemplate {
  int nID = 0;
  std::string strCaption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string strFontFace;           // empty: "System" at 10 points
  int nPointSize = 0;
  std::vector<CDialogControl> controls;

  const CDialogControl* Find(int nCtrlID) const {
    for (const auto& c : controls)
      if (c.nID == nCtrlID) return &c;
    return nullptr;
  }
};
