/*
 * Fetches the parent's pixels into a temporary buffer first, so the surface is written only after
 * the site has succeeded.
 */
#include "controls/ControlUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool CaptureParentBackground(CWindowSite* pSite, CDIBSurface& surface) {
  int w = surface.GetWidth(), h = surface.GetHeight();
  if (w <= 0 || h <= 0) return false;
  if (pSite) {
    CRect rc = pSite->GetRectInParent();
    // Resized to the surface, so the copy matches the buffer's w bytes per row.
    rc.right = rc.left + w;
    rc.bottom = rc.top + h;
    std::vector<uint8_t> buf(static_cast<size_t>(w) * h);
    if (pSite->CopyParentPixels(rc, buf.data(), w)) {
      for (int y = 0; y < h; ++y)
        if (uint8_t* p = surface.GetPixelPtr(0, y)) std::memcpy(p, buf.data() + static_cast<size_t>(y) * w, w);
      return true;
    }
  }
  surface.Fill(surface.m_dc.MapColor(kPanelFaceColour));
  return false;
}
