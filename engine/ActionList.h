// The process list: actions in process order, one reference per place.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Action.h"

class CArchive;

class CActionList {
 public:
  CActionList() = default;
  CActionList(const CActionList&) = delete;
  CActionList& operator=(const CActionList&) = delete;
  ~CActionList() { RemoveAll(); }

  // Inserts before pBefore (at the front when pBefore is not in the list).
  bool Insert(CAction* pNew, CAction* pBefore);
  void AddTail(CAction* pNew);
  void Delete(CAction* pAction);
  // Moves the entry at nFrom so that it ends at nTo; references stay as they are.
  bool Move(int32_t nFrom, int32_t nTo);
  void RemoveAll();
  void Renumber();
  void CreatePanels();

  int32_t GetCount() const { return static_cast<int32_t>(m_actions.size()); }
  bool IsEmpty() const { return m_actions.empty(); }
  CAction* GetAt(int32_t i) const { return m_actions[static_cast<size_t>(i)]; }
  int32_t Find(const CAction* p) const;
  auto begin() const { return m_actions.begin(); }
  auto end() const { return m_actions.end(); }

 private:
  std::vector<CAction*> m_actions;
};
