/*
 * Builds a transmission as one growing buffer of sine samples. Tones and scans alike go through
 * Fill, which carries one phase, one sample index and one end time from call to call, so segments
 * join without a phase jump and must be sent in order. Line walks the mode's segments, sending
 * plain tones as they are and turning scans into per-pixel frequencies by way of ScanValue.
 */
#include "kernels/sstv/SSTVEncoder.h"

#include <cmath>

#include "kernels/sstv/SSTVColour.h"

namespace sstv {

namespace {

SYuv YuvAt(const SPicture& pic, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= pic.nWidth || y >= pic.nHeight) return YuvOfRgb(0, 0, 0);
  const uint8_t* p = pic.At(x, y);
  return YuvOfRgb(p[0], p[1], p[2]);
}

double RgbAt(const SPicture& pic, int32_t x, int32_t y, int c) {
  if (x < 0 || y < 0 || x >= pic.nWidth || y >= pic.nHeight) return 0.0;
  return pic.At(x, y)[c];
}

// Value 0..255 of pixel x of a scan of sent line n.
double ScanValue(const SMode& mode, const SPicture& pic, EChannel ch, int32_t n, int32_t x) {
  switch (ch) {
    case EChannel::R: return RgbAt(pic, x, n, 0);
    case EChannel::G: return RgbAt(pic, x, n, 1);
    case EChannel::B: return RgbAt(pic, x, n, 2);
    case EChannel::Y: return YuvAt(pic, x, n).y;
    case EChannel::Y0: return YuvAt(pic, x, 2 * n).y;
    case EChannel::Y1: return YuvAt(pic, x, 2 * n + 1).y;
    case EChannel::RY:
    case EChannel::BY: {
      // Colour shared by two picture lines is their mean.
      const int32_t y0 = mode.colour == EColour::YuvPairs ? 2 * n : n;
      const int32_t y1 = mode.colour == EColour::YuvPairs ? 2 * n + 1 : n;
      const SYuv a = YuvAt(pic, x, y0), b = YuvAt(pic, x, y1);
      return ch == EChannel::RY ? (a.ry + b.ry) / 2 : (a.by + b.by) / 2;
    }
    case EChannel::Chroma: {
      // Even lines send R-Y of themselves and the next line, odd lines B-Y of
      // themselves and the line before.
      const int32_t y0 = n % 2 == 0 ? n : n - 1;
      const SYuv a = YuvAt(pic, x, y0), b = YuvAt(pic, x, y0 + 1);
      return n % 2 == 0 ? (a.ry + b.ry) / 2 : (a.by + b.by) / 2;
    }
    case EChannel::None: break;
  }
  return 0.0;
}

}  // namespace

CEncoder::CEncoder(double dRate, double dAmplitude) : m_dRate(dRate), m_dAmplitude(dAmplitude) {}

template <typename F>
void CEncoder::Fill(double dUntilMs, F fHz) {
  const double dStep = 2.0 * M_PI / m_dRate;
  for (;;) {
    // Time comes from the running index, not from adding steps, so rounding can't build up. At
    // 8000 Hz a segment from 4.862 to 5.434 ms gets samples 39 to 43, and the next one starts with
    // sample 44 at 5.5 ms.
    const double t = static_cast<double>(m_nSample) * 1000.0 / m_dRate;
    if (t >= dUntilMs) break;
    m_samples.push_back(m_dAmplitude * std::sin(m_dPhase));
    m_dPhase += dStep * fHz(t);
    // One subtraction is enough while the frequency stays below the sample rate.
    if (m_dPhase > 2.0 * M_PI) m_dPhase -= 2.0 * M_PI;
    ++m_nSample;
  }
  m_dEndMs = dUntilMs;
}

void CEncoder::Tone(double dHz, double dMs) {
  Fill(m_dEndMs + dMs, [dHz](double) { return dHz; });
}

void CEncoder::Vis(int32_t nVis) {
  Tone(kLeaderHz, 300.0);
  Tone(kSyncHz, 10.0);
  Tone(kLeaderHz, 300.0);
  Tone(kSyncHz, 30.0);
  if (IsWideVis(nVis)) {
    // The low byte, which marks a wide header, goes out first.
    for (int i = 0; i < 16; ++i) Tone((nVis >> i) & 1 ? kVisOneHz : kVisZeroHz, 30.0);
  } else {
    const uint32_t nBits = VisBits(nVis);
    for (int i = 0; i < 8; ++i) Tone((nBits >> i) & 1 ? kVisOneHz : kVisZeroHz, 30.0);
  }
  Tone(kSyncHz, 30.0);
}

void CEncoder::Line(const SMode& mode, const SPicture& pic, int32_t nLine) {
  // Segment starts are reckoned from the line start, so rounding of the
  // segment lengths never moves the next line.
  const double dLineStart = m_dEndMs;
  double dAt = dLineStart;
  std::vector<double> values(static_cast<size_t>(mode.nWidth));
  for (const SSegment& s : mode.segments) {
    if (s.channel == EChannel::None) {
      // An odd-line frequency of 0 means that both parities send dHz.
      const double dHz = nLine % 2 == 1 && s.dHzOdd > 0.0 ? s.dHzOdd : s.dHz;
      Fill(dAt + s.dMs, [dHz](double) { return dHz; });
    } else {
      for (int32_t x = 0; x < mode.nWidth; ++x)
        values[static_cast<size_t>(x)] = HzOfValue(ScanValue(mode, pic, s.channel, nLine, x));
      const double dStart = dAt, dPixel = s.dMs / mode.nWidth;
      const int32_t nLast = mode.nWidth - 1;
      Fill(dAt + s.dMs, [&](double t) {
        // With Martin 1's 0.4576 ms pixels, a sample 1 ms into the scan falls in pixel 2. The
        // clamp keeps rounding at the scan's ends inside the table.
        int32_t x = static_cast<int32_t>((t - dStart) / dPixel);
        return values[static_cast<size_t>(x < 0 ? 0 : x > nLast ? nLast : x)];
      });
    }
    dAt += s.dMs;
  }
  // The next line starts at the nominal period even if the segments' sum differs slightly from it.
  m_dEndMs = dLineStart + mode.dLineMs;
}

void CEncoder::Picture(const SMode& mode, const SPicture& pic) {
  // Sent once per picture; Line() leaves it out.
  if (mode.dLeadSyncMs > 0.0) Tone(kSyncHz, mode.dLeadSyncMs);
  for (int32_t n = 0; n < mode.SentLines(); ++n) Line(mode, pic, n);
}

std::vector<double> CEncoder::Take() {
  // Only the buffer is emptied: phase, index and end time run on, so a streaming caller can go on
  // with the next line.
  std::vector<double> v;
  v.swap(m_samples);
  return v;
}

std::vector<double> Encode(const SMode& mode, const SPicture& pic, double dRate, bool bVis, double dAmplitude) {
  CEncoder enc(dRate, dAmplitude);
  if (bVis) enc.Vis(mode.nVis);
  enc.Picture(mode, pic);
  return enc.Take();
}

}  // namespace sstv
