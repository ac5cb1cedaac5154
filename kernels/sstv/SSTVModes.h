// The slow-scan television modes as data: one row per mode with its VIS code,
// name, picture size, line period and the tones and scans of one line in the
// order they are sent. The encoder and the receiver both read this table, so
// a mode is added or mended in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sstv {

// Tone frequencies of the standard, Hz.
constexpr double kSyncHz = 1200.0;
constexpr double kBlackHz = 1500.0;
constexpr double kWhiteHz = 2300.0;
constexpr double kLeaderHz = 1900.0;
constexpr double kVisOneHz = 1100.0;
constexpr double kVisZeroHz = 1300.0;
// The low byte that marks the narrow modes' 16-bit header (the high byte
// names the mode); its bits have the usual tones.
constexpr uint32_t kVisWidePrefix = 0x23;

// How the scans of a line make colour.
enum class EColour : int32_t {
  Rgb,       // one scan per primary
  YuvRobot,  // luminance and colour difference per line (Robot)
  YuvPairs,  // one line carries two picture lines and their shared colour (PD)
};

// What a scan carries. Chroma is R-Y on even lines and B-Y on odd ones.
enum class EChannel : int32_t { None, R, G, B, Y, Y0, Y1, RY, BY, Chroma };

struct SSegment {
  double dMs = 0.0;
  double dHz = 0.0;     // a tone; for a scan, unused
  double dHzOdd = 0.0;  // a tone that differs on odd lines (Robot 36 separator); 0 = same
  EChannel channel = EChannel::None;  // None: a tone; otherwise a scan of nWidth pixels
  bool bSync = false;                 // the line sync pulse
};

struct SMode {
  int32_t nVis = 0;  // 7-bit VIS code, or a 16-bit one (low byte kVisWidePrefix)
  const char* pszName = "";
  int32_t nWidth = 0, nHeight = 0;  // picture size
  double dLineMs = 0.0;             // period of one sent line
  EColour colour = EColour::Rgb;
  std::vector<SSegment> segments;  // one sent line, first to last
  double dLeadSyncMs = 0.0;        // a sync pulse sent once before the first line (Scottie)

  // Robot 36: the colour differences take turns from line to line.
  bool AlternatesLines() const;
  // Sent lines per picture (PD sends two picture lines in one).
  int32_t SentLines() const { return colour == EColour::YuvPairs ? nHeight / 2 : nHeight; }
  // Sum of the segment lengths (equals dLineMs for a sound row).
  double SegmentsMs() const;
  // Start of the sync pulse within the line, ms, and its length.
  double SyncStartMs() const;
  double SyncMs() const;
  // Name without spaces, as used in file names ("Scottie1", "PD120").
  std::string FileTag() const;
};

// Every mode, in the order the panel lists them.
const std::vector<SMode>& Modes();
// The mode with this VIS code, or nullptr.
const SMode* FindMode(int32_t nVis);

// A VIS code's eight bits as sent: seven data bits LSB first, then even parity.
uint32_t VisBits(int32_t nVis);
// Whether the code is sent as a 16-bit header.
inline bool IsWideVis(int32_t nVis) { return nVis > 0xFF && (static_cast<uint32_t>(nVis) & 0xFF) == kVisWidePrefix; }

}  // namespace sstv
