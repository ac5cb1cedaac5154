/*
 * Feeds single picture lines to the image shifter and checks the line that comes back, the stored
 * settings and the panel. Most tests build a record with Line and send it through CShiftRun, whose
 * Feed queues it on m_qIn, calls Process and takes the result from m_qOut. The shift, the mirror
 * flag and the line width are plain fields on the action, and a test sets them before the first
 * record, because a record of another width rescales the shift.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionImageShift.h"
#include "modules/imaging/ImageShiftDialog.h"

namespace {

CDspRecordRef Line(const std::vector<uint32_t>& v, int32_t nType = dspPALETTEINDEX) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(v.size()), nType);
  // Allocate sets up the storage; the number of elements in use is stored separately, and Elements
  // reads back that many.
  r->m_nCount = static_cast<int32_t>(v.size());
  for (size_t i = 0; i < v.size(); ++i) r->Indices()[i] = v[i];
  return r;
}

CDspRecordRef Line(int32_t n) {
  std::vector<uint32_t> v(static_cast<size_t>(n));
  // Element i holds i, so after a shift each value names the position it came from.
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  return Line(v);
}

struct CShiftRun {
  // Declared before the action, so it is built first and destroyed last: the action lives entirely
  // inside the host.
  CScopedHeadlessHost host;
  CActionImageShift shift;
  explicit CShiftRun(bool bPanel = false) {
    host->m_bQuiet = true;
    RegisterControlClasses();
    if (bPanel) shift.CreatePanel();
    // The arguments must claim an input; with (1, false) Start refuses, as RefusalsAndWrongRecords
    // shows.
    EXPECT_TRUE(shift.Start(2, true));
  }
  // One record in must give one record out. The check before RemoveHead keeps a failing run from
  // taking from an empty queue; the caller then gets a reference to no record.
  CDspRecordRef Feed(const CDspRecordRef& r) {
    shift.m_qIn.AddTail(r);
    EXPECT_TRUE(shift.Process(2, 0));
    CDspRecordRef o;
    EXPECT_FALSE(shift.m_qOut.IsEmpty());
    if (!shift.m_qOut.IsEmpty()) shift.m_qOut.RemoveHead(o);
    EXPECT_TRUE(shift.m_qOut.IsEmpty());
    return o;
  }
};

std::vector<uint32_t> Elements(const CDspRecordRef& r) {
  return std::vector<uint32_t>(r->Indices(), r->Indices() + r->m_nCount);
}

TEST(ImageShift, NamesAndTitles) {
  CScopedHeadlessHost host;
  CActionImageShift s;
  EXPECT_STREQ(s.GetName(), "Image Shifter");
  EXPECT_STREQ(s.GetDescription(), "This shifts the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects.");
  EXPECT_STREQ(s.GetTitle(), "Shift 0 % (N)");
  // The share is cut to a whole number: 255 * 100 / 512 is 49.8, shown as 49.
  s.m_nShift = 255;
  s.m_bReverse = 1;
  EXPECT_STREQ(s.GetTitle(), "Shift 49 % (R)");
}

// Element i of the result comes from (i + shift) mod width, and the mirror reverses the line.
// Shifting pqrstu by 3 gives stupqr; mirrored, that is rqputs.
TEST(ImageShift, RotatesAndMirrorsLines) {
  const uint32_t p = 'p', q = 'q', r = 'r', s = 's', t = 't', u = 'u';
  struct CCase {
    int32_t nShift;
    bool bReverse;
    std::vector<uint32_t> in, out;
  } cases[] = {
      {3, false, {p, q, r, s, t, u}, {s, t, u, p, q, r}},
      {3, true, {p, q, r, s, t, u}, {r, q, p, u, t, s}},
      {0, true, {p, q, r}, {r, q, p}},
      {1, false, {p, q, r}, {q, r, p}},
      {3, false, {p, q, r}, {p, q, r}},  // a shift of the whole width
  };
  for (const CCase& c : cases) {
    CShiftRun run;
    // Without this the width would still be 512, and the first record would rescale the shift: 3 *
    // 6 / 512 comes to 0.
    run.shift.m_nLineWidth = static_cast<int32_t>(c.in.size());
    run.shift.m_nShift = c.nShift;
    run.shift.m_bReverse = c.bReverse;
    for (int32_t nType : {dspRGBQUAD, dspPALETTEINDEX}) {
      CDspRecordRef in = Line(c.in, nType);
      CDspRecordRef out = run.Feed(in);
      EXPECT_EQ(Elements(out), c.out) << c.nShift << " " << c.bReverse;
      EXPECT_EQ(out->m_nType, nType);
      // A changed line goes out in a new record, so other holders of the input don't see their
      // pixels move.
      EXPECT_NE(out.Get(), in.Get());
    }
  }
}

TEST(ImageShift, NoShiftNoMirrorPassesTheRecordItself) {
  CShiftRun run;
  run.shift.m_nLineWidth = 4;
  CDspRecordRef in = Line(4);
  EXPECT_EQ(run.Feed(in).Get(), in.Get());
}

// The shift is kept as a share of the width: 256 of 512 is half, so a line of 320 makes it 256 *
// 320 / 512 = 160. The knob follows, with a range that now ends at 319.
TEST(ImageShift, ShiftKeepsItsShareWhenTheWidthChanges) {
  CShiftRun run(true);
  CRotaryCtl* pKnob = run.shift.FindKnob();
  ASSERT_TRUE(pKnob);
  EXPECT_EQ(pKnob->GetRangeMin(), 0);
  EXPECT_EQ(pKnob->GetRangeMax(), 512);
  pKnob->SetPos(256);
  // The scroll notice is delivered by hand here, and the action takes its shift from it.
  run.shift.OnHScroll(SB_THUMBPOSITION, 256, IDC_SHIFT_KNOB);
  EXPECT_EQ(run.shift.m_nShift, 256);
  EXPECT_STREQ(run.shift.GetTitle(), "Shift 50 % (N)");
  CDspRecordRef out = run.Feed(Line(320));
  EXPECT_EQ(run.shift.m_nShift, 160);
  EXPECT_EQ(run.shift.m_nLineWidth, 320);
  EXPECT_EQ(pKnob->GetRangeMin(), 0);
  EXPECT_EQ(pKnob->GetRangeMax(), 319);
  EXPECT_EQ(pKnob->GetPos(), 160);
  EXPECT_EQ(out->Indices()[0], 160u);
  // (160 + 160) mod 320 is 0, so the line's first element lands here.
  EXPECT_EQ(out->Indices()[160], 0u);
  // Same width: nothing changes.
  run.Feed(Line(320));
  EXPECT_EQ(run.shift.m_nShift, 160);

  // Without a panel the stored shift is scaled the same way.
  CShiftRun bare;
  bare.shift.m_nShift = 256;
  bare.Feed(Line(320));
  EXPECT_EQ(bare.shift.m_nShift, 160);
  EXPECT_EQ(bare.shift.m_nLineWidth, 320);
}

TEST(ImageShift, EmptyLinesPassAndKeepTheWidth) {
  CShiftRun run;
  run.shift.m_nShift = 10;
  // With shift and mirror both set, it is the empty line alone that lets the record through
  // untouched. Taking over its width of 0 would lose the shift's share.
  run.shift.m_bReverse = 1;
  CDspRecordRef in = Line(0);
  EXPECT_EQ(run.Feed(in).Get(), in.Get());
  EXPECT_EQ(run.shift.m_nLineWidth, 512);
  EXPECT_EQ(run.shift.m_nShift, 10);
  EXPECT_STREQ(run.shift.GetTitle(), "Shift 1 % (R)");
}

TEST(ImageShift, PanelControlsSetShiftAndMirror) {
  CScopedHeadlessHost host;
  RegisterControlClasses();
  CActionImageShift s;
  // Set before CreatePanel, so that the new controls must show stored values rather than their
  // defaults.
  s.m_nLineWidth = 100;
  s.m_nShift = 30;
  s.m_bReverse = 1;
  s.CreatePanel();
  CDialogModel* p = s.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetCheck(IDC_SHIFT_REVERSE), BST_CHECKED);
  CRotaryCtl* pKnob = s.FindKnob();
  ASSERT_TRUE(pKnob);
  EXPECT_EQ(pKnob->GetRangeMax(), 100);
  EXPECT_EQ(pKnob->GetPos(), 30);
  p->UserClick(IDC_SHIFT_REVERSE);
  EXPECT_EQ(s.m_bReverse, 0);
  EXPECT_STREQ(s.GetTitle(), "Shift 30 % (N)");
  // A drag straight up on the knob: the position the knob reports is taken.
  pKnob->OnSize(36, 36);
  // On a knob of 36 by 36 this point lies straight above the centre, near the middle of the range
  // 0 to 100.
  pKnob->OnLButtonDown({18, 0});
  pKnob->OnLButtonUp({18, 0});
  EXPECT_EQ(s.m_nShift, pKnob->GetPos());
  EXPECT_EQ(s.m_nShift, 51);
}

TEST(ImageShift, RefusalsAndWrongRecords) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionImageShift s;
  EXPECT_FALSE(s.Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  host->ClearMessages();
  ASSERT_TRUE(s.Start(2, true));
  // An empty input queue is no error.
  EXPECT_TRUE(s.Process(2, 0));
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

TEST(ImageShift, SettingsBlock) {
  CScopedHeadlessHost host;
  CActionImageShift s;
  s.m_nShift = 7;
  s.m_bReverse = 1;
  s.m_nLineWidth = 320;
  CArchive ar;
  s.Serialize(ar);
  // Sixteen bytes come first, then three four-byte integers, low byte first: shift 7, mirror 1 and
  // width 320, which is 0x140.
  ASSERT_EQ(ar.Buffer().size(), 28u);
  EXPECT_EQ(std::vector<uint8_t>(ar.Buffer().begin() + 16, ar.Buffer().end()),
            (std::vector<uint8_t>{7, 0, 0, 0, 1, 0, 0, 0, 0x40, 1, 0, 0}));
  // Damaged values: a width below 1 becomes 512, the shift is held to 0 .. width.
  struct {
    // The width has to be mended before the shift is held to it: for {10, 0} the width becomes 512
    // and 10 stays, while a limit of 0 would have wiped it out.
    int32_t nShift, nWidth, nShiftRead, nWidthRead;
  } cases[] = {{7, 320, 7, 320}, {900, 320, 320, 320}, {-5, 320, 0, 320}, {10, 0, 10, 512}, {10, -3, 10, 512}};
  for (auto c : cases) {
    CArchive out;
    s.m_nShift = c.nShift;
    s.m_nLineWidth = c.nWidth;
    s.Serialize(out);
    CArchive in(out.Buffer());
    CActionImageShift back;
    back.Serialize(in);
    EXPECT_EQ(back.m_nShift, c.nShiftRead) << c.nShift << " " << c.nWidth;
    EXPECT_EQ(back.m_nLineWidth, c.nWidthRead) << c.nShift << " " << c.nWidth;
    EXPECT_EQ(back.m_bReverse, 1);
  }
}

}  // namespace
