#include "qt/FramePlacement.h"

#include <algorithm>
#include <climits>

namespace {
bool CoversAny(const QRect& rc, const std::vector<QRect>& taken) {
  for (const QRect& t : taken)
    if (rc.intersects(t)) return true;
  return false;
}
}  // namespace

bool NearestFreePlace(const QSize& sz, const QPoint& ptNear, const std::vector<QRect>& taken, const QSize& szArea,
                      int nStep, QPoint& ptFree) {
  if (sz.width() > szArea.width() || sz.height() > szArea.height()) return false;
  nStep = std::max(nStep, 1);
  // The grid of places, plus the edges of the frames there (a frame fits
  // snugly beside another, not only on the grid).
  std::vector<int> xs, ys;
  for (int x = 0; x + sz.width() <= szArea.width(); x += nStep) xs.push_back(x);
  for (int y = 0; y + sz.height() <= szArea.height(); y += nStep) ys.push_back(y);
  xs.push_back(szArea.width() - sz.width());
  ys.push_back(szArea.height() - sz.height());
  for (const QRect& t : taken) {
    xs.push_back(t.right() + 1);
    xs.push_back(t.left() - sz.width());
    ys.push_back(t.bottom() + 1);
    ys.push_back(t.top() - sz.height());
  }
  xs.push_back(ptNear.x());
  ys.push_back(ptNear.y());
  bool bFound = false;
  long long nBest = LLONG_MAX;
  for (int y : ys) {
    if (y < 0 || y + sz.height() > szArea.height()) continue;
    for (int x : xs) {
      if (x < 0 || x + sz.width() > szArea.width()) continue;
      const long long d = std::llabs(static_cast<long long>(x) - ptNear.x()) + std::llabs(static_cast<long long>(y) - ptNear.y());
      // Nearest first; of equals, the higher, then the more left.
      if (d > nBest || (d == nBest && (y > ptFree.y() || (y == ptFree.y() && x >= ptFree.x())))) continue;
      if (CoversAny(QRect(QPoint(x, y), sz), taken)) continue;
      nBest = d;
      ptFree = QPoint(x, y);
      bFound = true;
    }
  }
  return bFound;
}

namespace {
// Frame by frame: the kept ones and the first ones keep their places.
void SpreadOut(std::vector<QRect>& placed, const std::vector<bool>& keep, const std::vector<QRect>& others,
               const QSize& szArea, int nStep) {
  auto kept = [&](size_t i) { return i < keep.size() && keep[i]; };
  std::vector<QRect> taken = others;
  for (size_t i = 0; i < placed.size(); ++i)
    if (kept(i)) taken.push_back(placed[i]);
  for (size_t i = 0; i < placed.size(); ++i) {
    if (kept(i)) continue;
    QRect& rc = placed[i];
    QPoint pt;
    if (CoversAny(rc, taken) && NearestFreePlace(rc.size(), rc.topLeft(), taken, szArea, nStep, pt)) rc.moveTopLeft(pt);
    taken.push_back(rc);
  }
}
}  // namespace

std::vector<QRect> SettleFrames(const std::vector<QRect>& frames, const std::vector<bool>& keep,
                                const std::vector<QRect>& others, const QSize& szArea, int nStep, QPoint ptCascade) {
  std::vector<QRect> placed = frames;
  if (frames.empty()) return placed;
  // The file's own frames apart first, then its arrangement as a whole away
  // from the other documents, then whatever still covers one of them.
  SpreadOut(placed, keep, {}, szArea, nStep);
  QRect rcAll;
  for (const QRect& rc : placed) rcAll = rcAll.united(rc);
  if (!CoversAny(rcAll, others)) return placed;
  QPoint pt;
  if (NearestFreePlace(rcAll.size(), rcAll.topLeft(), others, szArea, nStep, pt)) {
    for (QRect& rc : placed) rc.translate(pt - rcAll.topLeft());
    SpreadOut(placed, keep, others, szArea, nStep);
  } else if (ptCascade.x() >= 0 && ptCascade.y() >= 0) {
    // Frame by frame into the gaps would scatter the document; it stays together.
    for (QRect& rc : placed) rc.translate(ptCascade - rcAll.topLeft());
  }
  return placed;
}
