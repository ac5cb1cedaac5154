/*
 * Collects incoming image lines into one picture, then sends it as SSTV audio. While collecting,
 * Process only adds lines; when the input ends, Finishing calls BeginSending, which fits the
 * picture and makes the encoder and the band limiter, and from then on each Process call sends one
 * piece through SendNext until nothing is left. m_eState holds the phase and m_nNextLine the place
 * in it: -1 for the header, then the number of the next line. Start must have found m_pMode, which
 * BeginSending and SendNext work from.
 */
#include "modules/imaging/ActionSSTVTransmitter.h"

#include <algorithm>
#include <cmath>

#include "framework/AppPalette.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "kernels/sstv/BandLimiter.h"
#include "kernels/sstv/CWKeyer.h"
#include "kernels/sstv/PictureFit.h"
#include "modules/imaging/SSTVTransmitterDialog.h"

namespace {

// Fades at the very start and end, so that the transmission starts and ends
// without a click.
constexpr double kFadeMs = 5.0;
// Silence between the picture and the Morse identification.
constexpr double kCWGapMs = 500.0;
// The picture's band: the steps between pixel tones would otherwise spread
// beyond the band, only 35 dB down at 2.5 kHz.
constexpr double kBandLowHz = 1010.0;
constexpr double kBandHighHz = 2490.0;
constexpr int kBandTaps = 401;

// Built once, at first use, for palette lines that arrive when no built palette has been set.
const CAppPalette& FallbackPalette() {
  static const CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return p;
}

// Rounds because 0.29 x 100 is 28.999999999999996 in binary; cutting would put the slider at 28.
int32_t AmplitudePos(double d) { return std::clamp(static_cast<int32_t>(std::lround(d * 100.0)), 0, 100); }

}  // namespace

CActionSSTVTransmitter::CActionSSTVTransmitter() {
  m_strName = "SSTV Transmitter";
  m_strDescription =
      "This sends the picture it receives as a slow-scan television transmission in the chosen mode, "
      "with its VIS header and an optional Morse identification.";
}

std::string CActionSSTVTransmitter::LimitCallsign(const std::string& str) {
  if (str.size() <= kMaxCallsign) return str;
  // The limit counts bytes. str[n] is the first byte cut off; while it is a UTF-8 continuation
  // byte (10xxxxxx) the cut moves back, so a character is dropped whole. If the limit falls
  // between C3 and A9, both go.
  size_t n = kMaxCallsign;
  while (n > 0 && (static_cast<unsigned char>(str[n]) & 0xC0) == 0x80) --n;
  return str.substr(0, n);
}

const char* CActionSSTVTransmitter::GetTitle() {
  const sstv::SMode* pMode = sstv::FindMode(m_nVis);
  m_strTitle = std::string("SSTV Transmitter - ") + (pMode ? pMode->pszName : "?");
  return m_strTitle.c_str();
}

void CActionSSTVTransmitter::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nVis << m_strCallsign << m_bCWID << m_dAmplitude;
  } else {
    // m_nVis is taken as it is: the panel shows an unknown code as such, and Start refuses to run
    // with it.
    ar >> m_nVis >> m_strCallsign >> m_bCWID >> m_dAmplitude;
    // A document from elsewhere may hold anything: keep what can be sent.
    if (!(m_dAmplitude >= 0.0 && m_dAmplitude <= 1.0)) m_dAmplitude = 0.5;
    if (m_strCallsign.size() > kMaxCallsign) {
      Warn(FormatLimited(255, "The SSTV Transmitter's call sign has %zu characters; only the first %zu are kept.",
                         m_strCallsign.size(), kMaxCallsign));
      m_strCallsign = LimitCallsign(m_strCallsign);
    }
  }
}

void CActionSSTVTransmitter::CreatePanel() {
  if (!CreateDialogPanel(IDI_SSTVTX, kSSTVTransmitterDialog)) return;
  CDialogModel* p = GetPanel();
  if (p) {
    p->ResetContent(IDC_SSTVTX_MODE);
    for (const sstv::SMode& m : sstv::Modes()) p->AddString(IDC_SSTVTX_MODE, m.pszName);
    p->SetScrollRange(IDC_SSTVTX_AMPLITUDE, 0, 100);
    p->SetToolTip(IDC_SSTVTX_MODE, "The mode the picture is sent in");
    p->SetToolTip(IDC_SSTVTX_CALL, "Your callsign, sent in Morse after the picture when CW ID is ticked");
    p->SetToolTip(IDC_SSTVTX_CWID, "Send the callsign in Morse at 20 words per minute, 800 Hz");
    p->SetToolTip(IDC_SSTVTX_AMPLITUDE, "Level of the output, in hundredths of full scale");
  }
  RefreshPanel();
  ActivatePanel();
}

