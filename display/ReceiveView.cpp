/*
 * Shows one picture at a time, the live reception or a file picked from the gallery, between a
 * status header and a strip of thumbnails. Changes of picture, zoom or window size go through
 * Relayout, which works out the scroll ranges from the shown scale, clamps the positions and asks
 * for a repaint. OnPaint draws panels and text into m_surface and blits them, then draws the
 * pictures on the target over the blitted parts. The live picture goes on being stored while a
 * gallery file is shown, so switching back needs no reload.
 */
#include "display/ReceiveView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "framework/AppPalette.h"
#include "display/SurfaceDC.h"

namespace {
constexpr COLORREF kPanel = PALETTERGB(192, 192, 192);
constexpr COLORREF kInk = PALETTERGB(0, 0, 0);
constexpr COLORREF kBack = PALETTERGB(64, 64, 64);
constexpr COLORREF kTrough = PALETTERGB(255, 255, 255);
constexpr COLORREF kGood = PALETTERGB(0, 170, 0);
constexpr COLORREF kFair = PALETTERGB(230, 200, 0);
constexpr COLORREF kBad = PALETTERGB(212, 0, 0);
constexpr COLORREF kTile = PALETTERGB(128, 128, 128);
constexpr COLORREF kSelected = PALETTERGB(0, 0, 255);
constexpr int kBarWidth = 60;
constexpr int kThumbBox = 80;
}  // namespace

CReceiveView::CReceiveView() = default;

CReceiveView::~CReceiveView() { QuibHost().WatchFolder(this, ""); }

void CReceiveView::SetSettingsSection(const std::string& strSection) {
  m_strSection = strSection;
  // A text that FromString refuses leaves the zoom as it was, so fitting has to be set here.
  if (!m_zoom.FromString(QuibHost().GetProfileString(m_strSection, "Zoom", "fit"))) m_zoom.SetFit();
  Relayout();
}

void CReceiveView::SaveZoom() {
  // Until SetSettingsSection has given a section, zoom changes last only as long as the view.
  if (!m_strSection.empty()) QuibHost().WriteProfileString(m_strSection, "Zoom", m_zoom.ToString());
}

void CReceiveView::OnPanelPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_surface.m_dc.SetScale(PixelRatio());
  // An empty client area still gets a 1 x 1 surface; OnPaint returns early for such a size.
  m_surface.Create(std::max(m_cx, 1), std::max(m_cy, 1), m_pPalette);
}

// Stores a view of the pixels, not a copy; pOwner is held with it to keep them alive. A caller
// that passes no owner must keep the pixels valid until the next SetPicture or ClearPicture. Going
// from 320 x 100 to 320 x 101 with the same owner is growth, while 320 x 100 to 320 x 20 is
// another picture.
void CReceiveView::SetPicture(const CColorPictureView& pic, std::shared_ptr<const void> pOwner, bool bGrowing) {
  // Another picture (not the same one grown by lines) is what the user wants
  // to see: it shows even over a gallery picture.
  const bool bNew = pic.nWidth != m_live.nWidth || pic.nHeight < m_live.nHeight || m_live.nHeight == 0 ||
                    (pOwner && pOwner != m_pLiveOwner);
  // A change of bGrowing alone also takes the Relayout path, even at the same size.
  const bool bResized = pic.nWidth != m_live.nWidth || pic.nHeight != m_live.nHeight || bGrowing != m_bGrowing;
  m_live = pic;
  m_pLiveOwner = std::move(pOwner);
  m_bGrowing = bGrowing;
  if (bNew && !m_bLive) {
    m_bLive = true;
    m_strShownFile.clear();
  }
  // While a gallery picture stays up, the new lines are stored but neither laid out nor painted.
  if (!m_bLive) return;
  // Same size means that only pixels changed, so the ranges and positions still hold and a repaint
  // is enough.
  if (!bResized) {
    Invalidate(false);
    return;
  }
  // Has to be read before Relayout moves the maximum. At position 200 of 200, a range grown to 230
  // would leave the view at 200, so SetScroll then takes it to 230. A reader who has scrolled up
  // is left where they are.
  const bool bFollow = FitsGrowing() && m_nScroll[1] >= m_nScrollMax[1];
  Relayout();
  if (bFollow) SetScroll(1, m_nScrollMax[1]);
}

