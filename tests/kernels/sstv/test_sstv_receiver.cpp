// The receiver kernel end to end against its own encoder through the channel
// model: every mode clean, noise, clock error, mistuning, a missed header,
// pictures one after another, and input that holds no picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVReceiver.h"
#include "tests/ChannelModel.h"
#include "tests/kernels/sstv/SstvReceive.h"
#include "tests/kernels/sstv/SstvSignals.h"

namespace {

constexpr double kFs = 11025.0;

// The header and the first nLines sent lines, with silence after.
std::vector<double> Transmission(const sstv::SMode& m, const sstv::SPicture& pic, int32_t nLines, bool bVis = true) {
  sstv::CEncoder enc(kFs, 0.5);
  if (bVis) enc.Vis(m.nVis);
  if (m.dLeadSyncMs > 0) enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
  for (int32_t n = 0; n < nLines; ++n) enc.Line(m, pic, n);
  std::vector<double> x = sstvtest::Silence(kFs, 300);
  sstvtest::Append(x, enc.Take());
  sstvtest::Append(x, sstvtest::Silence(kFs, 2 * m.dLineMs + 300));
  return x;
}

int32_t RowsOf(const sstv::SMode& m, int32_t nLines) {
  return m.colour == sstv::EColour::YuvPairs ? 2 * nLines : nLines;
}

}  // namespace

// Sixteen lines of every mode; the PSNR of each is printed.
TEST(SSTVReceiver, EveryModeCleanFromItsHeader) {
  for (const sstv::SMode& m : sstv::Modes()) {
    SCOPED_TRACE(m.pszName);
    const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
    const int32_t nLines = 16;
    sstvtest::SReceived r = sstvtest::Receive(Transmission(m, pic, nLines), kFs);
    ASSERT_EQ(r.pMode, &m);
    const int32_t nRows = RowsOf(m, nLines);
    for (int32_t y = 0; y < nRows; ++y) ASSERT_TRUE(r.got[static_cast<size_t>(y)]) << y;
    const double dPsnr = sstvtest::RowsPsnr(pic, r.pic, 0, nRows);
    std::printf("  %-16s clean PSNR %.1f dB\n", m.pszName, dPsnr);
    EXPECT_GE(dPsnr, 30.0);
  }
}

TEST(SSTVReceiver, NoiseAtTenAndThreeDb) {
  for (int32_t nVis : {60, 8}) {
    const sstv::SMode& m = *sstv::FindMode(nVis);
    SCOPED_TRACE(m.pszName);
    const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
    const int32_t nLines = 20;
    const std::vector<double> clean = Transmission(m, pic, nLines);
    for (double dSnr : {10.0, 3.0}) {
      sstvtest::SReceived r = sstvtest::Receive(channel::AddNoise(clean, kFs, dSnr, 11), kFs);
      ASSERT_EQ(r.pMode, &m);
      const double dPsnr = sstvtest::RowsPsnr(pic, r.pic, 0, nLines);
      std::printf("  %-10s SNR %4.1f dB: PSNR %.1f dB\n", m.pszName, dSnr, dPsnr);
      EXPECT_GE(dPsnr, dSnr >= 10 ? 20.0 : 12.0);
    }
  }
}

// Horizontal shift of picture row y against the sent one, pixels (sub-pixel).
double RowShift(const sstv::SPicture& got, const sstv::SPicture& sent, int32_t y) {
  double dBest = 1e300, dShift = 0.0;
  for (double d = -6.0; d <= 6.0; d += 0.05) {
    double s = 0.0;
    for (int32_t x = 10; x < sent.nWidth - 10; ++x) {
      const double xs = x - d;
      const int32_t i = static_cast<int32_t>(std::floor(xs));
      const double f = xs - i;
      for (int c = 0; c < 3; ++c) {
        const double v = (1 - f) * sent.At(i, y)[c] + f * sent.At(i + 1, y)[c];
        s += (got.At(x, y)[c] - v) * (got.At(x, y)[c] - v);
      }
    }
    if (s < dBest) dBest = s, dShift = d;
  }
  return dShift;
}

