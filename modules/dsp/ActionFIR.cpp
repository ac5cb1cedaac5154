/*
 * Filters records with a symmetric FIR filter of 8, 32 or 128 coefficients. Design is the one
 * place that settles the edges, shows them, and loads the filter's length and coefficients; Start
 * and the panel's buttons call it, and Process only applies the result. Loading an archive
 * restores the settings but not the coefficients, which wait for the next Design.
 */
#include "modules/dsp/ActionFIR.h"

#include <cmath>

#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/dsp/FirDialog.h"

namespace {
// The design's own roundings of 1/11025, 2 pi and pi; they are part of the
// coefficients' values.
constexpr double kInvRate = 9.070294784580499e-05;
constexpr double kTwoPi = 6.28318530718;
constexpr double kPi = 3.14159265359;
constexpr double kMinEdge = 0.001;     // Hz
constexpr double kMaxEdge = 5457.375;  // Hz, 0.495 of 11025
constexpr double kRepairStep = 100.0;  // Hz

bool IsKnownLength(int32_t n) { return n == 8 || n == 32 || n == 128; }

// Keeps an edge above 0 and below half of 11025.
double ClampEdge(double d) {
  if (d < kMinEdge) return kMinEdge;
  if (d > kMaxEdge) return kMaxEdge;
  return d;
}
}  // namespace

CActionFIR::CActionFIR() {
  m_strName = "FIR Filter";
  m_strDescription = "This module is a Finite Impulse Response (FIR) Filter.";
  // The filter and m_nLength have to agree from the start.
  m_fir.SetLength(m_nLength);
}

const char* CActionFIR::GetTitle() { return "FIR Filter"; }

void CActionFIR::CreatePanel() {
  if (!CreateDialogPanel(119, kFirDialog)) return;
  RefreshPanel();
  ActivatePanel();
}

bool CActionFIR::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  Design();
  return true;
}

bool CActionFIR::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The FIR Filter requires a DSP DOUBLE data.");
    return false;
  }
  // All Pass, and any type the design does not know, hands the record on.
  if (m_nType < IDC_FIR_HIGHPASS || m_nType >= IDC_FIR_ALLPASS) {
    PutOutput(in);
    return true;
  }
  CDspRecordRef out;
  out.NewRecord();
  if (!out->AllocateLike(in)) return true;
  out->m_nCount = in->m_nCount;
  m_fir.Filter(in->Doubles(), out->Doubles(), in->m_nCount);
  PutOutput(out);
  return true;
}

// Takes the edges from the panel's text if there is one, so a click on a type or length button
// also adopts edges typed but not yet set.
void CActionFIR::Design() {
  if (GetPanel()) {
    m_dEdge0 = GetItemDouble(IDC_FIR_EDGE0);
    m_dEdge1 = GetItemDouble(IDC_FIR_EDGE1);
  } else {
    // Without a panel (a headless run) the edges take the same way through
    // the text the panel would show, so both designs agree.
    m_dEdge0 = ParseLeadingDouble(FormatLimited(127, "%6.1f", m_dEdge0));
    // One decimal is kept: 1000.26 becomes 1000.3.
    m_dEdge1 = ParseLeadingDouble(FormatLimited(127, "%6.1f", m_dEdge1));
  }
  // Equal edges are repaired too: 1000 and 1000 become 1000 and 1100. This comes before the clamp,
  // which then also limits the raised edge.
  if ((m_nType == IDC_FIR_BANDPASS || m_nType == IDC_FIR_BANDSTOP) && m_dEdge1 <= m_dEdge0) {
    Warn("For a bandpass or bandstop filter, band edge 1 must be greater than band edge 0");
    m_dEdge1 = m_dEdge0 + kRepairStep;
  }
  // An edge at the lower limit is shown as 0.0; when that text is read back, the clamp makes it
  // 0.001 again.
  m_dEdge0 = ClampEdge(m_dEdge0);
  m_dEdge1 = ClampEdge(m_dEdge1);
  RefreshPanel();
  m_fir.Reset();
  m_fir.SetLength(m_nLength);
  ComputeCoefficients();
  NotifyChange(1);
}

