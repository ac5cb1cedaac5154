// Fitting a picture into a mode's resolution: scaled to fit whole with its
// aspect ratio kept, centred, the rest black. Each new pixel is the mean of
// the source area it covers, so a picture made smaller does not alias.
#pragma once

#include "kernels/sstv/SSTVEncoder.h"

namespace sstv {

SPicture FitPicture(const SPicture& src, int32_t nWidth, int32_t nHeight);

}  // namespace sstv