// A whole picture with the sample clock 1 % off either way: straight to a
// pixel from top to bottom, and the clock factor measured. Then a second
// header after the end starts the next picture.
TEST(SSTVReceiver, AutoSlantOverAWholePicture) {
  const sstv::SMode& m = *sstv::FindMode(8);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  std::vector<double> one = Transmission(m, pic, m.SentLines());
  for (double dPpm : {10000.0, -10000.0}) {
    std::vector<double> x = one;
    sstvtest::Append(x, Transmission(m, pic, 4));
    x = channel::ClockError(x, dPpm);
    sstvtest::SReceived r = sstvtest::Receive(x, kFs);
    ASSERT_EQ(r.pMode, &m);
    ASSERT_EQ(r.nStarts, 2);
    ASSERT_GE(r.nEnds, 1);
    // The first picture ended complete, by itself.
    bool bComplete = false;
    for (const auto& e : r.events)
      if (e.kind == sstv::SReceiverEvent::End) {
        bComplete = e.bComplete;
        break;
      }
    EXPECT_TRUE(bComplete);
    EXPECT_NEAR(r.dClock, 1.0 + dPpm * 1e-6, 2e-4);
    const double dTop = RowShift(r.pic, pic, 4), dBottom = RowShift(r.pic, pic, 196);
    std::printf("  clock %+.0f ppm: measured %.5f, shift top %.2f bottom %.2f px, PSNR %.1f dB\n", dPpm, r.dClock, dTop,
                dBottom, sstvtest::RowsPsnr(pic, r.pic, 0, m.nHeight));
    EXPECT_LE(std::abs(dBottom - dTop), 1.0);
    EXPECT_GE(sstvtest::RowsPsnr(pic, r.pic, 0, m.nHeight), 28.0);
  }
}

TEST(SSTVReceiver, MistunedByAHundredHertz) {
  const sstv::SMode& m = *sstv::FindMode(60);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  const std::vector<double> clean = Transmission(m, pic, 12);
  for (double dHz : {100.0, -100.0}) {
    sstvtest::SReceived r = sstvtest::Receive(channel::FrequencyOffset(clean, kFs, dHz), kFs);
    ASSERT_EQ(r.pMode, &m);
    EXPECT_NEAR(r.dOffset, dHz, 3.0);
    const double dPsnr = sstvtest::RowsPsnr(pic, r.pic, 0, 12);
    std::printf("  offset %+.0f Hz: measured %+.1f Hz, PSNR %.1f dB\n", dHz, r.dOffset, dPsnr);
    EXPECT_GE(dPsnr, 30.0);
  }
}

// Started in the middle of a picture (no header): the mode from the line
// period within ten lines, also with the clock off and the receiver mistuned;
// Robot 36 keeps even and odd lines apart by the separator tone.
TEST(SSTVReceiver, ModeFromLinePeriodWhenTheHeaderWasMissed) {
  struct SCase {
    int32_t nVis, nFrom;
    double dPpm, dHz;
  };
  for (const SCase& c : {SCase{60, 40, 0, 0}, SCase{44, 17, 8000, 50}, SCase{8, 41, -8000, -60}, SCase{93, 30, 0, 0},
                         SCase{59, 10, 5000, 0}, SCase{113, 3, 0, 0}}) {
    const sstv::SMode& m = *sstv::FindMode(c.nVis);
    SCOPED_TRACE(m.pszName);
    const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
    sstv::CEncoder enc(kFs, 0.5);
    const int32_t nLines = 20;
    for (int32_t n = c.nFrom; n < c.nFrom + nLines; ++n) enc.Line(m, pic, n);
    std::vector<double> x = enc.Take();
    sstvtest::Append(x, sstvtest::Silence(kFs, 2 * m.dLineMs));
    x = channel::FrequencyOffset(channel::ClockError(x, c.dPpm), kFs, c.dHz);
    // Found within ten lines of the start: feed ten lines and look.
    const size_t nTen = static_cast<size_t>(10 * m.dLineMs * kFs / 1000 * (1 + c.dPpm * 1e-6));
    sstvtest::SReceived r10 = sstvtest::Receive(std::vector<double>(x.begin(), x.begin() + static_cast<long>(nTen)), kFs);
    ASSERT_EQ(r10.pMode, &m);
    sstvtest::SReceived r = sstvtest::Receive(x, kFs);
    ASSERT_EQ(r.pMode, &m);
    // Row y of what came is sent row y0 + y for the first line found.
    int32_t nFirst = -1;
    for (size_t y = 0; y < r.got.size(); ++y)
      if (r.got[y]) {
        nFirst = static_cast<int32_t>(y);
        break;
      }
    ASSERT_GE(nFirst, 0);
    const int32_t nRowsPerLine = m.colour == sstv::EColour::YuvPairs ? 2 : 1;
    if (m.colour != sstv::EColour::Rgb) {
      EXPECT_EQ(nFirst % 2, (c.nFrom * nRowsPerLine) % 2);
    }
    // Compare rows a few lines in, where both surely have the picture.
    sstv::SPicture sent(m.nWidth, 8), got(m.nWidth, 8);
    const int32_t yGot = nFirst + 4 * nRowsPerLine;
    const int32_t ySent = c.nFrom * nRowsPerLine + (yGot - nFirst);
    std::copy(pic.At(0, ySent), pic.At(0, ySent + 8), sent.rgb.begin());
    std::copy(r.pic.At(0, yGot), r.pic.At(0, yGot + 8), got.rgb.begin());
    const double dPsnr = sstvtest::RowsPsnr(sent, got, 0, 8);
    std::printf("  %-14s no header: PSNR %.1f dB, measured clock %.5f, offset %+.1f Hz\n", m.pszName, dPsnr, r.dClock,
                r.dOffset);
    EXPECT_GE(dPsnr, 25.0);
  }
}

