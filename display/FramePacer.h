// Paces a display window's repaints to the screen's frame rate. Records may
// come thousands a second; a change asks for a paint at once when the last
// paint is a frame ago, else when the frame is due (a one-shot timer), so
// the window draws one picture a frame however many records came.
#pragma once

#include <cstdint>

class CWindowSite;

class CFramePacer {
 public:
  static constexpr int kTimerID = 0x7A11;
  static constexpr int64_t kFrameMs = 16;  // a 60 Hz screen

  // Something to show changed: invalidates the window now or at the frame.
  void Changed(CWindowSite* pSite, bool bErase);
  // From the window's OnTimer: TRUE when the timer was the pacer's.
  bool OnTimer(CWindowSite* pSite, int nIDEvent);
  // From the window's OnPaint.
  void Painted();

 private:
  int64_t NowMs() const;
  int64_t m_nLastPaintMs = INT64_MIN / 2;
  bool m_bInvalid = false;  // a paint was asked for and has not come yet
  bool m_bTimer = false;
  bool m_bErase = false;
};
