// The rows a drawing context wrote to: a screen that redraws its trace puts
// back only those. Whole rows, so that putting back is one copy of a block
// of the picture per band; a few bands, so that a trace in the middle and
// texts at the top and bottom edges do not make the whole picture dirty.
#pragma once

#include <algorithm>
#include <cstdint>

class CSurfaceDamage {
 public:
  static constexpr int kMaxBands = 4;
  struct CBand {
    int32_t nTop, nBottom;  // rows nTop <= y < nBottom
  };

  // Nothing drawn.
  void Reset() {
    m_nBands = 0;
    m_bAll = false;
  }
  // left <= x < right, top <= y < bottom, already clipped to the picture.
  void Add(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l >= r || t >= b) return;
    // Drawing goes on where it was: the band touched last is tried first.
    if (m_nLast < m_nBands) {
      CBand& k = m_bands[m_nLast];
      if (t >= k.nTop && b <= k.nBottom) return;
    }
    AddRows(static_cast<int32_t>(t), static_cast<int32_t>(b));
  }
  // The whole picture may have changed (its bits were written directly).
  void AddAll() { m_bAll = true; }

  bool IsAll() const { return m_bAll; }
  bool IsEmpty() const { return !m_bAll && m_nBands == 0; }
  // The bands, top to bottom, apart from each other (unless IsAll).
  int Bands() const { return m_nBands; }
  const CBand& Band(int i) const { return m_bands[i]; }
  // Rows Top() <= y < Bottom() hold everything drawn (unless IsAll).
  int32_t Top() const { return m_nBands ? m_bands[0].nTop : INT32_MAX; }
  int32_t Bottom() const { return m_nBands ? m_bands[m_nBands - 1].nBottom : INT32_MIN; }
  // Rows in the bands.
  int64_t Rows() const {
    int64_t n = 0;
    for (int i = 0; i < m_nBands; ++i) n += int64_t{m_bands[i].nBottom} - m_bands[i].nTop;
    return n;
  }

 private:
  void AddRows(int32_t t, int32_t b) {
    // The first band that ends at or after t; bands from there that start
    // at or before b join the new rows.
    int i = 0;
    while (i < m_nBands && m_bands[i].nBottom < t) ++i;
    int j = i;
    while (j < m_nBands && m_bands[j].nTop <= b) ++j;
    if (j > i) {
      const CBand merged{std::min(t, m_bands[i].nTop), std::max(b, m_bands[j - 1].nBottom)};
      m_bands[i] = merged;
      std::copy(m_bands + j, m_bands + m_nBands, m_bands + i + 1);
      m_nBands -= j - i - 1;
      m_nLast = i;
      return;
    }
    if (m_nBands == kMaxBands) {
      // Full: the two bands nearest each other (counting the new one) join.
      std::copy_backward(m_bands + i, m_bands + m_nBands, m_bands + m_nBands + 1);
      m_bands[i] = CBand{t, b};
      int k = 0;
      for (int n = 1; n < kMaxBands; ++n)
        if (int64_t{m_bands[n + 1].nTop} - m_bands[n].nBottom < int64_t{m_bands[k + 1].nTop} - m_bands[k].nBottom) k = n;
      m_bands[k].nBottom = m_bands[k + 1].nBottom;
      std::copy(m_bands + k + 2, m_bands + kMaxBands + 1, m_bands + k + 1);
      m_nLast = k;
      return;
    }
    std::copy_backward(m_bands + i, m_bands + m_nBands, m_bands + m_nBands + 1);
    m_bands[i] = CBand{t, b};
    ++m_nBands;
    m_nLast = i;
  }

  // One more than the most bands, so that a full set can take a new band
  // before its nearest pair joins.
  CBand m_bands[kMaxBands + 1]{};
  int m_nBands = 0;
  int m_nLast = 0;
  bool m_bAll = false;
};