TEST(SSTVReceiver, HeaderMidPictureStartsANewOne) {
  const sstv::SMode& a = *sstv::FindMode(8);
  const sstv::SMode& b = *sstv::FindMode(40);
  std::vector<double> x = Transmission(a, sstvtest::TestPicture(a.nWidth, a.nHeight), 12);
  sstvtest::Append(x, Transmission(b, sstvtest::TestPicture(b.nWidth, b.nHeight), 12));
  sstvtest::Append(x, sstvtest::Silence(kFs, 5000));
  sstvtest::SReceived r = sstvtest::Receive(x, kFs);
  std::vector<const sstv::SMode*> starts;
  int32_t nEnds = 0;
  for (const auto& e : r.events) {
    if (e.kind == sstv::SReceiverEvent::Start) starts.push_back(e.pMode);
    if (e.kind == sstv::SReceiverEvent::End) {
      ++nEnds;
      EXPECT_FALSE(e.bComplete);
      EXPECT_GE(e.nRows, 11);
    }
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], &a);
  EXPECT_EQ(starts[1], &b);
  EXPECT_EQ(nEnds, 2);  // the second when its signal was gone
}

TEST(SSTVReceiver, NoPictureFromSilenceNoiseCarrierOrNaN) {
  std::mt19937 rng(9);
  std::normal_distribution<double> g(0.0, 0.3);
  std::vector<double> noise(static_cast<size_t>(kFs * 30));
  for (double& v : noise) v = g(rng);
  sstv::CEncoder carrier(kFs, 0.5);
  carrier.Tone(1200, 10000);
  std::vector<std::vector<double>> inputs = {sstvtest::Silence(kFs, 10000), noise, carrier.Take(),
                                             std::vector<double>(static_cast<size_t>(kFs * 5), std::nan(""))};
  for (const auto& x : inputs) {
    sstvtest::SReceived r = sstvtest::Receive(x, kFs);
    EXPECT_EQ(r.nStarts, 0);
  }
  // Not-a-number samples inside a picture spoil only what they cover.
  const sstv::SMode& m = *sstv::FindMode(60);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  std::vector<double> x = Transmission(m, pic, 12);
  for (size_t i = x.size() / 2; i < x.size() / 2 + 200; ++i) x[i] = std::nan("");
  sstvtest::SReceived r = sstvtest::Receive(x, kFs);
  ASSERT_EQ(r.pMode, &m);
  EXPECT_GE(sstvtest::RowsPsnr(pic, r.pic, 0, 4), 30.0);
}

