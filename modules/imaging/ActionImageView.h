// The image viewer: paints each picture line (dspRGBQUAD or dspPALETTEINDEX)
// as the next row of a picture in its frame and passes the record on.
#pragma once

#include <ctime>
#include <string>

#include "display/ImageWnd.h"
#include "engine/Action.h"

class CArchive;

class CActionImageView : public CAction {
 public:
  // Rows the picture may have: a larger picture is refused.
  static constexpr int32_t kMaxBufferLines = 16384;

  CActionImageView();
  ~CActionImageView() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  // It takes one line per step: lines a finishing receiver sent last are
  // still shown after the input has ended.
  bool Finishing() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  // Save and Save As of the File menu save the picture while this is active.
  bool OnFrameCommand(int nCmdID) override;
  bool HasFrameCommand(int nCmdID, std::string& strText) override;
  // The name Save offers: picture-YYYYMMDD-HHMMSS.png beside the document.
  std::string SuggestedPictureName(std::time_t t) const;

  // Asks for a file and a format, then saves the picture.
  void SaveImage();
  // Saves the picture (no question asked): the received rows as PNG for a
  // name ending in .png, else the picture buffer as an 8-bit BMP file.
  // A failed write adds a message naming the file and the reason.
  bool SavePicture(const std::string& strPath);

  CImageWnd& GetImageWnd() { return m_wndImage; }

  std::string m_strTitle;
  int32_t m_nBufferLines = 512;
  CImageWnd m_wndImage;
  int32_t m_nLinesReceived = 0;

 private:
  // The picture window exists (made with m_nBufferLines rows if not yet).
  bool EnsureImage();
  void SetBufferLines();
  void ShowBufferLines();
};
