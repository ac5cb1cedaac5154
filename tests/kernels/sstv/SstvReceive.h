// Runs the receiver kernel over a signal in record-sized blocks and collects
// what it reports.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVReceiver.h"
#include "tests/ChannelModel.h"

namespace sstvtest {

struct SReceived {
  std::vector<sstv::SReceiverEvent> events;
  int32_t nStarts = 0, nEnds = 0;
  const sstv::SMode* pMode = nullptr;  // of the first picture
  sstv::SPicture pic;                  // rows of the first picture as they came
  std::vector<bool> got;
  double dClock = 0, dOffset = 0, dQuality = 0;
};

inline SReceived Receive(const std::vector<double>& x, double fs, const sstv::SReceiverOptions& opt = {},
                         size_t nBlock = 1024) {
  sstv::CReceiver rx(fs, opt);
  SReceived r;
  const size_t nBlocks = (x.size() + nBlock - 1) / nBlock;
  for (size_t b = 0; b <= nBlocks; ++b) {
    // The end of the input ends the picture, as the module does.
    const size_t i = b * nBlock;
    if (b < nBlocks) rx.Process(&x[i], static_cast<int32_t>(std::min(nBlock, x.size() - i)));
    else rx.Finish();
    for (sstv::SReceiverEvent& e : rx.Events()) {
      if (e.kind == sstv::SReceiverEvent::Start) {
        if (++r.nStarts == 1) {
          r.pMode = e.pMode;
          r.pic = sstv::SPicture(e.pMode->nWidth, e.pMode->nHeight);
          r.got.assign(static_cast<size_t>(e.pMode->nHeight), false);
        }
      } else if (e.kind == sstv::SReceiverEvent::Row && r.nStarts == 1 && r.nEnds == 0) {
        std::copy(e.rgb.begin(), e.rgb.end(), r.pic.At(0, e.nRow));
        r.got[static_cast<size_t>(e.nRow)] = true;
      } else if (e.kind == sstv::SReceiverEvent::End) {
        ++r.nEnds;
      }
      if (r.nStarts == 1 && r.nEnds == 0) {
        r.dClock = rx.ClockFactor();
        r.dOffset = rx.OffsetHz();
        r.dQuality = rx.Quality();
      }
      r.events.push_back(std::move(e));
    }
    rx.Events().clear();
    if (rx.InPicture() && r.nStarts == 1) {
      r.dClock = rx.ClockFactor();
      r.dOffset = rx.OffsetHz();
      r.dQuality = rx.Quality();
    }
  }
  return r;
}

// PSNR over the rows [y0, y1) of two pictures of one size.
inline double RowsPsnr(const sstv::SPicture& a, const sstv::SPicture& b, int32_t y0, int32_t y1) {
  std::vector<uint8_t> pa(a.rgb.begin() + static_cast<std::ptrdiff_t>(y0) * a.nWidth * 3,
                          a.rgb.begin() + static_cast<std::ptrdiff_t>(y1) * a.nWidth * 3);
  std::vector<uint8_t> pb(b.rgb.begin() + static_cast<std::ptrdiff_t>(y0) * b.nWidth * 3,
                          b.rgb.begin() + static_cast<std::ptrdiff_t>(y1) * b.nWidth * 3);
  return channel::Psnr(pa, pb);
}

}  // namespace sstvtest
