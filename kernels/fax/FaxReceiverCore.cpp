#include "kernels/fax/FaxReceiverCore.h"

#include <algorithm>
#include <cmath>

#include "kernels/FirFilter.h"
#include "kernels/FirDesign.h"
#include "kernels/fax/FaxMode.h"
#include "kernels/fax/LineAssembler.h"
#include "kernels/fax/PhasingDetector.h"

namespace {
// Lines a missing phasing signal may take before the chart is received
// without it; line periods without the pulse that end the phasing.
constexpr int32_t kNoPhasingLines = 6;
constexpr int32_t kPhasingEndLines = 2;
// Phasing lines in a row that start a chart: without a tone; right after a
// start tone, while the line rate is sought; in a chart, whose lines may
// now and then pass for phasing.
constexpr int32_t kRunLines = 5;
constexpr int32_t kRunLinesAfterTone = 3;
constexpr int32_t kRunLinesInChart = 20;
// The line rate assumed when it was to come from a phasing that never came.
constexpr int32_t kDefaultLinesPerMinute = 120;
// How far a phasing pulse may lie from the fitted clock and still count.
constexpr double kPulseTolerance = 0.005;
}  // namespace

EFaxSettingsError CFaxReceiverCore::CheckSettings(const CFaxSettings& s, double dRate) {
  if (s.nLinesPerMinute != 0 && !IsFaxLinesPerMinute(s.nLinesPerMinute)) return EFaxSettingsError::LinesPerMinute;
  if (s.nIoc != 0 && !FindFaxIoc(s.nIoc)) return EFaxSettingsError::Ioc;
  if (!(s.dClock >= 0.99 && s.dClock <= 1.01)) return EFaxSettingsError::Clock;
  if (!(dRate >= 4000.0 && dRate <= 400000.0)) return EFaxSettingsError::Rate;
  if (!(s.dShiftHz >= 100.0 && s.dShiftHz <= 2000.0) || !(s.dCentreHz - s.dShiftHz / 2.0 > 0.0) ||
      !(s.dCentreHz + s.dShiftHz / 2.0 < dRate / 2.0))
    return EFaxSettingsError::Carrier;
  if (s.nLinesPerMinute == 0 && !s.bPhasing) return EFaxSettingsError::NoPhasing;
  return EFaxSettingsError::None;
}

void CFaxReceiverCore::Configure(const CFaxSettings& s, double dRate) {
  m_s = s;
  m_dRate = dRate;
  SetLinesPerMinute(s.nLinesPerMinute);
  m_nIoc = s.nIoc != 0 ? s.nIoc : 576;
  const CFaxIoc* pIoc = FindFaxIoc(m_nIoc);
  m_nPixels = pIoc ? pIoc->nPixels : 1810;
  m_demod.Configure(dRate, s.dCentreHz, s.dShiftHz);
  m_apt.Configure(dRate);
  m_toneEvents.clear();
  m_buf.clear();
  m_nBase = 0;
  m_dOffset = 0.0;
  m_clock = CLineClock{0.0, m_dNominalLine, 0};
  m_bClockMeasured = false;
  m_held.clear();
  m_events.clear();
  m_measures.clear();
  m_nSmoothing = 0;
  m_nLostFrom = -1;
  m_bChartOpen = false;
  m_nChartLines = 0;
  m_nWatchLines = 0;
  m_eState = EFaxState::Waiting;
  if (!s.bAutoStartStop) StartChart();
  else if (s.bPhasing) WatchPhasing(0);
}

void CFaxReceiverCore::SetLinesPerMinute(int32_t nLpm) {
  m_nLpm = nLpm;
  m_dNominalLine = m_dRate * 60.0 / (nLpm > 0 ? nLpm : kDefaultLinesPerMinute) * m_s.dClock;
}

double CFaxReceiverCore::GetClock() const {
  if (m_nLpm <= 0) return m_s.dClock;
  return m_clock.dPeriod / (m_dRate * 60.0 / m_nLpm);
}

bool CFaxReceiverCore::PopEvent(CFaxEvent& e) {
  if (m_events.empty()) return false;
  e = std::move(m_events.front());
  m_events.pop_front();
  return true;
}

void CFaxReceiverCore::Process(const double* p, int32_t n) {
  if (n <= 0) return;
  m_tmp.resize(static_cast<size_t>(n));
  m_demod.Process(p, m_tmp.data(), n);
  Receive();
}