void CReceiveView::ClearPicture() {
  if (!m_live.pBits && !m_pLiveOwner) return;
  // The view is emptied before its owner is let go, so m_live is not left pointing at pixels that
  // may be freed. A gallery picture on screen is not affected.
  m_live = CColorPictureView();
  m_pLiveOwner.reset();
  m_bGrowing = false;
  if (m_bLive) Relayout();
  Invalidate(false);
}

void CReceiveView::SetStatus(const SStatus& status) {
  const bool bChanged = status.strMode != m_status.strMode || status.strLines != m_status.strLines ||
                        std::fabs(status.dSync - m_status.dSync) > 0.005 ||
                        std::fabs(status.dLevelDb - m_status.dLevelDb) > 0.25;
  // Stored even when no repaint is asked for, so a paint for another reason draws the latest
  // values. A changed status invalidates just the header, not the picture.
  m_status = status;
  if (bChanged && m_pSite) {
    const CRect rc(0, 0, m_cx, Px(kHeaderHeight));
    m_pSite->Invalidate(&rc, false);
  }
}

void CReceiveView::ZoomFit() {
  m_zoom.SetFit();
  SaveZoom();
  Relayout();
}

void CReceiveView::ZoomFactor(double dFactor) {
  m_zoom.SetFactor(dFactor);
  SaveZoom();
  Relayout();
}

bool CReceiveView::ZoomCommand(int nCmdID) {
  // Steps in and out start from the zoom on screen, so the first step out of fitting goes on from
  // the fitted size instead of jumping to an old factor.
  if (!m_zoom.Command(nCmdID, ShownZoom())) return false;
  SaveZoom();
  Relayout();
  return true;
}

std::string CReceiveView::ZoomText() const {
  const int nPercent = static_cast<int>(std::lround(ShownZoom() * 100.0));
  if (!m_zoom.IsFit()) return std::to_string(nPercent) + " %";
  // Fitting nothing has no factor to tell.
  return PictureRect().IsRectEmpty() ? "Fit" : "Fit " + std::to_string(nPercent) + " %";
}

double CReceiveView::ShownScale() const {
  // A factor is of logical pixels; fitting fills the window's own.
  const CRect rc = PictureArea();
  // A growing picture's height is not its own yet: only its width fits.
  const int nFitHeight = FitsGrowing() && Shown().nWidth > 0 ? std::numeric_limits<int>::max() : rc.Height();
  const double d = m_zoom.Scale(Shown().nWidth, Shown().nHeight, rc.Width(), nFitHeight);
  // At a pixel ratio of 2, a factor of 1.0 covers 2 x 2 window pixels for each picture pixel. A
  // fitted scale is worked out from window pixels and must not be multiplied again.
  return m_zoom.IsFit() ? d : d * PixelRatio();
}

CRect CReceiveView::PictureArea() const {
  const int nHeader = Px(kHeaderHeight);
  // In a window too low for both header and gallery the picture area has height 0, never a
  // negative one.
  const int nBottom = std::max(nHeader, m_cy - Px(kGalleryHeight));
  return CRect(0, nHeader, m_cx, nBottom);
}

// Gets what PictureArea leaves; in a window lower than the header its height is not positive,
// which DrawGallery checks for.
CRect CReceiveView::GalleryArea() const { return CRect(0, PictureArea().bottom, m_cx, m_cy); }

CRect CReceiveView::PictureRect() const {
  const CRect area = PictureArea();
  const CColorPictureView& pic = Shown();
  if (pic.nWidth <= 0 || pic.nHeight <= 0) return CRect();
  CRect rc = PicturePlace(pic.nWidth, pic.nHeight, ShownScale(), area.Width(), area.Height(), m_nScroll[0],
                          m_nScroll[1], FitsGrowing());
  // PicturePlace counts from the corner of the picture area, so the result is moved to client
  // coordinates. When scrolled, the rectangle reaches beyond the area.
  return CRect(rc.left + area.left, rc.top + area.top, rc.right + area.left, rc.bottom + area.top);
}

