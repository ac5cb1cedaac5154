// JPEG pictures in, through libjpeg-turbo: baseline and progressive, grey,
// YCbCr and CMYK, as the same plain pixel picture as PNG (grey or RGB, top
// row first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/PngFile.h"

// Refuses pictures wider or taller than nMaxSide; false with nothing kept
// for a damaged file.
bool DecodeJpeg(const uint8_t* pData, size_t nBytes, CPngPicture& pic, int nMaxSide = 16384);
bool ReadJpegFile(const std::string& strPath, CPngPicture& pic, int nMaxSide = 16384);
