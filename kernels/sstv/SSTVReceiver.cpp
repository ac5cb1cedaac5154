#include "kernels/sstv/SSTVReceiver.h"

#include <algorithm>
#include <cmath>

#include "kernels/sstv/SSTVModeFinder.h"

namespace sstv {

namespace {

constexpr double kSyncThreshold = 0.3;  // matched-filter strength that counts as a sync
constexpr int32_t kSlantLines = 8;       // syncs measured before the first line is drawn
constexpr int32_t kLostLines = 16;       // consecutive syncs missing: the signal is gone

}  // namespace

CReceiver::CReceiver(double dRate, const SReceiverOptions& opt)
    : m_dInRate(dRate > 1000.0 && std::isfinite(dRate) ? dRate : 11025.0),
      m_dRate(m_dInRate / CDemodulator::InputDecimation(m_dInRate)),
      m_opt(opt),
      m_demod(m_dInRate),
      m_vis(m_demod.BasebandRate()),
      m_pulses(m_dRate) {
  if (!(m_opt.dClock > 0.5 && m_opt.dClock < 2.0)) m_opt.dClock = 1.0;
}

double CReceiver::NominalSamplesPerMs() const { return m_dRate * m_opt.dClock / 1000.0; }

double CReceiver::FittedSamplesPerMs() const { return m_clock.Clock().dPeriod / m_pMode->dLineMs; }

double CReceiver::OffsetHz() const { return m_dRefMeasured * ClockFactor() - m_dRefHz; }

double CReceiver::ClockFactor() const {
  if (!m_pMode || m_clock.Clock().nUsed < 3) return m_opt.dClock;
  return m_clock.Clock().dPeriod / (m_pMode->dLineMs * m_dRate / 1000.0);
}

void CReceiver::Process(const double* pIn, int32_t n) {
  if (n <= 0) return;
  const size_t nRoom = static_cast<size_t>(n / CDemodulator::InputDecimation(m_dInRate) + 2);
  m_freq.resize(nRoom);
  m_sync.resize(nRoom);
  m_base.clear();
  const int32_t nOut = m_demod.Process(pIn, n, m_freq.data(), m_sync.data(), m_base);
  m_stream.Append(m_freq.data(), m_sync.data(), nOut, m_dOffset);
  m_visFound.clear();
  m_vis.Process(m_base.data(), static_cast<int32_t>(m_base.size()), m_visFound);
  for (const SVisResult& r : m_visFound) {
    const SMode* pMode = m_opt.nMode != 0 ? FindMode(m_opt.nMode) : FindMode(r.nVis);
    if (!pMode) {
      m_strNotice = "VIS code " + std::to_string(r.nVis) + " is no mode this receiver knows";
      continue;
    }
    // A new header ends the picture being received.
    if (InPicture()) {
      RunPicture();
      if (InPicture()) EndPicture();
    }
    m_dOffset = r.dOffsetHz;
    m_dRefHz = kLeaderHz;
    m_dRefMeasured = kLeaderHz + r.dOffsetHz;
    m_demod.SetSyncOffset(m_dOffset);
    m_bOffsetFromVis = true;
    const double dEnd = static_cast<double>(r.nEnd * m_demod.Decimation() + m_demod.SyncDelay());
    const double spm = NominalSamplesPerMs();
    StartPicture(*pMode, dEnd + (pMode->dLeadSyncMs + pMode->SyncStartMs()) * spm, 0, true,
                 pMode->dLineMs * spm);
  }
  RunPicture();
  if (m_state == EState::Searching) Search();
  // Keep what the picture still needs, or some seconds to find a mode in.
  if (InPicture()) {
    const double dNeed = m_clock.At(m_nNextLine) - (m_pMode->dLineMs + 50.0) * NominalSamplesPerMs();
    m_stream.Trim(static_cast<int64_t>(std::max(0.0, dNeed)));
  } else {
    m_stream.Trim(m_stream.End() - static_cast<int64_t>(16.0 * m_dRate));
  }
}

void CReceiver::RunPicture() {
  switch (m_state) {
    case EState::Searching: break;
    case EState::Receiving: Receive(); break;
    case EState::Draining: Drain(); break;
  }
}

void CReceiver::Reset() {
  if (InPicture()) EndPicture();
  m_pulses.Restart(m_stream.End());
  m_strNotice.clear();
}

void CReceiver::Finish() {
  if (!InPicture()) return;
  m_state = EState::Draining;
  Drain();
  if (InPicture()) EndPicture();
}

void CReceiver::StartPicture(const SMode& mode, double dSync0, int32_t nFirstLine, bool bFromVis, double dPeriod) {
  m_state = EState::Receiving;
  m_bFromVis = bFromVis;
  m_pMode = &mode;
  m_pic = std::make_shared<SPicture>(mode.nWidth, mode.nHeight);
  m_dNominalPeriod = mode.dLineMs * NominalSamplesPerMs();
  m_clock.Clear();
  m_clock.SetLine(dSync0 - nFirstLine * dPeriod, dPeriod);
  m_nFirstLine = m_nNextSync = m_nNextLine = nFirstLine;
  m_nMissed = 0;
  m_nLastFound = nFirstLine;
  m_nRowsDone = 0;
  m_dQuality = 0.0;
  m_syncHz.clear();
  m_nNoiseCount = 0;
  m_dPixNoise = 0.0;
  m_decoder.Begin(mode);
  SReceiverEvent e;
  e.kind = SReceiverEvent::Start;
  e.pMode = &mode;
  e.bFromVis = bFromVis;
  m_events.push_back(std::move(e));
}

void CReceiver::EndPicture() {
  SReceiverEvent e;
  e.kind = SReceiverEvent::End;
  e.pMode = m_pMode;
  e.pic = m_pic;
  e.nRows = m_nRowsDone;
  e.bComplete = m_nNextLine >= m_pMode->SentLines();
  m_events.push_back(std::move(e));
  m_state = EState::Searching;
  m_pic.reset();
  m_bOffsetFromVis = false;
  // Pulses of this picture must not start another one.
  m_pulses.Restart(m_stream.End());
}

bool CReceiver::SearchSync() {
  const SMode& m = *m_pMode;
  const int32_t k = m_nNextSync;
  const double spm = NominalSamplesPerMs();
  const double dLen = m.SyncMs() * spm;
  const double dWindow = (m_clock.Clock().nUsed < 4 ? 0.015 : 0.004) * m_dNominalPeriod + 2.0 * spm;
  const double dPredicted = m_clock.At(k);
  if (static_cast<double>(m_stream.End()) < dPredicted + dWindow + dLen + 2) return false;
  // A sync at the very start of the first line runs on from the header's
  // stop bit (the same tone): its start cannot be seen, the header placed it.
  if (k == m_nFirstLine && m_bFromVis && m.SyncStartMs() == 0.0 && m.dLeadSyncMs == 0.0) {
    ++m_nNextSync;
    return true;
  }
  const SSyncMatch s = FindSync(m_stream, dPredicted, dWindow, dLen, 1.0 * spm, m_demod.SyncDelay());
  m_dQuality = m_nNextSync == m_nFirstLine ? s.dStrength : 0.85 * m_dQuality + 0.15 * s.dStrength;
  if (s.dStrength >= kSyncThreshold) {
    m_nMissed = 0;
    m_nLastFound = k;
    MeasureNoise(s.dPos, dLen);
    m_clock.Add(k, s.dPos, s.dStrength * s.dStrength);
    m_clock.FitDropping(m_opt.bAutoSlant, m_dNominalPeriod, 1.5 * spm);
    // Without a header's measurement, the sync tone tells the tuning.
    if (!m_bOffsetFromVis && s.dStrength > 0.7) {
      m_syncHz.push_back(m_stream.MeanFreq(s.dPos + 0.25 * dLen, s.dPos + 0.75 * dLen));
      if (m_syncHz.size() >= 3) {
        std::vector<double> v(m_syncHz);
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        const double d = v[v.size() / 2] - kSyncHz;
        if (std::isfinite(d)) m_dOffset = std::clamp(d, -250.0, 250.0);
        m_dRefHz = kSyncHz;
        m_dRefMeasured = kSyncHz + m_dOffset;
        m_demod.SetSyncOffset(m_dOffset);
      }
    }
  } else {
    ++m_nMissed;
  }
  ++m_nNextSync;
  return true;
}

// The spread of the frequency averaged over one pixel, measured on the
// steady tone in the middle of a sync pulse: the pixels' noise.
double CReceiver::RefPixelMs() const {
  for (const SSegment& s : m_pMode->segments)
    if (s.channel != EChannel::None) return s.dMs / m_pMode->nWidth;
  return 1.0;
}

void CReceiver::MeasureNoise(double dPos, double dLen) {
  const double dPix = RefPixelMs() * NominalSamplesPerMs();
  const double a = dPos + 0.2 * dLen, b = dPos + 0.8 * dLen;
  const int32_t n = static_cast<int32_t>((b - a) / dPix);
  if (n < 4) return;
  double s = 0.0, s2 = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = m_stream.MeanFreq(a + i * dPix, a + (i + 1) * dPix);
    s += v, s2 += v * v;
  }
  const double dVar = std::max(0.0, (s2 - s * s / n) / (n - 1));
  const double dLevels = std::sqrt(dVar) * 255.0 / (kWhiteHz - kBlackHz);
  m_dPixNoise = m_nNoiseCount == 0 ? dLevels : 0.8 * m_dPixNoise + 0.2 * dLevels;
  ++m_nNoiseCount;
}

