/*
 * Keeps the actions in process order and pairs each place with one counted reference: adding takes
 * it, removing releases it, moving leaves it alone. Positions count from 0, step numbers from 1.
 */
#include "engine/ActionList.h"

#include <algorithm>

int32_t CActionList::Find(const CAction* p) const {
  auto it = std::find(m_actions.begin(), m_actions.end(), p);
  return it == m_actions.end() ? -1 : static_cast<int32_t>(it - m_actions.begin());
}

bool CActionList::Insert(CAction* pNew, CAction* pBefore) {
  if (!pNew) return false;
  int32_t i = Find(pBefore);
  m_actions.insert(m_actions.begin() + (i < 0 ? 0 : i), pNew);
  pNew->AddRef();
  return true;
}

void CActionList::AddTail(CAction* pNew) {
  m_actions.push_back(pNew);
  pNew->AddRef();
}

void CActionList::Delete(CAction* pAction) {
  int32_t i = Find(pAction);
  if (i < 0) return;
  // Taken out before Release, which may delete the action; if it is listed twice, the first place
  // goes.
  m_actions.erase(m_actions.begin() + i);
  pAction->Release();
}

bool CActionList::Move(int32_t nFrom, int32_t nTo) {
  const int32_t n = GetCount();
  if (nFrom < 0 || nFrom >= n || nTo < 0 || nTo >= n) return false;
  CAction* p = m_actions[static_cast<size_t>(nFrom)];
  m_actions.erase(m_actions.begin() + nFrom);
  // nTo is the place after the removal: moving 0 to 2 in A B C D leaves B C D, then B C A D.
  m_actions.insert(m_actions.begin() + nTo, p);
  return true;
}

void CActionList::RemoveAll() {
  // Taken out all at once, released front first.
  std::vector<CAction*> actions;
  // The list is already empty when the first destructor runs, so nothing can reach a deleted entry
  // through it.
  actions.swap(m_actions);
  for (CAction* p : actions) p->Release();
}

void CActionList::Renumber() {
  int32_t n = 1;
  for (CAction* p : m_actions) p->SetStep(n++);
}

void CActionList::CreatePanels() {
  for (CAction* p : m_actions) p->CreatePanel();
}
