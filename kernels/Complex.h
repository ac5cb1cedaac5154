// A complex number of two doubles, with the arithmetic the transform needs
// and the archive form (real part, then imaginary part).
#pragma once

class CArchive;

class CComplex {
 public:
  CComplex() = default;
  CComplex(double x) : m_dReal(x) {}  // NOLINT: a real number is a complex one
  CComplex(double a, double b) : m_dReal(a), m_dImag(b) {}
  CComplex(const CComplex&) = default;
  CComplex& operator=(const CComplex&) = default;
  CComplex& operator=(double x) {
    m_dReal = x;
    m_dImag = 0.0;
    return *this;
  }

  CComplex operator+(const CComplex& b) const { return CComplex(m_dReal + b.m_dReal, m_dImag + b.m_dImag); }
  CComplex operator-(const CComplex& b) const { return CComplex(m_dReal - b.m_dReal, m_dImag - b.m_dImag); }
  CComplex operator*(const CComplex& b) const {
    return CComplex(m_dReal * b.m_dReal - m_dImag * b.m_dImag, m_dReal * b.m_dImag + m_dImag * b.m_dReal);
  }
  CComplex operator-() const { return CComplex(-m_dReal, -m_dImag); }
  CComplex& operator+=(const CComplex& b) { return *this = *this + b; }
  CComplex& operator-=(const CComplex& b) { return *this = *this - b; }
  CComplex& operator*=(const CComplex& b) { return *this = *this * b; }

  double Magnitude() const;
  double Phase() const;

  // Stores or loads the real part, then the imaginary part (8-byte doubles).
  void Serialize(CArchive& ar);

  double m_dReal = 0.0;
  double m_dImag = 0.0;
};