namespace {

// Every picture the receiver ended, as saved (drawn again on the final fit).
struct SPictureOut {
  const sstv::SMode* pMode = nullptr;
  bool bFromVis = false;
  int32_t nRows = 0, nFirstRow = -1;
  std::shared_ptr<sstv::SPicture> pic;
};

std::vector<SPictureOut> Pictures(const std::vector<double>& x, const sstv::SReceiverOptions& opt = {}) {
  sstvtest::SReceived r = sstvtest::Receive(x, kFs, opt);
  std::vector<SPictureOut> out;
  for (const auto& e : r.events) {
    if (e.kind == sstv::SReceiverEvent::Start) out.push_back({e.pMode, e.bFromVis, 0, -1, nullptr});
    if (e.kind == sstv::SReceiverEvent::Row && !out.empty() && out.back().nFirstRow < 0) out.back().nFirstRow = e.nRow;
    if (e.kind == sstv::SReceiverEvent::End && !out.empty()) {
      out.back().nRows = e.nRows;
      out.back().pic = e.pic;
    }
  }
  return out;
}

// A whole transmission: header, every line, nothing after.
std::vector<double> Whole(const sstv::SMode& m, const sstv::SPicture& pic, bool bVis = true) {
  return sstv::Encode(m, pic, kFs, bVis, 0.5);
}

// The sync pulses of sent lines [nFrom, nTo) replaced by the black tone, as
// a fade or interference takes them (the picture's scans kept).
std::vector<double> WithoutSyncs(const sstv::SMode& m, const sstv::SPicture& pic, int32_t nFrom, int32_t nTo) {
  sstv::SMode noSync = m;
  for (sstv::SSegment& s : noSync.segments)
    if (s.bSync) s.dHz = sstv::kBlackHz;
  sstv::CEncoder enc(kFs, 0.5);
  enc.Vis(m.nVis);
  if (m.dLeadSyncMs > 0) enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
  for (int32_t n = 0; n < m.SentLines(); ++n) enc.Line(n >= nFrom && n < nTo ? noSync : m, pic, n);
  return enc.Take();
}

// Silence over [dFromMs, dToMs) of the signal: the station fades out and back.
std::vector<double> Gap(std::vector<double> x, double dFromMs, double dToMs) {
  for (size_t i = static_cast<size_t>(dFromMs * kFs / 1000); i < std::min(x.size(), static_cast<size_t>(dToMs * kFs / 1000)); ++i)
    x[i] = 0.0;
  return x;
}

std::vector<double> Then(std::vector<double> a, const std::vector<double>& b) {
  sstvtest::Append(a, b);
  return a;
}

struct SWholeCase {
  const char* pszName;
  std::vector<double> x;
  sstv::SReceiverOptions opt;
  int32_t nPictures;
  double dMinPsnr;  // each picture against the one sent (0: not measured, the clock not followed)
};

}  // namespace

// One transmission, one picture to its last line; back to back, one each
// with nothing of the first in the second. Each also with the receiver's
// wide audio noise (up to Nyquist) at 20 dB.
TEST(SSTVReceiver, WholePicturesThroughFadesLostSyncsAndClockErrors) {
  const sstv::SMode& s1 = *sstv::FindMode(60);
  const sstv::SMode& m2 = *sstv::FindMode(40);
  const sstv::SPicture pic = sstvtest::TestPicture(320, 256);
  const std::vector<double> scottie = Whole(s1, pic), martin = Whole(m2, pic);
  auto Opt = [](bool bSlant, double dClock) {
    sstv::SReceiverOptions o;
    o.bAutoSlant = bSlant;
    o.dClock = dClock;
    return o;
  };
  std::vector<SWholeCase> cases = {
      {"a fade of 6 s to nothing", Gap(martin, 20000, 26000), {}, 1, 0},
      {"30 syncs lost", WithoutSyncs(m2, pic, 60, 90), {}, 1, 30},
      {"back to back", Then(scottie, scottie), {}, 2, 30},
      {"back to back, 3 s apart", Then(Then(scottie, sstvtest::Silence(kFs, 3000)), scottie), {}, 2, 30},
      {"back to back at clock 1.015", channel::ClockError(Then(scottie, scottie), 15000), {}, 2, 25},
      {"auto slant off, 200 ppm", channel::ClockError(martin, 200), Opt(false, 1.0), 1, 0},
      {"auto slant off, 5000 ppm", channel::ClockError(martin, 5000), Opt(false, 1.0), 1, 0},
      {"manual clock 0.99", martin, Opt(false, 0.99), 1, 0},
      {"manual clock 1.01", martin, Opt(false, 1.01), 1, 0},
      {"manual clock 1.01, auto slant", martin, Opt(true, 1.01), 1, 25},
      {"auto slant, Scottie 1 at clock 1.02", channel::ClockError(scottie, 20000), {}, 1, 25},
      {"auto slant, Robot 36 at clock 0.98", channel::ClockError(Whole(*sstv::FindMode(8), pic), -20000), {}, 1, 20},
  };
  for (const SWholeCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<SPictureOut> got = Pictures(channel::AddWideNoise(c.x, kFs, 20.0, 17), c.opt);
    ASSERT_EQ(static_cast<int32_t>(got.size()), c.nPictures);
    std::printf("  %-36s", c.pszName);
    for (const SPictureOut& p : got) {
      ASSERT_TRUE(p.pic);
      EXPECT_TRUE(p.bFromVis);
      EXPECT_EQ(p.nFirstRow, 0);
      // Lines timed on a clock that is not followed may run past the signal's end.
      EXPECT_GE(p.nRows, p.pMode->nHeight - (c.dMinPsnr > 0 ? 0 : 4));
      const sstv::SPicture sent = sstvtest::TestPicture(p.pMode->nWidth, p.pMode->nHeight);
      const double dPsnr = channel::Psnr(sent.rgb, p.pic->rgb);
      std::printf(" %s %d rows %.1f dB", p.pMode->pszName, p.nRows, dPsnr);
      if (c.dMinPsnr > 0) {
        EXPECT_GE(dPsnr, c.dMinPsnr);
      }
    }
    std::printf("\n");
  }
}