void CFaxReceiverCore::ProcessBrightness(const double* p, int32_t n) {
  if (n <= 0) return;
  m_tmp.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) m_tmp[static_cast<size_t>(i)] = std::isfinite(p[i]) ? p[i] : 0.5;
  Receive();
}

void CFaxReceiverCore::Receive() {
  const int32_t n = static_cast<int32_t>(m_tmp.size());
  const int64_t nFirst = End();
  m_buf.insert(m_buf.end(), m_tmp.begin(), m_tmp.end());
  for (const CFaxMeasure& m : m_demod.Measures()) OnMeasure(m);
  m_demod.Measures().clear();
  if (m_s.bAutoStartStop) {
    m_toneEvents.clear();
    m_apt.Process(m_tmp.data(), n, nFirst, m_toneEvents);
    for (const auto& e : m_toneEvents) OnTone(e);
  }
  RunWatchers();
  RunPhasing();
  RunLines();
  Trim();
}

void CFaxReceiverCore::OnMeasure(const CFaxMeasure& m) {
  m_measures.push_back(m);
  if (m_eState != EFaxState::Receiving || !m_s.bAutoStartStop) return;
  if (m.dSnrDb >= CFaxDemodulator::kSignalDb) {
    m_nLostFrom = -1;
    return;
  }
  // The SNR spans the last second: the subcarrier went about then.
  if (m_nLostFrom < 0) m_nLostFrom = std::max<int64_t>(m.nEnd - Seconds(1.0), 0);
  if (m.nEnd - m_nLostFrom >= Seconds(m_s.dLostSeconds)) {
    RunLines(false);
    const int64_t nCut = m_nLostFrom;
    EndChart(false, nCut);
    if (m_s.bPhasing) WatchPhasing(nCut);
  }
}

void CFaxReceiverCore::OnTone(const CAptDetector::CEvent& e) {
  const CFaxIoc* pStart = FindFaxIocByTone(e.dToneHz);
  if (e.bFound && pStart) {
    if (m_eState == EFaxState::Receiving) {
      RunLines(false);
      EndChart(false, e.nSample);
    }
    if (m_s.nIoc == 0) {
      m_nIoc = pStart->nIoc;
      m_nPixels = pStart->nPixels;
    }
    // Black and white in equal shares: the mean is mid grey but for an offset.
    m_dOffset = e.dMean - 0.5;
    m_eState = EFaxState::StartTone;
    m_nWatchLines = 0;
  } else if (!e.bFound && pStart && m_eState == EFaxState::StartTone) {
    if (!m_s.bPhasing) {
      BeginReceiving(CLineClock{static_cast<double>(e.nSample), m_dNominalLine, 0}, 0);
    } else if (m_s.nLinesPerMinute == 0) {
      // The phasing that follows tells the line rate.
      m_eState = EFaxState::Phasing;
      m_dPhasingFrom = static_cast<double>(e.nSample);
      SetLinesPerMinute(0);
      WatchPhasing(e.nSample);
      m_nWatchLines = kRunLinesAfterTone;
    } else {
      BeginPhasing(static_cast<double>(e.nSample));
    }
  } else if (e.bFound && e.dToneHz == kFaxStopToneHz) {
    if (m_eState == EFaxState::Receiving) {
      // Cut before anything goes out: the lines since the tone began are tone.
      RunLines(false);
      EndChart(true, e.nSample);
      if (m_s.bPhasing) WatchPhasing(e.nSample);
    } else if (m_eState == EFaxState::Phasing) {
      m_eState = EFaxState::Waiting;
      if (m_s.bPhasing) WatchPhasing(e.nSample);
    }
  }
}

void CFaxReceiverCore::WatchPhasing(int64_t nFrom) {
  m_watchers.clear();
  if (m_s.nLinesPerMinute == 0 && m_eState != EFaxState::Receiving) SetLinesPerMinute(0);
  if (m_nLpm > 0) {
    m_watchers.emplace_back();
    m_watchers.back().Configure(m_dNominalLine, nFrom);
  } else {
    for (int32_t nLpm : kFaxLinesPerMinute) {
      m_watchers.emplace_back();
      m_watchers.back().Configure(m_dRate * 60.0 / nLpm * m_s.dClock, nFrom);
    }
  }
  m_nWatchFrom = nFrom;
  m_nWatchLines = kRunLines;
  if (m_eState == EFaxState::Receiving) {
    // In a chart only a long run in the polarity its own phasing had: a
    // chart's lines now and then pass for phasing lines.
    m_nWatchLines = kRunLinesInChart;
    for (CPhasingWatcher& w : m_watchers) w.KeepPolarity(m_bInverted);
  }
}

