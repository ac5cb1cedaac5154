#include "kernels/sstv/SSTVModeFinder.h"

#include <algorithm>
#include <cmath>

namespace sstv {

namespace {

bool LengthFits(const SMode& m, double dLenMs) {
  const double s = m.SyncMs();
  return dLenMs >= 0.6 * s && dLenMs <= 1.5 * s + 1.0;
}

}  // namespace

SModeGuess GuessMode(const std::vector<SPulse>& pulses, double dRate, int32_t nNeed, double dTolerance,
                     const SMode* pModeOnly) {
  SModeGuess best;
  double dBestScore = 0.0;
  for (const SMode& m : Modes()) {
    if (pModeOnly && &m != pModeOnly) continue;
    const double P = m.dLineMs * dRate / 1000.0;
    // Chains of pulses one (or, a pulse lost, two or three) periods apart.
    // Each pulse links back to the nearest earlier pulse that fits.
    std::vector<int32_t> chain(pulses.size(), 0);
    std::vector<size_t> first(pulses.size(), 0);
    std::vector<double> span(pulses.size(), 0.0);
    std::vector<int32_t> periods(pulses.size(), 0);
    for (size_t j = 0; j < pulses.size(); ++j) {
      first[j] = j;
      if (!LengthFits(m, pulses[j].dLen * 1000.0 / dRate)) {
        chain[j] = -1;
        continue;
      }
      for (size_t i = j; i-- > 0;) {
        const double d = pulses[j].dStart - pulses[i].dStart;
        if (d > 3.2 * P) break;
        if (chain[i] < 0) continue;
        const double q = d / P;
        const double r = std::round(q);
        if (r >= 1 && r <= 3 && std::abs(q - r) < dTolerance * r) {
          chain[j] = chain[i] + (r == 1 ? 2 : 1);  // a full step counts double
          first[j] = first[i];
          span[j] = span[i] + d;
          periods[j] = periods[i] + static_cast<int32_t>(r);
          break;
        }
      }
    }
    for (size_t j = 0; j < pulses.size(); ++j) {
      if (chain[j] < 2 * nNeed) continue;
      // Many more pulses of the sync's length than the mode has lines: the
      // line period is a fraction of this mode's (another mode's syncs).
      int32_t nPulses = 0;
      for (size_t i = first[j]; i <= j; ++i) nPulses += LengthFits(m, pulses[i].dLen * 1000.0 / dRate) ? 1 : 0;
      if (4 * nPulses > 5 * (periods[j] + 1) + 8) continue;
      // Prefer the mode whose period fits the chain most closely.
      const double dPeriod = span[j] / periods[j];
      const double dErr = std::abs(dPeriod / P - 1.0);
      const double dScore = chain[j] / (1.0 + 50.0 * dErr);
      if (dScore > dBestScore) {
        dBestScore = dScore;
        best.pMode = &m;
        best.nFirstPulse = first[j];
        best.dPeriod = dPeriod;
      }
    }
  }
  return best;
}

}  // namespace sstv