// Rates too low for the band's mirror image to stay out of it are taken up
// first: the picture as good as at the usual rate.
TEST(SSTVReceiver, LowRatesTakenUp) {
  for (int32_t nVis : {8, 60})
    for (double fs : {5000.0, 6000.0, 7000.0, 8000.0}) {
      const sstv::SMode& m = *sstv::FindMode(nVis);
      SCOPED_TRACE(std::string(m.pszName) + " " + std::to_string(fs));
      const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
      sstv::CEncoder enc(fs, 0.5);
      enc.Vis(m.nVis);
      if (m.dLeadSyncMs > 0) enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
      for (int32_t n = 0; n < 16; ++n) enc.Line(m, pic, n);
      std::vector<double> x = sstvtest::Silence(fs, 300);
      sstvtest::Append(x, enc.Take());
      sstvtest::Append(x, sstvtest::Silence(fs, 300));
      const sstvtest::SReceived r = sstvtest::Receive(channel::AddWideNoise(x, fs, 30.0, 5), fs);
      ASSERT_EQ(r.pMode, &m);
      const double dPsnr = sstvtest::RowsPsnr(pic, r.pic, 0, 14);
      std::printf("  %-10s at %5.0f Hz: PSNR %.1f dB\n", m.pszName, fs, dPsnr);
      // Robot 36's luminance pixels are too short for all their detail at 5000.
      EXPECT_GE(dPsnr, nVis == 8 ? 25.0 : 30.0);
    }
}

// At 3 dB in the channel, with the receiver's noise across the whole band:
// the header is found, or else the picture found from its line period
// starts at its first line (looked back for in the signal kept). Also
// without any header at all.
TEST(SSTVReceiver, ThePictureStartsAtItsFirstLineAtThreeDb) {
  struct SCase {
    int32_t nVis;
    bool bVis;
    double dSnr;
  };
  for (const SCase& c : {SCase{60, true, 3.0}, SCase{8, true, 3.0}, SCase{44, true, 3.0}, SCase{60, false, 20.0},
                         SCase{8, false, 20.0}, SCase{99, false, 20.0}, SCase{60, false, 3.0},
                         // Found by its syncs only: the noise beside the band must not hide them.
                         SCase{44, false, 3.0}, SCase{60, false, 0.0}}) {
    const sstv::SMode& m = *sstv::FindMode(c.nVis);
    const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
    for (uint32_t nSeed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(m.pszName) + (c.bVis ? " with" : " without") + " header, SNR " +
                   std::to_string(c.dSnr) + ", seed " + std::to_string(nSeed));
      const std::vector<double> x = channel::AddWideNoise(Transmission(m, pic, 30, c.bVis), kFs, c.dSnr, nSeed);
      const std::vector<SPictureOut> got = Pictures(x);
      ASSERT_GE(got.size(), 1u);
      EXPECT_EQ(got[0].pMode, &m);
      EXPECT_EQ(got[0].nFirstRow, 0);
      std::printf("  %-10s %s header, %4.1f dB, seed %u: %s, first row %d, %d rows\n", m.pszName,
                  c.bVis ? "with   " : "without", c.dSnr, nSeed, got[0].bFromVis ? "from the header" : "from the period",
                  got[0].nFirstRow, got[0].nRows);
    }
  }
}