void CFaxReceiverCore::RunWatchers() {
  if (m_nWatchLines <= 0) return;
  // Right after a start tone the search for the line rate has a deadline;
  // nothing past it is looked at, so the outcome does not depend on how the
  // input was cut.
  const bool bAfterTone = m_eState == EFaxState::Phasing;
  const int64_t nDeadline =
      bAfterTone ? static_cast<int64_t>(m_dPhasingFrom) + Seconds((kNoPhasingLines + 2) * 1.0) : INT64_MAX;
  const int64_t nEnd = std::min(End(), nDeadline);
  int nFired = -1;
  for (size_t i = 0; i < m_watchers.size(); ++i) {
    if (!m_watchers[i].Scan(m_buf.data(), m_nBase, nEnd, m_nWatchLines)) continue;
    if (nFired < 0 || m_watchers[i].GetRunStart() < m_watchers[static_cast<size_t>(nFired)].GetRunStart())
      nFired = static_cast<int>(i);
  }
  if (nFired < 0) {
    if (bAfterTone && End() >= nDeadline) {
      // No phasing after the tone: the chart as it comes, at the usual rate.
      SetLinesPerMinute(kDefaultLinesPerMinute);
      m_nWatchLines = 0;
      BeginReceiving(CLineClock{m_dPhasingFrom, m_dNominalLine, 0}, 0);
    }
    return;
  }
  const CPhasingWatcher w = m_watchers[static_cast<size_t>(nFired)];
  if (m_nLpm <= 0) SetLinesPerMinute(kFaxLinesPerMinute[nFired]);
  m_nWatchLines = 0;
  switch (m_eState) {
    case EFaxState::Phasing:
      BeginPhasing(m_dPhasingFrom);
      break;
    case EFaxState::Receiving:
      // The next chart's phasing: this chart ends where it began.
      RunLines(false);
      EndChart(false, w.GetRunStart());
      BeginPhasing(w.GetFirstCentre() - m_dNominalLine / 2.0);
      break;
    default:
      BeginPhasing(w.GetFirstCentre() - m_dNominalLine / 2.0);
      break;
  }
}

void CFaxReceiverCore::StartChart() {
  if (m_eState == EFaxState::Receiving) return;
  if (!m_s.bPhasing) {
    BeginReceiving(CLineClock{static_cast<double>(End()), m_dNominalLine, 0}, 0);
  } else if (m_s.nLinesPerMinute == 0) {
    m_eState = EFaxState::Phasing;
    m_dPhasingFrom = static_cast<double>(End());
    SetLinesPerMinute(0);
    WatchPhasing(End());
    m_nWatchLines = kRunLinesAfterTone;
  } else {
    BeginPhasing(static_cast<double>(End()));
  }
}

void CFaxReceiverCore::StopChart() {
  if (m_eState == EFaxState::Receiving) {
    RunLines();
    EndChart(false, -1);
  }
  m_nWatchLines = 0;
  m_eState = m_s.bAutoStartStop ? EFaxState::Waiting : EFaxState::Stopped;
  if (m_s.bAutoStartStop && m_s.bPhasing) WatchPhasing(End());
}

void CFaxReceiverCore::SetClock(double dClock) {
  m_s.dClock = dClock;
  SetLinesPerMinute(m_nLpm);
  if (m_eState == EFaxState::Receiving && !m_bClockMeasured) {
    // The next line starts where it would have; the lines after it follow the new clock.
    const double dNext = m_clock.dOrigin + m_clock.dPeriod * static_cast<double>(m_nNextLine);
    m_clock.dPeriod = m_dNominalLine;
    m_clock.dOrigin = dNext - m_clock.dPeriod * static_cast<double>(m_nNextLine);
  }
}

void CFaxReceiverCore::Finish() {
  if (m_eState == EFaxState::Receiving) {
    RunLines();
    EndChart(false, -1);
  }
  m_nWatchLines = 0;
  m_eState = EFaxState::Stopped;
}

void CFaxReceiverCore::BeginPhasing(double dFrom) {
  m_eState = EFaxState::Phasing;
  m_dPhasingFrom = dFrom;
  m_nSegment = m_nPhasingLines = m_nNonPhasing = 0;
  m_bInverted = false;
  m_pulses.clear();
  m_estimator.Clear();
  m_nWatchLines = 0;
}