void CActionSSTVTransmitter::RefreshPanel() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  int nSel = -1, i = 0;
  for (const sstv::SMode& m : sstv::Modes()) {
    if (m.nVis == m_nVis) nSel = i;
    ++i;
  }
  p->SetCurSel(IDC_SSTVTX_MODE, nSel);
  p->SetText(IDC_SSTVTX_CALL, m_strCallsign);
  p->SetCheck(IDC_SSTVTX_CWID, m_bCWID ? 1 : 0);
  p->SetScrollPos(IDC_SSTVTX_AMPLITUDE, AmplitudePos(m_dAmplitude));
  SetItemPrintf(IDC_SSTVTX_LEVEL, "%.2f", m_dAmplitude);
  if (const sstv::SMode* pMode = sstv::FindMode(m_nVis)) {
    // Covers the header, the lead sync and the lines that SendNext counts through; the Morse
    // identification and its gap are not included.
    const double dSeconds = (910.0 + pMode->dLeadSyncMs + pMode->SentLines() * pMode->dLineMs) / 1000.0;
    SetItemPrintf(IDC_SSTVTX_INFO, "%d x %d, %.0f s", pMode->nWidth, pMode->nHeight, dSeconds);
  } else {
    SetItemPrintf(IDC_SSTVTX_INFO, "Unknown mode (VIS %d)", m_nVis);
  }
  ShowStatus();
}

void CActionSSTVTransmitter::ShowStatus() {
  switch (m_eState) {
    case EState::Collecting:
      if (m_picture.nHeight == 0)
        SetItemPrintf(IDC_SSTVTX_STATUS, "Waiting for a picture");
      else
        SetItemPrintf(IDC_SSTVTX_STATUS, "Picture of %d x %d received", m_picture.nWidth, m_picture.nHeight);
      break;
    case EState::Sending:
      if (m_nNextLine < 0 || !m_pMode)
        SetItemPrintf(IDC_SSTVTX_STATUS, "Sending the VIS header");
      else if (m_nNextLine < m_pMode->SentLines())
        SetItemPrintf(IDC_SSTVTX_STATUS, "Sending line %d of %d", m_nNextLine + 1, m_pMode->SentLines());
      else
        SetItemPrintf(IDC_SSTVTX_STATUS, "Sending the CW ID");
      break;
    case EState::Sent:
      SetItemPrintf(IDC_SSTVTX_STATUS, "Sent");
      break;
  }
}

void CActionSSTVTransmitter::OnCommand(int nID, int nCode) {
  CDialogModel* p = GetPanel();
  if (!p) return;
  if (nID == IDC_SSTVTX_MODE && nCode == CBN_SELCHANGE) {
    const int n = p->GetCurSel(IDC_SSTVTX_MODE);
    if (n >= 0 && n < static_cast<int>(sstv::Modes().size())) {
      // A transmission under way keeps the mode it began with, since m_pMode is looked up only in
      // Start.
      m_nVis = sstv::Modes()[static_cast<size_t>(n)].nVis;
      UpdateTitle();
      RefreshPanel();
      NotifyChange(1);
    }
  } else if (nID == IDC_SSTVTX_CALL && nCode == EN_CHANGE) {
    // Limiting twice changes nothing, so if SetText below brings another EN_CHANGE, that round
    // finds the texts equal and stops.
    m_strCallsign = LimitCallsign(p->GetText(IDC_SSTVTX_CALL));
    // What is typed past the limit does not stay in the box either.
    if (m_strCallsign != p->GetText(IDC_SSTVTX_CALL)) p->SetText(IDC_SSTVTX_CALL, m_strCallsign);
    NotifyChange(1);
  } else if (nID == IDC_SSTVTX_CWID && nCode == BN_CLICKED) {
    m_bCWID = p->GetCheck(IDC_SSTVTX_CWID) ? 1 : 0;
    NotifyChange(1);
  } else {
    CAction::OnCommand(nID, nCode);
  }
}

