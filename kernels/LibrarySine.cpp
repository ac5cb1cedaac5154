// The arithmetic, its constants and its table are those of the sine in GNU
// libc 2.36 (sysdeps/ieee754/dbl-64/s_sin.c, usncs.h, sincostab.c: IBM
// Accurate Mathematical Library, Copyright (C) 2001-2022 Free Software
// Foundation, Inc., LGPL-2.1-or-later), with the very operations its FMA
// build fuses fused, in four lanes.
#include "kernels/LibrarySine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The library's ranges of |x|: below kSmall the sine is x; below kNear it
// is taken directly; below kMiddle as the cosine of pi/2 - |x|; below kFar
// after a reduction by multiples of pi/2; beyond it reduces another way.
constexpr double kSmall = 0x1p-26;
// The value is 109.5 / 128 and the test against it is strict, so a smaller |x| rounds to j = 109
// at most, the last row of kTable. Raising it would need more rows.
constexpr double kNear = 0x1.b6p-1;
// About 2.42626. At this end pi/2 - |x| is about -0.855467, or 109.4998 / 128 in size, so the
// middle range also stops at row 109.
constexpr double kMiddle = 0x1.368fdp1;
// Just under 2^26 times pi/2, so the multiple of pi/2 that Sines takes off is at most 2^26 in
// size.
constexpr double kFar = 0x1.921fbp26;
// A sine of a smaller argument comes from its series alone.
constexpr double kSeries = 0x1.020c49ba5e354p-3;

#if defined(__x86_64__)
// sin and cos of j / 128 for j = 0 .. 109, each as a double and the rest.
struct CEntry {
  // sn + ssn is the sine and cs + ccs the cosine, each to more bits than one double holds: the
  // second number carries what rounding the first left out.
  double sn, ssn, cs, ccs;
};
// Row j has to stay at index j, because Sines computes the index from |a| and Load does not check
// it. The step of 1/128 is tied to kBig, whose last bit has that weight.
constexpr CEntry kTable[] = {
    {0.0, 0.0, 0x1p0, 0.0},
    {0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0777p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58},
    {0x1.3facb12d1755bp-4, -0x1.921915299468cp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57},
    {0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.fd5c94b43ep-1, -0x1.2e768cb4f92f9p-57},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c94p-66, 0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d5p-57},
    {0x1.accdb297a0765p-3, -0x1.9883b57d6cdebp-58, 0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55},
    {0x1.db9e15fb5a5dp-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec8p-56, 0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b5p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541dp-58},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff5p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55},
    {0x1.3ad129769d3d8p-2, 0x1.03d5504878398p-63, 0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55},
    {0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.e5f54b436e9dp-1, 0x1.7eb0fd02fc8bcp-55},
    {0x1.4a00c9b0f3d2p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58},
    {0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5facep-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e404p-1, -0x1.76236434bec37p-55},
    {0x1.9bfce02e8051p-2, 0x1.09e39a320b0a4p-56, 0x1.d4bb9e1c619ep-1, 0x1.f34bb77858f61p-55},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.d1750727d94fp-1, 0x1.0d52b1ec1a48ep-55},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57},
    {0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5cp-55},
    {0x1.eaee8744b05fp-2, -0x1.789b43c9b027dp-58, 0x1.c1528065b7d5p-1, -0x1.892111312e828p-55},
    {0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58},
    {0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58},
    {0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.aef78930bd275p-1, -0x1.f836279746f94p-56},
    {0x1.17c8e5f2eedbp-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.1b204acb02fddp-1, -0x1.f190c70cbb5ffp-58, 0x1.aa98688308913p-1, -0x1.b83d607cd507p-63},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.28511c917a067p-1, -0x1.01df1d9a16b7p-55, 0x1.a18a729aee445p-1, 0x1.95e25736c0358p-60},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216abp-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.3537db9be0367p-1, 0x1.b327e7af040fp-57, 0x1.98141c42e131p-1, 0x1.d1ff80488f08dp-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07bp-56, 0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fcp-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.41d14e4ba679p-1, 0x1.4608fd287ecf5p-55, 0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55},
    {0x1.48000e431159fp-1, -0x1.b194a7463ed1p-55, 0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59ap-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.83f7dde701cap-1, -0x1.152cf609bc6e8p-59},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb198p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55},
    {0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
    {0x1.70f451d0a8c4p-1, 0x1.97ede3885770dp-57, 0x1.62fcff20191c7p-1, 0x1.d9143895756efp-57},
    {0x1.73b7680dea578p-1, -0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432dp-55},
    {0x1.7674af6f7b524p-1, 0x1.e9d3f94ac84a8p-56, 0x1.5d2e255f1f17ap-1, 0x1.0314104c8892bp-55},
    {0x1.792c1d0041d52p-1, -0x1.abf05eeb354ebp-55, 0x1.5a3e839824077p-1, 0x1.428aa2759be62p-55},
    {0x1.7bdda5e28b3c2p-1, 0x1.ad1197ccd0393p-59, 0x1.574978d8e83f2p-1, 0x1.f4714af282d23p-55},
    {0x1.7e893f5037959p-1, 0x1.0eefbaa650c4cp-55, 0x1.544f10f592ca5p-1, -0x1.e7ae8e6c7a62fp-55},
    {0x1.812ede9ae4ba4p-1, -0x1.7830adf402ddap-55, 0x1.514f57d7bf3dap-1, 0x1.47a108073c259p-56},
};
constexpr int kEntries = sizeof kTable / sizeof kTable[0];

