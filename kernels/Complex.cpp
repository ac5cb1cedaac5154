/*
 * Gives a number's polar form and archives its parts.
 */
#include "kernels/Complex.h"

#include <cmath>

#include "framework/Archive.h"

// The squares overflow to infinity once a part passes about 1.3e154.
double CComplex::Magnitude() const { return std::sqrt(m_dReal * m_dReal + m_dImag * m_dImag); }

double CComplex::Phase() const { return std::atan2(m_dImag, m_dReal); }

void CComplex::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar << m_dReal << m_dImag;
  else
    ar >> m_dReal >> m_dImag;
}