void CFaxReceiverCore::BeginReceiving(const CLineClock& c, int32_t nFirstLine) {
  m_clock = c;
  m_bClockMeasured = c.dPeriod != m_dNominalLine;
  m_nNextLine = nFirstLine;
  m_eState = EFaxState::Receiving;
  m_bChartOpen = true;
  m_nChartLines = 0;
  m_nLostFrom = -1;
  m_held.clear();
  // Smoothing filters scaled to this chart's pixels, two cycles long.
  const double dSamplesPerPixel = c.dPeriod / m_nPixels;
  m_smoothTaps.clear();
  for (int32_t k = 0; k < FaxSmoothingCount(); ++k) {
    const double dCycles = FaxSmoothingCycles(k);
    if (dCycles <= 0.0) {
      m_smoothTaps.push_back({1.0});
      continue;
    }
    const double dCycle = dCycles * dSamplesPerPixel;
    const int32_t nTaps = std::clamp<int32_t>(static_cast<int32_t>(2.0 * dCycle) | 1, 3, 511);
    m_smoothTaps.push_back(LowPassTaps(m_dRate / dCycle, m_dRate, nTaps));
  }
  m_events.push_back(CFaxEvent{CFaxEvent::ChartBegun, {}, false});
  if (m_s.bAutoStartStop && m_s.bPhasing) {
    WatchPhasing(static_cast<int64_t>(std::floor(c.dOrigin + c.dPeriod * nFirstLine)));
  }
}

void CFaxReceiverCore::EndChart(bool bStopTone, int64_t nCut) {
  // Lines mostly after the cut hold the tone, not the chart.
  if (nCut >= 0)
    while (!m_held.empty() && m_held.back().dStart >= static_cast<double>(nCut) - m_clock.dPeriod / 2.0)
      m_held.pop_back();
  ReleaseLines(INT64_MAX);
  m_events.push_back(CFaxEvent{CFaxEvent::ChartEnded, {}, bStopTone});
  m_bChartOpen = false;
  m_nLostFrom = -1;
  m_nWatchLines = 0;
  m_eState = m_s.bAutoStartStop ? EFaxState::Waiting : EFaxState::Stopped;
}

void CFaxReceiverCore::RunPhasing() {
  if (m_nLpm <= 0) return;
  const int32_t nMargin = PhasingMargin(m_dNominalLine);
  const int32_t nLine = static_cast<int32_t>(m_dNominalLine);
  while (m_eState == EFaxState::Phasing) {
    const int64_t nStart = static_cast<int64_t>(std::floor(m_dPhasingFrom + m_dNominalLine * m_nSegment));
    if (nStart + nLine + nMargin > End()) break;
    CPhasingLine r;
    if (nStart - nMargin >= m_nBase) r = FindPhasingPulse(At(nStart), nLine, nMargin, m_dNominalLine);
    // The first pulse sets the polarity the rest must have.
    bool bTaken = false;
    if (r.bPhasing && (m_nPhasingLines == 0 || r.bInverted == m_bInverted)) {
      // Positions relative to where phasing began keep the fit's sums small.
      // Each pulse is numbered by where it lies, not by the period it was
      // found in: a pulse on a period's edge may be measured from either.
      const double dCentre = static_cast<double>(nStart) + r.dCentre - m_dPhasingFrom;
      int32_t nLine = 0;
      if (m_nPhasingLines > 0)
        nLine = m_pulses.back().nLine +
                static_cast<int32_t>(std::lround((dCentre - m_pulses.back().dCentre) / m_dNominalLine));
      if (m_nPhasingLines == 0 || nLine > m_pulses.back().nLine) {
        if (m_nPhasingLines == 0) m_bInverted = r.bInverted;
        m_estimator.Add(nLine, dCentre);
        m_pulses.push_back(CPulse{nLine, dCentre, r.dBlack});
        ++m_nPhasingLines;
      }
      bTaken = true;  // a pulse measured twice is still phasing
    }
    if (bTaken) m_nNonPhasing = 0;
    else ++m_nNonPhasing;
    ++m_nSegment;
    if (m_nPhasingLines > 0 && m_nNonPhasing >= kPhasingEndLines) {
      EndPhasing();
    } else if (m_nPhasingLines == 0 && m_nNonPhasing >= kNoPhasingLines) {
      BeginReceiving(CLineClock{m_dPhasingFrom, m_dNominalLine, 0}, 0);
    }
  }
}

