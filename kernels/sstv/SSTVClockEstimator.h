// The sample-clock (slant) estimator: a straight line through the sync
// positions found for each line number, weighted by how clearly each sync
// stood out, with outliers (noise taken for a sync) dropped. Its slope over
// the nominal line period is the clock factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sstv {

class CClockEstimator {
 public:
  void Clear() { m_points.clear(); }
  void Add(int32_t nLine, double dPos, double dWeight) { m_points.push_back({nLine, dPos, dWeight, true}); }
  // Fits position = a + b * line. Without bSlant (or with fewer than three
  // syncs) the slope stays dNominal and only a is fitted. dTolerance: the
  // residual (samples) beyond which a sync counts as an outlier.
  void Fit(bool bSlant, double dNominal, double dTolerance);

  double A() const { return m_dA; }
  double B() const { return m_dB; }
  int32_t Used() const { return m_nUsed; }
  double Rms() const { return m_dRms; }
  size_t Size() const { return m_points.size(); }
  double At(int32_t nLine) const { return m_dA + m_dB * nLine; }
  void SetLine(double a, double b) { m_dA = a, m_dB = b; }

 private:
  struct SPoint {
    int32_t k;
    double t, w;
    bool bUse;
  };
  bool FitOnce(bool bSlant, double dNominal);
  std::vector<SPoint> m_points;
  double m_dA = 0.0, m_dB = 0.0, m_dRms = 0.0;
  int32_t m_nUsed = 0;
};

}  // namespace sstv
