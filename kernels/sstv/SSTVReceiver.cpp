#include "kernels/sstv/SSTVReceiver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels/sstv/SSTVModeFinder.h"

namespace sstv {

namespace {

constexpr double kSyncThreshold = 0.3;  // matched-filter strength that counts as a sync
constexpr int32_t kSlantLines = 8;       // syncs measured before the first line is drawn
constexpr double kGoneSeconds = 15.0;   // this long without a signal ends a picture
constexpr double kSignalShare = 0.65;   // share of the power in the SSTV band that is a signal
constexpr double kSignalOverGuard = 1.9;  // the band's power density over the noise's below it that is one
constexpr int32_t kMissedForOther = 4;  // syncs missed in a row before another line period may take over
constexpr double kOtherPeriod = 0.02;   // a line period this much (relative) off is another transmission
constexpr int32_t kLookBackMisses = 3;  // looking back for a picture's first lines stops after these
constexpr double kLookBackRest = 0.1;   // a looked-back line's likeness beside its sync, at most

// Below this rate the input is taken up by a whole factor first: the
// mirror image of the band (up to 2300 Hz and a tuning offset) must fall
// outside the demodulator's +-2 kHz around 1900 Hz.
constexpr double kLeastRate = 7500.0;

double WorkRate(double dInRate) { return dInRate < kLeastRate ? dInRate * std::ceil(kLeastRate / dInRate) : dInRate; }

}  // namespace

CReceiver::CReceiver(double dRate, const SReceiverOptions& opt)
    : m_dInRate(dRate > 1000.0 && std::isfinite(dRate) ? dRate : 11025.0),
      m_dWorkRate(WorkRate(m_dInRate)),
      m_dRate(m_dWorkRate / CDemodulator::InputDecimation(m_dWorkRate)),
      m_opt(opt),
      m_demod(m_dWorkRate),
      m_vis(m_demod.BasebandRate()),
      m_pulses(m_dRate) {
  if (!(m_opt.dClock > 0.5 && m_opt.dClock < 2.0)) m_opt.dClock = 1.0;
  if (m_dWorkRate != m_dInRate && !m_up.Create(m_dInRate, m_dWorkRate)) m_dWorkRate = 0.0;
}

void CReceiver::Process(const double* pIn, int32_t n) {
  if (n <= 0 || m_dWorkRate <= 0.0) return;
  if (m_dWorkRate == m_dInRate) {
    ProcessWork(pIn, n);
    return;
  }
  m_upIn.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) m_upIn[static_cast<size_t>(i)] = std::isfinite(pIn[i]) ? static_cast<float>(pIn[i]) : 0.0f;
  Upsample(m_upIn.data(), m_upIn.size());
}

void CReceiver::Upsample(const float* pIn, size_t n) {
  size_t nDone = 0;
  do {
    size_t nUsed = 0;
    m_upOut.resize(static_cast<size_t>(std::ceil(static_cast<double>(n - nDone) * m_dWorkRate / m_dInRate)) + 64);
    const int64_t nOut = m_up.Process(pIn ? pIn + nDone : nullptr, n - nDone, nUsed, m_upOut.data(), m_upOut.size());
    if (nOut < 0) return;
    if (nOut > 0) ProcessWork(m_upOut.data(), static_cast<int32_t>(nOut));
    nDone += nUsed;
    if (!pIn && nOut == 0) return;  // drained
    if (pIn && nUsed == 0 && nOut == 0) return;
  } while (!pIn || nDone < n);
}

double CReceiver::NominalSamplesPerMs() const { return m_dRate * m_opt.dClock / 1000.0; }

double CReceiver::FittedSamplesPerMs() const { return m_clock.Clock().dPeriod / m_pMode->dLineMs; }

double CReceiver::OffsetHz() const { return m_dRefMeasured * ClockFactor() - m_dRefHz; }

double CReceiver::ClockFactor() const {
  if (!m_pMode || m_clock.Size() < 3) return m_opt.dClock;
  return m_clock.Clock().dPeriod / (m_pMode->dLineMs * m_dRate / 1000.0);
}