// Each entry twice, as A, AA, B, BB of a sine (sin, cos) and of a cosine
// (cos, -sin): the library's two sums are then one, and a single load at
// j * 8 + 4 * odd picks what a lane needs.
struct CPairs {
  double v[kEntries * 8];
};
// Runs at compile time. The order within a row is what Load relies on: the four doubles of a half
// become a, aa, b and bb. The cosine half holds the sine negated because cos(A + x) = cos A cos x
// - sin A sin x, so Sines can add the b term in both cases.
constexpr CPairs MakePairs() {
  CPairs p{};
  for (int j = 0; j < kEntries; ++j) {
    const CEntry& t = kTable[j];
    const double row[8] = {t.sn, t.ssn, t.cs, t.ccs, t.cs, t.ccs, -t.sn, -t.ssn};
    for (int i = 0; i < 8; ++i) p.v[j * 8 + i] = row[i];
  }
  return p;
}
// The alignment is needed by the aligned loads in Load, which start at multiples of four doubles
// (32 bytes). With 64 bytes a whole row of eight also sits in one cache line.
alignas(64) constexpr CPairs kPairs = MakePairs();

// The last bit of a double of this size is worth 2^-7, so adding it to |a| rounds to a multiple of
// 1/128 and leaves j in the low bits: 0.5 gives j = 64.
constexpr double kBig = 0x1.8p45;
// The same trick for whole numbers, as the last bit is worth 1 here. The 1.5 in front lets a
// negative n borrow without changing the exponent, so n = -1 ends in the bits 11 and reads as
// quadrant 3.
constexpr double kToInt = 0x1.8p52;
// 2 / pi, which turns x into a count of quarter turns.
constexpr double kHpInv = 0x1.45f306dc9c883p-1;
// pi/2 as the sum of two doubles, kHp0 and the much smaller kHp1, for the middle range.
constexpr double kHp0 = 0x1.921fb54442d18p0;
constexpr double kHp1 = 0x1.1a62633145c07p-54;
// pi/2 again, in four pieces of falling size (kMp1, kMp2, kPp3, kPp4). Sines takes them off
// largest first, so the low bits of x - n pi/2 survive when the leading ones cancel.
constexpr double kMp1 = 0x1.921fb58p0;
constexpr double kMp2 = -0x1.dde973cp-27;
constexpr double kPp3 = -0x1.cb3b398p-55;
constexpr double kPp4 = -0x1.d747f23e32ed7p-83;
// Coefficients of a^3 to a^11 in FromSeries, close to -1/6, 1/120, -1/5040 and so on.
constexpr double kS1 = -0x1.5555555555555p-3, kS2 = 0x1.1111111110ecep-7, kS3 = -0x1.a01a019db08b8p-13;
constexpr double kS4 = 0x1.71de27b9a7ed9p-19, kS5 = -0x1.addffc2fcdf59p-26;
// The sine of the distance to the table point. That distance is at most about 1/256, so two terms
// after the first are enough.
constexpr double kSn3 = -0x1.5555555555515p-3, kSn5 = 0x1.11110e829872fp-7;
// 1 - cos of the same distance, as xx (1/2 - xx/24 + xx^2/720) with xx its square.
constexpr double kCs2 = 0.5, kCs4 = -0x1.5555555555535p-5, kCs6 = 0x1.6c16bedd9e239p-10;

