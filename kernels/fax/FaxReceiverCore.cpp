#include "kernels/fax/FaxReceiverCore.h"

#include <cmath>

#include "framework/Format.h"
#include "kernels/fax/FaxMode.h"
#include "kernels/fax/LineAssembler.h"
#include "kernels/fax/PhasingDetector.h"

namespace {
// Lines a missing phasing signal may take before the chart is received
// without it; line periods without the pulse that end the phasing.
constexpr int32_t kNoPhasingLines = 6;
constexpr int32_t kPhasingEndLines = 2;
}  // namespace

std::string CFaxReceiverCore::CheckSettings(const CFaxSettings& s, double dRate) {
  if (!IsFaxLinesPerMinute(s.nLinesPerMinute))
    return FormatLimited(255, "The FAX Receiver takes 60, 90, 120 or 240 lines per minute, not %d.",
                         static_cast<int>(s.nLinesPerMinute));
  if (s.nIoc != 0 && !FindFaxIoc(s.nIoc))
    return FormatLimited(255,
                         "The FAX Receiver takes an IOC of 576 or 288 (0: from the start tone), not %d.",
                         static_cast<int>(s.nIoc));
  if (!(s.dClock >= 0.99 && s.dClock <= 1.01))
    return "The FAX Receiver's clock factor must lie between 0.99 and 1.01.";
  if (!(dRate >= 4000.0 && dRate <= 400000.0))
    return FormatLimited(255, "The FAX Receiver cannot work at %.0f samples per second.", dRate);
  if (!(s.dShiftHz >= 100.0 && s.dShiftHz <= 2000.0) || !(s.dCentreHz - s.dShiftHz / 2.0 > 0.0) ||
      !(s.dCentreHz + s.dShiftHz / 2.0 < dRate / 2.0))
    return FormatLimited(255,
                         "The FAX Receiver cannot use a carrier of %.1f Hz with a shift of %.1f Hz at %.0f "
                         "samples per second.",
                         s.dCentreHz, s.dShiftHz, dRate);
  return std::string();
}

void CFaxReceiverCore::Configure(const CFaxSettings& s, double dRate) {
  m_s = s;
  m_dRate = dRate;
  m_dNominalLine = dRate * 60.0 / s.nLinesPerMinute * s.dClock;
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
  m_held.clear();
  m_events.clear();
  m_bChartOpen = false;
  m_nChartLines = 0;
  m_eState = EFaxState::Waiting;
  if (!s.bAutoStartStop) StartChart();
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
  if (m_s.bAutoStartStop) {
    m_toneEvents.clear();
    m_apt.Process(m_tmp.data(), n, nFirst, m_toneEvents);
    for (const auto& e : m_toneEvents) OnTone(e);
  }
  RunPhasing();
  RunLines();
  Trim();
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
  } else if (!e.bFound && pStart && m_eState == EFaxState::StartTone) {
    if (m_s.bPhasing) {
      BeginPhasing(static_cast<double>(e.nSample));
    } else {
      BeginReceiving(CLineClock{static_cast<double>(e.nSample), m_dNominalLine, 0}, 0);
    }
  } else if (e.bFound && e.dToneHz == kFaxStopToneHz) {
    if (m_eState == EFaxState::Receiving) {
      // Cut before anything goes out: the lines since the tone began are tone.
      RunLines(false);
      EndChart(true, e.nSample);
    } else if (m_eState == EFaxState::Phasing) {
      m_eState = EFaxState::Waiting;
    }
  }
}

void CFaxReceiverCore::StartChart() {
  if (m_eState == EFaxState::Receiving) return;
  if (m_s.bPhasing) {
    BeginPhasing(static_cast<double>(End()));
  } else {
    BeginReceiving(CLineClock{static_cast<double>(End()), m_dNominalLine, 0}, 0);
  }
}

void CFaxReceiverCore::StopChart() {
  if (m_eState == EFaxState::Receiving) {
    RunLines();
    EndChart(false, -1);
  }
  m_eState = m_s.bAutoStartStop ? EFaxState::Waiting : EFaxState::Stopped;
}

void CFaxReceiverCore::SetClock(double dClock) {
  m_s.dClock = dClock;
  m_dNominalLine = m_dRate * 60.0 / m_s.nLinesPerMinute * dClock;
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
  m_eState = EFaxState::Stopped;
}

void CFaxReceiverCore::BeginPhasing(double dFrom) {
  m_eState = EFaxState::Phasing;
  m_dPhasingFrom = dFrom;
  m_nSegment = m_nPhasingLines = m_nNonPhasing = 0;
  m_nLastPhasing = -1;
  m_dBlackSum = 0.0;
  m_estimator.Clear();
}

