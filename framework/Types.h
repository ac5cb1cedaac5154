// Small value types and the message, notification and scroll codes shared by
// the core and the hosts. The numbers are the ones stored files and module
// code rely on.
#pragma once

#include <cstdint>

struct CPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const CPoint&) const = default;
};

struct CSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const CSize&) const = default;
};

// A pixel colour as pictures store it: blue, green, red, reserved.
struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
  bool operator==(const RGBQUAD&) const = default;
};

struct CRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  // Extents wrap like the platform's 32-bit arithmetic rather than overflow
  // (rectangles come from files).
  int32_t Width() const { return static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left)); }
  int32_t Height() const { return static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top)); }
  // Empty in the sense of the stored window rectangles: no positive extent.
  bool IsRectEmpty() const {
    return static_cast<int64_t>(right) - left <= 0 || static_cast<int64_t>(bottom) - top <= 0;
  }
  bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const CRect&) const = default;
};

// Message box styles and answers.
enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_ICONERROR = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONWARNING = 0x0030,
  MB_ICONINFORMATION = 0x0040,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Control notification codes carried by a command.
enum : int {
  BN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  CBN_SELCHANGE = 1,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  EN_CHANGE = 0x0300,
  EN_KILLFOCUS = 0x0200,
};

// Scroll bar codes.
enum : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_LEFT = 6,
  SB_BOTTOM = 7,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8,
};

// Main-window commands that a frame may handle (OnFrameCommand).
enum : int {
  ID_FILE_NEW = 0xE100,
  ID_FILE_OPEN = 0xE101,
  ID_FILE_CLOSE = 0xE102,
  ID_FILE_SAVE = 0xE103,
  ID_FILE_SAVE_AS = 0xE104,
  // View menu: how the active picture is scaled.
  ID_VIEW_ZOOM_FIT = 0x8100,
  ID_VIEW_ZOOM_1 = 0x8101,
  ID_VIEW_ZOOM_2 = 0x8102,
  ID_VIEW_ZOOM_IN = 0x8103,
  ID_VIEW_ZOOM_OUT = 0x8104,
};

// Check box states.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// The message that hands the application palette to a panel's custom controls.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_PANELPALETTE = WM_USER + 100;