// The attribute lets these helpers use AVX2 and FMA without build flags for the whole file.
// Whatever calls them needs the same target, as SinesAvx2 has, or the forced inlining fails to
// compile.
#define QUIB_TARGET __attribute__((target("avx2,fma"), always_inline)) inline

// kGroups groups of four lanes, each operation done for every group in a
// row, so that their independent work overlaps.
constexpr int kGroups = 2;
// Eight doubles with kGroups = 2. Operations never cross from one lane to another, apart from the
// rearranging within a group in Load.
struct V {
  __m256d g[kGroups];
};
struct VI {
  __m256i g[kGroups];
};

// The whole body of a helper. The expression is evaluated once per group with k as the group's
// number, and the result is built in r, so a helper's parameters must not be called k or r.
#define QUIB_EACH(expr)                                                 \
  V r;                                                                  \
  _Pragma("GCC unroll 4") for (int k = 0; k < kGroups; ++k) r.g[k] = (expr); \
  return r
#define QUIB_EACH_I(expr)                                               \
  VI r;                                                                 \
  _Pragma("GCC unroll 4") for (int k = 0; k < kGroups; ++k) r.g[k] = (expr); \
  return r

QUIB_TARGET V Set(double c) { QUIB_EACH(_mm256_set1_pd(c)); }
QUIB_TARGET V Add(V a, V b) { QUIB_EACH(_mm256_add_pd(a.g[k], b.g[k])); }
QUIB_TARGET V Sub(V a, V b) { QUIB_EACH(_mm256_sub_pd(a.g[k], b.g[k])); }
QUIB_TARGET V Mul(V a, V b) { QUIB_EACH(_mm256_mul_pd(a.g[k], b.g[k])); }
QUIB_TARGET V Fma(V a, V b, V c) { QUIB_EACH(_mm256_fmadd_pd(a.g[k], b.g[k], c.g[k])); }
// c - a b with a single rounding. Splitting it into Mul and Sub would round twice and could change
// the last bit of the sine.
QUIB_TARGET V Fnma(V a, V b, V c) { QUIB_EACH(_mm256_fnmadd_pd(a.g[k], b.g[k], c.g[k])); }
QUIB_TARGET V Fms(V a, V b, V c) { QUIB_EACH(_mm256_fmsub_pd(a.g[k], b.g[k], c.g[k])); }
QUIB_TARGET V And(V a, V b) { QUIB_EACH(_mm256_and_pd(a.g[k], b.g[k])); }
// The first operand is the one inverted: AndNot(sign, x) clears the sign bit and so gives |x|.
QUIB_TARGET V AndNot(V a, V b) { QUIB_EACH(_mm256_andnot_pd(a.g[k], b.g[k])); }
QUIB_TARGET V Or(V a, V b) { QUIB_EACH(_mm256_or_pd(a.g[k], b.g[k])); }
QUIB_TARGET V Xor(V a, V b) { QUIB_EACH(_mm256_xor_pd(a.g[k], b.g[k])); }
// An ordered comparison, so a lane that is not a number gives false whatever the limit.
QUIB_TARGET V Less(V a, V b) { QUIB_EACH(_mm256_cmp_pd(a.g[k], b.g[k], _CMP_LT_OQ)); }
// Where the mask's sign bit is set, b; else a.
QUIB_TARGET V Pick(V a, V b, V mask) { QUIB_EACH(_mm256_blendv_pd(a.g[k], b.g[k], mask.g[k])); }
// Reinterprets the bits and converts nothing: this is how the integers left in the low bits by
// kBig and kToInt are read.
QUIB_TARGET VI Bits(V a) { QUIB_EACH_I(_mm256_castpd_si256(a.g[k])); }
QUIB_TARGET V Doubles(VI a) { QUIB_EACH(_mm256_castsi256_pd(a.g[k])); }
QUIB_TARGET VI AndI(VI a, VI b) { QUIB_EACH_I(_mm256_and_si256(a.g[k], b.g[k])); }
QUIB_TARGET VI AddI(VI a, VI b) { QUIB_EACH_I(_mm256_add_epi64(a.g[k], b.g[k])); }
QUIB_TARGET VI SubI(VI a, VI b) { QUIB_EACH_I(_mm256_sub_epi64(a.g[k], b.g[k])); }
// The count is a template argument because the intrinsic wants a compile-time constant.
template <int kShift>
QUIB_TARGET VI ShiftLeft(VI a) { QUIB_EACH_I(_mm256_slli_epi64(a.g[k], kShift)); }
// A logical shift that fills with zeros, so a lone sign bit shifted by 61 becomes 4 and not a
// negative number.
template <int kShift>
QUIB_TARGET VI ShiftRight(VI a) { QUIB_EACH_I(_mm256_srli_epi64(a.g[k], kShift)); }

