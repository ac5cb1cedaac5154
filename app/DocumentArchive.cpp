#include "app/DocumentArchive.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/ActionClasses.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"

namespace {

// The one counter that numbers classes and objects alike, from 1.
class CIndexCounter {
 public:
  // The writer's rule: taking an index may not move the counter past the limit.
  bool TakeChecked(uint32_t& nIndex) {
    if (m_nNext + 1 > kMaxMapCount) return false;
    nIndex = m_nNext++;
    return true;
  }
  // The reader's: objects always get one; a new class only while the
  // counter has not passed the limit.
  uint32_t Take() { return m_nNext++; }
  bool CanTakeForClass() const { return m_nNext <= kMaxMapCount; }

 private:
  uint32_t m_nNext = 1;
};

bool Fail(CArchive& ar) {
  ar.Fail();
  return false;
}

}  // namespace

bool StoreActionList(CArchive& ar, CActionList& list) {
  if (list.GetCount() > 0xFFFF) return Fail(ar);
  ar.WriteUInt16(static_cast<uint16_t>(list.GetCount()));

  CIndexCounter counter;
  std::map<std::string, uint32_t> classIndex;
  for (CAction* pAction : list) {
    std::string strName = ActionClassName(pAction);
    // A class that was never registered would be written under the base
    // name with fields the base cannot read back.
    if (strName == "CAction" && typeid(*pAction) != typeid(CAction)) return Fail(ar);
    auto it = classIndex.find(strName);
    if (it == classIndex.end()) {
      const CActionClass* pClass = FindActionClass(strName);
      uint32_t nIndex = 0;
      if (!pClass || strName.size() > kMaxClassNameLength || !counter.TakeChecked(nIndex)) return Fail(ar);
      ar.WriteUInt16(kNewClassTag);
      ar.WriteUInt16(static_cast<uint16_t>(pClass->nSchema));
      ar.WriteUInt16(static_cast<uint16_t>(strName.size()));
      ar.WriteBytes(strName.data(), strName.size());
      classIndex.emplace(strName, nIndex);
    } else {
      ar.WriteUInt16(static_cast<uint16_t>(kClassTag + it->second));
    }
    uint32_t nObject = 0;
    if (!counter.TakeChecked(nObject)) return Fail(ar);
    pAction->Serialize(ar);
    if (ar.Failed()) return false;
  }
  return !ar.Failed();
}

bool LoadActionList(CArchive& ar, CActionList& list) {
  uint16_t nCount = ar.ReadUInt16();
  if (ar.Failed()) return false;
  // Every entry takes at least its tag and base block: a count the bytes
  // cannot hold is refused before anything is made.
  if (static_cast<size_t>(nCount) * kMinEntryBytes > ar.Remaining()) return Fail(ar);

  CIndexCounter counter;
  std::map<uint32_t, const CActionClass*> classes;  // class index -> class
  for (uint16_t i = 0; i < nCount; ++i) {
    uint16_t nTag = ar.ReadUInt16();
    if (ar.Failed()) return false;

    const CActionClass* pClass = nullptr;
    if (nTag == kNewClassTag) {
      if (!counter.CanTakeForClass()) return Fail(ar);
      uint16_t nSchema = ar.ReadUInt16();
      uint16_t nLength = ar.ReadUInt16();
      if (ar.Failed()) return false;
      if (nLength > kMaxClassNameLength || nLength > ar.Remaining()) return Fail(ar);
      std::string strName(nLength, '\0');
      if (!ar.ReadBytes(strName.data(), nLength)) return false;
      pClass = FindActionClass(strName);
      if (!pClass || !pClass->pfnCreate || nSchema != pClass->nSchema) return Fail(ar);
      classes.emplace(counter.Take(), pClass);
    } else if (nTag & kClassTag) {
      auto it = classes.find(static_cast<uint32_t>(nTag - kClassTag));
      if (it == classes.end()) return Fail(ar);
      pClass = it->second;
    } else {
      // An object reference (or the null object) is never an action here.
      return Fail(ar);
    }

    CAction* pAction = pClass->pfnCreate();
    if (!pAction) return Fail(ar);
    counter.Take();
    list.AddTail(pAction);
    pAction->Serialize(ar);
    if (ar.Failed()) return false;
  }
  return true;
}
