// The mode of a picture whose VIS header was missed, from its sync pulses:
// the line period (the spacing of consecutive pulses, a pulse now and then
// lost) and the pulse length pick one row of the mode table.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVModes.h"
#include "kernels/sstv/SSTVSyncDetector.h"

namespace sstv {

struct SModeGuess {
  const SMode* pMode = nullptr;
  size_t nFirstPulse = 0;  // the first pulse of the run that fits
  double dPeriod = 0.0;    // measured line period, samples
};

// Looks for at least nNeed consecutive intervals that fit one mode's period
// (within the clock tolerance, relative) and pulse length. dRate includes
// the manual clock factor. Only pModeOnly is tried when given.
SModeGuess GuessMode(const std::vector<SPulse>& pulses, double dRate, int32_t nNeed = 4, double dTolerance = 0.012,
                     const SMode* pModeOnly = nullptr);

}  // namespace sstv