void CFaxReceiverCore::EndPhasing() {
  CLineClock c = m_estimator.FitRobust(m_dNominalLine, m_s.bAutoSlant);
  // The black level from the pulses that keep to the clock, and the line of
  // the last of them.
  const double dTolerance = std::max(3.0, kPulseTolerance * c.dPeriod);
  int64_t nLast = -1;
  double dBlack = 0.0;
  int32_t nBlack = 0;
  for (const CPulse& p : m_pulses) {
    const double dLine = (p.dCentre - c.dOrigin) / c.dPeriod;
    if (std::fabs(dLine - std::round(dLine)) * c.dPeriod > dTolerance) continue;
    nLast = std::max(nLast, static_cast<int64_t>(std::llround(dLine)));
    dBlack += p.dBlack;
    ++nBlack;
  }
  if (nBlack > 0) m_dOffset = dBlack / nBlack;
  c.dOrigin += m_dPhasingFrom;
  // A pulse on a line boundary may have been measured from either side, so
  // the chart begins at the first line after it that is no phasing line.
  int64_t nFirst = std::max<int64_t>(0, nLast);
  while (nFirst <= nLast + 1 && IsPhasingLine(c, nFirst)) ++nFirst;
  BeginReceiving(c, static_cast<int32_t>(nFirst));
}

bool CFaxReceiverCore::IsPhasingLine(const CLineClock& c, int64_t nLine) const {
  const double dStart = c.dOrigin + c.dPeriod * static_cast<double>(nLine);
  const int64_t nFrom = static_cast<int64_t>(std::ceil(dStart));
  const int64_t nTo = static_cast<int64_t>(std::floor(dStart + c.dPeriod));
  if (nFrom < m_nBase || nTo > End()) return false;
  const double s = m_bInverted ? -1.0 : 1.0;
  const double dBlack = m_bInverted ? 1.0 + m_dOffset : m_dOffset;  // the background
  // The half pulse that begins the line, then the background.
  const int64_t nHalf = static_cast<int64_t>(c.dPeriod * kFaxPhasingPulse / 2.0);
  double dLead = 0.0;
  for (int64_t i = nFrom + nHalf / 5; i < nFrom + nHalf * 4 / 5; ++i) dLead += s * (*At(i) - dBlack);
  if (!(dLead / static_cast<double>(nHalf * 3 / 5) > 0.5)) return false;
  // The background judged on a running mean over a quarter of the half
  // pulse, which noise does not carry that far.
  const int64_t nBegin = nFrom + nHalf + nHalf / 2, nEnd = nTo - nHalf - nHalf / 2;
  const int64_t m = std::max<int64_t>(1, nHalf / 4);
  if (nEnd - nBegin < 4 * m) return false;
  double dRun = 0.0;
  for (int64_t i = nBegin; i < nBegin + m; ++i) dRun += *At(i);
  int64_t nAway = 0, nCount = 0;
  for (int64_t i = nBegin; i + m < nEnd; ++i, ++nCount) {
    if (std::fabs(dRun / static_cast<double>(m) - dBlack) > 0.5) ++nAway;
    dRun += *At(i + m) - *At(i);
  }
  return nAway * 20 <= nCount;
}

bool CFaxReceiverCore::CutLine(double dStart, std::vector<uint8_t>& pixels) {
  int64_t nFrom, nTo;
  FaxLineSpan(dStart, m_clock.dPeriod, nFrom, nTo);
  const std::vector<double>& taps = m_smoothTaps[static_cast<size_t>(m_nSmoothing)];
  const int32_t h = static_cast<int32_t>(taps.size() / 2);
  if (nFrom - h < m_nBase) return false;
  if (h == 0)
    return AssembleFaxLine(m_buf.data(), m_nBase, static_cast<int64_t>(m_buf.size()), dStart, m_clock.dPeriod,
                           m_nPixels, m_dOffset, pixels.data());
  // The line's samples smoothed, each output centred on its own sample.
  const int32_t nCount = static_cast<int32_t>(nTo - nFrom);
  m_line.resize(static_cast<size_t>(nCount));
  FirFilterBlock(taps.data(), static_cast<int>(taps.size()), At(nFrom - h), m_line.data(), nCount);
  return AssembleFaxLine(m_line.data(), nFrom, nCount, dStart, m_clock.dPeriod, m_nPixels, m_dOffset, pixels.data());
}

