// End to end: a BMP file read by quib-run through Bitmap Image File, the
// Image Stretcher and/or the Image Shifter into the Image Viewer, saved with
// --save-image and compared pixel for pixel with the transform done here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionDIBFile.h"
#include "modules/imaging/ActionImageShift.h"
#include "modules/imaging/ActionImageStretch.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

// Colours of the palette's colour cube, so that the viewer keeps them exactly.
RGBQUAD CubeColour(int i) {
  static const uint8_t kLevels[6] = {0, 42, 85, 127, 170, 212};
  return {kLevels[i % 6], kLevels[(i / 6) % 6], kLevels[(i / 36) % 6], 0};
}

struct CPicture {
  int nWidth = 0, nHeight = 0;
  std::vector<RGBQUAD> pixels;  // top row first
  RGBQUAD At(int x, int y) const { return pixels[static_cast<size_t>(y * nWidth + x)]; }
};

// 13 x 9 pixels of 8 bits: index (7 x + 31 y) mod 200 of a table of cube colours.
constexpr int kWidth = 13, kHeight = 9;
int IndexAt(int x, int y) { return (x * 7 + y * 31) % 200; }

CPicture Original() {
  CPicture p{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.pixels.push_back(CubeColour(IndexAt(x, y)));
  return p;
}

// Stored bottom-up with a full colour table, as a writer of the format lays it out.
std::vector<uint8_t> OriginalBmp() {
  CBytes b;
  const int nRow = (kWidth + 3) / 4 * 4;
  const uint32_t nOff = 14 + 40 + 1024;
  b.Raw("BM").I32(static_cast<int32_t>(nOff + nRow * kHeight)).I32(0).I32(static_cast<int32_t>(nOff));
  b.I32(40).I32(kWidth).I32(kHeight).U16(1).U16(8).I32(0).I32(0).I32(0).I32(0).I32(256).I32(0);
  for (int i = 0; i < 256; ++i) {
    RGBQUAD q = CubeColour(i);
    b.U8(q.rgbBlue).U8(q.rgbGreen).U8(q.rgbRed).U8(0);
  }
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < nRow; ++x) b.U8(x < kWidth ? static_cast<uint8_t>(IndexAt(x, y)) : 0);
  return b.v;
}

CPicture Stretched(const CPicture& p, int nPercent) {
  CPicture o;
  if (nPercent > 100) {
    const int k = nPercent / 100;
    o.nWidth = p.nWidth * k;
    o.nHeight = p.nHeight * k;
    for (int y = 0; y < o.nHeight; ++y)
      for (int x = 0; x < o.nWidth; ++x) o.pixels.push_back(p.At(x / k, y / k));
  } else {
    const int k = 100 / nPercent;
    // Lines k, 2k, ... (counted from 1) pass, their pixels 0, k, 2k, ...
    o.nWidth = p.nWidth / k;
    o.nHeight = p.nHeight / k;
    for (int y = 0; y < o.nHeight; ++y)
      for (int x = 0; x < o.nWidth; ++x) o.pixels.push_back(p.At(x * k, y * k + k - 1));
  }
  return o;
}

CPicture Shifted(const CPicture& p, int s, bool bMirror) {
  CPicture o{p.nWidth, p.nHeight, {}};
  for (int y = 0; y < p.nHeight; ++y)
    for (int x = 0; x < p.nWidth; ++x) {
      const int i = bMirror ? p.nWidth - 1 - x : x;
      o.pixels.push_back(p.At((i + s) % p.nWidth, y));
    }
  return o;
}

struct CChainCase {
  const char* pszName;
  // Inserts the processors between the source and the viewer.
  std::function<void(CQuibDoc&, CAction* pBefore)> insert;
  std::function<CPicture(const CPicture&)> expected;
  // The run ends at the step after the source's last row; lines still queued
  // for the viewer then (enlarged pictures make more lines than the viewer
  // takes per step) are not shown.
  bool bTailMayBeLost = false;
};

CAction* Stretcher(int32_t nScale) {
  auto* p = new CActionImageStretch;
  p->m_nScale = nScale;
  return p;
}

CAction* Shifter(int32_t nShift, int32_t bReverse, int32_t nWidth) {
  auto* p = new CActionImageShift;
  p->m_nShift = nShift;
  p->m_bReverse = bReverse;
  p->m_nLineWidth = nWidth;
  return p;
}

class BitmapChain : public ::testing::TestWithParam<CChainCase> {};