// Samples the ideal response about the centre (n - 1) / 2, without a window, and mirrors it, as it
// is even in t. The length must be even: t then falls on halves and the division never meets 0.
// With n = 8, i = 3 and a low pass edge of 2756.25, w0 is about pi/2 and t is -0.5, so
// coefficients 3 and 4 both become about 0.450.
void CActionFIR::ComputeCoefficients() {
  const int n = m_nLength;
  const double w0 = m_dEdge0 * kInvRate * kTwoPi;
  const double w1 = m_dEdge1 * kInvRate * kTwoPi;
  for (int i = 0; i < n / 2; ++i) {
    const double t = i - (n - 1) / 2.0;
    double v;
    switch (m_nType) {
      case IDC_FIR_LOWPASS:
        v = std::sin(w0 * t) / (kPi * t);
        break;
      case IDC_FIR_HIGHPASS:
        // The full band up to pi less the low pass; band stop likewise takes the band pass from
        // the full band.
        v = (std::sin(kPi * t) - std::sin(w0 * t)) / (kPi * t);
        break;
      case IDC_FIR_BANDPASS:
        v = (std::sin(w1 * t) - std::sin(w0 * t)) / (kPi * t);
        break;
      case IDC_FIR_BANDSTOP:
        v = (std::sin(kPi * t) + std::sin(w0 * t) - std::sin(w1 * t)) / (kPi * t);
        break;
      default:
        // All Pass leaves the old coefficients in place, and Process does not use them for it.
        return;
    }
    m_fir.m_dCoef[i] = v;
    m_fir.m_dCoef[n - 1 - i] = v;
  }
}

void CActionFIR::RefreshPanel() {
  if (!GetPanel()) return;
  // Setting the texts notifies EN_CHANGE, which enables Set and CE; the
  // buttons are disabled after it.
  SetItemDouble(IDC_FIR_EDGE0, "%6.1f", m_dEdge0);
  SetItemDouble(IDC_FIR_EDGE1, "%6.1f", m_dEdge1);
  GetPanel()->Enable(IDC_FIR_SET, false);
  GetPanel()->Enable(IDC_FIR_CE, false);
  SetRadio(IDC_FIR_HIGHPASS, IDC_FIR_ALLPASS, m_nType);
  const int nLengthID = m_nLength == 8 ? IDC_FIR_N8 : m_nLength == 32 ? IDC_FIR_N32 : IDC_FIR_N128;
  SetRadio(IDC_FIR_N8, IDC_FIR_N128, nLengthID);
}

void CActionFIR::OnCommand(int nID, int nCode) {
  switch (nID) {
    case IDC_FIR_EDGE0:
    case IDC_FIR_EDGE1:
      if (nCode == EN_CHANGE && GetPanel()) {
        GetPanel()->Enable(IDC_FIR_SET, true);
        GetPanel()->Enable(IDC_FIR_CE, true);
      }
      return;
    default:
      break;
  }
  // Other notifications end here and do not reach the base class.
  if (nCode != BN_CLICKED) return;
  switch (nID) {
    case IDC_FIR_HIGHPASS:
    case IDC_FIR_BANDPASS:
    case IDC_FIR_BANDSTOP:
    case IDC_FIR_LOWPASS:
      m_nType = nID;
      Design();
      break;
    case IDC_FIR_ALLPASS:
      m_nType = nID;
      // No design is needed, as records now pass unfiltered.
      break;
    case IDC_FIR_N8:
    case IDC_FIR_N32:
    case IDC_FIR_N128:
      m_nLength = nID == IDC_FIR_N8 ? 8 : nID == IDC_FIR_N32 ? 32 : 128;
      Design();
      break;
    case IDC_FIR_SET:
      Design();
      break;
    case IDC_FIR_CE:
      // Drops typed edges and shows the members' values again.
      RefreshPanel();
      break;
    default:
      CAction::OnCommand(nID, nCode);
      break;
  }
}

void CActionFIR::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    // m_nType is a button's control id, so renumbering the type buttons would change what stored
    // archives mean.
    ar << m_nType << m_nLength << m_dEdge0 << m_dEdge1;
  } else {
    ar >> m_nType >> m_nLength >> m_dEdge0 >> m_dEdge1;
    // The arrays hold 128 values: another length would overrun them.
    if (!IsKnownLength(m_nLength)) m_nLength = 32;
    m_fir.SetLength(m_nLength);
  }
}
