#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/TrigScopeDialog.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

using testsupport::Palette;

// Draws the sweep shown with the oscilloscope's own loop over every sample
// when asked to: the picture the kept columns must give.
class CReferenceScope : public CActionTrigScope {
 public:
  bool m_bReference = false;

 protected:
  // The reference keeps nothing on the screen from one picture to the next.
  bool KeepsSettledTrace() const override { return !m_bReference && CActionTrigScope::KeepsSettledTrace(); }
  void DrawTrace() override {
    if (!m_bReference) return CActionTrigScope::DrawTrace();
    const CSweep& s = GetShownSweep();
    DrawSamples(s.samples.data(), s.samples.size(), TriggerTime() - s.dTrigger * m_dSamplePeriod, true);
  }
};

struct CSetting {
  const char* pszTimeBase;
  int nPre;
  int nRecords;  // records of 512 samples fed
  int nEvery;    // pictures compared every so many records
};

class TrigScopeColumnsBase {
 protected:
  std::unique_ptr<CReferenceScope> Make(const CSetting& c, int W, int H) {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    auto p = std::make_unique<CReferenceScope>();
    p->CreatePanel();
    p->GetScreen().OnSize(W, H);
    auto* pSel = dynamic_cast<CUpDnCtl*>(p->GetPanel()->GetCustom(IDC_WAVE_XSCALE));
    for (int i = 0; i <= pSel->GetLastIndex(); ++i) {
      pSel->SetIndex(i);
      if (pSel->GetWindowText() == c.pszTimeBase) break;
    }
    dynamic_cast<CRotaryCtl*>(p->GetPanel()->GetCustom(IDC_TRIG_PRE))->SetPos(c.nPre);
    p->OnHScroll(SB_THUMBPOSITION, c.nPre, IDC_TRIG_PRE);
    EXPECT_TRUE(p->Start(1, true));
    return p;
  }
  static void Feed(CActionTrigScope& view, const std::vector<double>& v, size_t nFrom, size_t n) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(static_cast<int32_t>(n), dspDOUBLE);
    r->m_nCount = static_cast<int32_t>(n);
    std::memcpy(r->Doubles(), v.data() + nFrom, n * sizeof(double));
    view.m_qIn.AddTail(r);
    EXPECT_TRUE(view.Process(0, 0));
    CDspRecordRef out;
    while (view.m_qOut.GetCount() > 0) view.m_qOut.RemoveHead(out);
  }
  static std::vector<uint8_t> Picture(CActionTrigScope& view) {
    CDIBSurface& s = view.GetScreen().GetSurface();
    return std::vector<uint8_t>(s.GetBits(), s.GetBits() + s.GetBitsSize());
  }
  CScopedHeadlessHost host;
};

class TrigScopeColumns : public TrigScopeColumnsBase, public ::testing::TestWithParam<CSetting> {};
class TrigScopeColumnsMoved : public TrigScopeColumnsBase, public ::testing::Test {};

// A chirp with noise and a slow offset: columns of one sample, of many, and
// sweeps both triggered and free-running.
double Signal(int64_t i) {
  const double t = i / 11025.0;
  return 0.6 * std::sin(2 * M_PI * (3.0 + 40.0 * t) * t) + 0.2 * std::sin(i * 1.7) + 0.1 * std::sin(0.3 * t);
}

TEST_P(TrigScopeColumns, KeptColumnsDrawWhatEverySampleDraws) {
  const CSetting& c = GetParam();
  std::unique_ptr<CReferenceScope> view = Make(c, 307, 230), ref = Make(c, 307, 230);
  ref->m_bReference = true;
  std::vector<double> v(static_cast<size_t>(c.nRecords) * 512);
  for (size_t i = 0; i < v.size(); ++i) v[i] = Signal(static_cast<int64_t>(i));
  for (int r = 0; r < c.nRecords; ++r) {
    Feed(*view, v, static_cast<size_t>(r) * 512, 512);
    Feed(*ref, v, static_cast<size_t>(r) * 512, 512);
    if (r % c.nEvery != 0 && r != c.nRecords - 1) continue;
    const std::vector<uint8_t> kept = Picture(*view);
    ASSERT_TRUE(kept == Picture(*ref)) << "record " << r;
    // A redraw in between keeps the columns as they were.
    view->Redraw();
    ASSERT_TRUE(Picture(*view) == kept) << "record " << r;
  }
  EXPECT_GT(view->GetSweepCount(), 0);
  // The same samples in one record: the same sweep, measured and drawn from
  // scratch, give the same picture and figures as the running sums.
  std::unique_ptr<CReferenceScope> once = Make(c, 307, 230);
  Feed(*once, v, 0, v.size());
  ASSERT_EQ(once->GetShownSweep().samples, view->GetShownSweep().samples);
  EXPECT_EQ(once->MeasurementText(), view->MeasurementText());
  EXPECT_TRUE(Picture(*once) == Picture(*view));
}

INSTANTIATE_TEST_SUITE_P(TimeBases, TrigScopeColumns,
                         ::testing::Values(CSetting{"1 s/div", 10, 260, 3}, CSetting{"1 s/div", 50, 120, 7},
                                           CSetting{"200 ms/div", 50, 100, 1}, CSetting{"20 ms/div", 0, 60, 1},
                                           CSetting{"1 ms/div", 100, 20, 1}),
                         [](const ::testing::TestParamInfo<CSetting>& info) {
                           std::string s = info.param.pszTimeBase;
                           for (char& ch : s)
                             if (ch == ' ' || ch == '/') ch = '_';
                           return s + "_pre" + std::to_string(info.param.nPre);
                         });

