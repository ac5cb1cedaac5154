// The DSP record: one block of samples or one scan line of a picture, shared
// by reference between the modules of a chain.
#pragma once

#include <cstdint>

#include "engine/CountedObject.h"
#include "framework/Types.h"  // RGBQUAD

enum : int32_t {
  dspDOUBLE = 1,        // double samples, full scale -1.0 .. +1.0
  dspRGBQUAD = 2,       // pixels: blue, green, red, reserved
  dspPALETTEINDEX = 3,  // pixels as application palette indices (32-bit)
};


class CDspRecord : public CCountedObject {
 public:
  CDspRecord() = default;
  ~CDspRecord() override;

  // A fresh, uninitialised buffer of nCount elements of the type; resets the
  // count and the sample rate, keeps the sequence number. FALSE (and no
  // buffer) for an unknown type.
  bool Allocate(int32_t nCount, int32_t nType);
  bool AllocateLike(const class CDspRecordRef& ref);

  double* Doubles() const { return static_cast<double*>(m_pData); }
  RGBQUAD* Quads() const { return static_cast<RGBQUAD*>(m_pData); }
  uint32_t* Indices() const { return static_cast<uint32_t*>(m_pData); }

  int32_t m_nType = 0;
  int32_t m_nSize = 0;
  int32_t m_nCount = 0;
  void* m_pData = nullptr;
  int32_t m_nSequence = 0;
  double m_dSampleRate = 11025.0;
};

class CDspRecordRef : public CCountedRef {
 public:
  CDspRecordRef() = default;
  CDspRecordRef(const CDspRecordRef&) = default;
  CDspRecordRef& operator=(const CDspRecordRef&) = default;
  ~CDspRecordRef() override;

  // A new record that this holder alone owns (count 1).
  virtual void NewRecord();

  CDspRecord* Get() const { return static_cast<CDspRecord*>(m_pObject); }
  CDspRecord* operator->() const { return Get(); }
  void Set(CDspRecord* p) { CCountedRef::Set(p); }
};

class CDspQueue : public CCountedQueue {
 public:
  void AddTail(const CDspRecordRef& ref) { CCountedQueue::AddTail(ref); }
  void RemoveHead(CDspRecordRef& ref) { CCountedQueue::RemoveHead(ref); }
};