void CReceiver::ProcessWork(const double* pIn, int32_t n) {
  const size_t nRoom = static_cast<size_t>(n / CDemodulator::InputDecimation(m_dWorkRate) + 2);
  m_freq.resize(nRoom);
  m_sync.resize(nRoom);
  m_base.clear();
  const int32_t nOut = m_demod.Process(pIn, n, m_freq.data(), m_sync.data(), m_base);
  m_stream.Append(m_freq.data(), m_sync.data(), nOut, m_dOffset);
  m_visFound.clear();
  m_vis.Process(m_base.data(), static_cast<int32_t>(m_base.size()), m_visFound);
  // A signal: most of the power in the band lately, or (with wide noise
  // beside the band) the band well above the noise just below it over the
  // last half second, which shows it there up to about the middle of that.
  if (m_vis.BandShare() > kSignalShare) m_nLastSignal = m_stream.End();
  if (m_demod.BandOverGuard() > kSignalOverGuard)
    m_nLastSignal =
        std::max(m_nLastSignal, m_stream.End() - static_cast<int64_t>(0.5 * m_demod.GuardSeconds() * m_dRate));
  for (const SVisResult& r : m_visFound) {
    const SMode* pMode = m_opt.nMode != 0 ? FindMode(m_opt.nMode) : FindMode(r.nVis);
    if (!pMode) {
      m_nUnknownVis = r.nVis;
      continue;
    }
    // A new header ends the picture being received, at its leader.
    const double dEnd = static_cast<double>(r.nEnd * m_demod.Decimation() + m_demod.SyncDelay());
    if (InPicture()) {
      RunPicture();
      if (InPicture()) CutPicture(dEnd - 910.0 * NominalSamplesPerMs());
    }
    m_dOffset = r.dOffsetHz;
    m_dRefHz = kLeaderHz;
    m_dRefMeasured = kLeaderHz + r.dOffsetHz;
    m_demod.SetSyncOffset(m_dOffset);
    m_bOffsetFromVis = true;
    const double spm = NominalSamplesPerMs();
    StartPicture(*pMode, dEnd + (pMode->dLeadSyncMs + pMode->SyncStartMs()) * spm, 0, true,
                 pMode->dLineMs * spm);
  }
  RunPicture();
  if (m_state == EState::Searching) Search();
  // Keep the whole picture (it is drawn again when it ends), or some seconds
  // to find a mode and a picture's first lines in.
  if (InPicture()) {
    const double dNeed = m_clock.At(m_nFirstLine) - (2 * m_pMode->dLineMs + 50.0) * NominalSamplesPerMs();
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
  RestartSearch();
  m_nUnknownVis = 0;
}

void CReceiver::RestartSearch() {
  m_pulses.Restart(m_stream.End());
  m_nSearchFrom = m_stream.End();
}

void CReceiver::CutPicture(double dAt) {
  const int64_t nSignal = m_nLastSignal;
  m_nLastSignal = std::min(m_nLastSignal, static_cast<int64_t>(dAt));
  m_state = EState::Draining;
  Drain();
  m_nLastSignal = nSignal;
}

void CReceiver::Finish() {
  if (m_dWorkRate > 0.0 && m_dWorkRate != m_dInRate) Upsample(nullptr, 0);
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
  m_nFoundEarly = 0;
  m_nLastFound = nFirstLine;
  m_nRowsDone = 0;
  m_nLastSignal = std::max(m_nLastSignal, static_cast<int64_t>(dSync0));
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

// The lines drawn live had the fit of their time; the saved picture has the
// last one, from every sync of the picture, for every line.
std::shared_ptr<SPicture> CReceiver::RenderAgain() {
  auto pic = std::make_shared<SPicture>(m_pMode->nWidth, m_pMode->nHeight);
  CLineDecoder decoder;
  decoder.Begin(*m_pMode);
  std::vector<int32_t> rows;
  for (int32_t k = m_nFirstLine; k < m_nNextLine; ++k) decoder.Decode(m_stream, k, LineTiming(k), *pic, rows);
  return pic;
}

void CReceiver::EndPicture() {
  SReceiverEvent e;
  e.kind = SReceiverEvent::End;
  e.pMode = m_pMode;
  e.pic = RenderAgain();
  e.nRows = m_nRowsDone;
  e.bComplete = m_nNextLine >= m_pMode->SentLines();
  m_events.push_back(std::move(e));
  m_state = EState::Searching;
  m_pic.reset();
  m_bOffsetFromVis = false;
  // Pulses of this picture must not start another one.
  RestartSearch();
}

bool CReceiver::SearchSync() {
  const SMode& m = *m_pMode;
  const int32_t k = m_nNextSync;
  const double spm = NominalSamplesPerMs();
  const double dLen = m.SyncMs() * spm;
  // Until this picture's fit has a slope of its own, a clock up to 2 % off
  // (the manual clock's range) moves each sync by up to that much of a
  // line: the first syncs are looked for that widely, from the last two found.
  const bool bEarly = m_opt.bAutoSlant && m_clock.Size() < 3;
  const double dWindow = (bEarly ? 0.025 : m_clock.Size() < 4 ? 0.015 : 0.004) * m_dNominalPeriod + 2.0 * spm;
  double dPredicted = m_clock.At(k);
  if (bEarly && m_nFoundEarly >= 1) {
    const double dSlope = m_nFoundEarly >= 2 ? (m_dEarlyPos[1] - m_dEarlyPos[0]) / (m_nEarlyLine[1] - m_nEarlyLine[0])
                                             : m_dNominalPeriod;
    dPredicted = m_dEarlyPos[m_nFoundEarly - 1] + (k - m_nEarlyLine[m_nFoundEarly - 1]) * dSlope;
  }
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
    if (m_nFoundEarly < 2) {
      m_dEarlyPos[m_nFoundEarly] = s.dPos;
      m_nEarlyLine[m_nFoundEarly] = k;
      ++m_nFoundEarly;
    }
    m_clock.FitDropping(m_opt.bAutoSlant, m_dNominalPeriod, 1.5 * spm);
    // Without a header's measurement, the sync tone tells the tuning.
    if (!m_bOffsetFromVis && s.dStrength > 0.7) {
      m_syncHz.push_back(m_stream.MeanFreq(s.dPos + 0.25 * dLen, s.dPos + 0.75 * dLen));
      if (m_syncHz.size() >= 3) {
        const double d = Median(m_syncHz) - kSyncHz;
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
    // Syncs run ahead of the lines drawn, up to one past the last line;
    // lines are drawn on the fit whether their syncs were found or not.
    const bool bSearched = m_nNextSync <= nLines && SearchSync();
    const bool bDrew = DrawReadyLines(false);
    if (m_nNextLine >= nLines) {
      EndPicture();
      return;
    }
    if (!bSearched && !bDrew) break;
  }
  if (static_cast<double>(m_stream.End() - m_nLastSignal) > kGoneSeconds * m_dRate) {
    // The signal is gone: the lines up to its end, then the picture ends.
    m_state = EState::Draining;
    Drain();
    return;
  }
  if (m_nMissed >= kMissedForOther) TakeOverByOtherPeriod();
}

void CReceiver::Drain() {
  DrawReadyLines(true);
  EndPicture();
}

bool CReceiver::DrawReadyLines(bool bDraining) {
  const SMode& m = *m_pMode;
  const int32_t nLines = m.SentLines();
  const int32_t nSettle = m_opt.bAutoSlant ? std::min(m_nFirstLine + kSlantLines, nLines) : 0;
  bool bDrew = false;
  while (m_nNextLine < nLines) {
    const int32_t k = m_nNextLine;
    // Live, a line waits for the search of the next sync (and, with auto
    // slant, for the first syncs' fit); draining takes what there is.
    if (!bDraining && (m_nNextSync <= std::min(k + 1, nLines) || m_nNextSync < nSettle)) break;
    const double spm = FittedSamplesPerMs();
    const double dLineEnd = m_clock.At(k) + (m.dLineMs - m.SyncStartMs()) * spm;
    // A line lost in noise waits for the signal to come back (and is not
    // drawn at all when it does not). When draining, a recording cut off in
    // the last line keeps what it has of it (the rest of the line is black).
    if (static_cast<double>(m_nLastSignal) < dLineEnd - (bDraining ? 0.25 * m.dLineMs * spm : 0.0)) break;
    const double dEnd = dLineEnd + (bDraining ? -0.25 * m.dLineMs : 2.0) * spm;
    if (static_cast<double>(m_stream.End()) < dEnd) break;
    DecodeLine(k);
    ++m_nNextLine;
    bDrew = true;
  }
  return bDrew;
}

SLineTiming CReceiver::LineTiming(int32_t k) const {
  // A sample clock that is off scales every frequency as well: undo that,
  // then the tuning offset measured on the reference tone.
  SLineTiming t;
  t.dSyncPos = m_clock.At(k);
  t.dSamplesPerMs = FittedSamplesPerMs();
  t.dSmoothMs = SmoothingPixels() * RefPixelMs();
  t.dClock = ClockFactor();
  t.dShiftHz = m_dRefMeasured * t.dClock - m_dRefHz;
  return t;
}

void CReceiver::DecodeLine(int32_t k) {
  m_rows.clear();
  m_decoder.Decode(m_stream, k, LineTiming(k), *m_pic, m_rows);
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
  const std::vector<SPulse>& pulses = m_pulses.Pulses();
  if (pulses.size() < 5) return;
  const SMode* pOnly = m_opt.nMode != 0 ? FindMode(m_opt.nMode) : nullptr;
  const SModeGuess g = GuessMode(pulses, m_dRate * m_opt.dClock, 4, 0.012, pOnly);
  if (g.pMode) StartFromPulses(g, pulses);
}

// Syncs lost for some lines, and a run of pulses at a line period clearly
// not this picture's: another transmission without a header has begun.
void CReceiver::TakeOverByOtherPeriod() {
  m_pulses.Process(m_stream);
  const double dAfter = m_clock.At(m_nLastFound) + 0.5 * m_clock.Clock().dPeriod;
  std::vector<SPulse> recent;
  for (const SPulse& p : m_pulses.Pulses())
    if (p.dStart > dAfter) recent.push_back(p);
  if (recent.size() < 5) return;
  const SMode* pOnly = m_opt.nMode != 0 ? FindMode(m_opt.nMode) : nullptr;
  const SModeGuess g = GuessMode(recent, m_dRate * m_opt.dClock, 4, 0.012, pOnly);
  if (!g.pMode || std::abs(g.dPeriod / m_clock.Clock().dPeriod - 1.0) <= kOtherPeriod) return;
  CutPicture(recent[g.nFirstPulse].dStart - m_pMode->SyncStartMs() * NominalSamplesPerMs());
  StartFromPulses(g, recent);
}

void CReceiver::StartFromPulses(const SModeGuess& g, const std::vector<SPulse>& pulses) {
  const SPulse first = pulses[g.nFirstPulse];
  // The tuning from the sync tone of the pulses that made the guess.
  std::vector<double> hz;
  for (size_t i = g.nFirstPulse; i < pulses.size(); ++i)
    if (std::isfinite(pulses[i].dHz)) hz.push_back(pulses[i].dHz);
  m_dOffset = 0.0;
  if (!hz.empty()) m_dOffset = std::clamp(Median(std::move(hz)) - kSyncHz, -250.0, 250.0);
  m_dRefHz = kSyncHz;
  m_dRefMeasured = kSyncHz + m_dOffset;
  m_demod.SetSyncOffset(m_dOffset);
  int32_t nFirst = 0;
  const SMode& m = *g.pMode;
  // Robot 36 tells even from odd lines by the separator after the luminance.
  if (m.AlternatesLines()) {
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
  // The pulses found first need not be the picture's first: look back in
  // the signal kept for earlier syncs one period apart, not before the
  // search began (the last picture's end).
  const double spm = g.dPeriod / m.dLineMs;
  const double dLen = m.SyncMs() * spm;
  int32_t nBack = 0, nMisses = 0;
  for (int32_t j = 1; j < m.SentLines() && nMisses < kLookBackMisses; ++j) {
    const double dAt = first.dStart - j * g.dPeriod;
    const double dWindow = 0.004 * g.dPeriod + 2.0 * spm;
    if (dAt - dWindow - 2.0 * dLen < static_cast<double>(std::max(m_stream.Begin(), m_nSearchFrom))) break;
    const SSyncMatch s = FindSync(m_stream, dAt, dWindow, dLen, 1.0 * spm, m_demod.SyncDelay());
    // A line's sync stands out of a line that is otherwise not sync-like;
    // noise (before the transmission) is a little sync-like everywhere.
    const double dRest = m_stream.MeanSync(s.dPos + dLen + 2.0 * spm, s.dPos + dLen + 0.3 * g.dPeriod);
    if (s.dStrength >= kSyncThreshold && dRest < kLookBackRest) {
      nBack = j;
      nMisses = 0;
    } else {
      ++nMisses;
    }
  }
  // Line numbers keep Robot 36's parity: the earliest line is 0 or 1.
  const int32_t nFirstLine = m.AlternatesLines() ? ((nFirst - nBack) % 2 + 2) % 2 : 0;
  m_bOffsetFromVis = false;
  StartPicture(m, first.dStart - nBack * g.dPeriod, nFirstLine, false, g.dPeriod);
  m_syncHz.clear();
}

}  // namespace sstv
