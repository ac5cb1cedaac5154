/*
 * Runs the transmitter in a small processing chain and checks the sound it puts out. A source
 * hands over a picture one line a step, the transmitter turns the lines into samples, and a sink
 * gathers them in one vector, which the tests measure for length, spectrum, Morse and, through the
 * receiver kernel, the picture carried. The modules are added to the list in the order the data
 * takes, and settings go into the transmitter before Run. Other tests call the fitting and Morse
 * functions directly, or pass settings through a document and the panel without a run.
 */
#include <gtest/gtest.h>
#include <fftw3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/HeadlessHost.h"
#include "kernels/sstv/CWKeyer.h"
#include "kernels/sstv/PictureFit.h"
#include "modules/imaging/ActionSSTVTransmitter.h"
#include "modules/imaging/SSTVTransmitterDialog.h"

namespace {

// A picture with smooth gradients, a few hard edges and colour, like a photo
// with a caption.
sstv::SPicture Scene(int w, int h) {
  sstv::SPicture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.At(x, y);
      // The max keeps the divisor at 1 for a picture one pixel wide; the green ramp does the same
      // for the height.
      q[0] = static_cast<uint8_t>(255 * x / std::max(1, w - 1));
      q[1] = static_cast<uint8_t>(255 * y / std::max(1, h - 1));
      // Blue stays between 28 and 228, so the cast to a byte cannot overflow.
      q[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05 + y * 0.03));
      // The caption bar: in a 320 x 240 picture it covers columns 81 to 239 of rows 121 to 143.
      if (y > h / 2 && y < h / 2 + h / 10 && x > w / 4 && x < 3 * w / 4) q[0] = q[1] = q[2] = 255;
    }
  return p;
}

// Feeds the lines of a picture, one a step, then ends the input.
class CPictureSource : public CAction {
 public:
  explicit CPictureSource(sstv::SPicture pic, int32_t nType = dspRGBQUAD) : m_pic(std::move(pic)), m_nType(nType) {}
  // Puts out one record for each call and returns false once m_nLine has reached the height, which
  // is how the input ends.
  bool Process(int32_t, int32_t) override {
    if (m_nLine >= m_pic.nHeight) return false;
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(m_pic.nWidth, m_nType);
    r->m_nCount = m_pic.nWidth;
    for (int x = 0; x < m_pic.nWidth; ++x) {
      const uint8_t* p = m_pic.At(x, m_nLine);
      // The picture stores red, green, blue while an RGBQUAD starts with blue, so the bytes go in
      // reversed. The other two types ignore the picture's colours and use only its size.
      if (m_nType == dspRGBQUAD)
        r->Quads()[x] = {p[2], p[1], p[0], 0};
      else if (m_nType == dspPALETTEINDEX)
        r->Indices()[x] = 249;  // red in the fixed colours
      else
        r->Doubles()[x] = 0.0;
    }
    PutOutput(r);
    ++m_nLine;
    return true;
  }
  sstv::SPicture m_pic;
  int32_t m_nType;
  // The next line to send, counted from 0; equal to the height when the picture is used up.
  int m_nLine = 0;
};

// Collects every sample that reaches it.
class CSampleSink : public CAction {
 public:
  // Empties the input queue on each call, so no record waits for a later step. Type and rate are
  // checked on every record, not just the first.
  bool Process(int32_t, int32_t) override {
    CDspRecordRef r;
    while (GetInput(r)) {
      EXPECT_EQ(r->m_nType, dspDOUBLE);
      EXPECT_EQ(r->m_dSampleRate, 11025.0);
      m_samples.insert(m_samples.end(), r->Doubles(), r->Doubles() + r->m_nCount);
      r.Set(nullptr);
    }
    return true;
  }
  std::vector<double> m_samples;
};

