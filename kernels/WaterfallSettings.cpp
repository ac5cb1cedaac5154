/*
 * Brings waterfall settings into range and works out which band of frequencies is shown. Normalise
 * repairs each field in place, while MakeFrequencyView limits the requested span and centre to
 * what the sample rate and bin width allow.
 */
#include "kernels/WaterfallSettings.h"

#include <algorithm>
#include <cmath>

#include "kernels/WaterfallAnalyser.h"

void CWaterfallSettings::Normalise() {
  const CWaterfallSettings d;
  if (!CWaterfallAnalyser::IsValidSize(nFFTSize)) nFFTSize = d.nFFTSize;
  if (!CWaterfallAnalyser::IsValidWindow(nWindow)) nWindow = d.nWindow;
  // An infinite or not-a-number value takes the default; a finite one moves to the nearest limit.
  dFloorDb = std::isfinite(dFloorDb) ? std::clamp(dFloorDb, kMinFloorDb, kMaxFloorDb) : d.dFloorDb;
  dRangeDb = std::isfinite(dRangeDb) ? std::clamp(dRangeDb, kMinRangeDb, kMaxRangeDb) : d.dRangeDb;
  nAutoLevels = nAutoLevels != 0;
  if (nAveraging < 2) nAveraging = 0;
  nAveraging = std::min(nAveraging, CWaterfallAnalyser::kMaxAveraging);
  nPeakHold = nPeakHold != 0;
  if (!std::isfinite(dSpanHz) || dSpanHz < 0.0) dSpanHz = d.dSpanHz;
  if (!std::isfinite(dCentreHz) || dCentreHz < 0.0) dCentreHz = d.dCentreHz;
  if (nMarkerPreset < kMarkersNone || nMarkerPreset > kMarkersFAX) nMarkerPreset = kMarkersNone;
  // Erased before the cut below, so that unusable markers take no places from good ones.
  std::erase_if(userMarkers, [](double f) { return !std::isfinite(f) || f < 0.0; });
  if (userMarkers.size() > kMaxUserMarkers) userMarkers.resize(kMaxUserMarkers);
}

const std::vector<double>& PresetMarkers(int32_t nPreset) {
  static const std::vector<double> kNone;
  static const std::vector<double> kSSTV = {1200.0, 1500.0, 1900.0, 2300.0};
  static const std::vector<double> kFAX = {1500.0, 1900.0, 2300.0};
  switch (nPreset) {
    case kMarkersSSTV:
      return kSSTV;
    case kMarkersFAX:
      return kFAX;
    default:
      return kNone;
  }
}

int CFrequencyView::ColumnOf(double dHz, int nWidth) const {
  // The small addition keeps a frequency on a column's edge in that column when rounding gives
  // 2.9999999 instead of 3.
  const double x = std::floor(PixelOf(dHz, nWidth) + 1e-6);
  // Limited before the cast, since converting a double beyond int's range is undefined.
  return static_cast<int>(std::clamp(x, -1.0e6, 1.0e6));
}

double MinimumSpan(double dBinWidth) { return std::max(20.0, 4.0 * dBinWidth); }

CFrequencyView MakeFrequencyView(double dSpanHz, double dCentreHz, double dNyquist, double dBinWidth) {
  CFrequencyView v;
  if (!(dNyquist > 0.0)) return v;
  double dSpan = dSpanHz;
  if (!(dSpan > 0.0) || dSpan >= dNyquist) {
    v.dHigh = dNyquist;
    return v;
  }
  // The half-rate limit is applied last and wins over the minimum span, which keeps the bounds of
  // the next clamp in order.
  dSpan = std::min(std::max(dSpan, MinimumSpan(dBinWidth)), dNyquist);
  // Shifts the view inside the band without narrowing it: span 1000 at centre 200 becomes 0 to
  // 1000.
  const double dCentre = std::clamp(std::isfinite(dCentreHz) ? dCentreHz : 0.0, dSpan / 2, dNyquist - dSpan / 2);
  v.dLow = dCentre - dSpan / 2;
  v.dHigh = dCentre + dSpan / 2;
  return v;
}
