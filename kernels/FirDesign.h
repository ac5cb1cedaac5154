// Linear-phase FIR designs by the window method: the ideal response of a
// band with sharp edges (a sinc, or the difference of two), shaped by a
// window. The receivers' and the transmitter's filters come from here; the
// FIR module keeps the design its documents were made with.
#pragma once

#include <cstdint>
#include <vector>

enum class EFirWindow {
  Hamming,       // 0.54 - 0.46 cos(2 pi i / (n - 1)): ends at 0.08
  HammingInner,  // the Hamming window of n + 2 points less its two ends
  Kaiser,        // I0(beta sqrt(1 - r^2)) / I0(beta), r = -1 .. 1
};

struct SFirDesign {
  double dRate = 11025.0;  // samples per second (> 0)
  double dLowHz = 0.0;     // the band's edges (-6 dB); 0: a low pass
  double dHighHz = 0.0;
  int32_t nTaps = 1;       // made odd; fewer than 1 is 1
  EFirWindow window = EFirWindow::Hamming;
  double dKaiserBeta = 7.0;  // 7: about 70 dB stop band
  bool bUnitGain = false;    // scaled so that the taps sum to 1
};

// The taps, symmetric about the middle one; a single tap is 1.
std::vector<double> DesignFir(const SFirDesign& d);

// A Hamming low pass of nTaps (made odd, >= 1) for a cut-off of dCutoffHz
// at dRate samples per second, summing to 1 (all ones for a rate of 0).
std::vector<double> LowPassTaps(double dCutoffHz, double dRate, int32_t nTaps);
