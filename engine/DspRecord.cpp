/*
 * Manages the sample or pixel buffer of a record, which the record owns and frees with itself. The
 * element size follows from the type.
 */
#include "engine/DspRecord.h"

#include <cstdlib>

CDspRecord::~CDspRecord() { std::free(m_pData); }

bool CDspRecord::Allocate(int32_t nCount, int32_t nType) {
  // The old buffer goes first, so pointers obtained earlier from Doubles, Quads or Indices are
  // invalid after this call, even when it fails.
  std::free(m_pData);
  m_pData = nullptr;
  m_nSize = nCount;
  m_nCount = 0;
  m_dSampleRate = 11025.0;
  m_nType = nType;
  size_t nElem;
  switch (nType) {
    case dspDOUBLE:
      nElem = 8;
      break;
    case dspRGBQUAD:
    case dspPALETTEINDEX:
      nElem = 4;
      break;
    default:
      return false;
  }
  size_t n = nCount > 0 ? static_cast<size_t>(nCount) : 0;
  // malloc(0) may give null; a record of 0 elements still counts as allocated.
  m_pData = std::malloc(n * nElem > 0 ? n * nElem : 1);
  if (!m_pData) {
    m_nSize = 0;
    return false;
  }
  return true;
}

bool CDspRecord::AllocateLike(const CDspRecordRef& ref) {
  const CDspRecord* p = ref.Get();
  // Takes over size and type only; the elements are not copied and m_nCount starts at 0.
  return Allocate(p->m_nSize, p->m_nType);
}

CDspRecordRef::~CDspRecordRef() = default;

// The record starts with a count of 0; Set takes the one reference, then releases the record held
// before.
void CDspRecordRef::NewRecord() { Set(new CDspRecord); }
