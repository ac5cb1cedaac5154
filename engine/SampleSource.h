// Implemented by sources that can say how many samples they have made in the
// current run (for throughput reports).
#pragma once

#include <cstdint>

class CSampleSource {
 public:
  virtual ~CSampleSource() = default;
  virtual int64_t GetSamplesProduced() const = 0;
};