void CActionSSTVTransmitter::OnHScroll(int nSBCode, int nPos, int nCtrlID) {
  CDialogModel* p = GetPanel();
  if (!p || nCtrlID != IDC_SSTVTX_AMPLITUDE) return;
  int n = p->GetScrollPos(IDC_SSTVTX_AMPLITUDE);
  switch (nSBCode) {
    case SB_LINELEFT: n -= 1; break;
    case SB_LINERIGHT: n += 1; break;
    case SB_PAGELEFT: n -= 10; break;
    case SB_PAGERIGHT: n += 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: n = nPos; break;
    case SB_LEFT: n = 0; break;
    case SB_RIGHT: n = 100; break;
    default: return;
  }
  // Keeps a page step inside the range: 95 + 10 becomes 100, a level of 1.00.
  n = std::clamp(n, 0, 100);
  p->SetScrollPos(IDC_SSTVTX_AMPLITUDE, n);
  m_dAmplitude = n / 100.0;
  SetItemPrintf(IDC_SSTVTX_LEVEL, "%.2f", m_dAmplitude);
  NotifyChange(1);
}

// Goes back to an empty picture and an unsent header; the encoder and the limiter go with the old
// transmission.
void CActionSSTVTransmitter::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  m_picture = sstv::SPicture();
  m_fitted = sstv::SPicture();
  m_pEncoder.reset();
  m_pLimiter.reset();
  m_eState = EState::Collecting;
  m_nNextLine = -1;
}

bool CActionSSTVTransmitter::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_pMode = sstv::FindMode(m_nVis);
  if (!m_pMode) {
    Warn(FormatLimited(255, "The SSTV mode with VIS code %d is not known; choose a mode in the panel.", m_nVis));
    return false;
  }
  SetStep(nStep);
  ShowStatus();
  return true;
}

bool CActionSSTVTransmitter::AddLine(const CDspRecordRef& in) {
  const CDspRecord* r = in.Get();
  if (r->m_nType != dspRGBQUAD && r->m_nType != dspPALETTEINDEX) {
    Warn("This process needs a DSP image for its input.");
    return false;
  }
  // Lines that come after the sending has begun, or beyond kMaxSide, are dropped without failing
  // the run.
  if (m_eState != EState::Collecting || m_picture.nHeight >= kMaxSide) return true;
  const int32_t w = std::clamp(r->m_nCount, 0, kMaxSide);
  // Rows lie packed one after another, so a new width moves every row but the first: from 320 to
  // 400 pixels, row 1 goes from byte 960 to byte 1200. That is why the rows are copied and not
  // just extended.
  if (w > m_picture.nWidth) {
    // A wider line widens the picture; earlier lines are padded with black.
    sstv::SPicture wider(w, m_picture.nHeight);
    for (int32_t y = 0; y < m_picture.nHeight; ++y)
      std::copy_n(m_picture.At(0, y), static_cast<size_t>(m_picture.nWidth) * 3, wider.At(0, y));
    m_picture = std::move(wider);
  }
  m_picture.rgb.resize(m_picture.rgb.size() + static_cast<size_t>(m_picture.nWidth) * 3, 0);
  // Taken after the resize, which may move the storage, and before nHeight is raised, so it points
  // at the new row. A line shorter than the picture leaves black on its right.
  uint8_t* q = m_picture.At(0, m_picture.nHeight);
  ++m_picture.nHeight;
  const CAppPalette& pal = m_pPalette && m_pPalette->IsBuilt() ? *m_pPalette : FallbackPalette();
  for (int32_t x = 0; x < w; ++x, q += 3) {
    if (r->m_nType == dspRGBQUAD) {
      const RGBQUAD& c = r->Quads()[x];
      q[0] = c.rgbRed, q[1] = c.rgbGreen, q[2] = c.rgbBlue;
    } else {
      const PALETTEENTRY& e = pal.GetEntry(static_cast<int>(r->Indices()[x] & 0xFF));
      q[0] = e.peRed, q[1] = e.peGreen, q[2] = e.peBlue;
    }
  }
  return true;
}

bool CActionSSTVTransmitter::Process(int32_t, int32_t) {
  CDspRecordRef in;
  // Takes every waiting record, whatever the state, so lines that arrive during sending leave the
  // queue too.
  while (GetInput(in)) {
    if (!AddLine(in)) return false;
    in.Set(nullptr);
  }
  if (m_eState == EState::Collecting) {
    ShowStatus();
  } else if (m_eState == EState::Sending) {
    if (!SendNext()) m_eState = EState::Sent;
    ShowStatus();
  }
  return true;
}

