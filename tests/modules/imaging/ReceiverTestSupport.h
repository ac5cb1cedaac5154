// What the receiver modules' tests share: a scratch folder, a receiver fed
// with sample records and its line records collected, and a fixed local time.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "controls/RegisterControls.h"
#include "engine/DspRecord.h"
#include "framework/HeadlessHost.h"
#include "tests/ChannelModel.h"

namespace rxtest {

// A folder of its own under /tmp, removed with everything in it.
struct CScratch {
  std::filesystem::path dir;
  CScratch() {
    char sz[] = "/tmp/quib-rx-XXXXXX";
    dir = mkdtemp(sz);
  }
  ~CScratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A receiver in a headless host (with its panel unless told otherwise), fed
// records of nDefaultChunk samples at 11025 Hz; the records it puts out are
// collected in lines.
template <class TReceiver, int nDefaultChunk>
struct CRxRun {
  CScopedHeadlessHost host;
  TReceiver rx;
  std::vector<CDspRecordRef> lines;
  explicit CRxRun(bool bPanel = true) {
    host->m_bQuiet = true;
    RegisterControlClasses();
    if (bPanel) rx.CreatePanel();
  }
  // Records stamped with the wandering rate a sound card's Wave Input Device
  // measures (Live()), else with 11025 exactly.
  std::optional<channel::CMeasuredRate> liveRate;
  size_t nFed = 0;
  void Live(channel::SSoundCard card = {}) { liveRate.emplace(11025.0, card); }
  bool Feed(const std::vector<double>& x, int nChunk = nDefaultChunk) {
    for (size_t i = 0; i < x.size(); i += static_cast<size_t>(nChunk)) {
      const int32_t n = static_cast<int32_t>(std::min(x.size() - i, static_cast<size_t>(nChunk)));
      CDspRecordRef r;
      r.NewRecord();
      r->Allocate(n, dspDOUBLE);
      r->m_nCount = n;
      r->m_dSampleRate = liveRate ? liveRate->At(nFed) : 11025.0;
      nFed += static_cast<size_t>(n);
      std::copy(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(i) + n, r->Doubles());
      rx.m_qIn.AddTail(r);
      if (!rx.Process(2, 0)) return false;
      Take();
    }
    return true;
  }
  void Take() {
    while (!rx.m_qOut.IsEmpty()) {
      CDspRecordRef r;
      rx.m_qOut.RemoveHead(r);
      lines.push_back(r);
    }
  }
  // Queues a record of another type than the receiver takes.
  void QueueQuads(int32_t n) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(n, dspRGBQUAD);
    r->m_nCount = n;
    rx.m_qIn.AddTail(r);
  }
  std::string Text(int id) { return rx.GetPanel()->GetText(id); }
};

// 20 December 2026, 15:04:05 local time: the pictures' names read 20261220-150405.
inline std::time_t NameTestTime() {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 20;
  tm.tm_hour = 15;
  tm.tm_min = 4;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace rxtest
