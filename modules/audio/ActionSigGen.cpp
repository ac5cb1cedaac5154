#include "modules/audio/ActionSigGen.h"

#include <algorithm>
#include <cmath>

#include "framework/Archive.h"
#include "framework/Format.h"
#include "kernels/ExactSine.h"
#include "kernels/NoiseSource.h"
#include "modules/audio/SigGenDialog.h"
#include "modules/audio/SigGenLanes.h"
#include "modules/audio/SigGenPhases.h"

namespace {
// Decimal roundings, used as they are so that the waveforms repeat exactly.
constexpr double k2Pi = kSigGenTwoPi;
constexpr double kPi = 3.14159265359;
constexpr double kPiHalf = 1.570796326795;
constexpr double k3PiHalf = 4.7123889803850005;
constexpr double kStepPerHz = 0.0005699034292226757;  // 2pi / 11025
constexpr double kFMDeviation = 5000.0;               // Hz per unit of input
constexpr double kTriangleFall = -2.0 / (k3PiHalf - kPiHalf);
constexpr double kTriangleRise = k2Pi - k3PiHalf;

const char* const kShapeNames[] = {"Sine", "Square", "Triangle", "Random", "Gaussian"};

// The step brought below 2pi by repeated subtraction; steps far above it
// (tens of megahertz) are reduced in one go so that no loop runs for ages,
// and a step that is not a number (from a broken FM input) stands still.
[[gnu::cold, gnu::noinline]] double ReduceLargeStep(double d) {
  if (!std::isfinite(d)) return 0.0;
  if (d >= k2Pi * 4096.0) return std::fmod(d, k2Pi);
  while (d >= k2Pi) d -= k2Pi;
  return d;
}
inline double ReduceStep(double d) { return d < k2Pi ? d : ReduceLargeStep(d); }

// The output by mode from the shape's value g and the input x; T is a
// double or two.
template <int32_t kMode, class T>
inline T Mix(double A, T g, T x) {
  if constexpr (kMode == kModeBlock || kMode == kModeFM) {
    return A * g;
  } else if constexpr (kMode == kModeAdd) {
    return (A * g + x) * 0.5;
  } else if constexpr (kMode == kModeMultiply) {
    return A * g * x;
  } else if constexpr (kMode == kModeAM) {
    return (A + x) * g;
  } else {
    return T{};  // a mode with no output: 0.0
  }
}

template <int32_t kMode>
void MixAll(double A, const double* g, const double* pIn, double* pOut, int32_t n) {
  constexpr bool kReadsInput = !(kMode == kModeBlock || kMode == kModeFM);
  int32_t i = 0;
  for (; i + 2 <= n; i += 2)
    Store2(pOut + i, Mix<kMode>(A, Load2(g + i), kReadsInput ? Load2(pIn + i) : V2{}));
  for (; i < n; ++i) pOut[i] = Mix<kMode>(A, g[i], kReadsInput ? pIn[i] : 0.0);
}

// The square and the triangle at two phases.
inline V2 Square(V2 phi) { return phi < kPi ? Splat2(1.0) : Splat2(-1.0); }
inline V2 Triangle(V2 phi) {
  // The rising pieces' one division: phi / (pi/2) or (phi - 3pi/2) / (2pi - 3pi/2).
  const auto bUp = phi < kPiHalf;
  const V2 q = (bUp ? phi : phi - k3PiHalf) / (bUp ? Splat2(kPiHalf) : Splat2(kTriangleRise));
  const V2 down = 1.0 + (phi - kPiHalf) * kTriangleFall;
  return bUp ? q : (phi < k3PiHalf ? down : -1.0 + q);
}

// The output at the phases p (which hold an even count): a shape formed in
// lanes goes straight into the mode's output, the others through g.
template <int32_t kMode>
void Shape(int32_t nShape, double A, const double* p, double* g, const double* pIn, double* pOut, int32_t n) {
  auto Lanes = [&](auto fShape) {
    constexpr bool kReadsInput = !(kMode == kModeBlock || kMode == kModeFM);
    int32_t i = 0;
    for (; i + 2 <= n; i += 2)
      Store2(pOut + i, Mix<kMode>(A, fShape(Load2(p + i)), kReadsInput ? Load2(pIn + i) : V2{}));
    if (i < n) {
      Store2(g, fShape(Load2(p + i)));
      pOut[i] = Mix<kMode>(A, g[0], kReadsInput ? pIn[i] : 0.0);
    }
  };
  switch (nShape) {
    case kShapeSine:
      ExactSines(p, g, static_cast<size_t>(n));
      break;
    case kShapeSquare:
      return Lanes(Square);
    case kShapeTriangle:
      return Lanes(Triangle);
    case kShapeRandom:
      for (int32_t i = 0; i < n; ++i) g[i] = NoiseSource::Uniform();
      break;
    case kShapeGaussian:
      for (int32_t i = 0; i < n; ++i) g[i] = NoiseSource::Gaussian();
      break;
    default:
      std::fill(g, g + n, 0.0);
      break;
  }
  MixAll<kMode>(A, g, pIn, pOut, n);
}

// The phases first (one step for all, or in FM a step per sample from the
// input), then the shape at all of them and the mode's output.
template <int32_t kMode>
void Generate(const CSigGenSettings& s, double& dPhase, const double* pIn, double* pOut, int32_t n,
              CSigGenPeriods* pPeriods) {
  constexpr int32_t kChunk = 512;
  double phases[kChunk], g[kChunk];
  const double d = ReduceStep(s.dFrequency * kStepPerHz);
  double phi = dPhase;
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    if constexpr (kMode == kModeFM) {
      for (int32_t i = 0; i < m; ++i) {
        phases[i] = phi;
        phi = AdvancePhase(phi, ReduceStep((pIn[i0 + i] * kFMDeviation + s.dFrequency) * kStepPerHz));
      }
    } else {
      SigGenPhases(phi, d, phases, m, pPeriods);
    }
    if (m % 2 != 0) phases[m] = 0.0;  // the odd lane's partner (m < kChunk)
    Shape<kMode>(s.nShape, s.dAmplitude, phases, g, pIn ? pIn + i0 : nullptr, pOut + i0, m);
  }
  dPhase = phi;
}
}  // namespace

