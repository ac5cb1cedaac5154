// Fakes shared by the control tests: a panel that records notifications, a
// host site with scripted parent pixels, a paint target that records blits.
#pragma once

#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "framework/FontRasterizer.h"
#include "framework/PanelClient.h"

struct CNote {
  char kind;  // 'H' scroll, 'C' command
  int code, pos, id;
  bool operator==(const CNote&) const = default;
};

class CRecordingPanel : public CPanelClient {
 public:
  std::vector<CNote> notes;
  void OnCommand(int nID, int nCode) override { notes.push_back({'C', nCode, 0, nID}); }
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override { notes.push_back({'H', nSBCode, nPos, nCtrlID}); }
};

class CFakeSite : public CWindowSite {
 public:
  int nInvalidates = 0, nUpdates = 0, nCaptures = 0, nReleases = 0, nCopies = 0;
  bool bCanCopy = true;
  uint8_t nParentIndex = 77;
  CRect rcInParent{40, 30, 76, 66};
  CRect rcAsked;
  void Invalidate(const CRect*, bool) override { ++nInvalidates; }
  void UpdateWindow() override { ++nUpdates; }
  void SetCapture() override { ++nCaptures; }
  void ReleaseCapture() override { ++nReleases; }
  CSize GetClientSize() const override { return {rcInParent.Width(), rcInParent.Height()}; }
  CRect GetRectInParent() const override { return rcInParent; }
  bool CopyParentPixels(const CRect& rc, uint8_t* pDst, int nStride) override {
    ++nCopies;
    rcAsked = rc;
    if (!bCanCopy) return false;
    // Index nParentIndex everywhere but the top-left pixel, which is 78.
    for (int y = 0; y < rc.Height(); ++y)
      for (int x = 0; x < rc.Width(); ++x) pDst[y * nStride + x] = (x == 0 && y == 0) ? 78 : nParentIndex;
    return true;
  }
  void SetTimer(int, unsigned) override {}
  void KillTimer(int) override {}
  void SetScrollRange(int, int, int) override {}
  void SetScrollPos(int, int) override {}
};

class CRecordingTarget : public CPaintTarget {
 public:
  int nBlits = 0;
  CBitmapView last;
  void Blit(int, int, int, int, const CBitmapView& src, int, int) override {
    ++nBlits;
    last = src;
  }
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect&, uint8_t) override {}
};

inline CAppPalette* TestPalette() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return &p;
}

// Ink in every pixel of a 6 x 10 cell per character.
class CBlockFont : public CFontRasterizer {
 public:
  CSize GetTextExtent(EStockFont, const std::string& s, double) override { return {static_cast<int32_t>(s.size()) * 6, 10}; }
  void Render(EStockFont, const std::string&, double, uint8_t* pMask, int cx, int cy, int nStride) override {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) pMask[y * nStride + x] = 1;
  }
};

// Palette indices of the colours the controls use.
enum : int {
  kBlack = 0,
  kFace = 7,        // (192, 192, 192)
  kDarkGrey = 248,  // (128, 128, 128)
  kYellow = 251,
  kCyan = 254,
  kWhite = 255,
  kGrey102 = 234,
  kGrey165 = 239,
  kGrey51 = 230,
};
