/*
 * Checks the image stretcher, which enlarges or reduces a picture by a scale counted in 1024ths,
 * so that 1024 leaves it as it is. It works in both directions: pixels are repeated or dropped
 * within a line, and whole lines are repeated or dropped in the queue. CStretchRun sets the scale,
 * starts the action and returns whatever one input line puts out, which may be no record, one or
 * several. The action counts lines between calls when reducing, so the order of Feed calls within
 * a run matters. Other tests cover the selector on the panel and the settings block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/RegisterControls.h"
#include "controls/UpDnCtl.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionImageStretch.h"
#include "modules/imaging/ImageStretchDialog.h"

namespace {

class CCountingObserver : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override {
    // Hints other than 1 are let pass uncounted.
    if (nHint == 1) ++m_nChanges;
  }
  int m_nChanges = 0;
};

// A line of n elements 100, 101, ... of the given picture type.
CDspRecordRef Line(int32_t n, int32_t nType = dspPALETTEINDEX) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, nType);
  r->m_nCount = n;
  // Value minus 100 is the source position, and no pixel is 0, so one that was never written
  // stands out.
  for (int32_t i = 0; i < n; ++i) r->Indices()[i] = 100u + static_cast<uint32_t>(i);
  return r;
}

std::vector<uint32_t> Elements(const CDspRecordRef& r) {
  return std::vector<uint32_t>(r->Indices(), r->Indices() + r->m_nCount);
}

struct CStretchRun {
  CScopedHeadlessHost host;
  CActionImageStretch stretch;
  explicit CStretchRun(int32_t nScale) {
    host->m_bQuiet = true;
    // The scale is in place before Start, so the run begins with it.
    stretch.m_nScale = nScale;
    EXPECT_TRUE(stretch.Start(2, true));
  }
  // Empties the output queue, so records left from one line can't be counted with the next.
  std::vector<CDspRecordRef> Feed(const CDspRecordRef& r) {
    stretch.m_qIn.AddTail(r);
    EXPECT_TRUE(stretch.Process(2, 0));
    std::vector<CDspRecordRef> v;
    while (!stretch.m_qOut.IsEmpty()) {
      CDspRecordRef o;
      stretch.m_qOut.RemoveHead(o);
      v.push_back(o);
    }
    return v;
  }
};

TEST(ImageStretch, NamesAndTitles) {
  CScopedHeadlessHost host;
  CActionImageStretch s;
  EXPECT_STREQ(s.GetName(), "Image Stretcher");
  EXPECT_STREQ(s.GetDescription(), "This stretches the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects.");
  // The title shows scale * 100 / 1024: 256 gives 25.
  for (auto [nScale, pszTitle] :
       {std::pair{4096, "Stretch - 400 %"}, std::pair{2048, "Stretch - 200 %"}, std::pair{1024, "Stretch - 100 %"},
        std::pair{512, "Stretch - 50 %"}, std::pair{256, "Stretch - 25 %"}}) {
    s.m_nScale = nScale;
    EXPECT_STREQ(s.GetTitle(), pszTitle);
  }
}

TEST(ImageStretch, HundredPercentPassesTheRecordItself) {
  CStretchRun run(1024);
  CDspRecordRef in = Line(5, dspRGBQUAD);
  auto out = run.Feed(in);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Get(), in.Get());
}

TEST(ImageStretch, EnlargingRepeatsPixelsAndQueuesOneRecordKTimes) {
  for (int32_t nType : {dspRGBQUAD, dspPALETTEINDEX}) {
    CStretchRun run(2048);
    auto out = run.Feed(Line(320, nType));
    ASSERT_EQ(out.size(), 2u);
    // Both entries are the same record, not copies, so a later step that wrote into one would
    // change the other too.
    EXPECT_EQ(out[0].Get(), out[1].Get());
    EXPECT_EQ(out[0]->m_nType, nType);
    ASSERT_EQ(out[0]->m_nCount, 640);
    // Output pixels 6 and 7 both come from source pixel 3, which holds 103.
    for (int i = 0; i < 640; ++i) ASSERT_EQ(out[0]->Indices()[i], 100u + static_cast<uint32_t>(i / 2)) << i;
  }
  CStretchRun run(4096);
  auto out = run.Feed(Line(3));
  // At 400 % three pixels become twelve, and the line is queued four times.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(Elements(out[3]), (std::vector<uint32_t>{100, 100, 100, 100, 101, 101, 101, 101, 102, 102, 102, 102}));
}

TEST(ImageStretch, ReducingKeepsEveryKthPixelOfEveryKthLine) {
  {
    CStretchRun run(256);
    // At 25 % the first three lines of each four give nothing; the fourth comes out, holding
    // pixels 0, 4, 8 and so on up to 316.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(run.Feed(Line(320)).empty()) << "line " << i + 1;
    auto out = run.Feed(Line(320));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0]->m_nCount, 80);
    for (int j = 0; j < 80; ++j) ASSERT_EQ(out[0]->Indices()[j], 100u + 4u * static_cast<uint32_t>(j));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(run.Feed(Line(320)).empty());
    EXPECT_EQ(run.Feed(Line(320)).size(), 1u);  // the 8th
  }
  CStretchRun run(512);
  EXPECT_TRUE(run.Feed(Line(5)).empty());
  // The two lines differ in type, and the record put out has the type of the line that completes
  // the pair.
  auto out = run.Feed(Line(5, dspRGBQUAD));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->m_nType, dspRGBQUAD);
  // Five pixels halved give 5 / 2 = 2, taken from positions 0 and 2; the last pixel has no partner
  // and is dropped.
  EXPECT_EQ(Elements(out[0]), (std::vector<uint32_t>{100, 102}));
  // Start counts the lines afresh.
  EXPECT_TRUE(run.stretch.Start(2, true));
  EXPECT_TRUE(run.Feed(Line(5)).empty());
}

TEST(ImageStretch, RefusalsAndWrongRecords) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionImageStretch s;
  EXPECT_FALSE(s.Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  // Emptied so that the count of one below can only mean the wrong record's message.
  host->ClearMessages();
  ASSERT_TRUE(s.Start(2, true));
  EXPECT_TRUE(s.Process(2, 0));  // nothing waiting
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(4, dspDOUBLE);
  r->m_nCount = 4;
  s.m_qIn.AddTail(r);
  EXPECT_FALSE(s.Process(2, 0));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This process needs a DSP image for its input.");
  EXPECT_TRUE(s.m_qOut.IsEmpty());
}

TEST(ImageStretch, SelectorSetsTheScaleAndShowsTheStoredOne) {
  CScopedHeadlessHost host;
  RegisterControlClasses();
  CActionImageStretch s;
  s.m_nScale = 4096;  // as read from a document
  CCountingObserver obs;
  // Attached before the panel is made, so notices raised while the controls are set up would be
  // counted too; hence the lower bound of four further down.
  s.SetObserver(&obs);
  s.CreatePanel();
  CUpDnCtl* pSel = s.FindSelector();
  ASSERT_TRUE(pSel);
  EXPECT_EQ(pSel->GetList(), "400 %|200 %|100 %|50 %|25 %");
  EXPECT_EQ(pSel->GetButton(0).strCaption, "In");
  EXPECT_EQ(pSel->GetButton(1).strCaption, "Out");
  EXPECT_EQ(pSel->GetIndex(), 0);
  EXPECT_EQ(pSel->GetWindowText(), "400 %");
  // Showing the stored scale must not write another one back.
  EXPECT_EQ(s.m_nScale, 4096);
  const int32_t kExpected[] = {2048, 1024, 512, 256};
  for (int32_t nScale : kExpected) {
    // The second button walks down the list, from 400 % towards 25 %, and the first walks back up.
    pSel->OnButtonClicked(CUpDnCtl::kSecondButtonID);
    EXPECT_EQ(s.m_nScale, nScale);
  }
  EXPECT_STREQ(s.GetTitle(), "Stretch - 25 %");
  EXPECT_GE(obs.m_nChanges, 4);
  pSel->OnButtonClicked(CUpDnCtl::kFirstButtonID);
  EXPECT_EQ(s.m_nScale, 512);

  // A scale that is none of the items leaves the selector where it was.
  CActionImageStretch odd;
  odd.m_nScale = 3000;
  odd.CreatePanel();
  ASSERT_TRUE(odd.FindSelector());
  // Index 2 is the 100 % item. The scale stays 3000 all the same, so what the selector shows may
  // differ from what is applied.
  EXPECT_EQ(odd.FindSelector()->GetIndex(), 2);
  EXPECT_EQ(odd.m_nScale, 3000);
}

TEST(ImageStretch, SettingsBlock) {
  CScopedHeadlessHost host;
  CActionImageStretch s;
  s.m_nScale = 512;
  CArchive ar;
  s.Serialize(ar);
  // Sixteen bytes and one four-byte integer; 512 is 0x200, stored low byte first as 0, 2, 0, 0.
  ASSERT_EQ(ar.Buffer().size(), 20u);
  EXPECT_EQ(std::vector<uint8_t>(ar.Buffer().begin() + 16, ar.Buffer().end()), (std::vector<uint8_t>{0, 2, 0, 0}));
  // Scales that cannot be applied come back as 100 %; others are kept.
  for (auto [nStored, nRead] : {std::pair{512, 512}, std::pair{3000, 3000}, std::pair{0, 1024}, std::pair{-4, 1024},
                                std::pair{1 << 30, 1024}}) {
    CArchive out;
    s.m_nScale = nStored;
    s.Serialize(out);
    CArchive in(out.Buffer());
    // A fresh object, so that the scale compared was read from the archive or mended on reading.
    CActionImageStretch back;
    back.Serialize(in);
    EXPECT_EQ(back.m_nScale, nRead) << nStored;
  }
}

}  // namespace
