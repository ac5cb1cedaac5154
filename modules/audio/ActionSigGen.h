// The signal generator: sine, square, triangle, uniform or Gaussian noise at
// 11025 samples per second, as a source (Block) or combined with the records
// of the module before it (Pass, Add, Multiply, AM, FM).
#pragma once

#include <cstdint>
#include <string>

#include "engine/Action.h"
#include "engine/SampleSource.h"
#include "modules/audio/SigGenPhases.h"

enum : int32_t {
  kShapeSine = 0,
  kShapeSquare = 1,
  kShapeTriangle = 2,
  kShapeRandom = 3,
  kShapeGaussian = 4,
};

// Input modes are the ids of the panel's radio buttons.
enum : int32_t {
  kModeBlock = 120,
  kModePass = 121,
  kModeAdd = 122,
  kModeMultiply = 123,
  kModeAM = 124,
  kModeFM = 125,
};

struct CSigGenSettings {
  double dFrequency = 1000.0;  // Hz, any value
  double dAmplitude = 1.0;     // 0.0 .. 1.0 from the panel
  int32_t nShape = kShapeSine;
  int32_t nMode = kModeBlock;
};

// The generator kernel: n output samples from the settings, advancing the
// phase (radians, kept in [0, 2pi)). pIn is read in the Add, Multiply, AM and
// FM modes and may be null otherwise. pPeriods keeps what the phase's
// periods taught from one call to the next (may be null).
void GenerateWave(const CSigGenSettings& s, double& dPhase, const double* pIn, double* pOut, int32_t n,
                  CSigGenPeriods* pPeriods = nullptr);

class CActionSigGen : public CAction, public CSampleSource {
 public:
  CActionSigGen();
  ~CActionSigGen() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  int64_t GetSamplesProduced() const override { return m_nProduced; }

  static constexpr int32_t kRecordSize = 512;

  CSigGenSettings m_settings;
  double m_dPhase = 0.0;
  int32_t m_nSequence = 0;

 private:
  void RefreshPanel();

  int64_t m_nProduced = 0;
  std::string m_strTitle;
  CSigGenPeriods m_periods;
};