void CFaxReceiverCore::BeginReceiving(const CLineClock& c, int32_t nFirstLine) {
  m_clock = c;
  m_bClockMeasured = c.dPeriod != m_dNominalLine;
  m_nNextLine = nFirstLine;
  m_eState = EFaxState::Receiving;
  m_bChartOpen = true;
  m_nChartLines = 0;
  m_held.clear();
  m_events.push_back(CFaxEvent{CFaxEvent::ChartBegun, {}, false});
}

void CFaxReceiverCore::EndChart(bool bStopTone, int64_t nCut) {
  // Lines mostly after the cut hold the tone, not the chart.
  if (nCut >= 0)
    while (!m_held.empty() && m_held.back().dStart >= static_cast<double>(nCut) - m_clock.dPeriod / 2.0)
      m_held.pop_back();
  ReleaseLines(INT64_MAX);
  m_events.push_back(CFaxEvent{CFaxEvent::ChartEnded, {}, bStopTone});
  m_bChartOpen = false;
  m_eState = m_s.bAutoStartStop ? EFaxState::Waiting : EFaxState::Stopped;
}

void CFaxReceiverCore::RunPhasing() {
  const int32_t nMargin = PhasingMargin(m_dNominalLine);
  const int32_t nLine = static_cast<int32_t>(m_dNominalLine);
  while (m_eState == EFaxState::Phasing) {
    const int64_t nStart = static_cast<int64_t>(std::floor(m_dPhasingFrom + m_dNominalLine * m_nSegment));
    if (nStart + nLine + nMargin > End()) break;
    CPhasingLine r;
    if (nStart - nMargin >= m_nBase) r = FindPhasingPulse(At(nStart), nLine, nMargin, m_dNominalLine);
    if (r.bPhasing) {
      // Positions relative to where phasing began keep the fit's sums small.
      m_estimator.Add(m_nSegment, static_cast<double>(nStart) + r.dStart - m_dPhasingFrom);
      ++m_nPhasingLines;
      m_nLastPhasing = m_nSegment;
      m_nNonPhasing = 0;
      m_dBlackSum += r.dBlack;
    } else {
      ++m_nNonPhasing;
    }
    ++m_nSegment;
    if (m_nPhasingLines > 0 && m_nNonPhasing >= kPhasingEndLines) {
      CLineClock c = m_estimator.FitRobust(m_dNominalLine, m_s.bAutoSlant);
      c.dOrigin += m_dPhasingFrom;
      m_dOffset = m_dBlackSum / m_nPhasingLines;
      BeginReceiving(c, m_nLastPhasing + 1);
    } else if (m_nPhasingLines == 0 && m_nNonPhasing >= kNoPhasingLines) {
      BeginReceiving(CLineClock{m_dPhasingFrom, m_dNominalLine, 0}, 0);
    }
  }
}

void CFaxReceiverCore::RunLines(bool bRelease) {
  while (m_eState == EFaxState::Receiving) {
    const double dStart = m_clock.dOrigin + m_clock.dPeriod * static_cast<double>(m_nNextLine);
    int64_t nFrom, nTo;
    FaxLineSpan(dStart, m_clock.dPeriod, nFrom, nTo);
    if (nTo > End()) break;
    CHeldLine line{dStart, std::vector<uint8_t>(static_cast<size_t>(m_nPixels))};
    if (nFrom >= m_nBase &&
        AssembleFaxLine(m_buf.data(), m_nBase, static_cast<int64_t>(m_buf.size()), dStart, m_clock.dPeriod,
                        m_nPixels, m_dOffset, line.pixels.data()))
      m_held.push_back(std::move(line));
    ++m_nNextLine;
  }
  if (bRelease && m_eState == EFaxState::Receiving) {
    int64_t nUpTo = INT64_MAX;
    if (m_s.bAutoStartStop) {
      // Lines go out once no stop tone can be found in them.
      nUpTo = End() - m_apt.GetLatency() - 3 * m_apt.GetWindow();
      const int64_t nPending = m_apt.GetPendingStart();
      if (nPending >= 0 && nPending < nUpTo) nUpTo = nPending;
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
    case EFaxState::Phasing:
      nKeep = static_cast<int64_t>(std::floor(m_dPhasingFrom + m_dNominalLine * (m_nLastPhasing < 0 ? 0 : m_nLastPhasing))) -
              nMargin;
      break;
    case EFaxState::Receiving:
      nKeep = static_cast<int64_t>(std::floor(m_clock.dOrigin + m_clock.dPeriod * static_cast<double>(m_nNextLine - 1))) -
              nMargin;
      break;
    default:
      nKeep = End() - m_apt.GetLatency() - 4 * static_cast<int64_t>(m_apt.GetWindow()) - nMargin;
      break;
  }
  if (nKeep > End()) nKeep = End();
  if (nKeep - m_nBase > 65536) {
    m_buf.erase(m_buf.begin(), m_buf.begin() + (nKeep - m_nBase));
    m_nBase = nKeep;
  }
}
