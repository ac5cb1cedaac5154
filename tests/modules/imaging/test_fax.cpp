/*
 * Drives the FAX image converter with brightness samples and checks the picture lines, settings
 * and messages that come out. A small harness holds a headless host, an optional palette and the
 * converter; each feed queues one record, runs the converter once, and the finished lines are
 * later drained from its output queue. Expected greys come from hand-worked numbers or from an
 * independent model of the pixel timing. The other tests cover the panel, refused settings,
 * changes during a run, stopping with a part line, and the stored document block. Settings are put
 * in place before the start, except where a test is about changing them while running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/FAXDialog.h"

namespace {

// A converter that has been started (optionally with its panel and the
// application palette) and is fed brightness samples in records.
struct CFAXRun {
  // The member order matters. The host must exist before UsePalette writes to it, and the palette
  // before its address is handed over. The converter comes last, so it is built after both and
  // destroyed before either.
  CScopedHeadlessHost host;
  CAppPalette palette;
  bool bPalette;
  CActionFAX fax;  // takes the host's palette when made
  // The palette is installed from the initialiser of bPalette rather than from the body, because
  // by the time the body runs the converter has already been constructed. Control classes are
  // registered before the panel is made, since the panel contains a custom knob.
  explicit CFAXRun(bool bPanel = false, bool bWithPalette = false) : bPalette(UsePalette(bWithPalette)) {
    RegisterControlClasses();
    if (bPanel) fax.CreatePanel();
  }
  // Runs before the converter is constructed, so it may touch only the host and the palette. It
  // returns its argument so that it can serve as an initialiser.
  bool UsePalette(bool b) {
    host->m_bQuiet = true;
    if (b) {
      palette.Build();
      host->m_pPalette = &palette;
    }
    return b;
  }
  // The first argument is the step number, the second tells whether the step has an input;
  // StartAndRecordChecks passes false to get the refusal.
  bool Start() { return fax.Start(2, true); }
  // Queues the samples as a single record and processes it at once, returning what Process
  // returns. State such as the sample index and the running sum lives in the converter, so
  // successive calls continue one signal.
  bool Feed(const std::vector<double>& x) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(static_cast<int32_t>(x.size()), dspDOUBLE);
    // The count of valid elements is separate from the allocated size and has to be set for the
    // samples to be seen.
    r->m_nCount = static_cast<int32_t>(x.size());
    std::copy(x.begin(), x.end(), r->Doubles());
    fax.m_qIn.AddTail(r);
    return fax.Process(2, 0);
  }
  // Discards the result of Process, so tests using this overload must check the effect of the
  // samples instead.
  void Feed(double x, int n) { Feed(std::vector<double>(static_cast<size_t>(n), x)); }
  // Empties the output queue, so a second call returns just the lines finished since the first.
  std::vector<CDspRecordRef> Lines() {
    std::vector<CDspRecordRef> v;
    while (!fax.m_qOut.IsEmpty()) {
      CDspRecordRef r;
      fax.m_qOut.RemoveHead(r);
      v.push_back(r);
    }
    return v;
  }
  CDialogModel* Panel() { return fax.GetPanel(); }
};

// The grey of element i of a line, whichever its type.
int GreyAt(const CDspRecordRef& r, int i) {
  // A colour line must be a true grey with a zero reserved byte. For a palette line the value
  // returned is the palette index, not a brightness, so callers compare it with m_anGreyIndex.
  if (r->m_nType == dspRGBQUAD) {
    const RGBQUAD& q = r->Quads()[i];
    EXPECT_TRUE(q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue && q.rgbReserved == 0) << "element " << i;
    return q.rgbRed;
  }
  return static_cast<int>(r->Indices()[i]);
}

TEST(FAX, FirstPixelsAtTheDefaultRate) {
  // 864 pixels per line, 103680 per minute: 6.3802 samples a pixel, so
  // pixel 0 is made at sample 6 (7 samples), 1 at 13 (7), 2 at 19 (6).
  CFAXRun run;
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.fax.m_nPixelsPerLine, 864);
  EXPECT_EQ(run.fax.m_nPixelsPerMinute, 103680);
  // The due index of pixel k is 6.3802 * (k + 1) + 0.5, truncated: 6.88 gives 6, 13.26 gives 13,
  // 19.64 gives 19 and 26.02 gives 26.
  EXPECT_EQ(run.fax.m_nNextPixelSample, 6);
  std::vector<double> x;
  for (int i = 0; i < 7; ++i) x.push_back(1.0);
  for (int i = 0; i < 6; ++i) x.push_back(0.0);
  x.push_back(0.7);  // sample 13: the last of pixel 1, 0 * 6 + 0.7 over 7 = 0.1
  for (int i = 0; i < 6; ++i) x.push_back(0.5);
  ASSERT_TRUE(run.Feed(x));
  // The 20 samples have indices 0 to 19, and sample 19 completes pixel 2. The accumulator is
  // therefore empty, and 864 - 3 = 861 pixels remain.
  EXPECT_EQ(run.fax.m_nPixelIndex, 3);
  EXPECT_EQ(run.fax.m_nAccCount, 0);
  EXPECT_EQ(run.fax.m_nNextPixelSample, 26);
  EXPECT_EQ(run.fax.m_nLeft, 861);
  ASSERT_TRUE(run.fax.m_line.Get());
  const RGBQUAD* q = run.fax.m_line->Quads();
  EXPECT_EQ(q[0].rgbRed, 255);
  EXPECT_EQ(q[1].rgbRed, 25);  // 0.1 * 255 = 25.5
  EXPECT_EQ(q[2].rgbRed, 127);
  EXPECT_EQ(run.fax.m_line->m_nCount, 0);  // set when the line is complete
  EXPECT_TRUE(run.Lines().empty());
}

// A plain model of the converter: pixel k is the mean of the samples since
// pixel k - 1, made at the first sample index >= S (k + 1) rounded.
std::vector<std::vector<int>> ModelLines(const std::vector<double>& x, double dRate, int nPerLine, int nPerMinute,
                                         bool bInvert) {
  std::vector<std::vector<int>> lines;
  std::vector<int> cur;
  double dSum = 0;
  int n = 0, k = 0;
  // Each due index is computed afresh from the pixel number instead of adding a rounded period, so
  // rounding errors do not pile up along the line.
  long nNext = static_cast<long>(dRate / nPerMinute * 60 + 0.5);
  for (size_t i = 0; i < x.size(); ++i) {
    dSum += x[i];
    ++n;
    // The sample at the due index still belongs to the pixel, which is why it is added before this
    // test.
    if (static_cast<long>(i) < nNext) continue;
    // The mean is limited before it is inverted. With these argument orders fmax turns a NaN mean
    // into 0, because it returns the operand that is a number.
    double m = std::fmin(1.0, std::fmax(0.0, dSum / n));
    if (bInvert) m = 1 - m;
    cur.push_back(static_cast<int>(m * 255));
    dSum = 0;
    n = 0;
    ++k;
    nNext = static_cast<long>(dRate / nPerMinute * (k + 1) * 60 + 0.5);
    // A line is handed over only when full; a trailing part line is left out of the result.
    if (static_cast<int>(cur.size()) == nPerLine) {
      lines.push_back(cur);
      cur.clear();
    }
  }
  return lines;
}

struct CTimingCase {
  const char* pszName;
  int nLpmRadio;       // radio button clicked
  const char* pszVar;  // text of the box for "Var."
  int nLpiRadio;
  int nKnob;  // skew knob position
  int32_t nPerLine, nPerMinute;
  bool bInvert;
};

class FAXTiming : public ::testing::TestWithParam<CTimingCase> {};

TEST_P(FAXTiming, LinesMatchAPlainModel) {
  const CTimingCase& c = GetParam();
  CFAXRun run(true);
  CDialogModel* p = run.Panel();
  ASSERT_TRUE(p);
  // The text goes in before the buttons are clicked, so that the click on Var. finds the rate to
  // be used.
  if (c.pszVar) p->UserEditText(IDC_FAX_LPM_EDIT, c.pszVar);
  p->UserClick(c.nLpiRadio);
  p->UserClick(c.nLpmRadio);
  if (c.bInvert) p->UserClick(IDC_FAX_INVERT);
  CRotaryCtl* pKnob = run.fax.FindKnob();
  ASSERT_TRUE(pKnob);
  pKnob->SetPos(c.nKnob);
  run.fax.OnHScroll(SB_THUMBPOSITION, c.nKnob, IDC_FAX_SKEW);
  EXPECT_EQ(run.fax.m_nPixelsPerLine, c.nPerLine);
  EXPECT_EQ(run.fax.m_nPixelsPerMinute, c.nPerMinute);
  // The knob's centre, 50, means no correction, and each step is 20 parts per million. Position
  // 100 gives a factor of 1.001 and position 0 gives 0.999.
  EXPECT_DOUBLE_EQ(run.fax.m_dRate, (1 + (c.nKnob - 50) * 0.00002) * 11025.0);
  ASSERT_TRUE(run.Start());

  // Three lines and a bit of noise around the brightness range, in records
  // of varying length.
  const double S = run.fax.m_dRate * 60 / c.nPerMinute;
  // The 3.3 lines' worth of samples leaves a part line at the end, which must not appear among the
  // three finished ones. At 120 lines per minute and no skew this is 18191 samples.
  const size_t nSamples = static_cast<size_t>(S * c.nPerLine * 3.3);
  std::mt19937 rng(7);
  // Values beyond 0 and 1 exercise the limiting. The seed is fixed, and the model reads the same
  // vector, so the check does not depend on the particular numbers drawn.
  std::uniform_real_distribution<double> u(-0.2, 1.2);
  std::vector<double> x(nSamples);
  for (double& v : x) v = u(rng);
  for (size_t i = 0; i < x.size();) {
    // Records hold 1 to 3000 samples, while a line takes about 5512 at 120 lines per minute.
    // Pixels and lines therefore cross record borders, and the result must not show where the
    // borders were.
    size_t n = std::min<size_t>(x.size() - i, 1 + rng() % 3000);
    ASSERT_TRUE(run.Feed(std::vector<double>(x.begin() + i, x.begin() + i + n)));
    i += n;
  }
  auto lines = run.Lines();
  auto model = ModelLines(x, run.fax.m_dRate, c.nPerLine, c.nPerMinute, c.bInvert);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(model.size(), 3u);
  for (size_t l = 0; l < lines.size(); ++l) {
    ASSERT_EQ(lines[l]->m_nType, dspRGBQUAD);
    ASSERT_EQ(lines[l]->m_nSize, c.nPerLine);
    ASSERT_EQ(lines[l]->m_nCount, c.nPerLine);
    // The line carries the nominal rate even when the skew knob has changed m_dRate.
    EXPECT_EQ(lines[l]->m_dSampleRate, 11025.0);
    for (int i = 0; i < c.nPerLine; ++i) ASSERT_EQ(GreyAt(lines[l], i), model[l][i]) << "line " << l << " i = " << i;
  }
}

// Pixels per minute are lines per minute times pixels per line, for example 90.5 * 1728 = 156384.
// At 414720 a pixel lasts about 1.6 samples, so after the first one the pixels take one or two
// samples each.
INSTANTIATE_TEST_SUITE_P(
    Rates, FAXTiming,
    ::testing::Values(
        CTimingCase{"Lpm120Lpi48", IDC_FAX_LPM_120, nullptr, IDC_FAX_LPI_48, 50, 864, 103680, false},
        CTimingCase{"Lpm240Lpi96", IDC_FAX_LPM_240, nullptr, IDC_FAX_LPI_96, 50, 1728, 414720, false},
        CTimingCase{"Var60Lpi48", IDC_FAX_LPM_VAR, "60", IDC_FAX_LPI_48, 50, 864, 51840, false},
        CTimingCase{"Var90_5Lpi96SkewUp", IDC_FAX_LPM_VAR, " 90.5", IDC_FAX_LPI_96, 100, 1728, 156384, true},
        CTimingCase{"Lpm120Lpi48SkewDown", IDC_FAX_LPM_120, nullptr, IDC_FAX_LPI_48, 0, 864, 103680, true}),
    [](const auto& info) { return std::string(info.param.pszName); });

// Seven equal samples make exactly pixel 0, which can be read in the unfinished line. Limiting
// comes before inversion: 1.7 becomes 1, then 0 when inverted. The product is truncated: 0.75 *
// 255 = 191.25 gives 191, and 0.25 * 255 = 63.75 gives 63.
TEST(FAX, GreyLevelsAreLimitedAndInverted) {
  struct {
    double dMean;
    bool bInvert;
    int nGrey;
  } cases[] = {{1.7, false, 255}, {-0.3, false, 0}, {0.25, true, 191}, {0.25, false, 63},
               {1.0, false, 255}, {1.7, true, 0},   {NAN, false, 0}};
  for (auto c : cases) {
    CFAXRun run;
    run.fax.m_bInvert = c.bInvert;
    ASSERT_TRUE(run.Start());
    run.Feed(c.dMean, 7);
    ASSERT_TRUE(run.fax.m_line.Get());
    EXPECT_EQ(run.fax.m_line->Quads()[0].rgbRed, c.nGrey) << c.dMean << " invert " << c.bInvert;
  }
}

TEST(FAX, PaletteLinesFollowTheBoxLineByLine) {
  CFAXRun run(true, true);
  CDialogModel* p = run.Panel();
  ASSERT_TRUE(p->IsEnabled(IDC_FAX_USEPALETTE));
  EXPECT_EQ(p->GetCheck(IDC_FAX_USEPALETTE), BST_UNCHECKED);
  p->UserClick(IDC_FAX_USEPALETTE);
  EXPECT_EQ(p->GetCheck(IDC_FAX_USEPALETTE), BST_CHECKED);
  EXPECT_EQ(run.fax.m_bUsePalette, 0);  // read when a line starts
  ASSERT_TRUE(run.Start());
  // After the start the table maps each of the 256 greys to its nearest palette entry, so making a
  // palette pixel is a plain lookup.
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    ASSERT_EQ(run.fax.m_anGreyIndex[i], run.palette.GetNearestPaletteIndex(v, v, v));
  }
  // Half a line ticked, then the box is cleared: the line stays a palette
  // line, the next is grey.
  std::vector<double> x;
  const double S = 11025.0 * 60 / 103680;
  // Makes a staircase of eleven levels from 0 to 1, each 40 samples long. Two lines take 11025
  // samples, and one more is needed because the last pixel falls due at index 11025.
  for (int i = 0; i < static_cast<int>(S * 864 * 2 + 1); ++i) x.push_back((i / 40 % 11) / 10.0);
  // These 2700 samples make 423 of the 864 pixels, so the box is cleared in the middle of the
  // first line.
  run.Feed(std::vector<double>(x.begin(), x.begin() + 2700));
  EXPECT_EQ(run.fax.m_bUsePalette, 1);
  p->UserClick(IDC_FAX_USEPALETTE);
  EXPECT_EQ(p->GetCheck(IDC_FAX_USEPALETTE), BST_UNCHECKED);  // not the indeterminate state
  run.Feed(std::vector<double>(x.begin() + 2700, x.end()));
  EXPECT_EQ(run.fax.m_bUsePalette, 0);
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0]->m_nType, dspPALETTEINDEX);
  ASSERT_EQ(lines[1]->m_nType, dspRGBQUAD);
  auto model = ModelLines(x, 11025.0, 864, 103680, false);
  for (int i = 0; i < 864; ++i) {
    ASSERT_EQ(lines[0]->Indices()[i], static_cast<uint32_t>(run.fax.m_anGreyIndex[model[0][i]])) << i;
    ASSERT_EQ(GreyAt(lines[1], i), model[1][i]) << i;
  }
}

// Settings are written straight into the converter before the panel is made, as after loading a
// document. A value without a button of its own still has to show: 60 lines per minute selects
// Var., and 50 lines per inch shows as 96.
TEST(FAX, PanelShowsTheSettings) {
  struct {
    double dLpm, dLpi, dSkew;
    int32_t bInvert;
    int nLpm, nLpi;
    const char* pszBox;
    int nKnob;
  } cases[] = {// 1.0005 is stored a little below: 24.99... truncates to 24
               {120.0, 48.0, 1.0, 0, IDC_FAX_LPM_120, IDC_FAX_LPI_48, "120.000", 50},
               {240.0, 96.0, 1.0005, 1, IDC_FAX_LPM_240, IDC_FAX_LPI_96, "240.000", 74},
               {60.0, 50.0, 0.999, 0, IDC_FAX_LPM_VAR, IDC_FAX_LPI_96, " 60.000", 0}};
  for (auto c : cases) {
    CFAXRun run;
    run.fax.m_dLinesPerMinute = c.dLpm;
    run.fax.m_dLinesPerInch = c.dLpi;
    run.fax.m_dSkew = c.dSkew;
    run.fax.m_bInvert = c.bInvert;
    // Set on purpose without a palette in the host, to show that making the panel clears it.
    run.fax.m_bUsePalette = 1;
    run.fax.CreatePanel();
    CDialogModel* p = run.Panel();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Template().nID, 116);
    for (int id : {IDC_FAX_LPM_120, IDC_FAX_LPM_240, IDC_FAX_LPM_VAR, IDC_FAX_LPI_48, IDC_FAX_LPI_96})
      EXPECT_EQ(p->GetCheck(id), id == c.nLpm || id == c.nLpi ? BST_CHECKED : BST_UNCHECKED) << c.dLpm << " " << id;
    EXPECT_EQ(p->GetText(IDC_FAX_LPM_EDIT), c.pszBox);
    EXPECT_EQ(p->GetCheck(IDC_FAX_INVERT), c.bInvert);
    CRotaryCtl* pKnob = run.fax.FindKnob();
    ASSERT_TRUE(pKnob);
    EXPECT_EQ(pKnob->GetRangeMax(), 100);
    EXPECT_EQ(pKnob->GetPos(), c.nKnob);
    // No palette display: the box is disabled, indeterminate, and grey
    // lines are made.
    EXPECT_FALSE(p->IsEnabled(IDC_FAX_USEPALETTE));
    EXPECT_EQ(p->GetCheck(IDC_FAX_USEPALETTE), BST_INDETERMINATE);
    EXPECT_EQ(run.fax.m_bUsePalette, 0);
    EXPECT_EQ(run.host->m_windows.back()->m_nIconID, 115);
    EXPECT_EQ(run.host->m_windows.back()->m_strCaption, "Step 0 : FAX Image Converter");
  }
  // With a palette in the host the same stored setting survives, and the box is enabled and
  // ticked.
  CFAXRun run(false, true);
  run.fax.m_bUsePalette = 1;
  run.fax.CreatePanel();
  EXPECT_TRUE(run.Panel()->IsEnabled(IDC_FAX_USEPALETTE));
  EXPECT_EQ(run.Panel()->GetCheck(IDC_FAX_USEPALETTE), BST_CHECKED);
}

TEST(FAX, VarRefusesARateWithoutPixelPeriod) {
  // The last text is a positive number, yet its product with the pixels per line is far beyond an
  // int32_t, so it is refused like the others.
  for (const char* psz : {"abc", "0", "-30", "", "1e300"}) {
    CFAXRun run(true);
    CDialogModel* p = run.Panel();
    // Starts from 240 rather than the default 120, so that a refusal which fell back to the
    // default would be noticed.
    p->UserClick(IDC_FAX_LPM_240);
    p->UserEditText(IDC_FAX_LPM_EDIT, psz);
    p->UserClick(IDC_FAX_LPM_VAR);
    ASSERT_EQ(run.host->m_messages.size(), 1u) << psz;
    EXPECT_EQ(run.host->m_messages[0], "The line rate must be a number of lines per minute greater than 0.");
    EXPECT_EQ(run.fax.m_dLinesPerMinute, 240.0);
    EXPECT_EQ(p->GetCheck(IDC_FAX_LPM_240), BST_CHECKED) << psz;
    EXPECT_EQ(p->GetCheck(IDC_FAX_LPM_VAR), BST_UNCHECKED) << psz;
  }
}

TEST(FAX, ChangesDuringARunApplyFromTheNextPixelAndLine) {
  CFAXRun run(true);
  ASSERT_TRUE(run.Start());
  run.Feed(0.5, 20);  // pixels 0 to 2 made, pixel 3 due at 26
  EXPECT_EQ(run.fax.m_nNextPixelSample, 26);
  run.Panel()->UserClick(IDC_FAX_LPI_96);
  EXPECT_EQ(run.fax.m_nNextPixelSample, 26);  // the pixel already scheduled
  run.Feed(0.5, 7);                           // pixel 3 made at 26; pixel 4 now on the new period
  // The due index is counted from the start of the run on the new period: 3.1901 * 5 + 0.5 = 16.45
  // gives 16. That already lies behind sample 26, and the test fixes this value.
  EXPECT_EQ(run.fax.m_nNextPixelSample, static_cast<int32_t>(11025.0 / 207360 * 5 * 60 + 0.5));
  EXPECT_EQ(run.fax.m_line->m_nSize, 864);  // the line keeps its length
  EXPECT_EQ(run.fax.m_nLeft, 860);
  // This is 2748 samples, which brings the last index to 2774. Pixel 863 falls due at 2756, so the
  // old line is finished and the next one has begun at its new length, with far too few samples to
  // fill it.
  const int nToEnd = static_cast<int>(11025.0 / 207360 * 60 * 861) + 2;
  run.Feed(0.5, nToEnd);
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->m_nSize, 864);
  ASSERT_TRUE(run.fax.m_line.Get());
  EXPECT_EQ(run.fax.m_line->m_nSize, 1728);
}

// Stop fills the rest of a part line with white and puts it out, whereas SetStep discards it. Both
// leave no line held and no pixels outstanding.
TEST(FAX, StopPutsOutAPartLineAtFullLengthAndSetStepDropsIt) {
  for (bool bPalette : {false, true}) {
    CFAXRun run(false, true);
    run.fax.m_bUsePalette = bPalette;
    ASSERT_TRUE(run.Start());
    run.fax.Stop();
    EXPECT_TRUE(run.Lines().empty());  // no line held
    ASSERT_TRUE(run.Start());
    run.Feed(0.0, 20);  // three black pixels
    run.fax.Stop();
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_nCount, 864);
    EXPECT_EQ(lines[0]->m_nType, bPalette ? dspPALETTEINDEX : dspRGBQUAD);
    // In a palette line black and white are the table's entries for greys 0 and 255, so the
    // padding must go through the table as well.
    const int nBlack = bPalette ? run.fax.m_anGreyIndex[0] : 0;
    const int nWhite = bPalette ? run.fax.m_anGreyIndex[255] : 255;
    for (int i = 0; i < 864; ++i) ASSERT_EQ(GreyAt(lines[0], i), i < 3 ? nBlack : nWhite) << i;
    EXPECT_FALSE(run.fax.m_line.Get());
    EXPECT_EQ(run.fax.m_nLeft, 0);
  }
  CFAXRun run;
  ASSERT_TRUE(run.Start());
  run.Feed(0.0, 20);
  run.fax.SetStep(0);
  EXPECT_FALSE(run.fax.m_line.Get());
  // The write pointer must go together with the line it points into, otherwise a later pixel would
  // be written to a released record.
  EXPECT_EQ(run.fax.m_pNextQuad, nullptr);
  EXPECT_EQ(run.fax.m_nLeft, 0);
  run.fax.Stop();
  EXPECT_TRUE(run.Lines().empty());
}

TEST(FAX, StartAndRecordChecks) {
  {
    CFAXRun run;
    EXPECT_FALSE(run.fax.Start(1, false));
    ASSERT_EQ(run.host->m_messages.size(), 1u);
    EXPECT_EQ(run.host->m_messages[0], "This module requires an input.");
    EXPECT_EQ(run.host->m_messageTypes[0], MB_OK | MB_ICONWARNING);
  }
  {
    CFAXRun run;
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.fax.Process(2, 0));  // nothing queued
    run.Feed(0.5, 3);
    CDspRecordRef empty;
    empty.NewRecord();
    empty->Allocate(0, dspDOUBLE);
    run.fax.m_qIn.AddTail(empty);
    EXPECT_TRUE(run.fax.Process(2, 0));
    // Neither the empty queue nor the empty record may move the sample index or the running sum;
    // the three samples fed before are still waiting for pixel 0.
    EXPECT_EQ(run.fax.m_nSampleIndex, 3);
    EXPECT_EQ(run.fax.m_nAccCount, 3);
    CDspRecordRef pic;
    pic.NewRecord();
    pic->Allocate(4, dspRGBQUAD);
    pic->m_nCount = 4;
    run.fax.m_qIn.AddTail(pic);
    EXPECT_FALSE(run.fax.Process(2, 0));
    ASSERT_EQ(run.host->m_messages.size(), 1u);
    EXPECT_EQ(run.host->m_messages[0], "The FAX Image Converter requires a DSP DOUBLE data.");
    // The refused record is taken off the queue, so it cannot be met again by the next call, and
    // it does not advance the sample index.
    EXPECT_TRUE(run.fax.m_qIn.IsEmpty());
    EXPECT_EQ(run.fax.m_nSampleIndex, 3);
  }
  // Settings only a damaged document holds give no pixel period.
  struct {
    double dLpm, dLpi, dSkew;
  } bad[] = {{120, 0, 1}, {0, 48, 1}, {120, 48, -1}, {NAN, 48, 1}, {120, 1e300, 1}, {120, 48, NAN}};
  // Zero, negative, NaN and overflowing settings must all be caught at the start. The message
  // quotes the settings, so just its beginning is compared; rfind with position 0 is a prefix
  // test.
  for (auto b : bad) {
    CFAXRun run;
    run.fax.m_dLinesPerMinute = b.dLpm;
    run.fax.m_dLinesPerInch = b.dLpi;
    run.fax.m_dSkew = b.dSkew;
    EXPECT_FALSE(run.Start()) << b.dLpm << " " << b.dLpi << " " << b.dSkew;
    ASSERT_EQ(run.host->m_messages.size(), 1u);
    EXPECT_EQ(run.host->m_messages[0].rfind("The FAX Image Converter cannot run at ", 0), 0u);
  }
}

TEST(FAX, SettingsBlockAndNames) {
  CScopedHeadlessHost host;
  CActionFAX s;
  EXPECT_STREQ(s.GetName(), "FAX Image Converter");
  EXPECT_STREQ(s.GetTitle(), "FAX Image Converter");
  EXPECT_STREQ(s.GetDescription(),
               "This performs conversion of a DSP waveform containing baseband video data to DSP records "
               "containing video data.");
  EXPECT_EQ(s.m_dLinesPerMinute, 120.0);
  EXPECT_EQ(s.m_dLinesPerInch, 48.0);
  EXPECT_EQ(s.m_dSkew, 1.0);
  s.m_rcPanel = CRect(1, 2, 3, 4);
  s.m_dLinesPerMinute = 90.0;
  s.m_dLinesPerInch = 96.0;
  s.m_dSkew = 1.0004;
  s.m_bUsePalette = 1;
  s.m_bInvert = 1;
  CArchive out;
  s.Serialize(out);
  // A rectangle of 16 bytes, three doubles and two 32-bit integers make 48 bytes. The reads below
  // fix the order, which stored documents depend on.
  ASSERT_EQ(out.Buffer().size(), 16u + 3 * 8 + 2 * 4);
  CArchive check(out.Buffer());
  EXPECT_EQ(check.ReadRect(), CRect(1, 2, 3, 4));
  EXPECT_EQ(check.ReadDouble(), 90.0);
  EXPECT_EQ(check.ReadDouble(), 96.0);
  EXPECT_EQ(check.ReadDouble(), 1.0004);
  EXPECT_EQ(check.ReadInt32(), 1);
  EXPECT_EQ(check.ReadInt32(), 1);

  // An archive built from a buffer loads and a default one stores, so the one Serialize method
  // serves both directions.
  CArchive in(out.Buffer());
  CActionFAX t;
  t.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(t.m_rcPanel, CRect(1, 2, 3, 4));
  EXPECT_EQ(t.m_dLinesPerMinute, 90.0);
  EXPECT_EQ(t.m_bUsePalette, 1);
  EXPECT_EQ(t.m_bInvert, 1);
  // Recomputed after loading.
  EXPECT_EQ(t.m_nPixelsPerLine, 1728);
  // 90 lines per minute times 1728 pixels. These derived values are not in the block, so loading
  // has to work them out from the settings.
  EXPECT_EQ(t.m_nPixelsPerMinute, 155520);
  EXPECT_DOUBLE_EQ(t.m_dRate, 1.0004 * 11025.0);
}

}  // namespace