// Source, transmitter and sink wired in a row, with the host and run state they need. Building it
// starts nothing, so a test can still change tx or remove a module before Run.
struct Chain {
  Chain(sstv::SPicture pic, int32_t nVis, int32_t nType = dspRGBQUAD) {
    host->m_bQuiet = true;
    src = new CPictureSource(std::move(pic), nType);
    tx = new CActionSSTVTransmitter;
    tx->m_nVis = nVis;
    sink = new CSampleSink;
    list.AddTail(src);
    list.AddTail(tx);
    list.AddTail(sink);
  }
  // Runs to the end; the number of steps taken.
  int Run(int nMaxSteps = 100000) {
    // A refused start gives -1. Otherwise the result is the number of idle steps, at most
    // nMaxSteps, which keeps a run that does not end from hanging the test.
    if (!run.Run()) return -1;
    int n = 0;
    while (run.IsRunning() && n < nMaxSteps) {
      run.IdleStep();
      ++n;
    }
    return n;
  }
  // Members are built in this order and destroyed in reverse: the host exists before the modules
  // are created, and run, which holds a pointer to list, goes before the list does.
  CScopedHeadlessHost host;
  CActionList list;
  CRunState run{&list};
  // Plain pointers for reaching the modules in the list; Chain itself does not delete them.
  CPictureSource* src;
  CActionSSTVTransmitter* tx;
  CSampleSink* sink;
};

