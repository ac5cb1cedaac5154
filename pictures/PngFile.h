// PNG pictures in and out, through libpng. Pictures are plain pixel arrays,
// top row first: 1 byte a pixel for grey, 3 (R, G, B) for colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CPngPicture {
  int nWidth = 0;
  int nHeight = 0;
  int nChannels = 0;  // 1 = 8-bit grey, 3 = 24-bit RGB
  std::vector<uint8_t> pixels;  // nHeight rows of nWidth * nChannels bytes
};

// Encodes the picture; false for an empty or inconsistent picture.
bool EncodePng(const CPngPicture& pic, std::vector<uint8_t>& out);

// Writes the picture to the path atomically (the old file stays whole on
// failure). Returns 0 or an errno value (EINVAL for a picture that cannot be
// encoded).
int WritePngFile(const std::string& strPath, const CPngPicture& pic);

// Decodes any PNG (grey, palette, alpha, 16-bit) to 8-bit grey when it is grey
// and to RGB otherwise (alpha composed over black). Refuses pictures wider or
// taller than nMaxSide; false with nothing allocated for a damaged file.
bool DecodePng(const uint8_t* pData, size_t nBytes, CPngPicture& pic, int nMaxSide = 16384);
bool ReadPngFile(const std::string& strPath, CPngPicture& pic, int nMaxSide = 16384);
