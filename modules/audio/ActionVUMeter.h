// The VU meter: shows the peak level of each record passing through on a
// two-needle meter that fills its frame, and passes the record on unchanged.
#pragma once

#include "display/VUMeterWnd.h"
#include "engine/Action.h"

class CActionVUMeter : public CAction {
 public:
  CActionVUMeter();
  ~CActionVUMeter() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  const char* GetTitle() override;

  // The level of a record: its largest sample (not below 0) in 1 / 32767 of
  // full scale, truncated.
  static int32_t PeakLevel(const CDspRecord& r);

  CVUMeterWnd& GetMeter() { return m_wndMeter; }

  CVUMeterWnd m_wndMeter;
};