// Pixels (of the first scan) to average over: the discriminator's noise grows with frequency, so
// a wider window cuts it fast (by the 1.5th power of the width). Only as
// wide as the noise asks for, so that a clean picture stays sharp.
double CReceiver::SmoothingPixels() const {
  if (m_nNoiseCount == 0) return 1.0;
  const double dWant = 2.5;  // levels of noise per pixel worth a blur
  if (m_dPixNoise <= dWant) return 1.0;
  return std::min(12.0, std::pow(m_dPixNoise / dWant, 1.0 / 1.5));
}

void CReceiver::Receive() {
  const int32_t nLines = m_pMode->SentLines();
  for (;;) {
    bool bProgress = false;
    // Syncs run ahead of the lines drawn, up to one past the last line.
    if (m_nNextSync <= nLines && SearchSync()) {
      bProgress = true;
      if (m_nMissed >= kLostLines) {
        // The signal is gone: draw the lines up to the last sync seen.
        m_state = EState::Draining;
        Drain();
        if (InPicture()) EndPicture();
        return;
      }
    }
    bProgress = DrawReadyLines(false) || bProgress;
    if (m_nNextLine >= nLines) {
      EndPicture();
      return;
    }
    if (!bProgress) return;
  }
}

void CReceiver::Drain() {
  const int32_t nLines = m_pMode->SentLines();
  for (;;) {
    bool bProgress = false;
    if (m_nNextSync <= nLines && SearchSync()) {
      bProgress = true;
      if (m_nMissed >= kLostLines) {
        EndPicture();
        return;
      }
    }
    bProgress = DrawReadyLines(true) || bProgress;
    if (m_nNextLine >= nLines) {
      EndPicture();
      return;
    }
    if (!bProgress) return;
  }
}

