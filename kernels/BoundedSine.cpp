// The double-double method of ExactSines: each sine known to far better
// than a double is rounded, the library asked only where that rounding is
// in doubt (see BoundedSine.h).
#include "kernels/BoundedSine.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// sin and cos of j / 64 for j = -52 .. 52, each as a double and the rest.
struct CEntry {
  double sh, sl, ch, cl;
};
alignas(32) constexpr CEntry kTable[] = {
    {-0x1.73b7680dea578p-1, 0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432dp-55},
    {-0x1.6e2b77c40bde1p-1, 0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
    {-0x1.6888a4e134b2fp-1, 0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {-0x1.62cf49921ac79p-1, 0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {-0x1.5cffc16bf8f0dp-1, -0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {-0x1.571a6966d59b3p-1, -0x1.c843b4d0fb197p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {-0x1.511f9fd7b351cp-1, 0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {-0x1.4b0fc46aab761p-1, -0x1.0da05738cc59cp-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {-0x1.44eb381cf386bp-1, 0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55},
    {-0x1.3eb25d36cd53ap-1, 0x1.be570e1570fcp-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {-0x1.386597456282bp-1, 0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {-0x1.32054b148bc4fp-1, -0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {-0x1.2b91dea88421ep-1, 0x1.fa371db216abp-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {-0x1.250bb93788bbbp-1, -0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {-0x1.1e7343236574cp-1, -0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {-0x1.17c8e5f2eedbp-1, -0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {-0x1.110d0c4b69c3bp-1, -0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {-0x1.0a4021e9e1001p-1, 0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58},
    {-0x1.0362939c69955p-1, 0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58},
    {-0x1.f8e99e76abc97p-2, -0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {-0x1.eaee8744b05fp-2, 0x1.789b43c9b027cp-58, 0x1.c1528065b7d5p-1, -0x1.892111312e828p-55},
    {-0x1.dcd4c15329c9ap-2, -0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57},
    {-0x1.ce9d2e3d4a51fp-2, 0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {-0x1.c048b17b140a3p-2, -0x1.19fe6757e9fa6p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {-0x1.b1d8305321617p-2, 0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {-0x1.a34c91cc50ccap-2, 0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {-0x1.94a6be9f546c5p-2, 0x1.69ce13e683f58p-56, 0x1.d653f073e404p-1, -0x1.76236434bec37p-55},
    {-0x1.85e7a12826949p-2, -0x1.8a40e9b5facep-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {-0x1.7710255764214p-2, 0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {-0x1.682138a38d7f7p-2, 0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {-0x1.591bc9fa2f597p-2, -0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58},
    {-0x1.4a00c9b0f3d2p-2, -0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {-0x1.3ad129769d3d8p-2, -0x1.03d550487839ap-63, 0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55},
    {-0x1.2b8ddc43eb49fp-2, -0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {-0x1.1c37d64c6b876p-2, -0x1.46076fe0dcff4p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {-0x1.0cd00cef36436p-2, 0x1.9fb0a0c93e2b4p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {-0x1.faaeed4f31577p-3, 0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {-0x1.db9e15fb5a5dp-3, 0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {-0x1.bc6f84edc6199p-3, -0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {-0x1.9d252d0cec312p-3, -0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {-0x1.7dc102fbaf2b5p-3, -0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {-0x1.5e44fcfa126f3p-3, 0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {-0x1.3eb312c5d66cbp-3, -0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {-0x1.1f0d3d7afceafp-3, 0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {-0x1.feaaeee86ee36p-4, 0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {-0x1.bf1b78568391dp-4, -0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {-0x1.7f701032550e4p-4, -0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {-0x1.3facb12d1755bp-4, 0x1.921915299468bp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f96p-57},
    {-0x1.ffaaaeeed4edbp-5, 0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {-0x1.7fdc01032fba9p-5, 0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {-0x1.ffeaaaeeee86fp-6, 0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {-0x1.fffaaaaeeeed5p-7, 0x1.2ab639a9f0776p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x0p+0, 0x0p+0, 0x1p+0, 0x0p+0},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f96p-57},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {0x1.db9e15fb5a5dp-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63, 0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55},
    {0x1.4a00c9b0f3d2p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5facep-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e404p-1, -0x1.76236434bec37p-55},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa6p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57},
    {0x1.eaee8744b05fp-2, -0x1.789b43c9b027cp-58, 0x1.c1528065b7d5p-1, -0x1.892111312e828p-55},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {0x1.17c8e5f2eedbp-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216abp-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fcp-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
    {0x1.73b7680dea578p-1, -0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432dp-55},
};
constexpr int kTableMid = 52;

// pi/2 in three parts; the first two have 48 bits, so that q times them is
// exact for the quadrants q = 0 .. 4.
constexpr double kP1 = 0x1.921fb54442dp+0;
constexpr double kP2 = 0x1.8469898cc516p-48;
constexpr double kP3 = 0x1.01b8p-96;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// The library's sine was never seen off the nearest double where the true
// value lay further than 0.0154 of a unit in the last place from the middle
// between two (40 million arguments in 0 .. 2pi); twice that is left to it.
constexpr double kMargin = 1.0 / 32;
constexpr double kTiny = 0x1p-20;
constexpr double kTop = 6.2832;

// Four sines; lanes whose rounding is in doubt are left for std::sin and
// marked in the returned bits. The arguments are kept at pKeep for them.
__attribute__((target("avx2,fma"), always_inline)) inline int Sines4(const double* px, double* py, double* pKeep) {
  const __m256d x = _mm256_loadu_pd(px);
  _mm256_storeu_pd(pKeep, x);
  const __m256d sign = _mm256_set1_pd(-0.0);
  __m256d ok = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(kTiny), _CMP_GE_OQ),
                             _mm256_cmp_pd(x, _mm256_set1_pd(kTop), _CMP_LT_OQ));
  // Rounded to integers by adding 1.5 * 2^52: the quadrant and the table
  // index are then the low bits of the sums.
  const __m256d kRound = _mm256_set1_pd(0x1.8p52);
  const __m256d qm = _mm256_fmadd_pd(x, _mm256_set1_pd(kTwoOverPi), kRound);
  const __m256d q = _mm256_sub_pd(qm, kRound);
  // r = x - q pi/2 as rh + rl: the first step is exact, the second kept exact.
  const __m256d r1 = _mm256_fnmadd_pd(q, _mm256_set1_pd(kP1), x);
  const __m256d b = _mm256_mul_pd(q, _mm256_set1_pd(kP2));
  const __m256d rh = _mm256_sub_pd(r1, b);
  const __m256d rl = _mm256_fnmadd_pd(q, _mm256_set1_pd(kP3), _mm256_sub_pd(_mm256_sub_pd(r1, rh), b));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(sign, rh), _mm256_set1_pd(kTiny), _CMP_GE_OQ));
  // r = j / 64 + t, |t| <= 1/128, t exact; the sum's low half is j + kTableMid.
  const __m256d kRoundMid = _mm256_set1_pd(0x1.8p52 + kTableMid);
  const __m256d jm = _mm256_fmadd_pd(rh, _mm256_set1_pd(64.0), kRoundMid);
  const __m256d t = _mm256_fnmadd_pd(_mm256_sub_pd(jm, kRoundMid), _mm256_set1_pd(1.0 / 64), rh);
  // Out of the domain the index is made 0 (its lane goes to std::sin).
  alignas(32) int64_t k[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(k), _mm256_castpd_si256(_mm256_and_pd(ok, jm)));
  const __m256d e0 = _mm256_load_pd(&kTable[static_cast<uint32_t>(k[0])].sh);
  const __m256d e1 = _mm256_load_pd(&kTable[static_cast<uint32_t>(k[1])].sh);
  const __m256d e2 = _mm256_load_pd(&kTable[static_cast<uint32_t>(k[2])].sh);
  const __m256d e3 = _mm256_load_pd(&kTable[static_cast<uint32_t>(k[3])].sh);
  const __m256d u0 = _mm256_unpacklo_pd(e0, e1), u1 = _mm256_unpackhi_pd(e0, e1);
  const __m256d u2 = _mm256_unpacklo_pd(e2, e3), u3 = _mm256_unpackhi_pd(e2, e3);
  const __m256d sh = _mm256_permute2f128_pd(u0, u2, 0x20), ch = _mm256_permute2f128_pd(u0, u2, 0x31);
  const __m256d sl = _mm256_permute2f128_pd(u1, u3, 0x20), cl = _mm256_permute2f128_pd(u1, u3, 0x31);
  // Odd quadrants take the cosine (bit 0 of q moved to the sign, which is
  // what a blend looks at); quadrants 2 and 3 the negative (bit 1).
  const __m256i qb = _mm256_castpd_si256(qm);
  const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(qb, 63));
  const __m256d neg = _mm256_and_pd(_mm256_castsi256_pd(_mm256_slli_epi64(qb, 62)), sign);
  // y = A cos(t + rl) + B sin(t + rl): A, B are sin a, cos a or cos a, -sin a.
  const __m256d ah = _mm256_blendv_pd(sh, ch, odd), al = _mm256_blendv_pd(sl, cl, odd);
  const __m256d bh = _mm256_blendv_pd(ch, _mm256_xor_pd(sh, sign), odd);
  const __m256d bl = _mm256_blendv_pd(cl, _mm256_xor_pd(sl, sign), odd);
  const __m256d t2 = _mm256_mul_pd(t, t);
  // sin t - t and cos t - 1; |t| <= 1/128 leaves the next terms below 2^-71.
  __m256d ps = _mm256_fmadd_pd(t2, _mm256_set1_pd(-1.0 / 5040), _mm256_set1_pd(1.0 / 120));
  ps = _mm256_fmadd_pd(t2, ps, _mm256_set1_pd(-1.0 / 6));
  ps = _mm256_mul_pd(_mm256_mul_pd(t, t2), ps);
  __m256d pc = _mm256_fmadd_pd(t2, _mm256_set1_pd(-1.0 / 720), _mm256_set1_pd(1.0 / 24));
  pc = _mm256_fmadd_pd(t2, pc, _mm256_set1_pd(-0.5));
  pc = _mm256_mul_pd(t2, pc);
  // A + B t exactly as h + e + pl (|A| >= |B t| or A = 0).
  const __m256d ph = _mm256_mul_pd(bh, t);
  const __m256d pl = _mm256_fmsub_pd(bh, t, ph);
  const __m256d h = _mm256_add_pd(ah, ph);
  const __m256d e = _mm256_sub_pd(ph, _mm256_sub_pd(h, ah));
  __m256d lo = _mm256_fnmadd_pd(t, rl, pc);
  lo = _mm256_mul_pd(ah, lo);
  lo = _mm256_fmadd_pd(bh, _mm256_add_pd(rl, ps), lo);
  lo = _mm256_fmadd_pd(bl, t, lo);
  lo = _mm256_add_pd(lo, _mm256_add_pd(al, _mm256_add_pd(e, pl)));
  const __m256d res = _mm256_add_pd(h, lo);
  // How far h + lo lies from res, against half a unit in res's last place.
  const __m256d d = _mm256_andnot_pd(sign, _mm256_add_pd(_mm256_sub_pd(h, res), lo));
  const __m256i bits = _mm256_castpd_si256(_mm256_andnot_pd(sign, res));
  const __m256i expo = _mm256_and_si256(bits, _mm256_set1_epi64x(0x7FF0000000000000));
  const __m256d ulp = _mm256_castsi256_pd(_mm256_sub_epi64(expo, _mm256_set1_epi64x(int64_t{52} << 52)));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(d, _mm256_mul_pd(ulp, _mm256_set1_pd(0.5 - kMargin)), _CMP_LT_OQ));
  // Below a power of two the spacing halves: those few go to the library.
  const __m256i mant = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFF));
  ok = _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(mant, _mm256_setzero_si256())), ok);
  _mm256_storeu_pd(py, _mm256_xor_pd(res, neg));
  return ~_mm256_movemask_pd(ok) & 0xF;
}

// Returns how many lanes were in doubt; their arguments go to pDoubtful
// (if given, room for n).
__attribute__((target("avx2,fma"))) size_t SinesAvx2(const double* pX, double* pOut, size_t n, double* pDoubtful) {
  // The doubtful lanes are noted first and taken after: a branch on each
  // result would wait for all of its arithmetic.
  constexpr size_t kBlock = 256;
  uint8_t doubt[kBlock / 4];
  double x[kBlock];
  size_t nDoubtful = 0;
  for (size_t i0 = 0; i0 < n; i0 += kBlock) {
    const size_t m = n - i0 < kBlock ? n - i0 : kBlock;
    const size_t nFull = m & ~size_t{3};
    for (size_t i = 0; i < nFull; i += 4)
      doubt[i / 4] = static_cast<uint8_t>(Sines4(pX + i0 + i, pOut + i0 + i, x + i));
    if (nFull < m) {
      double in[4] = {1.0, 1.0, 1.0, 1.0}, y[4];
      for (size_t k = 0; k < m - nFull; ++k) in[k] = pX[i0 + nFull + k];
      const int nDoubt = Sines4(in, y, x + nFull);
      for (size_t k = 0; k < m - nFull; ++k) pOut[i0 + nFull + k] = y[k];
      doubt[nFull / 4] = static_cast<uint8_t>(nDoubt & ((1 << (m - nFull)) - 1));
    }
    for (size_t g = 0; g < (m + 3) / 4; ++g)
      for (unsigned b = doubt[g]; b; b &= b - 1) {
        const size_t k = 4 * g + static_cast<size_t>(__builtin_ctz(b));
        pOut[i0 + k] = std::sin(x[k]);
        if (pDoubtful) pDoubtful[nDoubtful] = x[k];
        ++nDoubtful;
      }
  }
  return nDoubtful;
}
#endif

}  // namespace

bool BoundedSinesCanRun() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

size_t BoundedSines(const double* pX, double* pOut, size_t n, double* pDoubtful) {
#if defined(__x86_64__)
  return SinesAvx2(pX, pOut, n, pDoubtful);
#else
  for (size_t i = 0; i < n; ++i) {
    pOut[i] = std::sin(pX[i]);
    if (pDoubtful) pDoubtful[i] = pX[i];
  }
  return n;
#endif
}
