// The rows a drawing context wrote to: a screen that redraws its trace puts
// back only those. Whole rows, so that putting back is one copy of a block
// of the picture and noting a drawing costs two comparisons.
#pragma once

#include <algorithm>
#include <cstdint>

class CSurfaceDamage {
 public:
  // Nothing drawn.
  void Reset() {
    m_nTop = INT32_MAX;
    m_nBottom = INT32_MIN;
    m_bAll = false;
  }
  // left <= x < right, top <= y < bottom, already clipped to the picture.
  void Add(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l >= r || t >= b) return;
    m_nTop = std::min<int64_t>(m_nTop, t);
    m_nBottom = std::max<int64_t>(m_nBottom, b);
  }
  // The whole picture may have changed (its bits were written directly).
  void AddAll() { m_bAll = true; }

  bool IsAll() const { return m_bAll; }
  bool IsEmpty() const { return !m_bAll && m_nTop >= m_nBottom; }
  // Rows Top() <= y < Bottom() hold everything drawn (unless IsAll).
  int32_t Top() const { return static_cast<int32_t>(m_nTop); }
  int32_t Bottom() const { return static_cast<int32_t>(m_nBottom); }

 private:
  int64_t m_nTop = INT32_MAX, m_nBottom = INT32_MIN;
  bool m_bAll = false;
};
