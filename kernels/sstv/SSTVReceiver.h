// The SSTV receiver kernel: audio in, picture lines out. It demodulates,
// waits for a VIS header (or, when that was missed, recognises a mode from
// its line period), tracks the line syncs, corrects the slant of a sample
// clock that is off, corrects a mistuned receiver's frequency offset and
// ends each picture after its last line. No records and no panel here: the
// module turns the events into records, files and panel texts.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernels/LineClockFit.h"
#include "kernels/Resampler.h"
#include "kernels/sstv/SSTVDemodulator.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVLineDecoder.h"
#include "kernels/sstv/SSTVModeFinder.h"
#include "kernels/sstv/SSTVModes.h"
#include "kernels/sstv/SSTVStream.h"
#include "kernels/sstv/SSTVSyncDetector.h"
#include "kernels/sstv/SSTVVisDetector.h"

namespace sstv {

struct SReceiverOptions {
  int32_t nMode = 0;        // 0: automatic; otherwise the VIS code of the mode to receive
  bool bAutoSlant = true;   // fit the clock from the syncs
  double dClock = 1.0;      // manual sample-clock factor, before the fit
};

struct SReceiverEvent {
  enum EKind { Start, Row, End } kind = Start;
  const SMode* pMode = nullptr;
  int32_t nRow = 0;                  // Row: picture row
  std::vector<uint8_t> rgb;          // Row: its pixels, three bytes each
  std::shared_ptr<SPicture> pic;     // End: the picture drawn again on the final fit (rows not received are black)
  int32_t nRows = 0;                 // End: rows received
  bool bComplete = false;            // End: every line was received
  bool bFromVis = false;             // Start: begun by a VIS header
};

class CReceiver {
 public:
  CReceiver(double dRate, const SReceiverOptions& opt);

  void Process(const double* pIn, int32_t n);
  // Ends the picture being received (if any) and looks for the next one.
  void Reset();
  // The input has ended: the lines it holds in full are drawn, then the
  // picture ends.
  void Finish();
  // Events since the last call, oldest first (the caller takes them).
  std::vector<SReceiverEvent>& Events() { return m_events; }

  // Searching: no picture; a header or a run of syncs starts one.
  // Receiving: syncs are tracked ahead of the lines drawn.
  // Draining: the signal is gone or the input ended; the lines the stream
  // holds up to the last sync seen are drawn, then the picture ends.
  enum class EState { Searching, Receiving, Draining };
  EState State() const { return m_state; }
  bool InPicture() const { return m_state != EState::Searching; }
  const SMode* Mode() const { return m_pMode; }
  int32_t RowsDone() const { return m_nRowsDone; }
  double ClockFactor() const;  // measured, 1 = the nominal rate
  // Tuning offset, Hz (the shift of the clock's scaling taken out).
  double OffsetHz() const;
  double Quality() const { return m_dQuality; }  // 0 .. 1, sync strength lately
  // Spread of the syncs found about the fitted line timing, ms, and how many.
  double SyncSpreadMs() const { return m_clock.Clock().dRms / (m_dRate / 1000.0); }
  int32_t SyncsUsed() const { return m_clock.Size() == 0 ? 0 : m_clock.Clock().nUsed; }
  // The code of the last header that names no mode of the table (0: none).
  int32_t UnknownVis() const { return m_nUnknownVis; }
  double Rate() const { return m_dInRate; }
  // The picture being received (rows not yet come are black), or null.
  std::shared_ptr<const SPicture> Picture() const { return m_pic; }

 private:
  void ProcessWork(const double* pIn, int32_t n);
  // Takes n samples up to the work rate and processes them (pIn null: what
  // the converter still holds, at the end of the input).
  void Upsample(const float* pIn, size_t n);
  void StartPicture(const SMode& mode, double dSync0, int32_t nFirstLine, bool bFromVis, double dPeriod);
  void EndPicture();
  // One function per state; each may move the state on.
  void Search();
  void Receive();
  void Drain();
  void RunPicture();
  // Draws the lines that end before dAt, then ends the picture.
  void CutPicture(double dAt);
  void TakeOverByOtherPeriod();
  void StartFromPulses(const SModeGuess& g, const std::vector<SPulse>& pulses);
  void RestartSearch();
  // Draws the lines that are ready; true when it drew any. Draining draws up
  // to the last sync seen and takes what the stream holds of the last line.
  bool DrawReadyLines(bool bDraining);
  bool SearchSync();
  void DecodeLine(int32_t k);
  SLineTiming LineTiming(int32_t k) const;
  std::shared_ptr<SPicture> RenderAgain();
  void MeasureNoise(double dPos, double dLen);
  double SmoothingPixels() const;
  double RefPixelMs() const;
  // Samples per ms as the mode and the manual clock have it, and as the
  // syncs' fit has it.
  double NominalSamplesPerMs() const;
  double FittedSamplesPerMs() const;

  double m_dInRate;    // of the input
  double m_dWorkRate;  // the input's, or what a low rate is taken up to (0: cannot)
  double m_dRate;      // of the demodulated stream, which all timing here counts in
  SReceiverOptions m_opt;
  CResampler m_up;
  std::vector<float> m_upIn;
  std::vector<double> m_upOut;
  CDemodulator m_demod;
  CVisDetector m_vis;
  CStream m_stream;
  CPulseFinder m_pulses;
  CLineClockFit m_clock;
  CLineDecoder m_decoder;
  std::vector<float> m_freq, m_sync;
  std::vector<std::complex<float>> m_base;
  std::vector<SVisResult> m_visFound;
  std::vector<SReceiverEvent> m_events;
  std::vector<int32_t> m_rows;

  EState m_state = EState::Searching;
  bool m_bFromVis = false;
  const SMode* m_pMode = nullptr;
  std::shared_ptr<SPicture> m_pic;
  double m_dNominalPeriod = 0.0;  // samples per line before the fit
  int32_t m_nFirstLine = 0;       // sent line the picture began with
  int32_t m_nLastFound = 0;       // sent line of the last sync found
  int32_t m_nNextSync = 0;        // sent line whose sync is looked for next
  int32_t m_nNextLine = 0;        // sent line drawn next
  int32_t m_nMissed = 0;          // syncs missed in a row
  int32_t m_nFoundEarly = 0;      // of the first two syncs found, and where
  int32_t m_nEarlyLine[2] = {0, 0};
  double m_dEarlyPos[2] = {0.0, 0.0};
  int32_t m_nRowsDone = 0;
  int64_t m_nLastSignal = 0;  // stream sample up to which a signal was there
  int64_t m_nSearchFrom = 0;  // where the search for a picture began
  double m_dOffset = 0.0;  // as measured, for the sync detector
  double m_dRefHz = kSyncHz, m_dRefMeasured = kSyncHz;
  bool m_bOffsetFromVis = false;
  std::vector<double> m_syncHz;
  double m_dQuality = 0.0;
  double m_dPixNoise = 0.0;  // levels
  int32_t m_nNoiseCount = 0;
  int32_t m_nUnknownVis = 0;
};

}  // namespace sstv
