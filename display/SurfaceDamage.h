// The pixels a drawing context wrote, kept as one span of columns per row:
// a screen that redraws its trace puts back only those rows' spans.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class CSurfaceDamage {
 public:
  // Nothing drawn on a picture of nRows rows.
  void Reset(int nRows) {
    m_lo.assign(static_cast<size_t>(std::max(nRows, 0)), INT32_MAX);
    m_hi.assign(static_cast<size_t>(std::max(nRows, 0)), INT32_MIN);
    m_nTop = INT32_MAX;
    m_nBottom = INT32_MIN;
    m_bAll = false;
  }
  // left <= x < right, top <= y < bottom, already clipped to the picture.
  void Add(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l >= r || t >= b || m_bAll) return;
    t = std::max<int64_t>(t, 0);
    b = std::min<int64_t>(b, static_cast<int64_t>(m_lo.size()));
    for (int64_t y = t; y < b; ++y) {
      m_lo[static_cast<size_t>(y)] = std::min<int32_t>(m_lo[static_cast<size_t>(y)], static_cast<int32_t>(l));
      m_hi[static_cast<size_t>(y)] = std::max<int32_t>(m_hi[static_cast<size_t>(y)], static_cast<int32_t>(r));
    }
    if (t < b) {
      m_nTop = std::min<int32_t>(m_nTop, static_cast<int32_t>(t));
      m_nBottom = std::max<int32_t>(m_nBottom, static_cast<int32_t>(b));
    }
  }
  // The whole picture may have changed (its bits were written directly).
  void AddAll() { m_bAll = true; }

  bool IsAll() const { return m_bAll; }
  bool IsEmpty() const { return !m_bAll && m_nTop >= m_nBottom; }
  int Top() const { return m_nTop; }
  int Bottom() const { return m_nBottom; }
  // Row y's span: nothing when lo >= hi.
  int32_t Lo(int y) const { return m_lo[static_cast<size_t>(y)]; }
  int32_t Hi(int y) const { return m_hi[static_cast<size_t>(y)]; }

 private:
  std::vector<int32_t> m_lo, m_hi;
  int32_t m_nTop = INT32_MAX, m_nBottom = INT32_MIN;
  bool m_bAll = false;
};