// Has to follow any change of picture, zoom or window size, because SetScroll trusts m_nScrollMax
// as it finds it.
void CReceiveView::Relayout() {
  const CRect area = PictureArea();
  const CColorPictureView& pic = Shown();
  const double d = ShownScale();
  // Rounded as in PicturePlace, so the range matches the rectangle painted: 1000 pixels in an area
  // of 600 scroll from 0 to 400.
  const int pw = pic.nWidth > 0 ? static_cast<int>(std::lround(pic.nWidth * d)) : 0;
  const int ph = pic.nHeight > 0 ? static_cast<int>(std::lround(pic.nHeight * d)) : 0;
  m_nScrollMax[0] = ScrollExtent(pw, area.Width());
  m_nScrollMax[1] = ScrollExtent(ph, area.Height());
  for (int nBar = 0; nBar < 2; ++nBar) {
    // A smaller picture or a larger window can leave the old position beyond the new range.
    m_nScroll[nBar] = std::clamp(m_nScroll[nBar], 0, m_nScrollMax[nBar]);
    if (m_pSite) {
      m_pSite->SetScrollRange(nBar, 0, m_nScrollMax[nBar]);
      m_pSite->SetScrollPos(nBar, m_nScroll[nBar]);
    }
  }
  Redraw();
}

void CReceiveView::Redraw() { Invalidate(true); }

void CReceiveView::OnSize(int cx, int cy) {
  m_cx = cx;
  m_cy = cy;
  m_surface.m_dc.SetScale(PixelRatio());
  m_surface.Create(std::max(cx, 1), std::max(cy, 1), m_pPalette);
  Relayout();
}

bool CReceiveView::OnEraseBackground(CPaintTarget&) { return true; }  // the paint covers every pixel

void CReceiveView::DrawHeader(CSurfaceDC& dc) {
  const int nHeader = Px(kHeaderHeight);
  dc.FillSolidRect(CRect(0, 0, m_cx, nHeader), kPanel);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kInk);
  dc.SelectFont(EStockFont::DialogFont);
  // Right to left: the level meter, the sync bar, the zoom.
  int x = m_cx - Px(6);
  // x is the right edge of the space still free. Each call puts a bar and its label there and
  // moves x to the left of both, so the order of the calls is the order on screen from the right.
  auto bar = [&](const char* pszLabel, double dFill, COLORREF cr) {
    const CRect rcBar(x - Px(kBarWidth), Px(6), x, nHeader - Px(6));
    dc.FillSolidRect(rcBar, kTrough);
    const int w = static_cast<int>(std::clamp(dFill, 0.0, 1.0) * rcBar.Width());
    if (w > 0) dc.FillSolidRect(CRect(rcBar.left, rcBar.top, rcBar.left + w, rcBar.bottom), cr);
    const CSize sz = dc.GetTextExtent(pszLabel);
    dc.DrawText(pszLabel, CRect(rcBar.left - sz.cx - Px(4), 0, rcBar.left - Px(2), nHeader), DT_VCENTER | DT_SINGLELINE);
    x = rcBar.left - sz.cx - Px(14);
  };
  // Maps the range from the floor to 0 dB onto 0 to 1. With a floor of -40, for example, -10 dB
  // would fill three quarters; bar clamps what lies outside.
  const double dLevel = (m_status.dLevelDb - kLevelFloorDb) / -kLevelFloorDb;
  bar("Level", dLevel, m_status.dLevelDb > -3.0 ? kBad : m_status.dLevelDb > -12.0 ? kFair : kGood);
  // A negative dSync leaves the bar out, and the zoom text moves right into its place.
  if (m_status.dSync >= 0.0)
    bar("Sync", m_status.dSync, m_status.dSync >= 0.6 ? kGood : m_status.dSync >= 0.3 ? kFair : kBad);
  const std::string strZoom = ZoomText();
  const char* szZoom = strZoom.c_str();
  std::string strLeft;
  if (m_bLive) {
    strLeft = m_status.strMode;
    if (!m_status.strLines.empty()) strLeft += (strLeft.empty() ? "" : "   ") + m_status.strLines;
  } else {
    strLeft = m_strShownTitle;
  }
  // The zoom (which the View menu shows too) gives way to the mode and lines.
  const CSize szz = dc.GetTextExtent(szZoom);
  // The 18 is the left margin of 6 and the gap of 12 that is taken off x when the zoom is drawn.
  if (dc.GetTextExtent(strLeft).cx <= x - szz.cx - Px(18)) {
    dc.DrawText(szZoom, CRect(x - szz.cx, 0, x, nHeader), DT_VCENTER | DT_SINGLELINE);
    x -= szz.cx + Px(12);
  }
  // The right edge is held at the left margin, so the rectangle does not turn inside out when the
  // bars use up the width.
  dc.DrawText(strLeft, CRect(Px(6), 0, std::max(Px(6), x), nHeader), DT_VCENTER | DT_SINGLELINE);
  dc.SelectFont(EStockFont::System);
}

