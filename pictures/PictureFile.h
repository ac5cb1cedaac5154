// Picture files into a CDIB, whatever their format: BMP/DIB through the
// bitmap loader, PNG and JPEG through their libraries (grey pictures as
// 8-bit with a grey ramp, colour as 24-bit).
#pragma once

#include <string>

class CDIB;
struct CPngPicture;

// Largest width or height taken from a PNG or JPEG file.
constexpr int kMaxPictureSide = 8192;

// FALSE, with the image unchanged, for a file that is none of these or is damaged.
bool LoadPictureFile(const std::string& strPath, CDIB& dib);
// A decoded picture as a bottom-up DIB.
bool PictureToDIB(const CPngPicture& pic, CDIB& dib);
