// How a picture is scaled into a window: to fit the window, or by a factor
// (1:1, 2:1, or where the wheel took it), and the part of a scaled picture
// that a window smaller than it shows.
#pragma once

#include <string>

#include "framework/Types.h"

class CPictureZoom {
 public:
  static constexpr double kMinFactor = 1.0 / 16.0;
  static constexpr double kMaxFactor = 16.0;

  void SetFit() { m_bFit = true; }
  void SetFactor(double dFactor);
  bool IsFit() const { return m_bFit; }
  double Factor() const { return m_dFactor; }

  // Picture pixels to window pixels for a w x h picture in a cx x cy window.
  double Scale(int w, int h, int cx, int cy) const;
  // One wheel turn of nDelta (120 a notch, positive: closer) from the scale
  // now shown; leaves fitting.
  void Wheel(int nDelta, double dShown);

  // The zoom commands of the View menu (ID_VIEW_ZOOM_*), from the scale now
  // shown; FALSE for another command.
  bool Command(int nCmdID, double dShown);

  // "fit" or the factor, for the application's settings.
  std::string ToString() const;
  // FALSE (and unchanged) for a text that is neither.
  bool FromString(const std::string& str);

 private:
  bool m_bFit = true;
  double m_dFactor = 1.0;
};

// Where a w x h picture at scale d lands in a cx x cy window scrolled by
// (sx, sy) window pixels: centred when it is smaller than the window, or at
// the top (bTop) when it is shorter.
CRect PicturePlace(int w, int h, double d, int cx, int cy, int sx, int sy, bool bTop = false);
// The scroll range (0 .. the returned value) that shows every part of a
// picture of nExtent window pixels in a window of nClient pixels.
inline int ScrollExtent(int nExtent, int nClient) { return nExtent > nClient ? nExtent - nClient : 0; }