void CReceiveView::DrawGallery(CSurfaceDC& dc, CPaintTarget& target) {
  const CRect area = GalleryArea();
  if (area.Height() <= 0) return;
  dc.FillSolidRect(area, kPanel);
  dc.SelectFont(EStockFont::DialogFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kInk);
  const std::time_t tNow = std::time(nullptr);
  const int nTileWidth = Px(kTileWidth), nThumbBox = Px(kThumbBox);
  // Counts whole tiles, 3 for a width of 350 and tiles of 100, but at least one so that the live
  // tile is there.
  const int nTiles = std::max(1, m_cx / nTileWidth);
  std::vector<std::pair<CRect, const CPngPicture*>> thumbs;
  for (int k = 0; k < nTiles; ++k) {
    // Tile 0 is the live reception and does not move with the strip. With m_nGalleryFirst at 5,
    // tile 1 shows entry 5 and tile 2 entry 6. TileAt must number the tiles in the same way.
    const int i = k == 0 ? -1 : m_nGalleryFirst + k - 1;
    if (i >= static_cast<int>(m_gallery.Count())) break;
    const CRect rcTile(k * nTileWidth + Px(4), area.top + Px(4), (k + 1) * nTileWidth, area.bottom - Px(4));
    const CRect rcBox(rcTile.left + (rcTile.Width() - nThumbBox) / 2, rcTile.top + Px(2),
                      rcTile.left + (rcTile.Width() + nThumbBox) / 2, rcTile.top + Px(2) + nThumbBox);
    const bool bSelected = i < 0 ? m_bLive : !m_bLive && m_gallery.At(static_cast<size_t>(i)).strPath == m_strShownFile;
    // The whole tile is filled first and the panel colour laid inside it, which leaves a frame 2
    // wide in the selection colour.
    dc.FillSolidRect(rcTile, bSelected ? kSelected : kTile);
    dc.FillSolidRect(CRect(rcTile.left + Px(2), rcTile.top + Px(2), rcTile.right - Px(2), rcTile.bottom - Px(2)), kPanel);
    dc.FillSolidRect(rcBox, kBack);
    const CRect rcText1(rcTile.left + Px(3), rcBox.bottom + Px(1), rcTile.right - Px(3), rcBox.bottom + Px(14));
    const CRect rcText2(rcTile.left + Px(3), rcBox.bottom + Px(13), rcTile.right - Px(3), rcBox.bottom + Px(26));
    if (i < 0) {
      dc.SetTextColor(PALETTERGB(255, 255, 255));
      dc.DrawText("Live", rcBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      dc.SetTextColor(kInk);
      dc.DrawText("Reception", rcText1, DT_CENTER | DT_SINGLELINE);
      continue;
    }
    const CPictureGallery::SEntry& e = m_gallery.At(static_cast<size_t>(i));
    // A name too long for its tile keeps its end, where names differ.
    std::string strName = GalleryNameText(e.strName);
    if (dc.GetTextExtent(strName).cx > rcText1.Width()) {
      while (strName.size() > 1 && dc.GetTextExtent(".." + strName).cx > rcText1.Width()) strName.erase(0, 1);
      strName = ".." + strName;
    }
    dc.DrawText(strName, rcText1, DT_CENTER | DT_SINGLELINE);
    dc.DrawText(GalleryTimeText(e.tModified, tNow), rcText2, DT_CENTER | DT_SINGLELINE);
    const CPngPicture& t = m_gallery.Thumbnail(static_cast<size_t>(i));
    if (t.nWidth > 0 && t.nHeight > 0) {
      // The smaller ratio keeps the shape: 320 x 240 in a box of 80 gives 0.25, so 80 x 60 with 10
      // free above and below. A very flat picture still gets one pixel.
      const double d = std::min(static_cast<double>(nThumbBox) / t.nWidth, static_cast<double>(nThumbBox) / t.nHeight);
      const int w = std::max(1, static_cast<int>(t.nWidth * d)), h = std::max(1, static_cast<int>(t.nHeight * d));
      const CRect rc(rcBox.left + (nThumbBox - w) / 2, rcBox.top + (nThumbBox - h) / 2,
                     rcBox.left + (nThumbBox - w) / 2 + w, rcBox.top + (nThumbBox - h) / 2 + h);
      // Only noted here, because the blit below would cover a thumbnail drawn now.
      thumbs.emplace_back(rc, &t);
    }
  }
  // The message stands to the right of the live tile, so it needs room for more than that one.
  if (m_gallery.Count() == 0 && nTiles > 1) {
    const CRect rc(nTileWidth + Px(8), area.top, m_cx, area.bottom);
    dc.DrawText(m_gallery.Folder().empty() ? "Saved pictures show here." : "No pictures saved in " + m_gallery.Folder() + " yet.",
                rc, DT_VCENTER | DT_SINGLELINE);
  }
  dc.SelectFont(EStockFont::System);
  m_surface.BlitRegion(target, area.left, area.top, area.Width(), area.Height(), area.left, area.top);
  for (const auto& [rc, p] : thumbs) {
    // The rows are packed without padding, so the stride is the width times the channels.
    const CColorPictureView v{p->pixels.data(), p->nWidth, p->nHeight, p->nWidth * p->nChannels, p->nChannels};
    target.DrawPicture(rc, v, CRect(0, 0, p->nWidth, p->nHeight), true);
  }
}

void CReceiveView::OnPaint(CPaintTarget& target) {
  if (m_cx <= 0 || m_cy <= 0 || !m_surface.GetPixelPtr(0, 0)) return;
  CSurfaceDC& dc = m_surface.GetDC();
  DrawHeader(dc);
  const CRect area = PictureArea();
  dc.FillSolidRect(area, kBack);
  const CColorPictureView& pic = Shown();
  if (pic.pBits == nullptr || pic.nWidth <= 0) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(PALETTERGB(255, 255, 255));
    dc.SelectFont(EStockFont::DialogFont);
    dc.DrawText("The picture shows here as it is received.", area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectFont(EStockFont::System);
  }
  // Goes before the picture, which is drawn on the target and would be covered by a later blit.
  m_surface.BlitRegion(target, 0, 0, m_cx, area.bottom, 0, 0);
  if (pic.pBits && pic.nWidth > 0 && pic.nHeight > 0) {
    // Only the part inside the picture area; the header and gallery stay.
    const CRect rc = PictureRect();
    const double d = ShownScale();
    // Turns the area's edges into picture pixels, rounding outwards so that a pixel cut by an edge
    // is included. At scale 2 with rc.left at -51, 25.5 becomes column 25, which is drawn from
    // window pixel -1.
    const int sx0 = std::max(0, static_cast<int>(std::floor((area.left - rc.left) / d)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((area.top - rc.top) / d)));
    const int sx1 = std::min(pic.nWidth, static_cast<int>(std::ceil((area.right - rc.left) / d)));
    const int sy1 = std::min(pic.nHeight, static_cast<int>(std::ceil((area.bottom - rc.top) / d)));
    if (sx1 > sx0 && sy1 > sy0) {
      const CRect dst(rc.left + static_cast<int>(std::lround(sx0 * d)), rc.top + static_cast<int>(std::lround(sy0 * d)),
                      rc.left + static_cast<int>(std::lround(sx1 * d)), rc.top + static_cast<int>(std::lround(sy1 * d)));
      // Smoothed when made smaller; whole pixels stay sharp when made larger.
      target.DrawPicture(dst, pic, CRect(sx0, sy0, sx1, sy1), d < 1.0);
    }
  }
  // Comes last so that the strip covers any part of a bottom picture row that reaches below the
  // picture area.
  DrawGallery(dc, target);
}

// Answers -1 for the live tile, the entry's index for a gallery tile, and -2 where there is
// nothing to pick.
int CReceiveView::TileAt(CPoint pt) const {
  const CRect area = GalleryArea();
  if (!area.PtInRect(pt)) return -2;
  const int k = pt.x / Px(kTileWidth);
  if (k == 0) return -1;
  const int i = m_nGalleryFirst + k - 1;
  return i < static_cast<int>(m_gallery.Count()) ? i : -2;
}

void CReceiveView::OnLButtonDown(CPoint pt) {
  const int nTile = TileAt(pt);
  if (nTile == -1) {
    ShowLive();
    return;
  }
  if (nTile >= 0) {
    ShowGalleryPicture(static_cast<size_t>(nTile));
    return;
  }
  if (PictureArea().PtInRect(pt)) {
    // Dragging moves the picture.
    m_bDragging = true;
    m_ptDrag = pt;
    m_nDragScroll[0] = m_nScroll[0];
    m_nDragScroll[1] = m_nScroll[1];
    // Capture keeps the moves and the release coming when the pointer leaves the window during a
    // drag.
    if (m_pSite) m_pSite->SetCapture();
  }
}

void CReceiveView::OnMouseMove(CPoint pt) {
  if (!m_bDragging) return;
  // Worked out from where the drag began, not from the last move, so going past an end and back
  // again keeps the picture in step with the pointer. From position 100, a drag of 30 to the right
  // gives 70.
  SetScroll(0, m_nDragScroll[0] - (pt.x - m_ptDrag.x));
  SetScroll(1, m_nDragScroll[1] - (pt.y - m_ptDrag.y));
  Redraw();
}

void CReceiveView::OnLButtonUp(CPoint) {
  if (!m_bDragging) return;
  m_bDragging = false;
  if (m_pSite) m_pSite->ReleaseCapture();
}

bool CReceiveView::OnMouseWheel(CPoint pt, int nDelta) {
  if (GalleryArea().PtInRect(pt)) {
    // The strip moves by a tile a notch.
    const int nOld = m_nGalleryFirst;
    // Turning towards the user moves on to later entries: -120 takes the first entry from 3 to 4.
    // The last entry can still be first in the strip, and an empty gallery gives 0.
    m_nGalleryFirst = std::clamp(m_nGalleryFirst - nDelta / 120, 0, std::max(0, static_cast<int>(m_gallery.Count()) - 1));
    if (nOld != m_nGalleryFirst) Redraw();
    return true;
  }
  const CRect area = PictureArea();
  if (!area.PtInRect(pt)) return false;
  // Zooms about the pointer: the picture point under it stays there.
  const CRect rcOld = PictureRect();
  const double dOld = ShownScale();
  m_zoom.Wheel(nDelta, ShownZoom());
  SaveZoom();
  const double dNew = ShownScale();
  const double fx = (pt.x - rcOld.left) / dOld, fy = (pt.y - rcOld.top) / dOld;
  // Sets the new ranges first, since SetScroll clamps to them. With the area at 0, the pointer at
  // 100 and the picture's left edge at -100, going from 1.0 to 1.25 gives fx = 200 and a scroll of
  // 250 - 100 = 150. A picture without a scroll range stays where PicturePlace puts it.
  Relayout();
  SetScroll(0, static_cast<int>(std::lround(fx * dNew - (pt.x - area.left))));
  SetScroll(1, static_cast<int>(std::lround(fy * dNew - (pt.y - area.top))));
  Redraw();
  return true;
}

bool CReceiveView::OnKeyDown(EKey eKey) {
  const CRect area = PictureArea();
  switch (eKey) {
    // Both bars take the same codes; on bar 0, up means left and down means right.
    case EKey::Left: Scroll(0, SB_LINEUP, 0); return true;
    case EKey::Right: Scroll(0, SB_LINEDOWN, 0); return true;
    case EKey::Up: Scroll(1, SB_LINEUP, 0); return true;
    case EKey::Down: Scroll(1, SB_LINEDOWN, 0); return true;
    case EKey::PageUp: Scroll(1, SB_PAGEUP, 0); return true;
    case EKey::PageDown: Scroll(1, SB_PAGEDOWN, 0); return true;
    case EKey::Home: Scroll(1, SB_TOP, 0); return true;
    case EKey::End: Scroll(1, SB_BOTTOM, 0); return true;
  }
  (void)area;
  return false;
}

void CReceiveView::OnHScroll(int nSBCode, int nPos) { Scroll(0, nSBCode, nPos); }
void CReceiveView::OnVScroll(int nSBCode, int nPos) { Scroll(1, nSBCode, nPos); }

void CReceiveView::Scroll(int nBar, int nSBCode, int nPos) {
  const CRect area = PictureArea();
  // A tenth of the old view stays in sight as a guide: an area 500 high pages by 450. The minimum
  // of 1 keeps the keys working in a tiny area.
  const int nPage = std::max(1, (nBar ? area.Height() : area.Width()) * 9 / 10);
  const int nLine = Px(16);
  int p = m_nScroll[nBar];
  switch (nSBCode) {
    case SB_LINEUP: p -= nLine; break;
    case SB_LINEDOWN: p += nLine; break;
    case SB_PAGEUP: p -= nPage; break;
    case SB_PAGEDOWN: p += nPage; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: p = nPos; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = m_nScrollMax[nBar]; break;
    // Other codes change nothing, so they cause no repaint either.
    default: return;
  }
  SetScroll(nBar, p);
  Redraw();
}

// Keeps the position within the range for all callers and passes it to the scroll bar. It asks for
// no repaint, so a caller can set both bars and redraw once.
void CReceiveView::SetScroll(int nBar, int nPos) {
  m_nScroll[nBar] = std::clamp(nPos, 0, m_nScrollMax[nBar]);
  if (m_pSite) m_pSite->SetScrollPos(nBar, m_nScroll[nBar]);
}

void CReceiveView::SetGalleryFolder(const std::string& strFolder) {
  // Setting the same folder again keeps the strip's position and skips the scan.
  if (strFolder == m_gallery.Folder()) return;
  m_gallery.SetFolder(strFolder);
  m_nGalleryFirst = 0;
  QuibHost().WatchFolder(this, strFolder);
  RescanGallery();
}

void CReceiveView::RescanGallery() {
  if (m_gallery.Rescan()) {
    // Files may have gone: a strip starting at entry 9 with 5 entries left goes back to entry 4.
    m_nGalleryFirst = std::min(m_nGalleryFirst, std::max(0, static_cast<int>(m_gallery.Count()) - 1));
    Redraw();
  }
}

void CReceiveView::OnFolderChanged() { RescanGallery(); }

bool CReceiveView::ShowGalleryPicture(size_t i) {
  if (i >= m_gallery.Count()) return false;
  const CPictureGallery::SEntry& e = m_gallery.At(i);
  CPngPicture pic;
  // Reads into a local picture, so a file that fails to load or has another channel count leaves
  // what is shown untouched.
  if (!ReadPngFile(e.strPath, pic) || (pic.nChannels != 1 && pic.nChannels != 3)) return false;
  m_filePic = std::move(pic);
  // Points into m_filePic, so it is set after the move and must be set again whenever m_filePic is
  // replaced.
  m_file = CColorPictureView{m_filePic.pixels.data(), m_filePic.nWidth, m_filePic.nHeight,
                             m_filePic.nWidth * m_filePic.nChannels, m_filePic.nChannels};
  // The path marks the selected tile in DrawGallery, where equal names could not be told apart.
  m_strShownFile = e.strPath;
  m_strShownTitle = e.strName + "   " + GalleryTimeText(e.tModified, std::time(nullptr)) + "   (Live: back to the reception)";
  m_bLive = false;
  Relayout();
  return true;
}

// SetPicture has kept m_live up to date meanwhile, so only the layout has to be redone for its
// size.
void CReceiveView::ShowLive() {
  m_bLive = true;
  m_strShownFile.clear();
  Relayout();
}
