// The bitmap file source: reads a BMP, PNG or JPEG file when a run starts and
// puts the picture out as one dspRGBQUAD record per row, top row first, one
// row per step; after the last row it ends the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Action.h"
#include "pictures/DIB.h"

class CArchive;

class CActionDIBFile : public CAction {
 public:
  CActionDIBFile();
  ~CActionDIBFile() override;

  void OnPanelOK() override;
  void OnPanelCancel() override;
  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  // Whether rows of the picture can be turned into colours; if not, why.
  static bool CanReadPixels(const CDIB& dib, std::string& strWhy);
  // Row y (from the top) as colours: 1-, 4- and 8-bit pixels through the
  // colour table, 16-bit as 5-5-5, 24- and 32-bit as stored (reserved 0).
  static void ReadRow(const CDIB& dib, int y, RGBQUAD* pOut);

  std::string m_strTitle;
  std::string m_strPath;
  std::string m_strFileTitle = "(none)";
  std::unique_ptr<CDIB> m_pDIB;
  int32_t m_nNextLine = 0;
  std::string m_strPendingPath;

 private:
  void RefreshPanel();
  void OnOpen();
};