// A transmission whose header was missed and whose first lines came under
// a whistle a little stronger than they (a carrier in the band): their syncs
// are too faint to be taken for pulses, so the line period is found after
// the whistle, and the picture is taken back through the kept signal, sync
// by sync, to its first line.
TEST(SSTVReceiver, APictureFoundLateLooksBackToItsFirstLine) {
  for (int32_t nVis : {60, 44, 99}) {
    const sstv::SMode& m = *sstv::FindMode(nVis);
    SCOPED_TRACE(m.pszName);
    // The test picture moved up, so that its bars stand just after the whistle:
    // a row lost or gained at the top shows.
    const sstv::SPicture bars = sstvtest::TestPicture(m.nWidth, m.nHeight);
    sstv::SPicture pic(m.nWidth, m.nHeight);
    for (int32_t y = 0; y < m.nHeight; ++y)
      std::copy(bars.At(0, (y + 48) % m.nHeight), bars.At(0, (y + 48) % m.nHeight) + 3 * m.nWidth, pic.At(0, y));
    const int32_t nLines = 30, nUnder = 10;
    sstv::CEncoder enc(kFs, 0.5);
    for (int32_t n = 0; n < nLines; ++n) enc.Line(m, pic, n);
    std::vector<double> x = sstvtest::Silence(kFs, 500);
    const size_t nStart = x.size();
    sstvtest::Append(x, enc.Take());
    sstvtest::Append(x, sstvtest::Silence(kFs, 2 * m.dLineMs + 300));
    const size_t nEnd = nStart + static_cast<size_t>(nUnder * m.dLineMs * kFs / 1000);
    for (size_t i = nStart; i < nEnd; ++i) x[i] += 0.58 * std::sin(2 * M_PI * 1700.0 * static_cast<double>(i) / kFs);
    // Noise before the transmission must not pass for its first lines either.
    for (uint32_t nSeed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(nSeed);
      const std::vector<SPictureOut> got = Pictures(channel::AddWideNoise(x, kFs, 20.0, nSeed));
      ASSERT_GE(got.size(), 1u);
      ASSERT_EQ(got[0].pMode, &m);
      EXPECT_FALSE(got[0].bFromVis);
      const int32_t nRows = RowsOf(m, nLines);
      EXPECT_EQ(got[0].nRows, nRows);
      // Row y is sent row y: none lost or gained at the top.
      const double dPsnr = sstvtest::RowsPsnr(pic, *got[0].pic, RowsOf(m, nUnder + 1), nRows);
      std::printf("  %-10s seed %u: %d rows, PSNR %.1f dB against the rows sent after the whistle\n", m.pszName, nSeed,
                  got[0].nRows, dPsnr);
      EXPECT_GE(dPsnr, 28.0);
    }
  }
}

// A header read at -3 dB with the receiver's noise across the whole band:
// the lines are drawn (the band's share of that noise is no sign that the
// signal went; its power over the noise just below the band shows it is
// there), and when the transmission is cut, the 20 s of noise after it add
// no lines. (Robot 36's pixels are lost in that noise.)
TEST(SSTVReceiver, LinesAreDrawnInWideNoiseAndNotAfterTheSignal) {
  for (int32_t nVis : {60, 44}) {
    const sstv::SMode& m = *sstv::FindMode(nVis);
    const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
    sstv::CEncoder enc(kFs, 0.5);
    enc.Vis(m.nVis);
    const int32_t nLines = 30;
    for (int32_t n = 0; n < nLines; ++n) enc.Line(m, pic, n);
    const std::vector<double> t = enc.Take();
    std::vector<double> x = sstvtest::Silence(kFs, 300);
    sstvtest::Append(x, t);
    sstvtest::Append(x, sstvtest::Silence(kFs, 20000));
    // -3 dB against the transmission's power, not the whole recording's.
    const double dSnr = -3.0 + 10 * std::log10(channel::Power(x) / channel::Power(t));
    for (uint32_t nSeed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(m.pszName) + ", seed " + std::to_string(nSeed));
      const std::vector<SPictureOut> got = Pictures(channel::AddWideNoise(x, kFs, dSnr, nSeed));
      ASSERT_EQ(got.size(), 1u);
      ASSERT_EQ(got[0].pMode, &m);
      // The signal is known to be there a quarter of a second late: at -3 dB
      // its last line may go.
      EXPECT_GE(got[0].nRows, RowsOf(m, nLines - 1));
      EXPECT_LE(got[0].nRows, RowsOf(m, nLines));
      const double dPsnr = sstvtest::RowsPsnr(pic, *got[0].pic, 0, RowsOf(m, nLines));
      std::printf("  %-10s -3 dB, seed %u: %d rows, PSNR %.1f dB\n", m.pszName, nSeed, got[0].nRows, dPsnr);
      EXPECT_GE(dPsnr, 8.5);  // a black picture: 4.8 dB
    }
  }
}