void CFaxReceiverCore::RunLines(bool bRelease) {
  while (m_eState == EFaxState::Receiving) {
    const double dStart = m_clock.dOrigin + m_clock.dPeriod * static_cast<double>(m_nNextLine);
    int64_t nFrom, nTo;
    FaxLineSpan(dStart, m_clock.dPeriod, nFrom, nTo);
    // The smoothing of the last window measured before the line ends.
    while (m_measures.size() >= 2 && m_measures[1].nEnd <= nTo) m_measures.pop_front();
    if (!m_measures.empty() && m_measures.front().nEnd <= nTo) m_nSmoothing = m_measures.front().nSmoothing;
    const int64_t h = static_cast<int64_t>(m_smoothTaps[static_cast<size_t>(m_nSmoothing)].size() / 2);
    if (nTo + h > End()) break;
    CHeldLine line{dStart, std::vector<uint8_t>(static_cast<size_t>(m_nPixels))};
    if (CutLine(dStart, line.pixels)) m_held.push_back(std::move(line));
    ++m_nNextLine;
  }
  if (bRelease && m_eState == EFaxState::Receiving) {
    int64_t nUpTo = INT64_MAX;
    if (m_s.bAutoStartStop) {
      // Lines go out once no stop tone can be found in them, and not while
      // the subcarrier is gone or a phasing may be beginning.
      nUpTo = End() - m_apt.GetLatency() - 3 * m_apt.GetWindow();
      const int64_t nPending = m_apt.GetPendingStart();
      if (nPending >= 0 && nPending < nUpTo) nUpTo = nPending;
      if (m_nLostFrom >= 0) nUpTo = std::min(nUpTo, m_nLostFrom);
      for (const CPhasingWatcher& w : m_watchers)
        if (m_nWatchLines > 0 && w.GetRunStart() >= 0) nUpTo = std::min(nUpTo, w.GetRunStart());
    }
    ReleaseLines(nUpTo);
  }
}

void CFaxReceiverCore::ReleaseLines(int64_t nUpTo) {
  while (!m_held.empty() && (nUpTo == INT64_MAX || m_held.front().dStart + m_clock.dPeriod <= nUpTo)) {
    m_events.push_back(CFaxEvent{CFaxEvent::Line, std::move(m_held.front().pixels), false});
    m_held.pop_front();
    if (++m_nChartLines >= m_s.nMaxChartLines) {
      // A chart this long lost its stop tone; what follows goes on in a new one.
      m_events.push_back(CFaxEvent{CFaxEvent::ChartEnded, {}, false});
      m_events.push_back(CFaxEvent{CFaxEvent::ChartBegun, {}, false});
      m_nChartLines = 0;
    }
  }
}

void CFaxReceiverCore::Trim() {
  const int64_t nMargin = PhasingMargin(m_dNominalLine) + 16;
  int64_t nKeep;
  switch (m_eState) {
    case EFaxState::Phasing: {
      int32_t nSeg = 0;
      if (m_nLpm > 0 && m_nPhasingLines > 0) nSeg = std::max(0, m_nSegment - 4);
      nKeep = static_cast<int64_t>(std::floor(m_dPhasingFrom + m_dNominalLine * nSeg)) - nMargin;
      break;
    }
    case EFaxState::Receiving: {
      const int64_t nTaps = static_cast<int64_t>(m_smoothTaps.empty() ? 1 : m_smoothTaps.back().size());
      nKeep = static_cast<int64_t>(
                  std::floor(m_clock.dOrigin + m_clock.dPeriod * static_cast<double>(m_nNextLine - 1))) -
              nMargin - nTaps;
      break;
    }
    default:
      nKeep = End() - m_apt.GetLatency() - 4 * static_cast<int64_t>(m_apt.GetWindow()) - nMargin;
      break;
  }
  if (m_nWatchLines > 0)
    for (const CPhasingWatcher& w : m_watchers) nKeep = std::min(nKeep, w.GetNeeded() - 16);
  if (nKeep > End()) nKeep = End();
  if (nKeep - m_nBase > 65536) {
    m_buf.erase(m_buf.begin(), m_buf.begin() + (nKeep - m_nBase));
    m_nBase = nKeep;
  }
  // Measures the lines to come can still use.
  while (m_measures.size() >= 2 && m_measures[1].nEnd <= m_nBase) m_measures.pop_front();
}
