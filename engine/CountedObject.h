// Reference-counted objects, the holder of one reference and the FIFO of
// references that records travel in. Counts are plain integers: everything
// runs on the main thread.
#pragma once

#include <cstdint>

class CCountedObject {
 public:
  CCountedObject() = default;
  CCountedObject(const CCountedObject&) = delete;
  CCountedObject& operator=(const CCountedObject&) = delete;
  virtual ~CCountedObject();

  int32_t AddRef() { return ++m_nRefCount; }
  // Deletes the object when the count reaches 0.
  int32_t Release() {
    int32_t n = --m_nRefCount;
    if (n == 0) delete this;
    return n;
  }

  int32_t m_nRefCount = 0;
};

// Holds one counted reference, or nothing.
class CCountedRef {
 public:
  CCountedRef() = default;
  CCountedRef(const CCountedRef& other) { Set(other.m_pObject); }
  CCountedRef& operator=(const CCountedRef& other) {
    Set(other.m_pObject);
    return *this;
  }
  virtual ~CCountedRef() {
    if (m_pObject) m_pObject->Release();
  }

  // Takes a reference to the new object before letting go of the old one, so
  // setting the object already held is safe.
  void Set(CCountedObject* pObject) {
    if (pObject) pObject->AddRef();
    CCountedObject* pOld = m_pObject;
    m_pObject = pObject;
    if (pOld) pOld->Release();
  }
  CCountedObject* Get() const { return m_pObject; }

 protected:
  friend class CCountedQueue;
  CCountedObject* m_pObject = nullptr;
};

// FIFO of references; each place holds one reference. A ring buffer that
// only grows, so a queue in steady use allocates nothing.
class CCountedQueue {
 public:
  CCountedQueue() = default;
  CCountedQueue(const CCountedQueue&) = delete;
  CCountedQueue& operator=(const CCountedQueue&) = delete;
  ~CCountedQueue() {
    RemoveAll();
    delete[] m_pItems;
  }

  // The holder must hold an object.
  void AddTail(const CCountedRef& ref) {
    if (m_nCount == m_nCapacity) Grow();
    ref.m_pObject->AddRef();
    m_pItems[(m_nHead + m_nCount) & (m_nCapacity - 1)] = ref.m_pObject;
    ++m_nCount;
    ++s_nMoves;
  }
  // The queue must not be empty: the queue's reference moves into the holder.
  void RemoveHead(CCountedRef& ref) {
    CCountedObject* p = PopFront();
    ref.Set(p);
    p->Release();
  }
  int32_t GetCount() const { return static_cast<int32_t>(m_nCount); }
  // Elements added to and taken off any queue so far: the scheduler compares
  // it to see whether a step moved anything (one thread, so a plain count).
  static uint64_t GetMoves() { return s_nMoves; }
  bool IsEmpty() const { return m_nCount == 0; }
  // Releases every element, front first.
  void RemoveAll() {
    while (m_nCount != 0) PopFront()->Release();
  }

 private:
  CCountedObject* PopFront() {
    CCountedObject* p = m_pItems[m_nHead];
    m_nHead = (m_nHead + 1) & (m_nCapacity - 1);
    --m_nCount;
    ++s_nMoves;
    return p;
  }
  void Grow();

  CCountedObject** m_pItems = nullptr;
  uint32_t m_nCapacity = 0;  // a power of two
  uint32_t m_nHead = 0;
  uint32_t m_nCount = 0;
  static inline uint64_t s_nMoves = 0;
};
