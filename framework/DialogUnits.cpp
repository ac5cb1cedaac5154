/*
 * Turns dialog units into pixels, a horizontal unit being a quarter of bu.cx and a vertical one an
 * eighth of bu.cy, and works out the font figures behind such base units.
 */
#include "framework/DialogUnits.h"

#include <cstdint>

CDialogFontSpec DialogFontOf(const CDialogTemplate& tmpl) {
  if (tmpl.strFontFace.empty()) return {"System", 10};
  return {tmpl.strFontFace, tmpl.nPointSize};
}

int DialogCharHeight(int nPointSize, int nDpiY) {
  // There are 72 points to the inch: 10 points at 96 dpi give 960 / 72, cut to 13.
  return static_cast<int>(static_cast<int64_t>(nPointSize) * nDpiY / 72);
}

int DialogAverageCharWidth(bool bFixedPitch, int nWidthOf52Letters, int nFontAveCharWidth) {
  if (bFixedPitch) return nFontAveCharWidth;
  // A width of 364 gives 365 / 52 = 7, plus 1 makes 8.
  return (nWidthOf52Letters + 1) / 52 + 1;
}

int DialogUnitsToPixelsX(int nUnits, const CDialogBaseUnits& bu) {
  return static_cast<int>(static_cast<int64_t>(nUnits) * bu.cx / 4);
}

int DialogUnitsToPixelsY(int nUnits, const CDialogBaseUnits& bu) {
  return static_cast<int>(static_cast<int64_t>(nUnits) * bu.cy / 8);
}

CRect DialogRectToPixels(int x, int y, int cx, int cy, const CDialogBaseUnits& bu) {
  // Converts edges, not sizes, so neighbouring controls meet without gaps: with bu.cx 7, x 1 and
  // cx 1 span pixels 1 to 3.
  return CRect(DialogUnitsToPixelsX(x, bu), DialogUnitsToPixelsY(y, bu), DialogUnitsToPixelsX(x + cx, bu),
               DialogUnitsToPixelsY(y + cy, bu));
}

CRect DialogRectToPixels(const CDialogControl& ctrl, const CDialogBaseUnits& bu) {
  return DialogRectToPixels(ctrl.x, ctrl.y, ctrl.cx, ctrl.cy, bu);
}

CSize DialogClientSize(const CDialogTemplate& tmpl, const CDialogBaseUnits& bu) {
  CRect rc = DialogRectToPixels(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy, bu);
  // These are the far edges, so the template's x and y count towards the size.
  return {rc.right, rc.bottom};
}
