/*
 * Enlarges the queue's ring buffer when AddTail finds it full.
 */
#include "engine/CountedObject.h"

CCountedObject::~CCountedObject() = default;

void CCountedQueue::Grow() {
  uint32_t nNew = m_nCapacity ? m_nCapacity * 2 : 8;
  auto** pNew = new CCountedObject*[nNew];
  // Unrolls the ring so that the oldest element lands at 0: with head 6 of 8 the places are read
  // 6, 7, 0 to 5.
  for (uint32_t i = 0; i < m_nCount; ++i) pNew[i] = m_pItems[(m_nHead + i) & (m_nCapacity - 1)];
  delete[] m_pItems;
  m_pItems = pNew;
  m_nCapacity = nNew;
  m_nHead = 0;
}
