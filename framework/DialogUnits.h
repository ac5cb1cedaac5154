// Dialog units to pixels: the base units come from the dialog font's metrics,
// which the host measures; the arithmetic is the same everywhere.
#pragma once

#include <string>

#include "framework/DialogTemplate.h"
#include "framework/Types.h"

// The font a dialog is laid out with: its own, or "System" at 10 points.
struct CDialogFontSpec {
  std::string strFace;
  int nPointSize = 0;
};
CDialogFontSpec DialogFontOf(const CDialogTemplate& tmpl);

// Character height of a font of nPointSize points on a screen of nDpiY dots
// per inch: nPointSize * nDpiY / 72.
int DialogCharHeight(int nPointSize, int nDpiY);

// Average character width: for a proportional font (width of the 52 letters
// "a".."z" "A".."Z" + 1) / 52 + 1; for a fixed-pitch font its own average.
int DialogAverageCharWidth(bool bFixedPitch, int nWidthOf52Letters, int nFontAveCharWidth);

// The 52 letters whose width the host measures.
constexpr const char* kDialogUnitLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct CDialogBaseUnits {
  int cx = 0;  // average character width
  int cy = 0;  // character height
};

// x pixels = units * cx / 4, y pixels = units * cy / 8 (integer arithmetic).
int DialogUnitsToPixelsX(int nUnits, const CDialogBaseUnits& bu);
int DialogUnitsToPixelsY(int nUnits, const CDialogBaseUnits& bu);
// A rectangle (x, y, cx, cy) in dialog units as left, top, right, bottom pixels.
CRect DialogRectToPixels(int x, int y, int cx, int cy, const CDialogBaseUnits& bu);
CRect DialogRectToPixels(const CDialogControl& ctrl, const CDialogBaseUnits& bu);
// Client size that shows the whole dialog: its converted right and bottom edges.
CSize DialogClientSize(const CDialogTemplate& tmpl, const CDialogBaseUnits& bu);
