// The fast paths that promise the plain computation's very bits, against the
// plain computation on whatever arguments the input makes up: the
// generator's phases (many steps at once against one step at a time) and
// the sines (four lanes against std::sin), and the quick decibels (within
// their bound of c * std::log10). A difference aborts.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/ExactSine.h"
#include "kernels/FastLog10.h"
#include "modules/audio/SigGenPhases.h"

namespace {

class CReader {
 public:
  CReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  bool Empty() const { return m_i >= m_n; }
  uint64_t U64() {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = (v << 8) | (m_i < m_n ? m_p[m_i++] : 0);
    return v;
  }
  uint16_t U16() { return static_cast<uint16_t>(U64() >> 48); }

 private:
  const uint8_t* m_p;
  size_t m_n;
  size_t m_i = 0;
};

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A double of the given bits' mantissa and sign in the binades 2^-60 .. 2^3:
// steps and phases from the tiny to beyond 2pi, ties among them.
double Scaled(uint64_t bits) {
  const double m = 1.0 + static_cast<double>(bits & 0xFFFFFFFFFFFFFull) * 0x1p-52;
  const int e = static_cast<int>((bits >> 52) & 0x3F) - 60;
  const double v = std::ldexp(m, e > 2 ? 2 : e);
  return (bits >> 63) ? -v : v;
}

void CheckPhases(CReader& in) {
  const uint64_t dBits = in.U64();
  double d = Scaled(dBits);
  if ((dBits & 0x7) == 0) d = std::fabs(d);
  double phi = std::fabs(Scaled(in.U64()));
  if (phi >= kSigGenTwoPi) phi = std::fmod(phi, kSigGenTwoPi);
  CSigGenPeriods periods;
  double want = phi;
  std::vector<double> p;
  for (int r = 0; r < 8 && !in.Empty(); ++r) {
    const int32_t n = 1 + in.U16() % 1500;
    p.assign(static_cast<size_t>(n), 0.0);
    SigGenPhases(phi, d, p.data(), n, &periods);
    for (int32_t i = 0; i < n; ++i) {
      if (!Same(p[static_cast<size_t>(i)], want)) std::abort();
      want = AdvancePhase(want, d);
    }
    if (!Same(phi, want)) std::abort();
  }
}

void CheckSines(CReader& in) {
  std::vector<double> x, y;
  while (!in.Empty() && x.size() < 64) {
    const uint64_t b = in.U64();
    // Mostly the generator's range, now and then any double at all.
    x.push_back((b & 0xF) == 0 ? std::bit_cast<double>(b) : std::fabs(Scaled(b)));
  }
  y.resize(x.size());
  ExactSines(x.data(), y.data(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double s = std::sin(x[i]);
    if (!Same(y[i], s) && !(std::isnan(y[i]) && std::isnan(s))) std::abort();
  }
}

void CheckLog10(CReader& in) {
  const double c = static_cast<double>(in.U16()) / 65535.0 * 40.0 - 20.0;
  std::vector<double> x;
  while (!in.Empty() && x.size() < 64) x.push_back(std::bit_cast<double>(in.U64()));
  std::vector<double> y(x.size());
  FastScaledLog10(x.data(), y.data(), x.size(), c);
  const double bound = FastScaledLog10Bound(c);
  for (size_t i = 0; i < x.size(); ++i) {
    const double e = c * std::log10(x[i]);
    if (std::isnan(e) ? !std::isnan(y[i]) : !(std::fabs(y[i] - e) <= bound || y[i] == e)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CReader in(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: CheckSines(in); break;
    case 1: CheckPhases(in); break;
    default: CheckLog10(in); break;
  }
  return 0;
}
