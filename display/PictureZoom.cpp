/*
 * Keeps a picture's zoom as either a fit or a factor from 1/16 to 16, and turns it into scales,
 * settings text and window rectangles. The wheel, the commands and the stored factor go through
 * SetFactor, which limits them and ends fitting.
 */
#include "display/PictureZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

void CPictureZoom::SetFactor(double dFactor) {
  // Negated so that NaN, which fails every comparison, is refused along with zero and negatives.
  if (!(dFactor > 0.0)) return;
  m_dFactor = std::clamp(dFactor, kMinFactor, kMaxFactor);
  m_bFit = false;
}

double CPictureZoom::Scale(int w, int h, int cx, int cy) const {
  if (!m_bFit) return m_dFactor;
  if (w <= 0 || h <= 0 || cx <= 0 || cy <= 0) return 1.0;
  return std::clamp(std::min(static_cast<double>(cx) / w, static_cast<double>(cy) / h), kMinFactor, kMaxFactor);
}

void CPictureZoom::Wheel(int nDelta, double dShown) {
  if (nDelta == 0) return;
  // A notch is a quarter more or less; whole factors snap, so 1:1 and 2:1
  // are met on the way.
  const double dStep = std::pow(1.25, nDelta / 120.0);
  double d = (dShown > 0.0 ? dShown : m_dFactor) * dStep;
  const double dRound = std::round(d);
  // From 1.7 a notch in gives 2.125, which is within 0.16 of 2 and becomes 2.
  if (dRound >= 1.0 && std::fabs(d - dRound) < 0.08 * dRound) d = dRound;
  SetFactor(d);
}

bool CPictureZoom::Command(int nCmdID, double dShown) {
  switch (nCmdID) {
    case ID_VIEW_ZOOM_FIT: SetFit(); return true;
    case ID_VIEW_ZOOM_1: SetFactor(1.0); return true;
    case ID_VIEW_ZOOM_2: SetFactor(2.0); return true;
    case ID_VIEW_ZOOM_IN: Wheel(120, dShown); return true;
    case ID_VIEW_ZOOM_OUT: Wheel(-120, dShown); return true;
    default: return false;
  }
}

std::string CPictureZoom::ToString() const {
  if (m_bFit) return "fit";
  char sz[32];
  std::snprintf(sz, sizeof sz, "%.4g", m_dFactor);
  return sz;
}

bool CPictureZoom::FromString(const std::string& str) {
  if (str == "fit") {
    m_bFit = true;
    return true;
  }
  char* pEnd = nullptr;
  const double d = std::strtod(str.c_str(), &pEnd);
  // The number must take up the whole text, so "2x" is refused; 40 is accepted and limited to 16.
  if (str.empty() || !pEnd || *pEnd != '\0' || !(d > 0.0) || !std::isfinite(d)) return false;
  SetFactor(d);
  return true;
}

CRect PicturePlace(int w, int h, double d, int cx, int cy, int sx, int sy, bool bTop) {
  const int pw = std::max(1, static_cast<int>(std::lround(w * d)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * d)));
  // A picture 80 wide in a window of 100 starts at 10; one 300 wide scrolled by 50 starts at -50.
  const int x = pw < cx ? (cx - pw) / 2 : -sx;
  const int y = ph < cy ? (bTop ? 0 : (cy - ph) / 2) : -sy;
  return CRect(x, y, x + pw, y + ph);
}
