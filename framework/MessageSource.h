// Who is speaking while a module's code runs, and about which file, so that
// its messages (a box on the desktop, a log line of quib-run) say which module
// of the list they come from and what file they mean. The innermost module
// and the innermost file of the scopes in force are named.
#pragma once

#include <string>
#include <utility>

class CPanelClient;

class CMessageSource {
 public:
  // A module (or other speaker) by name; an empty name leaves the outer one.
  explicit CMessageSource(std::string strWho) : CMessageSource(std::move(strWho), std::string()) {}
  // A speaker asked for its name only when a message is framed: a run
  // enters a scope per module and step, and nearly all of them say nothing.
  explicit CMessageSource(const CPanelClient& who) : CMessageSource(std::string(), std::string()) { m_pWho = &who; }
  // The file the messages in this scope are about.
  static CMessageSource AboutFile(std::string strPath) { return CMessageSource(std::string(), std::move(strPath)); }
  ~CMessageSource();
  CMessageSource(const CMessageSource&) = delete;
  CMessageSource& operator=(const CMessageSource&) = delete;

  // "Wave File (step 1), /home/u/rec.wav", "Wave File (step 1)", the path,
  // or "" when the program itself speaks.
  static std::string Current();
  // A module's name as it heads its messages: "Wave File (step 1)", the
  // name alone outside a run (step 0).
  static std::string Speaker(const std::string& strName, int nStep);
  // strText headed by strWho ("Wave File (step 1): text"), as it is without one.
  // A text that names its module itself ("The FAX Receiver requires ...")
  // is headed by the step and the file only: "Step 2, /home/u/rec.wav: The ...".
  static std::string Framed(const std::string& strWho, const std::string& strText);
  static std::string Framed(const std::string& strText) { return Framed(Current(), strText); }
  // A message with its reason in brackets, before its full stop if it has
  // one: "The output file could not be opened (Permission denied)."
  static std::string WithReason(const std::string& strText, const std::string& strWhy);

 private:
  CMessageSource(std::string strWho, std::string strFile);

  std::string m_strWho;
  const CPanelClient* m_pWho = nullptr;
  std::string m_strFile;
  const CMessageSource* m_pOuter;
};
