// Where an opened document's frames go among the frames already in the
// workspace: a file keeps its own arrangement where that covers nothing, moves
// as a whole where another document stands, and a frame that still covers
// another (the file's own frames grown since it was saved) moves to the
// nearest free place. Where there is no room, frames stay where they are.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// The new places of frames (in the order given: the control frame first,
// then the panels in list order), among others that stay where they are, in
// a workspace of szArea. Frames marked in keep stand where the user left
// them (they may cover one another); the others move off every frame before
// them and every kept one. nStep is the grain of the search in pixels.
// Where the arrangement fits nowhere beside the others, it goes as a whole
// to ptCascade (a caption's height further for each document open), so that
// the captions of those beneath still show.
std::vector<QRect> SettleFrames(const std::vector<QRect>& frames, const std::vector<bool>& keep,
                                const std::vector<QRect>& others, const QSize& szArea, int nStep = 8,
                                QPoint ptCascade = QPoint(-1, -1));

// The free place for a frame of sz nearest to ptNear (top left), inside the
// workspace and covering none of taken; none when there is no such place.
bool NearestFreePlace(const QSize& sz, const QPoint& ptNear, const std::vector<QRect>& taken, const QSize& szArea,
                      int nStep, QPoint& ptFree);
