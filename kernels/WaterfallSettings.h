// What a waterfall shows and how: the settings a document keeps, the frequency
// window they choose on a band, and the marker presets.
#pragma once

#include <cstdint>
#include <vector>

enum EWaterfallMarkers : int32_t {
  kMarkersNone = 0,
  kMarkersSSTV = 1,
  kMarkersFAX = 2,
};

struct CWaterfallSettings {
  static constexpr int32_t kMaxUserMarkers = 32;
  static constexpr double kMinRangeDb = 10.0;
  static constexpr double kMaxRangeDb = 200.0;
  static constexpr double kMinFloorDb = -300.0;
  static constexpr double kMaxFloorDb = 50.0;
  // The lowest floor automatic levels choose: well below the noise of a
  // 24-bit sound card in a bin of the largest FFT (about -200 dBFS), so
  // whatever a card gives is shown as before, while digital silence (a null
  // sink, empty bins at the analyser's -300) reads sensibly.
  static constexpr double kMinAutoFloorDb = -220.0;

  int32_t nFFTSize = 2048;
  int32_t nWindow = 0;  // EWaterfallWindow
  double dFloorDb = -100.0;  // level at the bottom of the colours
  double dRangeDb = 80.0;    // levels from the floor to the top colour
  int32_t nAutoLevels = 1;
  int32_t nAveraging = 0;  // 0 off, 2 to 100 spectra
  int32_t nPeakHold = 0;
  double dSpanHz = 0.0;    // 0: the whole band
  double dCentreHz = 0.0;
  int32_t nMarkerPreset = kMarkersNone;
  std::vector<double> userMarkers;  // Hz

  // Brings every field into its range (values from a document may be
  // anything): unusable values fall back to the defaults.
  void Normalise();
  bool operator==(const CWaterfallSettings&) const = default;
};

// The frequencies a preset marks, in Hz.
const std::vector<double>& PresetMarkers(int32_t nPreset);

// The frequencies shown across the display: a span around a centre, kept
// within 0 Hz to half the sample rate.
struct CFrequencyView {
  double dLow = 0.0;
  double dHigh = 0.0;
  double Span() const { return dHigh - dLow; }
  double Centre() const { return 0.5 * (dLow + dHigh); }
  // Frequency at pixel x (its left edge) of a display nWidth pixels wide.
  double FrequencyAt(double x, int nWidth) const { return dLow + x * Span() / (nWidth > 0 ? nWidth : 1); }
  double PixelOf(double dHz, int nWidth) const { return (dHz - dLow) / Span() * nWidth; }
  // The column a frequency is drawn in; a pixel's own frequency lands on
  // that pixel despite rounding.
  int ColumnOf(double dHz, int nWidth) const;
};

// The narrowest span shown: a few bins, and never below 20 Hz.
double MinimumSpan(double dBinWidth);
// The view of span and centre on a band of dNyquist Hz; a span of 0 (or
// beyond the band) is the whole band, a narrow one widens to the minimum.
CFrequencyView MakeFrequencyView(double dSpanHz, double dCentreHz, double dNyquist, double dBinWidth);
