// The small facsimile chain the quib-run tests decode: Wave File, the
// modules given, FAX, Image Viewer; the picture is nWidth pixels wide
// (18 inches of line) and the viewer holds nLines of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QuibDoc.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/ActionImageView.h"

inline void SaveFaxChain(const std::string& strDoc, CAppPalette& palette, const std::string& strSource, int nWidth,
                         int nLines, double dLinesPerMinute, const std::vector<CAction*>& between = {}) {
  CScopedHeadlessHost host;
  host->m_pPalette = &palette;
  CQuibDoc doc;
  doc.OnNewDocument();
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strSource;
  auto* pFAX = new CActionFAX;
  pFAX->m_dLinesPerMinute = dLinesPerMinute;
  pFAX->m_dLinesPerInch = nWidth / 18.0;
  auto* pView = new CActionImageView;
  pView->m_nBufferLines = nLines;
  std::vector<CAction*> chain = {pSource};
  chain.insert(chain.end(), between.begin(), between.end());
  chain.push_back(pFAX);
  chain.push_back(pView);
  CAction* pEnd = doc.m_list.GetAt(0);
  for (CAction* p : chain) doc.m_list.Insert(p, pEnd);
  ASSERT_TRUE(doc.SaveToFile(strDoc));
}