void GenerateWave(const CSigGenSettings& s, double& dPhase, const double* pIn, double* pOut, int32_t n,
                  CSigGenPeriods* pPeriods) {
  switch (s.nMode) {
    case kModeBlock:
      return Generate<kModeBlock>(s, dPhase, pIn, pOut, n, pPeriods);
    case kModeAdd:
      return Generate<kModeAdd>(s, dPhase, pIn, pOut, n, pPeriods);
    case kModeMultiply:
      return Generate<kModeMultiply>(s, dPhase, pIn, pOut, n, pPeriods);
    case kModeAM:
      return Generate<kModeAM>(s, dPhase, pIn, pOut, n, pPeriods);
    case kModeFM:
      return Generate<kModeFM>(s, dPhase, pIn, pOut, n, pPeriods);
    default:
      return Generate<0>(s, dPhase, pIn, pOut, n, pPeriods);
  }
}

CActionSigGen::CActionSigGen() {
  m_strName = "Signal generator";
  m_strDescription = "This module generates DSP waveforms.";
}

CActionSigGen::~CActionSigGen() = default;

const char* CActionSigGen::GetTitle() {
  m_strTitle = FormatLimited(1023, "Sig. Gen. - %4.0f Hz", m_settings.dFrequency);
  return m_strTitle.c_str();
}

void CActionSigGen::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_settings.dFrequency << m_settings.dAmplitude << m_settings.nShape << m_settings.nMode;
  else
    ar >> m_settings.dFrequency >> m_settings.dAmplitude >> m_settings.nShape >> m_settings.nMode;
}

void CActionSigGen::CreatePanel() {
  if (!CreateDialogPanel(IDI_SIGGEN, kSigGenDialog)) return;
  CDialogModel* p = GetPanel();
  p->SetScrollRange(IDC_SIGGEN_AMPLITUDE, 0, 100);
  if (p->GetCount(IDC_SIGGEN_SHAPE) == 0)
    for (const char* psz : kShapeNames) p->AddString(IDC_SIGGEN_SHAPE, psz);
  RefreshPanel();
  ActivatePanel();
}