// The end of the input starts the transmission. The result is true while Process still has pieces
// to send, and false at once when no line came, as BeginSending then goes straight to Sent.
bool CActionSSTVTransmitter::Finishing() {
  if (m_eState == EState::Collecting) BeginSending();
  return m_eState == EState::Sending;
}

void CActionSSTVTransmitter::BeginSending() {
  if (!m_pMode || m_picture.nHeight == 0) {
    m_eState = EState::Sent;
    return;
  }
  m_fitted = sstv::FitPicture(m_picture, m_pMode->nWidth, m_pMode->nHeight);
  // One encoder and one limiter are kept for the whole transmission, so what they hold carries
  // over from piece to piece.
  m_pEncoder = std::make_unique<sstv::CEncoder>(kRate, m_dAmplitude);
  m_pLimiter = std::make_unique<sstv::CBandLimiter>(kRate, kBandLowHz, kBandHighHz, kBandTaps);
  m_nNextLine = -1;
  m_bCWSent = false;
  m_bFirstSamples = true;
  m_eState = EState::Sending;
}

bool CActionSSTVTransmitter::SendNext() {
  sstv::CEncoder& enc = *m_pEncoder;
  if (m_nNextLine < 0) {
    enc.Vis(m_pMode->nVis);
    if (m_pMode->dLeadSyncMs > 0.0) enc.Tone(sstv::kSyncHz, m_pMode->dLeadSyncMs);
    m_nNextLine = 0;
  } else if (m_nNextLine < m_pMode->SentLines()) {
    // The encoder gets the old number; the raised one is what the test for the last line below
    // sees.
    enc.Line(*m_pMode, m_fitted, m_nNextLine++);
  } else {
    return false;
  }
  std::vector<double> raw = enc.Take();
  const size_t nFade = static_cast<size_t>(kFadeMs * kRate / 1000.0);
  if (m_bFirstSamples) {
    // A raised cosine: the gain is 0 at the first sample, 0.5 halfway and close to 1 at the end of
    // the 5 ms.
    for (size_t i = 0; i < nFade && i < raw.size(); ++i)
      raw[i] *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / nFade);
    m_bFirstSamples = false;
  }
  const bool bLast = m_nNextLine == m_pMode->SentLines();
  if (bLast)
    for (size_t i = 0; i < nFade && i < raw.size(); ++i)
      raw[raw.size() - 1 - i] *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / nFade);
  std::vector<double> out;
  m_pLimiter->Process(raw.data(), raw.size(), out);
  if (bLast) {
    // Draws out what the limiter still holds. It must come before the gap, or the end of the
    // picture would follow the silence.
    m_pLimiter->Flush(out);
    // The identification follows outside the picture's band, as licences ask.
    if (m_bCWID && !m_strCallsign.empty()) {
      out.insert(out.end(), static_cast<size_t>(kCWGapMs * kRate / 1000.0), 0.0);
      sstv::SCWSettings cw;
      // The Morse uses the level set at this moment; the encoder was given its level in
      // BeginSending.
      cw.dAmplitude = m_dAmplitude;
      std::vector<double> morse = sstv::KeyMorse(m_strCallsign, kRate, cw);
      out.insert(out.end(), morse.begin(), morse.end());
    }
    ++m_nNextLine;  // nothing more after this piece
  }
  PutSamples(out);
  return true;
}

void CActionSSTVTransmitter::PutSamples(const std::vector<double>& samples) {
  if (samples.empty()) return;
  CDspRecordRef rec;
  rec.NewRecord();
  const int32_t n = static_cast<int32_t>(samples.size());
  if (!rec->Allocate(n, dspDOUBLE)) return;
  std::copy(samples.begin(), samples.end(), rec->Doubles());
  rec->m_nCount = n;
  rec->m_dSampleRate = kRate;
  PutOutput(rec);
}

void CActionSSTVTransmitter::Stop() {
  // A stop in mid-picture leaves the limiter's remainder unsent; the collected picture stays until
  // SetStep clears it.
  m_pEncoder.reset();
  m_pLimiter.reset();
  CAction::Stop();
}