// The four doubles at kPairs.v + at[lane], as four vectors of one field each.
struct CFields {
  V a, aa, b, bb;
};
// Four aligned loads per group followed by a 4 x 4 transpose, in place of a gather for each field.
// Each index must be 8 j or 8 j + 4 with j below kEntries.
QUIB_TARGET CFields Load(VI at) {
  CFields f;
#pragma GCC unroll 4
  for (int k = 0; k < kGroups; ++k) {
    // Only the low half of each lane is the index.
    const __m128i lo = _mm256_castsi256_si128(at.g[k]), hi = _mm256_extracti128_si256(at.g[k], 1);
    const __m256d e0 = _mm256_load_pd(kPairs.v + static_cast<uint32_t>(_mm_cvtsi128_si32(lo)));
    const __m256d e1 = _mm256_load_pd(kPairs.v + static_cast<uint32_t>(_mm_extract_epi32(lo, 2)));
    const __m256d e2 = _mm256_load_pd(kPairs.v + static_cast<uint32_t>(_mm_cvtsi128_si32(hi)));
    const __m256d e3 = _mm256_load_pd(kPairs.v + static_cast<uint32_t>(_mm_extract_epi32(hi, 2)));
    // With e0 = {a0, aa0, b0, bb0} and so on, u0 becomes {a0, a1, b0, b1} and u1 {aa0, aa1, bb0,
    // bb1}. The permutes then join the low halves (0x20) into a and aa, and the high halves (0x31)
    // into b and bb.
    const __m256d u0 = _mm256_unpacklo_pd(e0, e1), u1 = _mm256_unpackhi_pd(e0, e1);
    const __m256d u2 = _mm256_unpacklo_pd(e2, e3), u3 = _mm256_unpackhi_pd(e2, e3);
    f.a.g[k] = _mm256_permute2f128_pd(u0, u2, 0x20);
    f.b.g[k] = _mm256_permute2f128_pd(u0, u2, 0x31);
    f.aa.g[k] = _mm256_permute2f128_pd(u1, u3, 0x20);
    f.bb.g[k] = _mm256_permute2f128_pd(u1, u3, 0x31);
  }
  return f;
}

// 4 kGroups sines as the table gives them, and the lanes (bit 4 k + lane)
// whose sine is another: from the series (their a, da and neg are stored at
// pa, pda, pneg), or x itself or none of these steps' (special).
struct CGroup {
  V r;
  unsigned series, special;
};

