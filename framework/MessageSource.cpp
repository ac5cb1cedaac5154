#include "framework/MessageSource.h"

#include <utility>

#include "framework/PanelClient.h"

namespace {
// Messages are shown from the thread that runs the modules.
thread_local const CMessageSource* t_pInnermost = nullptr;
}  // namespace

CMessageSource::CMessageSource(std::string strWho, std::string strFile)
    : m_strWho(std::move(strWho)), m_strFile(std::move(strFile)), m_pOuter(t_pInnermost) {
  t_pInnermost = this;
}

CMessageSource::~CMessageSource() { t_pInnermost = m_pOuter; }

std::string CMessageSource::Current() {
  std::string strWho, strFile;
  for (const CMessageSource* p = t_pInnermost; p; p = p->m_pOuter) {
    if (strWho.empty()) strWho = p->m_pWho ? p->m_pWho->MessageSourceName() : p->m_strWho;
    if (strFile.empty()) strFile = p->m_strFile;
  }
  if (strWho.empty() || strFile.empty()) return strWho + strFile;
  return strWho + ", " + strFile;
}

std::string CMessageSource::Framed(const std::string& strWho, const std::string& strText) {
  return strWho.empty() ? strText : strWho + ": " + strText;
}

std::string CMessageSource::WithReason(const std::string& strText, const std::string& strWhy) {
  if (strWhy.empty()) return strText;
  if (!strText.empty() && strText.back() == '.')
    return strText.substr(0, strText.size() - 1) + " (" + strWhy + ").";
  return strText + " (" + strWhy + ")";
}
