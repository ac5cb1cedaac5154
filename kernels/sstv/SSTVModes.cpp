/*
 * Builds the table of modes that the encoder, line decoder and mode finder share. Each row gives a
 * line as a run of timed segments, made by the small Sync, Tone and Scan helpers and grouped by a
 * function per family, which works out either the scan length from the line period or the period
 * from the scans. The table is made once, on the first call of Modes(), and the SMode methods
 * answer questions by walking a row's segments.
 */
#include "kernels/sstv/SSTVModes.h"

namespace sstv {

namespace {

// The only helper that sets the sync flag, by which SyncMs() and SyncStartMs() find the pulse.
SSegment Sync(double ms) { return {ms, kSyncHz, 0.0, EChannel::None, true}; }
SSegment Tone(double ms, double hz, double hzOdd = 0.0) { return {ms, hz, hzOdd, EChannel::None, false}; }
SSegment Scan(double ms, EChannel ch) { return {ms, 0.0, 0.0, ch, false}; }

SMode Martin(int32_t nVis, const char* pszName, double dScan) {
  const double p = 0.572;
  // The period is the sum of the parts: for Martin 1, 4.862 + 4 * 0.572 + 3 * 146.432 = 446.446
  // ms.
  return {nVis, pszName, 320, 256, 4.862 + 4 * p + 3 * dScan, EColour::Rgb,
          {Sync(4.862), Tone(p, kBlackHz), Scan(dScan, EChannel::G), Tone(p, kBlackHz), Scan(dScan, EChannel::B),
           Tone(p, kBlackHz), Scan(dScan, EChannel::R), Tone(p, kBlackHz)}};
}

// The sync sits before the red scan; the picture begins with one extra sync.
SMode Scottie(int32_t nVis, const char* pszName, double dLine) {
  // What the sync and three 1.5 ms porches leave is shared by the three scans: for Scottie 1,
  // (428.22 - 9 - 4.5) / 3 = 138.24 ms.
  const double dScan = (dLine - 9.0 - 3 * 1.5) / 3;
  return {nVis, pszName, 320, 256, dLine, EColour::Rgb,
          {Tone(1.5, kBlackHz), Scan(dScan, EChannel::G), Tone(1.5, kBlackHz), Scan(dScan, EChannel::B), Sync(9.0),
           Tone(1.5, kBlackHz), Scan(dScan, EChannel::R)},
          9.0};
}

SMode Wraase(int32_t nVis, const char* pszName, double dLine, double dSync, double dPorch) {
  // There is one porch, after the sync, and the scans follow each other directly. SC2-120 gives
  // (475.52248 - 5.52248 - 2) / 3 = 156 ms a scan.
  const double dScan = (dLine - dSync - dPorch) / 3;
  return {nVis, pszName, 320, 256, dLine, EColour::Rgb,
          {Sync(dSync), Tone(dPorch, kBlackHz), Scan(dScan, EChannel::R), Scan(dScan, EChannel::G),
           Scan(dScan, EChannel::B)}};
}

SMode Pd(int32_t nVis, const char* pszName, int32_t w, int32_t h, double dLine) {
  // Four equal scans carry two picture lines: PD90 gives (703.04 - 22.08) / 4 = 170.24 ms each.
  const double dScan = (dLine - 20.0 - 2.08) / 4;
  return {nVis, pszName, w, h, dLine, EColour::YuvPairs,
          {Sync(20.0), Tone(2.08, kBlackHz), Scan(dScan, EChannel::Y0), Scan(dScan, EChannel::RY),
           Scan(dScan, EChannel::BY), Scan(dScan, EChannel::Y1)}};
}

// Pasokon timing counts in units: sync 25, porches 5, scans 640 per colour.
SMode Pasokon(int32_t nVis, const char* pszName, double dUnitMs) {
  const double u = dUnitMs;
  // 1965 units are 25 of sync, 4 * 5 of porches and 3 * 640 of scans, so a pixel lasts one unit.
  return {nVis, pszName, 640, 496, 1965 * u, EColour::Rgb,
          {Sync(25 * u), Tone(5 * u, kBlackHz), Scan(640 * u, EChannel::R), Tone(5 * u, kBlackHz),
           Scan(640 * u, EChannel::G), Tone(5 * u, kBlackHz), Scan(640 * u, EChannel::B), Tone(5 * u, kBlackHz)}};
}

// The narrow modes with 16-bit headers: the low byte 0x23 marks the header,
// the high byte names the mode.
constexpr int32_t Wide(int32_t nHigh) { return nHigh << 8 | static_cast<int32_t>(kVisWidePrefix); }

// One picture line per sync: luminance over dY ms, then each colour
// difference over half that, 0.1 ms of black between.
SMode NarrowR(int32_t nHigh, const char* pszName, int32_t w, int32_t h, double dY) {
  // 10.3 ms is sync 9, porch 1 and three gaps of 0.1; the two half-length colour scans together
  // take another dY.
  return {Wide(nHigh), pszName, w, h, 10.3 + 2 * dY, EColour::YuvRobot,
          {Sync(9.0), Tone(1.0, kBlackHz), Scan(dY, EChannel::Y), Tone(0.1, kBlackHz), Scan(dY / 2, EChannel::RY),
           Tone(0.1, kBlackHz), Scan(dY / 2, EChannel::BY), Tone(0.1, kBlackHz)}};
}

// Two picture lines per sync, their colour shared, each scan over dScan ms.
SMode NarrowP(int32_t nHigh, const char* pszName, double dScan) {
  return {Wide(nHigh), pszName, 320, 256, 10.0 + 4 * dScan, EColour::YuvPairs,
          {Sync(9.0), Tone(1.0, kBlackHz), Scan(dScan, EChannel::Y0), Scan(dScan, EChannel::RY),
           Scan(dScan, EChannel::BY), Scan(dScan, EChannel::Y1)}};
}

std::vector<SMode> MakeModes() {
  std::vector<SMode> v;
  // The tone before the colour scan is black on even lines and white on odd ones, in step with the
  // colour difference that Chroma sends on that line.
  v.push_back({8, "Robot 36", 320, 240, 150.0, EColour::YuvRobot,
               {Sync(9.0), Tone(3.0, kBlackHz), Scan(88.0, EChannel::Y), Tone(4.5, kBlackHz, kWhiteHz),
                Tone(1.5, kLeaderHz), Scan(44.0, EChannel::Chroma)}});
  v.push_back({12, "Robot 72", 320, 240, 300.0, EColour::YuvRobot,
               {Sync(9.0), Tone(3.0, kBlackHz), Scan(138.0, EChannel::Y), Tone(4.5, kBlackHz), Tone(1.5, kLeaderHz),
                Scan(69.0, EChannel::RY), Tone(4.5, kWhiteHz), Tone(1.5, kLeaderHz), Scan(69.0, EChannel::BY)}});
  v.push_back(Martin(44, "Martin 1", 146.432));
  v.push_back(Martin(40, "Martin 2", 73.216));
  v.push_back(Scottie(60, "Scottie 1", 428.22));
  v.push_back(Scottie(56, "Scottie 2", 277.692));
  v.push_back(Scottie(76, "Scottie DX", 1050.3));
  v.push_back(Wraase(55, "Wraase SC2-180", 711.0437, 5.5225, 0.5));
  v.push_back(Wraase(63, "Wraase SC2-120", 475.52248, 5.52248, 2.0));
  v.push_back(Wraase(59, "Wraase SC2-60", 240.3846, 5.5225, 0.5));
  v.push_back(Pd(93, "PD50", 320, 256, 388.16));
  v.push_back(Pd(99, "PD90", 320, 256, 703.04));
  v.push_back(Pd(95, "PD120", 640, 496, 508.48));
  v.push_back(Pd(98, "PD160", 512, 400, 804.416));
  v.push_back(Pd(96, "PD180", 640, 496, 754.24));
  v.push_back(Pd(97, "PD240", 640, 496, 1000.0));
  v.push_back(Pd(94, "PD290", 800, 616, 937.28));
  v.push_back(Pasokon(113, "Pasokon P3", 1000.0 / 4800));
  v.push_back(Pasokon(114, "Pasokon P5", 1000.0 / 3200));
  v.push_back(Pasokon(115, "Pasokon P7", 1000.0 / 2400));
  // Appended, so that the modes above keep their places in the panels' lists.
  v.push_back(NarrowR(0x45, "MR73", 320, 256, 138.0));
  v.push_back(NarrowR(0x46, "MR90", 320, 256, 171.0));
  v.push_back(NarrowR(0x49, "MR115", 320, 256, 220.0));
  v.push_back(NarrowR(0x4A, "MR140", 320, 256, 269.0));
  v.push_back(NarrowR(0x4C, "MR175", 320, 256, 337.0));
  v.push_back(NarrowR(0x85, "ML180", 640, 496, 176.5));
  v.push_back(NarrowR(0x86, "ML240", 640, 496, 236.5));
  v.push_back(NarrowR(0x89, "ML280", 640, 496, 277.5));
  v.push_back(NarrowR(0x8A, "ML320", 640, 496, 317.5));
  v.push_back(NarrowP(0x25, "MP73", 140.0));
  v.push_back(NarrowP(0x29, "MP115", 223.0));
  v.push_back(NarrowP(0x2A, "MP140", 270.0));
  v.push_back(NarrowP(0x2C, "MP175", 340.0));
  return v;
}

}  // namespace

double SMode::SegmentsMs() const {
  double d = 0.0;
  for (const SSegment& s : segments) d += s.dMs;
  return d;
}

// Time from the line's start to its sync, which the line decoder subtracts from a found pulse to
// get back to the line's start. It is 0 where the sync comes first and 279.48 ms for Scottie 1,
// whose green and blue scans go before it.
double SMode::SyncStartMs() const {
  double d = 0.0;
  for (const SSegment& s : segments) {
    if (s.bSync) return d;
    d += s.dMs;
  }
  return 0.0;
}

// True only for Robot 36, the one row with a Chroma scan; the line decoder then holds even lines
// back for their partner.
bool SMode::AlternatesLines() const {
  for (const SSegment& s : segments)
    if (s.channel == EChannel::Chroma) return true;
  return false;
}

double SMode::SyncMs() const {
  for (const SSegment& s : segments)
    if (s.bSync) return s.dMs;
  return 0.0;
}

std::string SMode::FileTag() const {
  std::string s;
  for (const char* p = pszName; *p; ++p)
    if (*p != ' ') s += *p;
  return s;
}

const std::vector<SMode>& Modes() {
  // Built once and never changed, so pointers to rows stay valid for the rest of the run.
  // GuessMode compares row addresses, so a mode passed to it must point into this table, not to a
  // copy.
  static const std::vector<SMode> kModes = MakeModes();
  return kModes;
}

// Takes 7-bit and 16-bit codes alike, as the wide ones are all above 127; an unknown code gives
// null.
const SMode* FindMode(int32_t nVis) {
  for (const SMode& m : Modes())
    if (m.nVis == nVis) return &m;
  return nullptr;
}

uint32_t VisBits(int32_t nVis) {
  // Keeps seven bits, so a 16-bit code would be cut short here; the encoder sends those by another
  // branch.
  uint32_t n = static_cast<uint32_t>(nVis) & 0x7F;
  uint32_t nParity = 0;
  for (int i = 0; i < 7; ++i) nParity ^= (n >> i) & 1;
  // Bit 7 makes the number of ones even: 44 has three ones and becomes 172, while 60 has four and
  // stays 60.
  return n | (nParity << 7);
}

}  // namespace sstv