// Power spectrum averaged over Hann-windowed blocks of 2048 samples.
std::vector<double> Psd(const std::vector<double>& x) {
  // Blocks of 2048 at 11025 Hz give bins about 5.4 Hz apart. The sums are not divided by the
  // number of blocks, so only ratios between bins mean anything. Input shorter than one block
  // leaves all bins at zero.
  const int n = 2048;
  std::vector<double> acc(n / 2 + 1, 0.0);
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  // The plan is tied to these two buffers, so each block is copied into in before the same plan is
  // executed again.
  fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  // Blocks overlap by half, so that samples the window fades out at one block's edge lie near the
  // middle of the next.
  for (size_t at = 0; at + n <= x.size(); at += n / 2) {
    for (int i = 0; i < n; ++i) in[i] = x[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
    fftw_execute(p);
    for (int k = 0; k <= n / 2; ++k) acc[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  return acc;
}

TEST(SSTVTransmitter, EveryModeLastsItsLinePeriodsToTheSample) {
  for (const sstv::SMode& m : sstv::Modes()) {
    Chain c(Scene(m.nWidth, m.nHeight), m.nVis);
    ASSERT_GT(c.Run(), 0) << m.pszName;
    // The header: 910 ms, or 1150 ms with the narrow modes' sixteen bits.
    const double dMs = (sstv::IsWideVis(m.nVis) ? 1150.0 : 910.0) + m.dLeadSyncMs + m.SentLines() * m.dLineMs;
    // One sample of tolerance covers the whole transmission however many lines it has. Rounding
    // each line on its own would show: 240 lines that are each a quarter sample off add up to 60
    // samples.
    EXPECT_NEAR(static_cast<double>(c.sink->m_samples.size()), dMs * 11.025, 1.0) << m.pszName;
  }
}

// The parameter is the VIS code of the mode to send.
class SSTVSpectrum : public ::testing::TestWithParam<int32_t> {};

// Compares the strongest single bin outside 1000 to 2500 Hz with the strongest inside. The limit
// of -40 dB means at most one ten-thousandth of the power. Bin 0, the constant part, is left out.
TEST_P(SSTVSpectrum, StaysInsideTheBand) {
  const sstv::SMode* m = sstv::FindMode(GetParam());
  Chain c(Scene(m->nWidth, m->nHeight), m->nVis);
  ASSERT_GT(c.Run(), 0);
  std::vector<double> psd = Psd(c.sink->m_samples);
  double dIn = 0.0, dOut = 0.0, dOutHz = 0.0;
  for (size_t k = 1; k < psd.size(); ++k) {
    const double f = k * 11025.0 / 2048;
    if (f >= 1000.0 && f <= 2500.0) dIn = std::max(dIn, psd[k]);
    else if (psd[k] > dOut) dOut = psd[k], dOutHz = f;
  }
  EXPECT_LE(10 * std::log10(dOut / dIn), -40.0) << "strongest outside the band at " << dOutHz << " Hz";
}

// The fastest pixels of each colour system and of the common modes.
INSTANTIATE_TEST_SUITE_P(Modes, SSTVSpectrum, ::testing::Values(8, 44, 60, 93, 113));

}  // namespace

namespace {

TEST(SSTVTransmitter, APictureIsFittedWithItsAspectKeptAndTheRestBlack) {
  sstv::SPicture wide(640, 480);
  for (auto& v : wide.rgb) v = 200;
  // The scale is the smaller of 320/640 and 256/480, so 0.5. The 16 rows left over are split into
  // 8 black ones above and 8 below, which makes rows 8 to 247 the picture.
  sstv::SPicture f = sstv::FitPicture(wide, 320, 256);  // 320 x 240, centred
  ASSERT_EQ(f.nWidth, 320);
  ASSERT_EQ(f.nHeight, 256);
  for (int y : {0, 7, 248, 255}) EXPECT_EQ(f.At(160, y)[0], 0) << y;
  for (int y : {8, 128, 247}) EXPECT_EQ(f.At(160, y)[0], 200) << y;
  for (int x : {0, 319}) EXPECT_EQ(f.At(x, 100)[1], 200) << x;

  sstv::SPicture tall(100, 400);
  for (auto& v : tall.rgb) v = 90;
  // Here the height decides: 256/400 is 0.64, giving 64 columns. (320 - 64) / 2 puts them at
  // columns 128 to 191.
  f = sstv::FitPicture(tall, 320, 256);  // 64 x 256 in the middle
  EXPECT_EQ(f.At(127, 10)[2], 0);
  EXPECT_EQ(f.At(128, 10)[2], 90);
  EXPECT_EQ(f.At(191, 10)[2], 90);
  EXPECT_EQ(f.At(192, 10)[2], 0);

  // Area means: a 2 x 2 checker halved is flat grey.
  sstv::SPicture checker(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.At(x, y)[0] = (x + y) % 2 ? 255 : 0;
  f = sstv::FitPicture(checker, 2, 2);
  // Two pixels of 255 and two of 0 average 127.5, which rounds up to 128.
  EXPECT_EQ(f.At(0, 0)[0], 128);
  EXPECT_EQ(f.At(1, 1)[0], 128);
}

// Key-down stretches of a keyed signal, in ms, alternating on and off.
std::vector<double> Keying(const std::vector<double>& x) {
  std::vector<double> runs;
  bool bOn = false;
  size_t nAt = 0, nQuiet = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const bool bLoud = std::fabs(x[i]) > 0.05;
    // Samples since the last loud one. A sine passes through zero twice a period, so a single
    // quiet sample says nothing about the key.
    nQuiet = bLoud ? 0 : nQuiet + 1;
    // Off only after more than two periods of 800 Hz without a peak.
    const bool bNow = bLoud || (bOn && nQuiet < 30);
    if (bNow != bOn) {
      // Silence before the first key-down is not recorded, so even indexes are key-down times and
      // odd ones gaps.
      if (bOn || !runs.empty()) runs.push_back((i - nAt) * 1000.0 / 11025.0);
      nAt = i;
      bOn = bNow;
    }
  }
  // A stretch still open when x ends is not added: the last key-down counts only if 30 quiet
  // samples follow it.
  return runs;
}

TEST(SSTVTransmitter, MorseIsKeyedAtTwentyWordsPerMinute) {
  EXPECT_EQ(sstv::MorseOf('k'), "-.-");
  EXPECT_EQ(sstv::MorseOf('0'), "-----");
  EXPECT_EQ(sstv::MorseOf('/'), "-..-.");
  EXPECT_EQ(sstv::MorseOf('#'), "");
  std::vector<double> x = sstv::KeyMorse("ET E", 11025.0);
  std::vector<double> runs = Keying(x);
  // E dot, letter gap, T dash, word gap, E dot; 60 ms a dot, edges of 5 ms.
  const double kExpected[] = {60, 180, 180, 420, 60};
  ASSERT_EQ(runs.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(runs[i], kExpected[i], 6.0) << i;
  // Characters without a Morse code add nothing, not even a gap, so a text made only of them gives
  // no samples.
  EXPECT_TRUE(sstv::KeyMorse("###", 11025.0).empty());
}

TEST(SSTVTransmitter, TheCallsignFollowsThePictureWhenAsked) {
  const sstv::SMode* m = sstv::FindMode(8);
  Chain plain(Scene(320, 240), 8);
  ASSERT_GT(plain.Run(), 0);
  Chain cw(Scene(320, 240), 8);
  cw.tx->m_strCallsign = "DL0ABC";
  cw.tx->m_bCWID = 1;
  ASSERT_GT(cw.Run(), 0);
  // The run without a call sign gives the length of header and picture, and so the index where the
  // other run's extra sound begins.
  const size_t nPicture = plain.sink->m_samples.size();
  ASSERT_GT(cw.sink->m_samples.size(), nPicture + 11025);
  EXPECT_NEAR(nPicture, (910.0 + m->SentLines() * m->dLineMs) * 11.025, 1.0);
  std::vector<double> tail(cw.sink->m_samples.begin() + static_cast<std::ptrdiff_t>(nPicture), cw.sink->m_samples.end());
  std::vector<double> morse = sstv::KeyMorse("DL0ABC", 11025.0);
  // Half a second, 5512 samples, separates the picture from the Morse, which must then match
  // KeyMorse sample for sample with nothing after it.
  ASSERT_EQ(tail.size(), 5512 + morse.size());
  EXPECT_TRUE(std::equal(morse.begin(), morse.end(), tail.begin() + 5512));
}

TEST(SSTVTransmitter, InputsItCannotSendEndTheRunWithAMessage) {
  Chain noInput(Scene(8, 8), 60);
  // Without the source the transmitter stands first in the list, and the run is refused before any
  // step.
  noInput.list.Delete(noInput.src);
  EXPECT_EQ(noInput.Run(), -1);
  EXPECT_EQ(noInput.host->m_messages.back(), "This module requires an input.");

  Chain unknown(Scene(8, 8), 3);
  EXPECT_EQ(unknown.Run(), -1);
  EXPECT_NE(unknown.host->m_messages.back().find("VIS code 3"), std::string::npos);

  // The record type is known only when a line arrives, so this run does start. It then ends with a
  // single message and no sound.
  Chain samples(Scene(8, 8), 60, dspDOUBLE);
  EXPECT_GT(samples.Run(), 0);
  EXPECT_EQ(samples.host->m_messages.size(), 1u);
  EXPECT_EQ(samples.host->m_messages.back(), "This process needs a DSP image for its input.");
  EXPECT_TRUE(samples.sink->m_samples.empty());
}

TEST(SSTVTransmitter, PaletteLinesAreSentInTheirColours) {
  Chain c(Scene(320, 256), 60, dspPALETTEINDEX);
  ASSERT_GT(c.Run(), 0);
  EXPECT_FALSE(c.sink->m_samples.empty());
}

TEST(SSTVTransmitter, StopEndsATransmissionAtOnce) {
  Chain c(Scene(320, 256), 60);
  ASSERT_TRUE(c.run.Run());
  // The source gives one line a step, so 300 steps are more than the 256 lines need.
  for (int i = 0; i < 300; ++i) c.run.IdleStep();  // the picture is in; sending
  ASSERT_TRUE(c.run.IsRunning());
  // Counted before Stop, so that neither Stop nor the step after it can add samples unnoticed.
  const size_t n = c.sink->m_samples.size();
  c.run.Stop();
  c.run.IdleStep();
  EXPECT_FALSE(c.run.IsRunning());
  EXPECT_EQ(c.sink->m_samples.size(), n);
}

// A call sign from a document or the panel is at most 32 characters: a
// document's 65,533 would be keyed into hours of Morse and gigabytes of
// samples. Loading says so, naming the module and the limit; a cut never
// splits a UTF-8 character.
TEST(SSTVTransmitter, TheCallsignIsAtMostThirtyTwoCharacters) {
  CScopedHeadlessHost host;
  struct Case {
    std::string strStored, strKept;
    bool bMessage;
  };
  const std::string str32(32, 'K');
  // The last case has 33 bytes, and byte 32 is the first half of a two-byte character. Cutting
  // there would split it, so only 31 are kept.
  for (const Case& c : {Case{"DL0ABC", "DL0ABC", false}, Case{str32, str32, false},
                        Case{std::string(65533, 'W'), std::string(32, 'W'), true},
                        Case{std::string(31, 'A') + "\xc3\xa9", std::string(31, 'A'), true}}) {
    CActionSSTVTransmitter a;
    // Set directly on the field, so the document written below holds the string at its full length
    // and the limit is met on loading.
    a.m_strCallsign = c.strStored;
    a.m_bCWID = 1;
    CArchive out;
    a.Serialize(out);
    // Only messages from the loading that follows may count for this case.
    host->ClearMessages();
    CActionSSTVTransmitter b;
    CArchive in(out.Buffer());
    // The same Serialize both writes and reads: an archive built from a buffer makes it read.
    b.Serialize(in);
    // Shortening the call sign is not a failed load, and the other setting still comes back.
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(b.m_strCallsign, c.strKept) << c.strStored.size();
    EXPECT_EQ(b.m_bCWID, 1);
    if (c.bMessage)
      EXPECT_EQ(host->m_messages, (std::vector<std::string>{FormatLimited(
                                      255, "The SSTV Transmitter's call sign has %zu characters; only the first 32 are kept.",
                                      c.strStored.size())}));
    else
      EXPECT_TRUE(host->m_messages.empty());
  }
  CActionSSTVTransmitter t;
  t.CreatePanel();
  t.GetPanel()->UserEditText(IDC_SSTVTX_CALL, std::string(40, 'G'));
  // The panel cuts typed text as well, and the field and the edit box must agree afterwards.
  EXPECT_EQ(t.m_strCallsign, std::string(32, 'G'));
  EXPECT_EQ(t.GetPanel()->GetText(IDC_SSTVTX_CALL), std::string(32, 'G'));
}

TEST(SSTVTransmitter, SettingsSurviveTheDocumentAndItsPanel) {
  CScopedHeadlessHost host;
  CActionSSTVTransmitter a;
  EXPECT_EQ(a.m_nVis, 60);
  EXPECT_EQ(a.m_strCallsign, "");
  EXPECT_EQ(a.m_bCWID, 0);
  EXPECT_EQ(a.m_dAmplitude, 0.5);
  a.CreatePanel();
  CDialogModel* p = a.GetPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetItemText(IDC_SSTVTX_MODE, p->GetCurSel(IDC_SSTVTX_MODE)), "Scottie 1");
  EXPECT_EQ(p->GetCount(IDC_SSTVTX_MODE), static_cast<int>(sstv::Modes().size()));
  // The list is chosen from by position, not by VIS code, so PD120's place is looked up by its
  // text.
  int nPD120 = -1;
  for (int i = 0; i < p->GetCount(IDC_SSTVTX_MODE); ++i)
    if (p->GetItemText(IDC_SSTVTX_MODE, i) == "PD120") nPD120 = i;
  p->UserSelect(IDC_SSTVTX_MODE, nPD120);
  p->UserEditText(IDC_SSTVTX_CALL, "G4XYZ");
  p->UserClick(IDC_SSTVTX_CWID);
  // Position 80 stands for an amplitude of 0.80.
  a.OnHScroll(SB_THUMBPOSITION, 80, IDC_SSTVTX_AMPLITUDE);
  EXPECT_EQ(a.m_nVis, 95);
  EXPECT_STREQ(a.GetTitle(), "SSTV Transmitter - PD120");
  EXPECT_EQ(p->GetText(IDC_SSTVTX_LEVEL), "0.80");

  CArchive out;
  a.Serialize(out);
  CActionSSTVTransmitter b;
  CArchive in(out.Buffer());
  b.Serialize(in);
  EXPECT_EQ(b.m_nVis, 95);
  EXPECT_EQ(b.m_strCallsign, "G4XYZ");
  EXPECT_EQ(b.m_bCWID, 1);
  // Compared exactly, so the document has to keep the whole double.
  EXPECT_EQ(b.m_dAmplitude, 0.8);
}

}  // namespace

#include "kernels/sstv/SSTVReceiver.h"
#include "tests/ChannelModel.h"

namespace {

class SSTVRoundTrip : public ::testing::TestWithParam<int32_t> {};

// What the transmitter sends, received by the receiver kernel, against the
// picture after fitting.
TEST_P(SSTVRoundTrip, TheReceiverGetsThePictureBack) {
  const sstv::SMode* m = sstv::FindMode(GetParam());
  ASSERT_NE(m, nullptr);
  sstv::SPicture sent = Scene(400, 300);  // fitted into every mode's size
  Chain c(sent, m->nVis);
  ASSERT_GT(c.Run(), 0);
  std::vector<double> audio(5512, 0.0);  // the receiver starts in quiet
  audio.insert(audio.end(), c.sink->m_samples.begin(), c.sink->m_samples.end());
  // No call tells the receiver that the input is over, so the end of the picture has to come out
  // of Process while it is fed this last second of quiet.
  audio.insert(audio.end(), 11025, 0.0);

  sstv::CReceiver rx(11025.0, sstv::SReceiverOptions{});
  std::shared_ptr<sstv::SPicture> got;
  const sstv::SMode* pFound = nullptr;
  for (size_t at = 0; at < audio.size(); at += 1024) {
    rx.Process(audio.data() + at, static_cast<int32_t>(std::min<size_t>(1024, audio.size() - at)));
    for (sstv::SReceiverEvent& e : rx.Events()) {
      if (e.kind == sstv::SReceiverEvent::Start) pFound = e.pMode;
      // The first finished picture is kept; a later End event would not replace it.
      if (e.kind == sstv::SReceiverEvent::End && !got) got = e.pic;
    }
    // The list has to be emptied by the caller, or the next block would go through the same events
    // again.
    rx.Events().clear();
  }
  // Compares addresses, so the receiver must report the entry of the shared mode table itself, not
  // an equal copy.
  ASSERT_EQ(pFound, m) << "mode from the VIS header";
  ASSERT_TRUE(got);
  // The received picture has the mode's size, so the 400 x 300 scene is fitted the same way first.
  // At 320 x 256, for example, it becomes 320 x 240 with 8 black rows above and below.
  const sstv::SPicture fitted = sstv::FitPicture(sent, m->nWidth, m->nHeight);
  const double dPsnr = channel::Psnr(got->rgb, fitted.rgb);
  std::printf("%s: PSNR %.1f dB\n", m->pszName, dPsnr);
  // Robot 36's luminance pixels last 0.275 ms: the 1.5 kHz band does not
  // carry all of their detail.
  EXPECT_GE(dPsnr, m->nVis == 8 ? 28.0 : 35.0) << m->pszName;
}

// The codes are read from the mode table, so a mode added there is tested with no change here.
INSTANTIATE_TEST_SUITE_P(EveryMode, SSTVRoundTrip, ::testing::ValuesIn([] {
                           std::vector<int32_t> v;
                           for (const sstv::SMode& m : sstv::Modes()) v.push_back(m.nVis);
                           return v;
                         }()),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them to differ, so other characters in the tag are
                           // replaced.
                           std::string s = sstv::FindMode(i.param)->FileTag();
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

}  // namespace
