// Helpers for the document tests: a module that counts its instances and
// stores a number and a string, a byte builder for hand-made files, window
// rectangles that a test sets, and a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/DocumentWindows.h"
#include "engine/Action.h"
#include "engine/ActionClasses.h"
#include "framework/Archive.h"

// The counters are static members of this class, so objects of CActionName63 and CActionName64
// count in them too. Nothing here resets them; a test that wants exact numbers compares with a
// value noted before.
class CActionProbe : public CAction {
 public:
  CActionProbe() {
    ++s_nLive;
    ++s_nMade;
  }
  ~CActionProbe() override { --s_nLive; }
  void CreatePanel() override {
    // A second call finds the window in place and only refreshes the title.
    if (!HasWindow()) Create("", false, m_rcPanel, 0, m_pPalette);
    UpdateTitle();
  }
  // The base part comes first, then the number, then the string. Bytes built by hand for a probe
  // must follow the same order.
  void Serialize(CArchive& ar) override {
    CAction::Serialize(ar);
    if (ar.IsStoring())
      ar << m_nValue << m_strText;
    else
      ar >> m_nValue >> m_strText;
  }
  int32_t m_nValue = 7;
  std::string m_strText = "probe";
  static inline int s_nLive = 0;
  static inline int s_nMade = 0;
};

// Classes whose names are as long as a descriptor allows, and one byte more.
struct CActionName63 : CActionProbe {};
struct CActionName64 : CActionProbe {};
// "CAction" has 7 characters, so the padding of 56 gives a name of 63 and that of 57 a name of 64.
inline const std::string kName63 = "CAction" + std::string(56, 'x');
inline const std::string kName64 = "CAction" + std::string(57, 'x');

inline void RegisterTestClasses() {
  RegisterAllActionClasses();
  RegisterActionClass("CActionProbe", &CreateActionOf<CActionProbe>);
  RegisterActionClass(kName63, &CreateActionOf<CActionName63>);
  RegisterActionClass(kName64, &CreateActionOf<CActionName64>);
}

// Little-endian bytes, written out by hand so that tests do not check the
// writer against itself.
struct CBytes {
  std::vector<uint8_t> v;
  CBytes& U8(uint8_t n) {
    v.push_back(n);
    return *this;
  }
  CBytes& U16(uint16_t n) { return U8(n & 0xFF).U8(n >> 8); }
  // The cast to unsigned keeps the bit pattern of a negative number: -2 is 0xFFFFFFFE and goes out
  // as FE FF FF FF.
  CBytes& I32(int32_t n) {
    auto u = static_cast<uint32_t>(n);
    return U16(u & 0xFFFF).U16(u >> 16);
  }
  CBytes& Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return I32(l).I32(t).I32(r).I32(b); }
  CBytes& Raw(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  // A short string with its 1-byte length prefix.
  CBytes& Str(const std::string& s) { return U8(static_cast<uint8_t>(s.size())).Raw(s); }
  // Tag 0xFFFF, schema, name length and name, without a terminating zero. The length takes two
  // bytes here, unlike the single one in Str.
  CBytes& NewClass(const std::string& strName, uint16_t nSchema = 0) {
    return U16(0xFFFF).U16(nSchema).U16(static_cast<uint16_t>(strName.size())).Raw(strName);
  }
  CBytes& EndBlock() { return Rect(50, 50, 300, 200); }
  CBytes& NoRects() { return Rect(0, 0, 0, 0).Rect(0, 0, 0, 0); }
  size_t size() const { return v.size(); }
};

// A window marked absent makes both calls return false. Get then leaves the caller's rectangle
// alone, while Set still counts the call and stores the rectangle, so a test can see that a move
// was tried.
class CFakeWindows : public CDocumentWindows {
 public:
  bool GetMainFrameRect(CRect& rc) override {
    if (!m_bHasMain) return false;
    rc = m_rcMain;
    return true;
  }
  bool GetControlFrameRect(CRect& rc) override {
    if (!m_bHasControl) return false;
    rc = m_rcControl;
    return true;
  }
  bool SetMainFrameRect(const CRect& rc) override {
    ++m_nMainMoves;
    m_rcMain = rc;
    return m_bHasMain;
  }
  bool SetControlFrameRect(const CRect& rc) override {
    ++m_nControlMoves;
    m_rcControl = rc;
    return m_bHasControl;
  }
  bool m_bHasMain = true;
  bool m_bHasControl = true;
  CRect m_rcMain;
  CRect m_rcControl;
  int m_nMainMoves = 0;
  int m_nControlMoves = 0;
};

class CScratchDir {
 public:
  CScratchDir() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "quibdocXXXXXX").string();
    // mkdtemp writes the real name over the X characters, so the string holds the folder's path
    // only after the call.
    if (mkdtemp(strTemplate.data())) m_path = strTemplate;
  }
  ~CScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string operator/(const std::string& strName) const { return (m_path / strName).string(); }
  // The order of a directory listing is unspecified, so sort the names before comparing them with
  // a fixed list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_path)) names.push_back(e.path().filename().string());
    return names;
  }
  std::filesystem::path m_path;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadBytes(const std::string& strPath) {
  std::ifstream f(strPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& strPath, const std::vector<uint8_t>& data) {
  std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}