bool CReceiver::DrawReadyLines(bool bDraining) {
  const SMode& m = *m_pMode;
  const int32_t nLines = m.SentLines();
  bool bDrew = false;
  while (m_nNextLine < nLines) {
    const int32_t k = m_nNextLine;
    const int32_t nSettle = m_opt.bAutoSlant ? std::min(m_nFirstLine + kSlantLines, nLines) : 0;
    // A line is drawn once a later sync has been seen (after the signal's
    // end there is no picture), or at the end of the picture when the
    // signal ran almost to it, or, when draining, up to the last sync seen.
    const bool bTail = m_nNextSync > nLines && m_nLastFound >= nLines - 8;
    const bool bSeen = k < m_nLastFound || bTail || (bDraining && k <= m_nLastFound);
    if (!bSeen) break;
    if (!bDraining && (m_nNextSync <= std::min(k + 1, nLines) || m_nNextSync < nSettle)) break;
    const double spm = FittedSamplesPerMs();
    // The line's end and a little more, for the demodulator's delay; when
    // draining, a recording cut off in the last line keeps what it has of
    // it (the rest of the line is black).
    const double dEnd = m_clock.At(k) + (m.dLineMs - m.SyncStartMs()) * spm + (bDraining ? -0.25 * m.dLineMs : 2.0) * spm;
    if (static_cast<double>(m_stream.End()) < dEnd) break;
    DecodeLine(k);
    ++m_nNextLine;
    bDrew = true;
  }
  return bDrew;
}