void CActionSigGen::RefreshPanel() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  SetItemDouble(IDC_SIGGEN_FREQ, "%6.1f", m_settings.dFrequency);
  p->Enable(IDC_SIGGEN_SET, false);
  p->Enable(IDC_SIGGEN_CE, false);
  p->SetCurSel(IDC_SIGGEN_SHAPE, m_settings.nShape);
  SetRadio(IDC_SIGGEN_BLOCK, IDC_SIGGEN_FM, m_settings.nMode);
  // Truncated, not rounded: a stored 50 may show as 49. An amplitude from a
  // document outside 0..1 must still give a position.
  const double dPos = 100.0 * std::log10(m_settings.dAmplitude + 1.0) / std::log10(2.0);
  const int nPos = std::isnan(dPos) ? 0 : static_cast<int>(std::clamp(dPos, -1.0e6, 1.0e6));
  p->SetScrollPos(IDC_SIGGEN_AMPLITUDE, nPos);
}

void CActionSigGen::OnCommand(int nID, int nCode) {
  CDialogModel* p = GetPanel();
  if (!p) return;
  if (nID == IDC_SIGGEN_FREQ && nCode == EN_CHANGE) {
    p->Enable(IDC_SIGGEN_SET, true);
    p->Enable(IDC_SIGGEN_CE, true);
  } else if (nID == IDC_SIGGEN_SET && nCode == BN_CLICKED) {
    m_settings.dFrequency = GetItemDouble(IDC_SIGGEN_FREQ);
    p->Enable(IDC_SIGGEN_SET, false);
    p->Enable(IDC_SIGGEN_CE, false);
    NotifyChange(1);
  } else if (nID == IDC_SIGGEN_CE && nCode == BN_CLICKED) {
    RefreshPanel();
  } else if (nID == IDC_SIGGEN_SHAPE && nCode == CBN_SELCHANGE) {
    m_settings.nShape = p->GetCurSel(IDC_SIGGEN_SHAPE);
  } else if (nID >= IDC_SIGGEN_BLOCK && nID <= IDC_SIGGEN_FM && nCode == BN_CLICKED) {
    m_settings.nMode = nID;
  } else {
    CAction::OnCommand(nID, nCode);
  }
}

void CActionSigGen::OnHScroll(int nSBCode, int nPos, int nCtrlID) {
  CDialogModel* p = GetPanel();
  if (!p || nCtrlID != IDC_SIGGEN_AMPLITUDE) return;
  int n = p->GetScrollPos(IDC_SIGGEN_AMPLITUDE);
  switch (nSBCode) {
    case SB_LINELEFT:
      n -= 1;
      break;
    case SB_LINERIGHT:
      n += 1;
      break;
    case SB_PAGELEFT:
      n -= 10;
      break;
    case SB_PAGERIGHT:
      n += 10;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      n = nPos;
      break;
    case SB_LEFT:
      n = 0;
      break;
    case SB_RIGHT:
      n = 100;
      break;
    default:
      break;
  }
  n = std::clamp(n, 0, 100);
  p->SetScrollPos(IDC_SIGGEN_AMPLITUDE, n);
  m_settings.dAmplitude = std::pow(10.0, std::log10(2.0) * n * 0.01) - 1.0;
}

bool CActionSigGen::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  m_nSequence = 0;
  m_nProduced = 0;
  return true;
}

bool CActionSigGen::Process(int32_t, int32_t) {
  CDspRecordRef in;
  bool bInput = GetInput(in);
  const int32_t nMode = m_settings.nMode;
  if (nMode == kModeBlock) {
    if (bInput) in.Set(nullptr);
    bInput = false;
  } else if (!bInput) {
    return true;
  }
  // Pass mode, and records the generator cannot combine with (pictures), go on untouched.
  if (nMode == kModePass || (bInput && in->m_nType != dspDOUBLE)) {
    PutOutput(in);
    return true;
  }
  CDspRecordRef out;
  out.NewRecord();
  if (bInput)
    out->AllocateLike(in);
  else
    out->Allocate(kRecordSize, dspDOUBLE);
  out->m_nSequence = m_nSequence++;
  const int32_t n = bInput ? std::clamp(in->m_nCount, 0, out->m_nSize) : out->m_nSize;
  GenerateWave(m_settings, m_dPhase, bInput ? in->Doubles() : nullptr, out->Doubles(), n, &m_periods);
  out->m_nCount = n;
  m_nProduced += n;
  PutOutput(out);
  return true;
}