// Every lane runs through all the steps without a branch; masks pick the operands that fit its
// range. px must hold 4 kGroups readable doubles and the three outputs as many writable ones, with
// no need of alignment. Results of lanes marked series or special are placeholders that the caller
// has to replace.
QUIB_TARGET CGroup Sines(const double* px, double* pa, double* pda, double* pneg) {
  V x;
#pragma GCC unroll 4
  for (int k = 0; k < kGroups; ++k) x.g[k] = _mm256_loadu_pd(px + 4 * k);
  const V sign = Set(-0.0);
  const V zero = Set(0.0);
  const V ax = AndNot(sign, x);
  const V near = Less(ax, Set(kNear));
  // Near is taken out, so a lane is in one of the two at most. A lane inside but in neither is
  // reduced by multiples of pi/2.
  const V middle = AndNot(near, Less(ax, Set(kMiddle)));
  const V inside = Less(ax, Set(kFar));
  const V small = Less(ax, Set(kSmall));

  // x = n pi/2 + b + dbb; n is in the low bits of t. Near 0 the library
  // takes x itself, which is this with n = 0.
  const V t = Pick(Fma(x, Set(kHpInv), Set(kToInt)), Set(kToInt), near);
  // Taking kToInt off again gives the rounded multiple as a double. For x = 3, x * 2/pi is 1.91,
  // so xn = 2 and b comes out near -0.14159.
  const V xn = Sub(t, Set(kToInt));
  const V y = Fnma(xn, Set(kMp2), Fnma(xn, Set(kMp1), x));
  const V t2 = Fnma(xn, Set(kPp3), y);
  // What rounding t2 lost is recovered here, and dbb below adds what rounding b lost. Reordering
  // these subtractions would give up exactly those bits.
  const V db = Fnma(xn, Set(kPp3), Sub(y, t2));
  const V b = Fnma(xn, Set(kPp4), t2);
  const V dbb = Add(db, Fnma(xn, Set(kPp4), Sub(t2, b)));
  const VI n = Bits(t);

  // The sine (or the cosine, where odd) of a + da, its sign turned where
  // neg; pi/2 - |x| in the middle range.
  const V a = Pick(b, Sub(Set(kHp0), ax), middle);
  // The low part of pi/2 is the whole correction in the middle range: |x| lies between half and
  // twice kHp0 there, so kHp0 - |x| is exact.
  const V da = Pick(dbb, Set(kHp1), middle);
  // Bit 0 of n moves to the sign bit, the one Pick looks at. An odd n asks for a cosine, since
  // sin(b + pi/2) = cos b, and the middle range does always.
  const V odd = Pick(Doubles(ShiftLeft<63>(n)), sign, middle);
  // Bit 1 of n means half a turn, which flips the sine. The And drops bit 0, which the shift left
  // in bit 62. In the middle range a was built from |x|, so x's own sign takes its place: x = -1
  // gives -cos(0.5708) = -0.8415.
  const V neg = And(Pick(Doubles(ShiftLeft<62>(n)), x, middle), sign);

  // From the table: |a| = j / 128 + x0, then the sums of the sine or cosine.
  const V aa = AndNot(sign, a);
  // Lanes not taken (inside is clear) look up entry 0.
  const V u = Add(And(aa, inside), Set(kBig));
  // The signed distance from the table point, at most 1/256 in size. For x = 3, |a| = 0.14159
  // gives j = 18 and x0 = 0.14159 - 0.140625 = 0.00097.
  const V x0 = Sub(aa, Sub(u, Set(kBig)));
  // da turns with a: the library turns it for a sine where a <= 0 and for
  // a cosine where a < 0, the same but for a = 0, which never reaches the
  // table as a sine.
  const V dx = Xor(da, And(a, sign));
  // A cosine adds the correction to the distance at once, while a sine carries it apart in dxs.
  // The two routes round differently, so they cannot be merged without changing last bits.
  const V xs = Add(x0, Pick(zero, dx, odd));
  const V dxs = Pick(dx, zero, odd);
  // The entry j is the low half of u's bits; odd has its sign bit alone.
  const CFields f = Load(AddI(ShiftLeft<3>(Bits(u)), ShiftRight<61>(Bits(odd))));
  const V xx = Mul(xs, xs);
  const V p = Fma(xx, Set(kSn5), Set(kSn3));
  const V m = Mul(xs, xx);
  // The sine of the distance. The sine route adds dxs to the cubic part before xs, and the cosine
  // route fuses the cubic part straight onto xs.
  const V s = Pick(Add(xs, Fma(m, p, dxs)), Fma(m, p, xs), odd);
  const V q = Fma(xx, Fma(xx, Set(kCs6), Set(kCs4)), Set(kCs2));
  // 1 - cos of the distance. The product xs dxs is the effect of the correction, and is zero on
  // the cosine route.
  const V c = Fma(xs, dxs, Mul(xx, q));
  // sin(A + x) = sin A + cos A sin x - sin A (1 - cos x), without its leading term f.a. The small
  // tail terms are summed first and s f.b last; this order and the fusing decide the last bit.
  const V cor = Fma(s, f.b, Fnma(c, f.a, Fma(s, f.bb, f.aa)));
  // A sine takes a's sign (the sum is positive).
  const V r = Xor(Add(f.a, cor), Xor(neg, Pick(And(a, sign), zero, odd)));
  // Only sines use the series. A cosine of a small a is near 1 and comes well from the table.
  const V series = Pick(Less(aa, Set(kSeries)), zero, odd);

  CGroup left{r, 0, 0};
#pragma GCC unroll 4
  for (int k = 0; k < kGroups; ++k) {
    _mm256_storeu_pd(pa + 4 * k, a.g[k]);
    _mm256_storeu_pd(pda + 4 * k, da.g[k]);
    _mm256_storeu_pd(pneg + 4 * k, neg.g[k]);
    left.series |= static_cast<unsigned>(_mm256_movemask_pd(series.g[k])) << (4 * k);
    // Inside is inverted instead of testing for |x| >= kFar, so a lane that is not a number, for
    // which both comparisons are false, is also marked special.
    left.special |= static_cast<unsigned>(_mm256_movemask_pd(small.g[k]) | (~_mm256_movemask_pd(inside.g[k]) & 0xF))
                    << (4 * k);
  }
  return left;
}