// Moving the trace, scaling it or resizing the screen draws the kept sweep
// anew, still as every sample draws it.
TEST_F(TrigScopeColumnsMoved, SettingsChangedMidSweep) {
  std::unique_ptr<CReferenceScope> view = Make(CSetting{"1 s/div", 10, 100, 1}, 400, 320),
                                   ref = Make(CSetting{"1 s/div", 10, 100, 1}, 400, 320);
  ref->m_bReference = true;
  std::vector<double> v(100 * 512);
  for (size_t i = 0; i < v.size(); ++i) v[i] = Signal(static_cast<int64_t>(i));
  auto Same = [&](const char* pszWhat) { EXPECT_TRUE(Picture(*view) == Picture(*ref)) << pszWhat; };
  for (int r = 0; r < 100; ++r) {
    for (CReferenceScope* p : {view.get(), ref.get()}) {
      Feed(*p, v, static_cast<size_t>(r) * 512, 512);
      if (r == 40) {
        dynamic_cast<CRotaryCtl*>(p->GetPanel()->GetCustom(IDC_WAVE_XPOS))->SetPos(70);
        p->OnHScroll(SB_THUMBPOSITION, 70, IDC_WAVE_XPOS);
      } else if (r == 60) {
        dynamic_cast<CUpDnCtl*>(p->GetPanel()->GetCustom(IDC_WAVE_YSCALE))->SetIndex(2);
        p->OnCommand(IDC_WAVE_YSCALE, kUpDnSelChange);
      } else if (r == 80) {
        p->GetScreen().OnSize(250, 180);
      } else if (r == 90) {
        // Ground on for a picture and off again: the settled columns go and come back.
        p->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
        Picture(*p);
        p->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
      }
    }
    Same(r == 40 ? "x position" : r == 60 ? "y scale" : r == 80 ? "size" : r == 90 ? "ground" : "record");
  }
  Same("end");
}

}  // namespace

namespace {

// The passes sample by sample, as the measurement first found them.
CPasses PassesOneByOne(const std::vector<double>& v, int64_t jLo, int64_t jHi, double dLow, double dMean) {
  CPasses r;
  bool bBelow = false;
  for (int64_t j = jLo; j <= jHi; ++j) {
    const double x = v[static_cast<size_t>(j)];
    if (x < dLow) {
      bBelow = true;
    } else if (bBelow && x >= dMean && j > jLo) {
      if (r.nCount++ == 0) r.jFirst = j;
      r.jLast = j;
      bBelow = false;
    }
  }
  return r;
}

TEST(TrigScopePasses, WordsAtATimeFindWhatSampleBySampleFinds) {
  // Noisy sines of several periods, runs between the two levels across word
  // edges, not-a-number samples, and ranges of every length near 64.
  uint32_t nSeed = 12345;
  auto Random = [&] {
    nSeed = nSeed * 1664525u + 1013904223u;
    return (nSeed >> 8) / 16777216.0;
  };
  for (int nCase = 0; nCase < 300; ++nCase) {
    const int n = 1 + static_cast<int>(Random() * 700);
    const double dPeriod = 2.0 + Random() * 200.0;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      v[static_cast<size_t>(i)] = std::sin(2 * M_PI * i / dPeriod) + 0.3 * (Random() - 0.5);
      if (Random() < 0.01) v[static_cast<size_t>(i)] = NAN;
      if (nCase % 7 == 0 && (i / 50) % 2) v[static_cast<size_t>(i)] = 0.0;  // flat between the levels
    }
    const int64_t jLo = static_cast<int64_t>(Random() * n * 0.3);
    const int64_t jHi = nCase % 5 == 0 ? jLo + 63 : jLo + static_cast<int64_t>(Random() * (n - jLo)) - 1;
    if (jHi >= n) continue;
    const double dMean = 0.2 * (Random() - 0.5);
    const double dLow = dMean - Random() * 0.5;
    const CPasses a = FindPasses(v.data(), jLo, jHi, dLow, dMean);
    const CPasses b = PassesOneByOne(v, jLo, jHi, dLow, dMean);
    ASSERT_EQ(a.nCount, b.nCount) << nCase;
    if (b.nCount > 0) {
      EXPECT_EQ(a.jFirst, b.jFirst) << nCase;
      EXPECT_EQ(a.jLast, b.jLast) << nCase;
    }
  }
}

// Words kept from call to call while the samples grow and the levels drift,
// now and then jump, or the first index moves: the same passes as from scratch.
TEST(TrigScopePasses, KeptWordsFollowGrowingSamplesAndDriftingLevels) {
  std::vector<double> v(20000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5 * std::sin(i * 0.57) + 0.05 * std::sin(i * 0.013) + (i % 97 == 0 ? NAN : 0.0);
  CPassWords words;
  double dMean = 0.0;
  int64_t jLo = 3;
  for (int nCall = 0; nCall < 150; ++nCall) {
    const int64_t jHi = std::min<int64_t>(static_cast<int64_t>(v.size()) - 1, 100 + nCall * 131);
    dMean += nCall % 25 == 0 ? 0.05 : 1e-4 * std::sin(nCall * 1.3);
    if (nCall == 100) jLo = 70;
    const double dLow = dMean - 0.05;
    const CPasses a = FindPasses(v.data(), jLo, jHi, dLow, dMean, &words);
    const CPasses b = PassesOneByOne(v, jLo, jHi, dLow, dMean);
    ASSERT_EQ(a.nCount, b.nCount) << nCall;
    ASSERT_GT(b.nCount, 0);
    EXPECT_EQ(a.jFirst, b.jFirst) << nCall;
    EXPECT_EQ(a.jLast, b.jLast) << nCall;
  }
}

}  // namespace
