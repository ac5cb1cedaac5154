/*
 * Turns nested speaker scopes into the heading of a message. Each scope links itself in front of
 * the innermost one of its thread and its destructor puts the outer one back, so scopes must end
 * in the reverse order of their making. Current() walks that chain outwards, and Framed() sets the
 * result before a text, without the name where the text already opens with it.
 */
#include "framework/MessageSource.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "framework/PanelClient.h"

namespace {
// Messages are shown from the thread that runs the modules.
thread_local const CMessageSource* t_pInnermost = nullptr;

// Speaker() writes this mark and HeadingWithoutName() searches for it, so both must keep the same
// form.
constexpr std::string_view kStepOpen = " (step ";

// strText begins with the name, or "The " and the name, as a whole word.
bool NamesItself(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  // The article stays when the name itself begins with it.
  if (text.starts_with("The ") && !text.starts_with(name)) text.remove_prefix(4);
  if (!text.starts_with(name)) return false;
  // A letter or digit straight after the name makes it another word: "Wave Filer" does not name
  // "Wave File".
  return text.size() == name.size() || !std::isalnum(static_cast<unsigned char>(text[name.size()]));
}

// The heading without the speaker's name: "Step 2, /path", "Step 2", the
// path, or "". strWho is Current()'s "Name (step N), path" or "Name, path".
std::string HeadingWithoutName(std::string_view who, std::string_view text) {
  const size_t nStep = who.find(kStepOpen);
  if (nStep != std::string_view::npos) {
    const size_t nClose = who.find(')', nStep);
    if (nClose == std::string_view::npos || !NamesItself(text, who.substr(0, nStep))) return std::string(who);
    // "Wave File (step 2), /a.wav" gives "Step " + "2" + ", /a.wav".
    return "Step " + std::string(who.substr(nStep + kStepOpen.size(), nClose - nStep - kStepOpen.size())) +
           std::string(who.substr(nClose + 1));
  }
  const size_t nComma = who.find(", ");
  if (!NamesItself(text, who.substr(0, nComma))) return std::string(who);
  return nComma == std::string_view::npos ? std::string() : std::string(who.substr(nComma + 2));
}
}  // namespace

CMessageSource::CMessageSource(std::string strWho, std::string strFile)
    : m_strWho(std::move(strWho)), m_strFile(std::move(strFile)), m_pOuter(t_pInnermost) {
  t_pInnermost = this;
}

CMessageSource::~CMessageSource() { t_pInnermost = m_pOuter; }

std::string CMessageSource::Current() {
  std::string strWho, strFile;
  for (const CMessageSource* p = t_pInnermost; p; p = p->m_pOuter) {
    // Name and file are sought separately, so they may come from different scopes; an empty one
    // falls through to the next scope out.
    if (strWho.empty()) strWho = p->m_pWho ? p->m_pWho->MessageSourceName() : p->m_strWho;
    if (strFile.empty()) strFile = p->m_strFile;
  }
  if (strWho.empty() || strFile.empty()) return strWho + strFile;
  return strWho + ", " + strFile;
}

std::string CMessageSource::Speaker(const std::string& strName, int nStep) {
  return nStep > 0 ? strName + std::string(kStepOpen) + std::to_string(nStep) + ")" : strName;
}

std::string CMessageSource::Framed(const std::string& strWho, const std::string& strText) {
  const std::string strHeading = HeadingWithoutName(strWho, strText);
  return strHeading.empty() ? strText : strHeading + ": " + strText;
}

std::string CMessageSource::WithReason(const std::string& strText, const std::string& strWhy) {
  if (strWhy.empty()) return strText;
  if (!strText.empty() && strText.back() == '.')
    return strText.substr(0, strText.size() - 1) + " (" + strWhy + ").";
  return strText + " (" + strWhy + ")";
}
