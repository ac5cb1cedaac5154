// What a receiver shows while it works: the picture in hand in its own
// colours, scaled to fit the window or zoomed (1:1, 2:1, the wheel) with
// scroll bars that move over it, a header with the mode, the line count, a
// sync-quality bar and an input level meter, and along the bottom the
// pictures saved in the receiver's folder, newest first; a click on one
// shows it, a click on "Live" goes back to the reception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/CoreWindow.h"
#include "framework/Host.h"
#include "display/DIBSurface.h"
#include "pictures/PictureGallery.h"
#include "display/PictureZoom.h"

class CReceiveView : public CCoreWindow, public CFolderClient {
 public:
  struct SStatus {
    std::string strMode;       // "Martin 1 (VIS 44)", "Waiting for a picture"...
    std::string strLines;      // "Lines 120 of 256"
    double dSync = -1.0;       // 0 .. 1; below 0: no bar
    double dLevelDb = -200.0;  // input level, dB of full scale
  };

  // Heights of the header and of the gallery strip, logical pixels (the
  // window has PixelRatio() times as many of its own).
  static constexpr int kHeaderHeight = 22;
  static constexpr int kGalleryHeight = 118;
  static constexpr int kTileWidth = 104;
  static constexpr int kLevelFloorDb = -60;

  CReceiveView();
  ~CReceiveView() override;

  // Where the zoom is kept between runs of the program (the application's
  // settings): section strSection, key "Zoom". Reads it now.
  void SetSettingsSection(const std::string& strSection);

  // The picture being received (or the last one); pOwner keeps its pixels
  // alive while they are shown. Its rows below nRows have not come yet.
  // A picture that grows by rows while it is received (a chart of no set
  // length) is fitted to the width from the top while bGrowing, so the rows
  // in hand are shown at once at the size the full picture will have; the
  // newest rows stay in view while the view is at the bottom.
  void SetPicture(const CColorPictureView& pic, std::shared_ptr<const void> pOwner, bool bGrowing = false);
  void ClearPicture();
  void SetStatus(const SStatus& status);
  const SStatus& Status() const { return m_status; }

  // Zoom commands; each is stored in the settings.
  void ZoomFit();
  void ZoomFactor(double dFactor);
  // A View menu zoom command; FALSE for another command.
  bool ZoomCommand(int nCmdID);
  const CPictureZoom& Zoom() const { return m_zoom; }
  // Picture pixels to window pixels as shown now.
  double ShownScale() const;
  // The same to logical pixels: the zoom the user sees ("100 %" is 1:1).
  double ShownZoom() const { return ShownScale() / PixelRatio(); }
  // The header's zoom: "Fit 117 %", "200 %", "Fit" with no picture.
  std::string ZoomText() const;

  // The gallery follows this folder ("" none).
  void SetGalleryFolder(const std::string& strFolder);
  // Reads the folder again (after the receiver saved a picture).
  void RescanGallery();
  CPictureGallery& Gallery() { return m_gallery; }
  // Shows the gallery's picture i (FALSE when it cannot be read), or the
  // live picture again.
  bool ShowGalleryPicture(size_t i);
  void ShowLive();
  bool IsLive() const { return m_bLive; }
  const std::string& ShownFile() const { return m_strShownFile; }

  // Where things are in the window now.
  CRect PictureArea() const;
  CRect PictureRect() const;  // the scaled picture, in window pixels
  CRect GalleryArea() const;
  // The gallery tile at pt: -1 "Live", 0.. an entry, -2 none.
  int TileAt(CPoint pt) const;
  int GetScrollPos(int nBar) const { return m_nScroll[nBar & 1]; }

  // CCoreWindow
  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;
  bool OnMouseWheel(CPoint pt, int nDelta) override;
  void OnHScroll(int nSBCode, int nPos) override;
  void OnVScroll(int nSBCode, int nPos) override;
  void OnPanelPalette(CAppPalette* pPalette) override;
  bool TakesFocus() const override { return true; }
  // Header, frames and captions at the screen's resolution; a zoom of 1:1
  // stays a picture pixel to a logical pixel.
  bool DrawsInDevicePixels() const override { return true; }
  bool OnKeyDown(EKey eKey) override;

  // CFolderClient
  void OnFolderChanged() override;

 private:
  const CColorPictureView& Shown() const { return m_bLive ? m_live : m_file; }
  // Fitting a live picture that is still growing: to the width, from the top.
  bool FitsGrowing() const { return m_bLive && m_bGrowing && m_zoom.IsFit(); }
  void Relayout();
  void Scroll(int nBar, int nSBCode, int nPos);
  void SetScroll(int nBar, int nPos);
  void SaveZoom();
  void DrawHeader(CSurfaceDC& dc);
  void DrawGallery(CSurfaceDC& dc, CPaintTarget& target);
  void Redraw();
  // A fixed length in logical pixels, in the window's.
  int Px(int n) const { return m_surface.m_dc.Scaled(n); }

  int m_cx = 0, m_cy = 0;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_surface;  // header, frames and captions in palette colours
  CPictureZoom m_zoom;
  std::string m_strSection;
  int m_nScroll[2] = {0, 0};
  int m_nScrollMax[2] = {0, 0};

  CColorPictureView m_live;
  std::shared_ptr<const void> m_pLiveOwner;
  bool m_bGrowing = false;
  bool m_bLive = true;
  CColorPictureView m_file;
  CPngPicture m_filePic;
  std::string m_strShownFile;
  std::string m_strShownTitle;
  SStatus m_status;

  CPictureGallery m_gallery;
  int m_nGalleryFirst = 0;  // first entry shown in the strip
  bool m_bDragging = false;
  CPoint m_ptDrag{};
  int m_nDragScroll[2] = {0, 0};
};