TEST_P(BitmapChain, SavedPictureIsTheTransformedFile) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const std::string strIn = dir / "in.bmp", strDoc = dir / "chain.quib", strOut = dir / "out.bmp";
  WriteBytes(strIn, OriginalBmp());
  const CPicture expected = GetParam().expected(Original());
  int nViewStep = 0;
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    CAction* pEnd = doc.m_list.GetAt(0);
    auto* pSource = new CActionDIBFile;
    pSource->m_strPath = strIn;
    pSource->m_strFileTitle = "in.bmp";
    doc.m_list.Insert(pSource, pEnd);
    GetParam().insert(doc, pEnd);
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = expected.nHeight;
    doc.m_list.Insert(pView, pEnd);
    nViewStep = doc.m_list.Find(pView) + 1;
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::string strErr = dir / "err.txt";
  const std::string strCmd = "'" + kQuibRun + "' '" + strDoc + "' --save-image " + std::to_string(nViewStep) + "='" +
                             strOut + "' 2>'" + strErr + "' >'" + std::string(dir / "out.txt") + "'";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  auto err = ReadBytes(strErr);
  EXPECT_EQ(std::string(err.begin(), err.end()), "");
  // "N steps, M records at the end, ...": the viewer passes on every line it shows.
  auto summary = ReadBytes(dir / "out.txt");
  const std::string strSummary(summary.begin(), summary.end());
  const size_t nAt = strSummary.find(" steps, ");
  ASSERT_NE(nAt, std::string::npos) << strSummary;
  const int nShown = std::atoi(strSummary.c_str() + nAt + 8);
  if (GetParam().bTailMayBeLost) {
    std::printf("%d of %d lines reached the viewer\n", nShown, expected.nHeight);
    EXPECT_GT(nShown, expected.nHeight / 2);
    EXPECT_LE(nShown, expected.nHeight);
  } else {
    EXPECT_EQ(nShown, expected.nHeight);
  }

  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(strOut));
  ASSERT_EQ(dib.GetBitCount(), 8);
  ASSERT_EQ(dib.GetWidth(), expected.nWidth);
  ASSERT_EQ(dib.GetHeight(), expected.nHeight);
  int nWrong = 0;
  for (int y = 0; y < nShown; ++y)
    for (int x = 0; x < expected.nWidth; ++x) {
      const RGBQUAD c = dib.GetColorTable()[*dib.GetPixelPtr(x, y)];
      const RGBQUAD e = expected.At(x, y);
      if (c.rgbRed != e.rgbRed || c.rgbGreen != e.rgbGreen || c.rgbBlue != e.rgbBlue) {
        if (++nWrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
  EXPECT_EQ(nWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, BitmapChain,
    ::testing::Values(
        CChainCase{"Unchanged", [](CQuibDoc&, CAction*) {}, [](const CPicture& p) { return p; }},
        CChainCase{"Stretch200", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Stretcher(2048), pEnd); },
                   [](const CPicture& p) { return Stretched(p, 200); }, true},
        CChainCase{"Stretch400", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Stretcher(4096), pEnd); },
                   [](const CPicture& p) { return Stretched(p, 400); }, true},
        CChainCase{"Stretch50", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Stretcher(512), pEnd); },
                   [](const CPicture& p) { return Stretched(p, 50); }},
        CChainCase{"Stretch25", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Stretcher(256), pEnd); },
                   [](const CPicture& p) { return Stretched(p, 25); }},
        CChainCase{"Shift5", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Shifter(5, 0, kWidth), pEnd); },
                   [](const CPicture& p) { return Shifted(p, 5, false); }},
        CChainCase{"Shift5Pervert", [](CQuibDoc& d, CAction* pEnd) { d.m_list.Insert(Shifter(5, 1, kWidth), pEnd); },
                   [](const CPicture& p) { return Shifted(p, 5, true); }},
        // The shifter set to half of 512 meets lines of 26: it shifts by 13.
        CChainCase{"Stretch200ThenShiftHalf",
                   [](CQuibDoc& d, CAction* pEnd) {
                     d.m_list.Insert(Stretcher(2048), pEnd);
                     d.m_list.Insert(Shifter(256, 0, 512), pEnd);
                   },
                   [](const CPicture& p) { return Shifted(Stretched(p, 200), 13, false); }, true},
        CChainCase{"ShiftPervertThenStretch50",
                   [](CQuibDoc& d, CAction* pEnd) {
                     d.m_list.Insert(Shifter(3, 1, kWidth), pEnd);
                     d.m_list.Insert(Stretcher(512), pEnd);
                   },
                   [](const CPicture& p) { return Stretched(Shifted(p, 3, true), 50); }}),
    [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
