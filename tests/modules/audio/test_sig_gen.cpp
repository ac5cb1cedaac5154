/*
 * Checks a signal generator module against plain reference generators, mostly bit for bit. A
 * typical test fills in the settings, calls Start, then has Step queue an optional input record,
 * run Process once and collect the output queue. The reference advances its phase sample by sample
 * alongside, which also proves that consecutive records join without a jump. Noise state is shared
 * by all generators, so the fixture resets it before each test to make the sequences predictable.
 * The last tests work the settings panel through a headless host and check the bytes of the stored
 * settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "AudioTestSupport.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "kernels/NoiseSource.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/SigGenDialog.h"

using namespace audiotest;

namespace {

// The generator written out plainly from its definition, as a reference.
struct RefGen {
  double f = 1000.0, A = 1.0, phi = 0.0;
  int shape = 0;
  // Gives the value at the current phase and does not advance it. The triangle climbs from 0 to 1
  // in the first quarter, falls to -1 at three quarters and climbs back to 0. The rounded decimal
  // constants are part of the definition: more exact ones would change the last bits. A shape
  // outside 0 to 2 gives 0.
  double Shape() const {
    switch (shape) {
      case 0:
        return std::sin(phi);
      case 1:
        return phi < 3.14159265359 ? 1.0 : -1.0;
      case 2:
        if (phi < 1.570796326795) return phi / 1.570796326795;
        if (phi < 4.7123889803850005) return 1 + (phi - 1.570796326795) * (-2 / (4.7123889803850005 - 1.570796326795));
        return -1 + (phi - 4.7123889803850005) / (6.28318530718 - 4.7123889803850005);
    }
    return 0.0;
  }
  // Repeated subtraction can round at each turn, so a single fmod might differ in the last bits.
  // 1e7 Hz is a step of about 5699 and takes 907 turns. Negative steps pass unchanged.
  static double Reduce(double d) {
    while (d >= 6.28318530718) d -= 6.28318530718;
    return d;
  }
  // One subtraction is enough because both the phase and a reduced step are below a full turn. A
  // phase below 0 is not handled here.
  void Advance(double d) {
    phi = phi + d;
    if (phi >= 6.28318530718) phi -= 6.28318530718;
  }
};

// The default sequence number and rate differ from what the generator writes itself, so a record
// passed through can be told from a new one.
CDspRecordRef MakeInput(const std::vector<double>& v, int32_t nSequence = 77, double dRate = 8000.0) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(v.size()), dspDOUBLE);
  for (size_t i = 0; i < v.size(); ++i) r->Doubles()[i] = v[i];
  // Allocate sets the room; the number of valid samples is set separately.
  r->m_nCount = static_cast<int32_t>(v.size());
  r->m_nSequence = nSequence;
  r->m_dSampleRate = dRate;
  return r;
}

// One Process with the given input (or none); the records put out.
std::vector<CDspRecordRef> Step(CActionSigGen& g, const CDspRecordRef* pIn = nullptr) {
  if (pIn) g.m_qIn.AddTail(*pIn);
  // Process must return TRUE even when it had no input to work on.
  EXPECT_TRUE(g.Process(0, 0));
  std::vector<CDspRecordRef> out;
  CDspRecordRef r;
  while (!g.m_qOut.IsEmpty()) {
    g.m_qOut.RemoveHead(r);
    out.push_back(r);
  }
  return out;
}

class SigGenTest : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  void SetUp() override {
    host->m_bQuiet = true;
    // The noise state outlives a single generator, so without this the expected numbers would
    // depend on which tests ran before.
    NoiseSource::Reset();
  }
};

TEST_F(SigGenTest, Texts) {
  CActionSigGen g;
  EXPECT_STREQ(g.GetName(), "Signal generator");
  EXPECT_STREQ(g.GetDescription(), "This module generates DSP waveforms.");
  EXPECT_STREQ(g.GetTitle(), "Sig. Gen. - 1000 Hz");
  // 12.5 lies halfway between two integers and is printed as 12, the even one, in a field four
  // characters wide.
  g.m_settings.dFrequency = 12.5;
  EXPECT_STREQ(g.GetTitle(), "Sig. Gen. -   12 Hz");
}

TEST_F(SigGenTest, BlockModeDefaultsMakeAContinuousSine) {
  CActionSigGen g;
  ASSERT_TRUE(g.Start(1, false));
  RefGen ref;
  // The factor is a full turn divided by 11025, so 1000 Hz is a step of 0.5699 per sample. A
  // record of 512 samples holds 46.44 cycles, so a phase restarted at each record would show at
  // once.
  const double d = RefGen::Reduce(1000.0 * 0.0005699034292226757);
  for (int k = 0; k < 3; ++k) {
    auto out = Step(g);
    ASSERT_EQ(out.size(), 1u);
    const CDspRecord* r = out[0].Get();
    EXPECT_EQ(r->m_nType, dspDOUBLE);
    EXPECT_EQ(r->m_nCount, 512);
    EXPECT_EQ(r->m_nSequence, k);
    EXPECT_EQ(r->m_dSampleRate, 11025.0);
    for (int i = 0; i < 512; ++i) {
      ASSERT_EQ(r->Doubles()[i], ref.Shape()) << "record " << k << " i = " << i;
      ref.Advance(d);
    }
  }
  EXPECT_EQ(g.GetSamplesProduced(), 3 * 512);
  // Start renumbers; the phase carries on.
  ASSERT_TRUE(g.Start(1, true));
  auto out = Step(g);
  EXPECT_EQ(out[0]->m_nSequence, 0);
  EXPECT_EQ(out[0]->Doubles()[0], ref.Shape());
}

TEST_F(SigGenTest, BlockModeDropsItsInput) {
  CActionSigGen g;
  g.Start(2, true);
  auto in = MakeInput({0.5, 0.5, 0.5});
  // The three input samples leave no trace: the output has the block length of 512.
  auto out = Step(g, &in);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->m_nCount, 512);
  EXPECT_EQ(in->m_nRefCount, 1);  // only the test holds it now
  EXPECT_EQ(g.m_qIn.GetCount(), 0);
}

TEST_F(SigGenTest, InputModesWithoutInputMakeNothing) {
  for (int32_t mode : {kModePass, kModeAdd, kModeMultiply, kModeAM, kModeFM}) {
    CActionSigGen g;
    g.m_settings.nMode = mode;
    g.Start(2, true);
    // Only Block mode makes records by itself; these modes wait for input.
    EXPECT_TRUE(Step(g).empty()) << "mode " << mode;
  }
}

TEST_F(SigGenTest, PassModeSendsTheVeryRecord) {
  CActionSigGen g;
  g.m_settings.nMode = kModePass;
  g.Start(2, true);
  auto in = MakeInput({0.25, -0.25});
  auto out = Step(g, &in);
  ASSERT_EQ(out.size(), 1u);
  // Compares addresses: the record itself is handed on, with its own number and rate, not a copy.
  EXPECT_EQ(out[0].Get(), in.Get());
  EXPECT_EQ(out[0]->m_nSequence, 77);
  EXPECT_EQ(out[0]->m_dSampleRate, 8000.0);
}

// The combining modes against the reference, per sample, on a 3-sample input.
struct ModeCase {
  const char* name;
  int32_t nMode;
  int32_t nShape;
  double dAmplitude;
  // A plain function pointer, which the lambdas in the table below convert to because they capture
  // nothing.
  double (*combine)(double A, double g, double x);
};

class SigGenModes : public SigGenTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SigGenModes, CombineWithTheInput) {
  const auto& c = GetParam();
  CActionSigGen g;
  g.m_settings.nMode = c.nMode;
  g.m_settings.nShape = c.nShape;
  g.m_settings.dAmplitude = c.dAmplitude;
  g.m_settings.dFrequency = 700.0;
  g.Start(2, true);
  const std::vector<double> x = {0.5, -0.75, 1.0, 0.125, 0.0, -1.0, 0.3};
  RefGen ref;
  ref.f = 700.0;
  ref.shape = c.nShape;
  const double d = RefGen::Reduce(700.0 * 0.0005699034292226757);
  for (int k = 0; k < 2; ++k) {
    // The input's number 5 and rate 22050 must not show in the output, which counts its own
    // records and states its own rate. Its length of 7, however, follows the input.
    auto in = MakeInput(x, 5, 22050.0);
    auto out = Step(g, &in);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].Get(), in.Get());
    EXPECT_EQ(out[0]->m_nCount, 7);
    EXPECT_EQ(out[0]->m_nSize, 7);
    EXPECT_EQ(out[0]->m_nSequence, k);
    EXPECT_EQ(out[0]->m_dSampleRate, 11025.0);
    for (size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(out[0]->Doubles()[i], c.combine(c.dAmplitude, ref.Shape(), x[i])) << "i = " << i;
      ref.Advance(d);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SigGenModes,
    ::testing::Values(
        ModeCase{"AddSine", kModeAdd, 0, 0.6, [](double A, double g, double x) { return (A * g + x) * 0.5; }},
        ModeCase{"AddSquare", kModeAdd, 1, 1.0, [](double A, double g, double x) { return (A * g + x) * 0.5; }},
        ModeCase{"MultiplyTriangle", kModeMultiply, 2, 0.8, [](double A, double g, double x) { return A * g * x; }},
        ModeCase{"AMSine", kModeAM, 0, 0.5, [](double A, double g, double x) { return (A + x) * g; }},
        ModeCase{"AMZeroAmplitude", kModeAM, 0, 0.0, [](double, double g, double x) { return x * g; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SigGenTest, AddOnASinePeak) {
  CActionSigGen g;
  g.m_settings.nMode = kModeAdd;
  g.m_settings.dFrequency = 0.0;
  // Set before Start, which leaves the phase alone. With a frequency of 0 it stays there.
  g.m_dPhase = 1.570796326795;  // sin is 1.0 here
  g.Start(2, true);
  auto in = MakeInput({1.0});
  // The sum is halved, so two full-scale signals just reach full scale: (1.0 * 1.0 + 1.0) * 0.5 =
  // 1.0.
  EXPECT_EQ(Step(g, &in)[0]->Doubles()[0], 1.0);
}

TEST_F(SigGenTest, FMModulatesTheStep) {
  CActionSigGen g, b;
  g.m_settings.nMode = kModeFM;
  g.Start(2, true);
  b.Start(1, false);
  // A zero input gives the Block output, at the input's length.
  auto zero = MakeInput(std::vector<double>(300, 0.0));
  auto fm = Step(g, &zero);
  auto block = Step(b);
  ASSERT_EQ(fm[0]->m_nCount, 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(fm[0]->Doubles()[i], block[0]->Doubles()[i]) << "i = " << i;
  // A varying input moves the frequency by 5000 Hz per unit.
  const std::vector<double> x = {0.1, -0.2, 0.5, 2.0, -0.3};
  RefGen ref;
  // The 300 samples above have moved the phase, so the reference picks up from there.
  ref.phi = g.m_dPhase;
  auto in = MakeInput(x);
  auto out = Step(g, &in);
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(out[0]->Doubles()[i], std::sin(ref.phi)) << "i = " << i;
    // An input sample changes the step that follows it, so it first shows in the next output
    // sample.
    ref.Advance(RefGen::Reduce((x[i] * 5000.0 + 1000.0) * 0.0005699034292226757));
  }
  EXPECT_EQ(g.m_dPhase, ref.phi);
}

// The noise sources written out plainly: the 15-bit sequence and the polar
// method with its spare.
struct RefNoise {
  uint32_t state = 1;
  bool bSpare = false;
  double spare = 0.0;
  double Uniform() {
    state = state * 214013u + 2531011u;
    // Bits 16 to 30 of the state are the number, 0 to 32767, mapped onto -1 to 1. The first one
    // from state 1 is 41, which gives -0.9975. The state is meant to wrap at 32 bits.
    return static_cast<int>((state >> 16) & 0x7FFF) * 6.103701895199438e-05 - 1.0;
  }
  // Points outside the unit circle are drawn again; an accepted one gives two values. The one from
  // b is returned first and the one from a is kept for the next call, an order the comparison
  // depends on.
  double Gaussian() {
    if (bSpare) {
      bSpare = false;
      return spare;
    }
    double a, b, s;
    do {
      a = Uniform();
      b = Uniform();
      s = a * a + b * b;
    } while (s >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    spare = a * f;
    bSpare = true;
    return b * f;
  }
};

// The samples are found a faster way than one step after the other (the
// phases many at once, then the shape at all of them): over long runs of
// many frequencies, in every shape and mode and in records of any length,
// they must stay those of the plain loop, bit for bit, and so must the phase.
TEST_F(SigGenTest, SamplesAreThePlainLoopsBitForBit) {
  std::vector<double> frequencies = {0.0,    1e-9,    0.01,      1.0,     0.37,   50.0,    440.0,   1000.0,
                                     1000.1, 1234.56, 1500.0,    1900.0,  2300.0, 2756.25, 3333.3,  5512.5,
                                     7000.1, 11025.0, 12345.6,   -300.0,  -1000.0, 1e7,    -11025.0, 22050.0};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.3, 0.3), hz(-200.0, 30000.0);
  // Twelve random frequencies join the 24 fixed ones; some may be negative and some above a full
  // turn per sample.
  for (int k = 0; k < 12; ++k) frequencies.push_back(hz(rng));
  // 7 is no known shape and must come out silent.
  const int32_t kShapes[] = {kShapeSine, kShapeSquare, kShapeTriangle, kShapeRandom, kShapeGaussian, 7};
  const int32_t kModes[] = {kModeBlock, kModeAdd, kModeMultiply, kModeAM, kModeFM};
  for (int32_t nShape : kShapes)
    for (double f : frequencies)
      for (int32_t nMode : kModes) {
        CSigGenSettings s;
        s.dFrequency = f;
        s.dAmplitude = 0.7;
        s.nShape = nShape;
        s.nMode = nMode;
        double dPhase = 0.0;
        CSigGenPeriods periods;  // as the module keeps them from record to record
        RefGen ref;
        ref.f = f;
        ref.A = 0.7;
        ref.shape = nShape;
        // Both noise sources start afresh for each combination, at state 1 and without a spare.
        NoiseSource::Reset();
        RefNoise refNoise;
        // Below 0 the phase is wrapped as the generator does it (a choice of
        // ours, tested on its own).
        auto Advance = [&ref](double d) {
          ref.Advance(d);
          if (ref.phi < 0.0) {
            ref.phi = std::fmod(ref.phi, 6.28318530718);
            if (ref.phi < 0.0) ref.phi += 6.28318530718;
            // Adding a full turn to a tiny negative phase such as -1e-20 rounds to the full turn
            // itself, which is outside the range, so it becomes 0.
            if (ref.phi >= 6.28318530718) ref.phi = 0.0;
          }
        };
        // Block mode with the three periodic shapes runs for 200 records, the rest for 12.
        const bool bLong = nMode == kModeBlock && nShape <= kShapeTriangle;
        const int nRecords = bLong ? 200 : 12;
        for (int r = 0; r < nRecords; ++r) {
          // Every seventh record is shorter: record 3 has 4 samples, record 10 has 11, record 199
          // has 200. This shifts where later records begin.
          const int32_t n = r % 7 == 3 ? 1 + r % 509 : 512;
          std::vector<double> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
          for (double& x : in) x = noise(rng);
          // Even records use the kept periods and odd ones none. Both ways must agree on samples
          // and phase, and the kept data must survive records made without it.
          GenerateWave(s, dPhase, in.data(), out.data(), n, r % 2 == 0 ? &periods : nullptr);
          for (int32_t i = 0; i < n; ++i) {
            const double x = in[static_cast<size_t>(i)];
            const double d = RefGen::Reduce(((nMode == kModeFM ? x * 5000.0 : 0.0) + f) * 0.0005699034292226757);
            double g = ref.Shape();
            if (nShape == kShapeRandom) g = refNoise.Uniform();
            if (nShape == kShapeGaussian) g = refNoise.Gaussian();
            // Holds for Block and FM; the other modes replace it below.
            double want = ref.A * g;
            if (nMode == kModeAdd) want = (ref.A * g + x) * 0.5;
            if (nMode == kModeMultiply) want = ref.A * g * x;
            if (nMode == kModeAM) want = (ref.A + x) * g;
            Advance(d);
            const double got = out[static_cast<size_t>(i)];
            // Compares bytes because == would take 0.0 and -0.0 for equal.
            if (std::memcmp(&got, &want, sizeof got) != 0) {
              ADD_FAILURE() << "shape " << nShape << " f " << f << " mode " << nMode << " record " << r << " sample "
                            << i << ": " << got << " vs " << want;
              // Stops at the first difference, since a wrong phase would make nearly all later
              // samples fail too.
              return;
            }
          }
          if (std::memcmp(&dPhase, &ref.phi, sizeof dPhase) != 0) {
            ADD_FAILURE() << "shape " << nShape << " f " << f << " mode " << nMode << " phase after record " << r;
            return;
          }
        }
      }
}

// The step is 0, so the phase stays at 0 and both records repeat the shape's first value. Unknown
// shapes, negative ones included, give 0.
TEST_F(SigGenTest, FrequencyZeroHoldsTheShapeValue) {
  struct {
    int32_t shape;
    double value;
  } cases[] = {{kShapeSine, 0.0}, {kShapeSquare, 1.0}, {kShapeTriangle, 0.0}, {7, 0.0}, {-1, 0.0}};
  for (auto c : cases) {
    CActionSigGen g;
    g.m_settings.dFrequency = 0.0;
    g.m_settings.nShape = c.shape;
    g.Start(1, false);
    for (int k = 0; k < 2; ++k) {
      auto out = Step(g);
      for (int i = 0; i < 512; ++i) ASSERT_EQ(out[0]->Doubles()[i], c.value) << "shape " << c.shape;
    }
  }
}

TEST_F(SigGenTest, StepAt11025HzIsJustBelowTwoPi) {
  CActionSigGen g;
  g.m_settings.dFrequency = 11025.0;
  g.Start(1, false);
  auto out = Step(g);
  const double d = 11025.0 * 0.0005699034292226757;
  // The product falls just short of 6.28318530718, so the step is not reduced to 0. The phase
  // instead goes almost a full turn per sample and slips back a little each time.
  EXPECT_EQ(d, 6.283185307179999);
  RefGen ref;
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(out[0]->Doubles()[i], std::sin(ref.phi)) << "i = " << i;
    ref.Advance(d);
  }
  EXPECT_NEAR(out[0]->Doubles()[511], 0.0, 1e-9);  // almost constant
}

TEST_F(SigGenTest, FrequenciesAbove11025Alias) {
  CActionSigGen g, h;
  g.m_settings.dFrequency = 12025.0;
  h.m_settings.dFrequency = 12025.0 - 11025.0;
  g.Start(1, false);
  h.Start(1, false);
  auto a = Step(g), b = Step(h);
  // The step of 6.8531 is reduced by one turn to 0.5699, that of 1000 Hz. The subtraction rounds,
  // so the two generators agree closely but not bit for bit.
  const double d = 12025.0 * 0.0005699034292226757 - 6.28318530718;
  RefGen ref;
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(a[0]->Doubles()[i], std::sin(ref.phi)) << "i = " << i;
    ASSERT_NEAR(a[0]->Doubles()[i], b[0]->Doubles()[i], 1e-9);
    ref.Advance(d);
  }
}

TEST_F(SigGenTest, NegativeFrequencyMirrorsTheShapes) {
  // The phase is wrapped at the bottom too: a triangle at -f is the
  // triangle at +f upside down, and the phase stays in [0, 2pi).
  CActionSigGen neg, pos;
  neg.m_settings.dFrequency = -1000.0;
  pos.m_settings.dFrequency = 1000.0;
  neg.m_settings.nShape = pos.m_settings.nShape = kShapeTriangle;
  neg.Start(1, false);
  pos.Start(1, false);
  for (int k = 0; k < 20; ++k) {
    auto a = Samples(Step(neg)), b = Samples(Step(pos));
    // The triangle is odd about phase 0, which is why the mirrored phase gives the negated value.
    // The two phases round differently, hence the tolerance.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], -b[i], 1e-9) << "record " << k << " i = " << i;
  }
  EXPECT_GE(neg.m_dPhase, 0.0);
  EXPECT_LT(neg.m_dPhase, 6.28318530718);
}

TEST_F(SigGenTest, UniformNoiseFollowsTheSequence) {
  CActionSigGen g;
  g.m_settings.nShape = kShapeRandom;
  g.m_settings.dAmplitude = 0.5;
  g.Start(1, false);
  auto v = Samples(Step(g));
  const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  // The number 41 gives 0.5 * (41 * 6.1037e-05 - 1) = -0.49875. The bounds below are inclusive
  // because the number 0 gives exactly -0.5.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], 0.5 * (first[i] * 6.103701895199438e-05 - 1.0)) << "i = " << i;
  for (double x : v) {
    EXPECT_GE(x, -0.5);
    EXPECT_LE(x, 0.5);
  }
}

TEST_F(SigGenTest, GeneratorsShareOneGaussianSpare) {
  // Reference: the polar method on the same sequence.
  uint32_t state = 1;
  auto uni = [&] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF) * 6.103701895199438e-05 - 1.0;
  };
  std::vector<double> ref;
  while (ref.size() < 4) {
    double a, b, s;
    do {
      a = uni();
      b = uni();
      s = a * a + b * b;
    } while (s >= 1.0);
    double f = std::sqrt(-2.0 * std::log(s) / s);
    // The pair is stored in the order the module hands it out: the value from b at once, the one
    // from a as the spare.
    ref.push_back(b * f);
    ref.push_back(a * f);
  }

  CActionSigGen one, two;
  one.m_settings.nShape = two.m_settings.nShape = kShapeGaussian;
  one.m_settings.nMode = kModeMultiply;
  one.Start(2, true);
  two.Start(1, false);
  // The first ends its record on an odd count and leaves the spare ...
  auto in = MakeInput({1.0, 1.0, 1.0});
  auto a = Samples(Step(one, &in));
  EXPECT_EQ(a, (std::vector<double>{ref[0], ref[1], ref[2]}));
  EXPECT_TRUE(NoiseSource::HasSpare());
  // ... which the second begins with.
  auto b = Samples(Step(two));
  EXPECT_EQ(b[0], ref[3]);
}

TEST_F(SigGenTest, PictureRecordsPassUntouched) {
  CActionSigGen g;
  g.m_settings.nMode = kModeAdd;
  g.Start(2, true);
  CDspRecordRef pic;
  pic.NewRecord();
  // Pixels are not doubles, so even Add mode must hand the record on instead of combining it.
  pic->Allocate(640, dspRGBQUAD);
  pic->m_nCount = 640;
  auto out = Step(g, &pic);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Get(), pic.Get());
}

TEST_F(SigGenTest, PanelShowsTheSettings) {
  CActionSigGen g;
  g.m_settings.nShape = kShapeTriangle;
  g.m_settings.nMode = kModeAM;
  g.CreatePanel();
  CDialogModel* p = g.GetPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g.GetDialogID(), 102);
  EXPECT_EQ(host->m_windows.back()->m_nIconID, 111);
  EXPECT_EQ(p->Template().cx, 161);
  EXPECT_EQ(p->Template().cy, 100);
  EXPECT_EQ(p->GetText(IDC_SIGGEN_FREQ), "1000.0");
  EXPECT_FALSE(p->IsEnabled(IDC_SIGGEN_SET));
  EXPECT_FALSE(p->IsEnabled(IDC_SIGGEN_CE));
  ASSERT_EQ(p->GetCount(IDC_SIGGEN_SHAPE), 5);
  EXPECT_EQ(p->GetItemText(IDC_SIGGEN_SHAPE, 4), "Gaussian");
  EXPECT_EQ(p->GetCurSel(IDC_SIGGEN_SHAPE), 2);
  // Exactly one mode button may be checked, the one for the current setting.
  for (int id = IDC_SIGGEN_BLOCK; id <= IDC_SIGGEN_FM; ++id)
    EXPECT_EQ(p->GetCheck(id), id == IDC_SIGGEN_AM ? 1 : 0) << "id " << id;
  EXPECT_EQ(p->GetScrollPos(IDC_SIGGEN_AMPLITUDE), 100);

  // Shape and mode take effect at once; only Set notifies.
  p->UserSelect(IDC_SIGGEN_SHAPE, 1);
  EXPECT_EQ(g.m_settings.nShape, 1);
  p->UserClick(IDC_SIGGEN_FM);
  EXPECT_EQ(g.m_settings.nMode, kModeFM);
  EXPECT_EQ(p->GetCheck(IDC_SIGGEN_AM), 0);
}

TEST_F(SigGenTest, SetTakesTheEditText) {
  struct Obs : CActionObserver {
    void OnActionChange(int32_t h) override { hints.push_back(h); }
    std::vector<int32_t> hints;
  } obs;
  CActionSigGen g;
  g.SetObserver(&obs);
  g.CreatePanel();
  CDialogModel* p = g.GetPanel();
  p->UserEditText(IDC_SIGGEN_FREQ, "  1234.5 Hz");
  EXPECT_TRUE(p->IsEnabled(IDC_SIGGEN_SET));
  EXPECT_TRUE(p->IsEnabled(IDC_SIGGEN_CE));
  // CE puts the text back from the settings, which the typing had not touched.
  p->UserClick(IDC_SIGGEN_CE);
  EXPECT_EQ(p->GetText(IDC_SIGGEN_FREQ), "1000.0");
  EXPECT_EQ(g.m_settings.dFrequency, 1000.0);
  p->UserEditText(IDC_SIGGEN_FREQ, "  1234.5 Hz");
  p->UserClick(IDC_SIGGEN_SET);
  // Leading blanks and the unit after the number are ignored.
  EXPECT_EQ(g.m_settings.dFrequency, 1234.5);
  EXPECT_FALSE(p->IsEnabled(IDC_SIGGEN_SET));
  // Two edits, one CE and one Set have left a single notification, the one from Set.
  EXPECT_EQ(obs.hints, std::vector<int32_t>{1});
  // Text that starts with a letter is 0 Hz.
  p->UserEditText(IDC_SIGGEN_FREQ, "kHz 5");
  p->UserClick(IDC_SIGGEN_SET);
  EXPECT_EQ(g.m_settings.dFrequency, 0.0);
  EXPECT_STREQ(g.GetTitle(), "Sig. Gen. -    0 Hz");
  g.SetObserver(nullptr);
}

TEST_F(SigGenTest, AmplitudeScrollBar) {
  CActionSigGen g;
  g.CreatePanel();
  CDialogModel* p = g.GetPanel();
  struct {
    int code, pos, expected;
  } steps[] = {
      {SB_LINELEFT, 0, 99},   {SB_PAGELEFT, 0, 89},    {SB_LINERIGHT, 0, 90},      {SB_PAGERIGHT, 0, 100},
      {SB_PAGERIGHT, 0, 100}, {SB_THUMBTRACK, 37, 37}, {SB_THUMBPOSITION, 50, 50}, {SB_ENDSCROLL, 3, 50},
      {SB_LEFT, 0, 0},        {SB_LINELEFT, 0, 0},     {SB_RIGHT, 0, 100},         {SB_THUMBTRACK, 250, 100},
      {SB_THUMBTRACK, -5, 0},
  };
  // The steps build on each other from a start at 100: a line moves by 1, a page by 10, and the
  // position is held within 0 to 100. The end of a scroll is ignored, whatever position comes with
  // it.
  for (auto s : steps) {
    p->UserScroll(IDC_SIGGEN_AMPLITUDE, s.code, s.pos);
    EXPECT_EQ(p->GetScrollPos(IDC_SIGGEN_AMPLITUDE), s.expected) << "code " << s.code;
    // The scale is logarithmic, 2^(position / 100) - 1: position 0 gives 0, 50 gives 0.414 and 100
    // gives 1.
    EXPECT_EQ(g.m_settings.dAmplitude, std::pow(10.0, std::log10(2.0) * s.expected * 0.01) - 1.0);
  }
  EXPECT_EQ(g.m_settings.dAmplitude, 0.0);
  p->UserScroll(IDC_SIGGEN_AMPLITUDE, SB_THUMBPOSITION, 50);
  EXPECT_EQ(g.m_settings.dAmplitude, 0.41421356237309515);
  // The refresh truncates: 51 comes back as 50.
  p->UserScroll(IDC_SIGGEN_AMPLITUDE, SB_THUMBPOSITION, 51);
  p->UserEditText(IDC_SIGGEN_FREQ, "1");
  // CE works the position out again from the stored amplitude. For 51 the logarithm lands just
  // below the integer, and cutting off the fraction loses a step.
  p->UserClick(IDC_SIGGEN_CE);
  EXPECT_EQ(p->GetScrollPos(IDC_SIGGEN_AMPLITUDE), 50);
}

TEST_F(SigGenTest, SettingsBlock) {
  CActionSigGen g;
  g.m_rcPanel = CRect(1, 2, 3, 4);
  g.m_settings = {440.0, 0.25, kShapeGaussian, kModeFM};
  // Not at its initial value, so a stored phase would show in the bytes or in the object read
  // back.
  g.m_dPhase = 1.0;
  CArchive out;
  g.Serialize(out);
  CArchive expect;
  // Four integers for the rectangle, two doubles, then shape and mode as 32-bit integers: 16 + 16
  // + 8 = 40 bytes.
  expect << CRect(1, 2, 3, 4) << 440.0 << 0.25 << int32_t{4} << int32_t{125};
  EXPECT_EQ(out.Buffer(), expect.Buffer());
  EXPECT_EQ(out.Buffer().size(), 40u);

  CActionSigGen h;
  CArchive in(out.Buffer());
  h.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(h.m_settings.dFrequency, 440.0);
  EXPECT_EQ(h.m_settings.dAmplitude, 0.25);
  EXPECT_EQ(h.m_settings.nShape, 4);
  EXPECT_EQ(h.m_settings.nMode, 125);
  EXPECT_EQ(h.m_dPhase, 0.0);  // not stored
  // A document amplitude outside 0..1 still refreshes.
  h.m_settings.dAmplitude = -3.0;
  h.CreatePanel();
  EXPECT_EQ(h.GetPanel()->GetScrollPos(IDC_SIGGEN_AMPLITUDE), 0);
}

}  // namespace