// The library's series for a sine of a + da, its sign turned by neg.
__attribute__((target("avx2,fma"))) double FromSeries(double a, double da, double neg) {
  const double a2 = a * a;
  double ps = __builtin_fma(a2, kS5, kS4);
  ps = __builtin_fma(a2, ps, kS3);
  ps = __builtin_fma(a2, ps, kS2);
  ps = __builtin_fma(a2, ps, kS1);
  // The correction enters as da - a^2 da / 2, the start of da cos a. The large term a is added
  // last, so that the small ones are not rounded away against it.
  const double r = a + __builtin_fma(a2, __builtin_fma(ps, a, -(0.5 * da)), da);
  uint64_t u, v;
  std::memcpy(&u, &r, sizeof u);
  std::memcpy(&v, &neg, sizeof v);
  // neg holds a sign bit or nothing, so this turns the sign without a branch. The sign of a needs
  // no care here, since the series is odd in a.
  u ^= v;
  double out;
  std::memcpy(&out, &u, sizeof out);
  return out;
}

// Works in blocks of 512 values, each in two passes: the table sines for all groups, then the
// lanes marked series or special one by one. That keeps scalar calls out of the vector loop. pOut
// may be pX itself, because a group is read before its results are stored and the second pass uses
// only saved values. With n = 0 nothing is touched.
__attribute__((target("avx2,fma"))) void SinesAvx2(const double* pX, double* pOut, size_t n) {
  constexpr size_t kLanes = 4 * kGroups;
  constexpr size_t kBlock = 64 * kLanes;
  // Saved per lane for the second pass: the reduced argument of the series lanes and the original
  // x of the special ones. Together 16 KB of stack.
  alignas(32) double a[kBlock], da[kBlock], neg[kBlock], keep[kBlock];
  unsigned series[kBlock / kLanes], special[kBlock / kLanes];
  for (size_t i0 = 0; i0 < n; i0 += kBlock) {
    const size_t m = n - i0 < kBlock ? n - i0 : kBlock;
    // Rounded up so that a short last group counts: 13 values make two groups, the second with 5
    // lanes in use. Since kBlock is a multiple of kLanes, a full group of stores still fits the
    // arrays.
    const size_t nGroups = (m + kLanes - 1) / kLanes;
    // The table's sines first, all at once; what they leave after.
    for (size_t g = 0; g < nGroups; ++g) {
      const size_t i = g * kLanes, nLanes = m - i < kLanes ? m - i : kLanes;
      double in[kLanes], out[kLanes];
      // A short group is read from a padded copy and written through out, so nothing past the end
      // of pX or pOut is touched.
      if (nLanes < kLanes)
        for (size_t k = 0; k < kLanes; ++k) in[k] = k < nLanes ? pX[i0 + i + k] : 1.0;
      const double* px = nLanes < kLanes ? in : pX + i0 + i;
      const CGroup o = Sines(px, a + i, da + i, neg + i);
      // Keeps only the lanes in use, so padding never reaches the second pass: 5 lanes give 0x1F.
      const unsigned lanes = (1u << nLanes) - 1;
      special[g] = o.special & lanes;
      // A tiny x also passes the series test, so special lanes are taken out here and each lane is
      // replaced once at most.
      series[g] = o.series & ~o.special & lanes;
      // Kept before the sines are stored over them (pX may be pOut).
      for (unsigned b = special[g]; b; b &= b - 1) keep[i + __builtin_ctz(b)] = px[__builtin_ctz(b)];
      double* py = nLanes < kLanes ? out : pOut + i0 + i;
#pragma GCC unroll 4
      for (int k = 0; k < kGroups; ++k) _mm256_storeu_pd(py + 4 * k, o.r.g[k]);
      if (nLanes < kLanes)
        for (size_t k = 0; k < nLanes; ++k) pOut[i0 + i + k] = out[k];
    }
    for (size_t g = 0; g < nGroups; ++g) {
      // Each turn clears the lowest set bit, so the loop runs once per marked lane and not at all
      // for most masks of zero.
      for (unsigned b = series[g]; b; b &= b - 1) {
        const size_t k = g * kLanes + static_cast<size_t>(__builtin_ctz(b));
        pOut[i0 + k] = FromSeries(a[k], da[k], neg[k]);
      }
      for (unsigned b = special[g]; b; b &= b - 1) {
        const size_t k = g * kLanes + static_cast<size_t>(__builtin_ctz(b));
        // A tiny value is returned as it is, which also keeps the sign of -0.0. Values from kFar
        // up, infinities and not-a-number go to the library itself.
        pOut[i0 + k] = std::fabs(keep[k]) < kSmall ? keep[k] : std::sin(keep[k]);
      }
    }
  }
}
#endif

}  // namespace