void CReceiver::DecodeLine(int32_t k) {
  // A sample clock that is off scales every frequency as well: undo that,
  // then the tuning offset measured on the reference tone.
  SLineTiming t;
  t.dSyncPos = m_clock.At(k);
  t.dSamplesPerMs = FittedSamplesPerMs();
  t.dSmoothMs = SmoothingPixels() * RefPixelMs();
  t.dClock = ClockFactor();
  t.dShiftHz = m_dRefMeasured * t.dClock - m_dRefHz;
  m_rows.clear();
  m_decoder.Decode(m_stream, k, t, *m_pic, m_rows);
  for (int32_t y : m_rows) {
    SReceiverEvent e;
    e.kind = SReceiverEvent::Row;
    e.pMode = m_pMode;
    e.nRow = y;
    e.rgb.assign(m_pic->At(0, y), m_pic->At(0, y) + static_cast<size_t>(m_pic->nWidth) * 3);
    ++m_nRowsDone;
    m_events.push_back(std::move(e));
  }
}

void CReceiver::Search() {
  m_pulses.Process(m_stream);
  std::vector<SPulse>& pulses = m_pulses.Pulses();
  if (pulses.size() < 5) return;
  const SMode* pOnly = m_opt.nMode != 0 ? FindMode(m_opt.nMode) : nullptr;
  const SModeGuess g = GuessMode(pulses, m_dRate * m_opt.dClock, 4, 0.012, pOnly);
  if (!g.pMode) return;
  const SPulse first = pulses[g.nFirstPulse];
  // The tuning from the sync tone of the pulses that made the guess.
  std::vector<double> hz;
  for (size_t i = g.nFirstPulse; i < pulses.size(); ++i)
    if (std::isfinite(pulses[i].dHz)) hz.push_back(pulses[i].dHz);
  m_dOffset = 0.0;
  if (!hz.empty()) {
    std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
    m_dOffset = std::clamp(hz[hz.size() / 2] - kSyncHz, -250.0, 250.0);
  }
  m_dRefHz = kSyncHz;
  m_dRefMeasured = kSyncHz + m_dOffset;
  m_demod.SetSyncOffset(m_dOffset);
  int32_t nFirst = 0;
  const SMode& m = *g.pMode;
  // Robot 36 tells even from odd lines by the separator after the luminance.
  if (m.colour == EColour::YuvRobot) {
    double dAt = 0.0;
    for (const SSegment& s : m.segments) {
      if (s.dHzOdd > 0.0) {
        const double spm = g.dPeriod / m.dLineMs;
        const double a = first.dStart + (dAt - m.SyncStartMs()) * spm;
        const double f = m_stream.MeanFreq(a + 0.5 * spm, a + (s.dMs - 0.5) * spm) - m_dOffset;
        if (f > (s.dHz + s.dHzOdd) / 2) nFirst = 1;
        break;
      }
      dAt += s.dMs;
    }
  }
  m_bOffsetFromVis = false;
  StartPicture(m, first.dStart, nFirst, false, g.dPeriod);
  m_syncHz.clear();
}

}  // namespace sstv