// Both features are asked for, since the AVX2 path also uses fused operations and one does not
// imply the other.
bool LibrarySinesCanRun() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// On x86-64 this goes straight to the AVX2 and FMA path without asking the processor, so
// LibrarySinesCanRun must have returned true. Elsewhere it works although that function returns
// false.
void LibrarySines(const double* pX, double* pOut, size_t n) {
#if defined(__x86_64__)
  SinesAvx2(pX, pOut, n);
#else
  for (size_t i = 0; i < n; ++i) pOut[i] = std::sin(pX[i]);
#endif
}

// Arguments where a slip in a range test, the reduction or the table index would show first. Each
// positive point gives its seven nearest doubles in both signs, 14 values, and points that
// coincide are not merged.
std::vector<double> LibrarySineEdges() {
  std::vector<double> points = {kSmall, kNear, kMiddle, kFar, kSeries};
  // Written out again because kHp0 exists only in x86-64 builds, while this function is built
  // everywhere.
  const double halfPi = 0x1.921fb54442d18p0;
  for (int q = 0; q <= 4; ++q) {
    points.push_back(q * halfPi);
    points.push_back((q + 0.5) * halfPi);  // the quadrant changes
    for (const double d : {kSeries, -kSeries}) points.push_back(q * halfPi + d);
    // Where |a| rounds to the next 1/128 of the table.
    for (int j = 0; j < 110; ++j)
      for (const double d : {(j + 0.5) / 128, -(j + 0.5) / 128}) points.push_back(q * halfPi + d);
  }
  std::vector<double> x;
  for (const double c : points) {
    // Negative points are covered by the mirrored values below, and for 0.0 the subtraction u - 3
    // would wrap around.
    if (!(c > 0.0)) continue;
    uint64_t u;
    std::memcpy(&u, &c, sizeof u);
    // Consecutive bit patterns of positive doubles are consecutive values, so this walks three
    // steps to either side of c.
    for (uint64_t v = u - 3; v <= u + 3; ++v) {
      double d;
      std::memcpy(&d, &v, sizeof d);
      x.push_back(d);
      x.push_back(-d);
    }
  }
  return x;
}
