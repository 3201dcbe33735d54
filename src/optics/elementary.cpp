#include "optics/elementary.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ondelis {
namespace {

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
struct Pair {
    double hi;
    double lo;
};

Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Requires |a| >= |b| or a == 0.
Pair quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: hi holds the top 26 bits, so products of halves are exact.
void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// Dekker's exact product, with no fused multiply-add to lean on.
Pair twoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Pair neg(Pair a) { return {-a.hi, -a.lo}; }

// The reduction of every cosine takes both adds; out of line, 32-bit x86
// passes and returns each pair through memory.
[[gnu::always_inline]] inline Pair add(Pair a, Pair b) {
    Pair s = twoSum(a.hi, b.hi);
    const Pair t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

[[gnu::always_inline]] inline Pair add(Pair a, double b) {
    const Pair s = twoSum(a.hi, b);
    return quickTwoSum(s.hi, s.lo + a.lo);
}

Pair mul(Pair a, Pair b) {
    const Pair p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Pair mul(Pair a, double b) {
    const Pair p = twoProduct(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

// Three partial quotients, each taken from the exact-enough remainder.
Pair div(Pair a, Pair b) {
    const double q1 = a.hi / b.hi;
    Pair r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), q3);
}

// Round the pair to the nearest double.
double rounded(Pair a) { return a.hi + a.lo; }

// 1/n and the like to 106 bits, from a 400-bit computation.
constexpr Pair third = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
constexpr Pair fifth = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
constexpr Pair seventh = {0x1.2492492492492p-3, 0x1.2492492492492p-57};
constexpr Pair sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr Pair over120 = {0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr Pair over24 = {0x1.5555555555555p-5, 0x1.5555555555555p-59};
constexpr Pair over720 = {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65};
constexpr Pair halfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Pair ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr Pair log10OfE = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

// pi/2 in three 33-bit parts and a 53-bit tail (152 bits in all): k times
// each of the first three is exact for k < 2^20.
constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a6p-34;
constexpr double halfPi3 = 0x1.3198a2ep-69;
constexpr double halfPi4 = 0x1.b839a252049c1p-104;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double reductionLimit = 0x1p20;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer.
constexpr double roundingShift = 0x1.8p52;

struct SinCos {
    Pair sin;
    Pair cos;
};

// sin(j/64) and cos(j/64): enough rows to cover [0, pi/4] and a little more.
constexpr SinCos sinCosTable[] = {
    {{0x0.0p+0, 0x0.0p+0}, {0x1.0000000000000p+0, 0x0.0p+0}},
    {{0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63}, {0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55}},
    {{0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60}, {0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55}},
    {{0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59}, {0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56}},
    {{0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59}, {0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55}},
    {{0x1.3facb12d1755bp-4, -0x1.921915299468bp-58}, {0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57}},
    {{0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60}, {0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55}},
    {{0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58}, {0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57}},
    {{0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59}, {0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55}},
    {{0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57}, {0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58}},
    {{0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57}, {0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55}},
    {{0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57}, {0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55}},
    {{0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59}, {0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55}},
    {{0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58}, {0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57}},
    {{0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57}, {0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57}},
    {{0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57}, {0x1.f20073086649fp-1, 0x1.b940416c1984bp-56}},
    {{0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57}, {0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55}},
    {{0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56}, {0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59}},
    {{0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56}, {0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55}},
    {{0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57}, {0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55}},
    {{0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63}, {0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55}},
    {{0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56}, {0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55}},
    {{0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57}, {0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58}},
    {{0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56}, {0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55}},
    {{0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57}, {0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58}},
    {{0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56}, {0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55}},
    {{0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56}, {0x1.d653f073e4040p-1, -0x1.76236434bec37p-55}},
    {{0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58}, {0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56}},
    {{0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56}, {0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55}},
    {{0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57}, {0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57}},
    {{0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57}, {0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56}},
    {{0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56}, {0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57}},
    {{0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58}, {0x1.c1528065b7d50p-1, -0x1.892111312e828p-55}},
    {{0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58}, {0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56}},
    {{0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55}, {0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58}},
    {{0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55}, {0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58}},
    {{0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55}, {0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56}},
    {{0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57}, {0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55}},
    {{0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56}, {0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57}},
    {{0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56}, {0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55}},
    {{0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55}, {0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55}},
    {{0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55}, {0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55}},
    {{0x1.386597456282bp-1, -0x1.10fada93b07a8p-56}, {0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55}},
    {{0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58}, {0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56}},
    {{0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55}, {0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55}},
    {{0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61}, {0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56}},
    {{0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55}, {0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57}},
    {{0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58}, {0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57}},
    {{0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55}, {0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57}},
    {{0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55}, {0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55}},
    {{0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55}, {0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56}},
    {{0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56}, {0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58}},
};

// atan(j/64) for j = 0 .. 64.
constexpr Pair atanTable[] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
    {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// ln(j/128) for j = 96 .. 192, the mantissa range [0.75, 1.5].
constexpr Pair lnTable[] = {
    {-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},
    {-0x1.1bf99635a6b95p-2, 0x1.12aeb84249223p-57},
    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},
    {-0x1.07138604d5862p-2, -0x1.cdb16ed4e9138p-56},
    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},
    {-0x1.e530effe71012p-3, -0x1.2276041f43042p-59},
    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},
    {-0x1.bd087383bd8adp-3, -0x1.dd355f6a516d7p-60},
    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},
    {-0x1.95a5adcf7017fp-3, -0x1.142c507fb7a3dp-58},
    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},
    {-0x1.6f0128b756abcp-3, 0x1.8de59c21e166cp-57},
    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},
    {-0x1.4913d8333b561p-3, 0x1.0d5604930f135p-58},
    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},
    {-0x1.23d712a49c202p-3, 0x1.6e38161051d69p-57},
    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},
    {-0x1.fe89139dbd566p-4, 0x1.ac9f4215f9393p-58},
    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},
    {-0x1.b6ac88dad5b1cp-4, 0x1.0057eed1ca59fp-59},
    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},
    {-0x1.700d30aeac0e1p-4, 0x1.72566212cdd05p-61},
    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},
    {-0x1.2aa04a44717a5p-4, 0x1.d15d38d2fa3f7p-58},
    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},
    {-0x1.ccb73cdddb2ccp-5, 0x1.e48fb0500efd4p-59},
    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},
    {-0x1.466aed42de3eap-5, 0x1.cdd6f7f4a137ep-59},
    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},
    {-0x1.8492528c8cabfp-6, 0x1.d192d0619fa67p-60},
    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},
    {-0x1.010157588de71p-7, -0x1.46662d417ced0p-62},
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fe02a6b106789p-8, -0x1.e44b7e3711ebfp-67},
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},
    {0x1.7b91b07d5b11bp-6, -0x1.5b602ace3a510p-60},
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},
    {0x1.39e87b9febd60p-5, -0x1.5bfa937f551bbp-59},
    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},
    {0x1.b42dd711971bfp-5, -0x1.eb9759c130499p-60},
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},
    {0x1.16536eea37ae1p-4, -0x1.79da3e8c22cdap-60},
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},
    {0x1.51b073f06183fp-4, 0x1.a49e39a1a8be4p-58},
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},
    {0x1.8c345d6319b21p-4, -0x1.4a697ab3424a9p-61},
    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},
    {0x1.c5e548f5bc743p-4, 0x1.5d617ef8161b1p-60},
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},
    {0x1.fec9131dbeabbp-4, -0x1.5746b9981b36cp-58},
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},
    {0x1.1b72ad52f67a0p-3, 0x1.483023472cd74p-58},
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},
    {0x1.371fc201e8f74p-3, 0x1.de6cb62af18a0p-58},
    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},
    {0x1.526e5e3a1b438p-3, -0x1.746ff8a470d3ap-57},
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},
    {0x1.6d60fe719d21dp-3, -0x1.caae268ecd179p-57},
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},
    {0x1.87fa06520c911p-3, -0x1.bf7fdbfa08d9ap-57},
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},
    {0x1.a23bc1fe2b563p-3, 0x1.93711b07a998cp-59},
    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},
    {0x1.bc286742d8cd6p-3, 0x1.4fce744870f55p-58},
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},
    {0x1.d5c216b4fbb91p-3, 0x1.6e443597e4d40p-57},
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},
    {0x1.ef0adcbdc5936p-3, 0x1.48637950dc20dp-57},
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},
    {0x1.0402594b4d041p-2, -0x1.28ec217a5022dp-57},
    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},
    {0x1.1058bf9ae4ad5p-2, 0x1.89fa0ab4cb31dp-58},
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},
    {0x1.1c898c16999fbp-2, -0x1.0e5c62aff1c44p-60},
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},
    {0x1.2895a13de86a3p-2, 0x1.7ad24c13f040ep-56},
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},
    {0x1.347dd9a987d55p-2, -0x1.4dd4c580919f8p-57},
    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},
    {0x1.404308686a7e4p-2, -0x1.0bcfb6082ce6dp-56},
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},
    {0x1.4be5f957778a1p-2, -0x1.259b35b04813dp-57},
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},
    {0x1.5767717455a6cp-2, 0x1.526adb283660cp-56},
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},
    {0x1.62c82f2b9c795p-2, 0x1.7b7af915300e5p-57},
    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},
    {0x1.6e08eaa2ba1e4p-2, -0x1.cfb1b39ca3a0fp-56},
    {0x1.739d7f6bbd007p-2, -0x1.8c76ceb014b04p-56},
    {0x1.792a55fdd47a2p-2, 0x1.f057691fe9ed7p-56},
    {0x1.7eaf83b82afc3p-2, 0x1.92ce979ed2950p-56},
    {0x1.842d1da1e8b17p-2, 0x1.24ec519784676p-56},
    {0x1.89a3386c1425bp-2, -0x1.29639dfbbf0fbp-56},
    {0x1.8f11e873662c7p-2, 0x1.f85da755a61a3p-56},
    {0x1.947941c2116fbp-2, -0x1.16cc8bae0bbe4p-56},
    {0x1.99d958117e08bp-2, -0x1.a2b6889dc3e72p-57},
    {0x1.9f323ecbf984cp-2, -0x1.a92e513217f5cp-59},
};

// sin and cos of r in [0, pi/4 + tiny]: r = j/64 + h with |h| <= 1/128, the
// Taylor series of h to h^12, then the angle-sum formulas. The tail beyond
// the dd coefficients is below 2^-26 of its leading term, so plain doubles
// carry it.
SinCos sinCosReduced(Pair r) {
    const int j = static_cast<int>(r.hi * 64.0 + 0.5);
    const double a = static_cast<double>(j) * 0x1p-6;
    const Pair h = twoSum(r.hi - a, r.lo);  // r.hi - a is exact (Sterbenz)
    const Pair h2 = mul(h, h);
    const double z = h2.hi;

    const double sinTail =
        z * (-0x1.a01a01a01a01ap-13 + z * (0x1.71de3a556c734p-19 - z * 0x1.ae64567f544e4p-26));
    Pair s = add(over120, sinTail);
    s = add(neg(sixth), mul(h2, s));
    s = add(h, mul(h, mul(h2, s)));

    const double cosTail =
        z * (0x1.a01a01a01a01ap-16 + z * (-0x1.27e4fb7789f5cp-22 + z * 0x1.1eed8eff8d898p-29));
    Pair c = add(neg(over720), cosTail);
    c = add(over24, mul(h2, c));
    c = add(mul(h2, c), -0.5);
    c = add(mul(h2, c), 1.0);

    if (j == 0) return {s, c};
    const SinCos& t = sinCosTable[j];
    return {add(mul(t.sin, c), mul(t.cos, s)), add(mul(t.cos, c), neg(mul(t.sin, s)))};
}

// x = k pi/2 + r with |r| <= pi/4 (a hair more where x * 2/pi rounds across
// a half), r to about 2^-130 absolute. Requires |x| < 2^20.
Pair reduceHalfPi(double x, std::int32_t& quadrant) {
    const double k = (x * twoOverPi + roundingShift) - roundingShift;
    // |k| < 2^20 fits 32 bits, whose truncation 32-bit x86 does in one
    // instruction; the low two bits are those of k either way.
    quadrant = static_cast<std::int32_t>(k) & 3;
    const double t = x - k * halfPi1;  // exact: k * halfPi1 is, and is close to x
    Pair r = twoSum(t, -(k * halfPi2));
    r = add(r, -(k * halfPi3));
    return add(r, neg(twoProduct(k, halfPi4)));
}

// Whether y, good to 2^-63 of itself, rounds the same at both ends of a
// 2^-61 margin; if so, result is that rounding.
bool settled(Pair y, double& result) {
    const double bound = std::fabs(y.hi) * 0x1p-61;
    if (y.hi + (y.lo + bound) != y.hi || y.hi + (y.lo - bound) != y.hi) return false;
    result = y.hi;
    return true;
}

// The quick attempt at sin r (or cos r, if wantCos) for r in [0, pi/4 + tiny]:
// the same split r = j/64 + h, but only the leading product and sum kept
// exact and the rest in plain doubles, to a relative error below 2^-63. That
// settles the rounding unless a midpoint between doubles lies within 2^-61
// of the value (a few inputs in a thousand); then it gives up.
bool quickSinCos(Pair r, bool wantCos, double& result) {
    const int j = static_cast<int>(r.hi * 64.0 + 0.5);
    const double h = r.hi - static_cast<double>(j) * 0x1p-6;  // exact (Sterbenz)
    const double hLow = r.lo;
    const double z = h * h;
    // cos h - 1 and sin h - h, each for h + hLow to first order in hLow.
    const double cosMinusOne =
        z * (-0.5 + z * (0x1.5555555555555p-5 + z * (-0x1.6c16c16c16c17p-10 + z * 0x1.a01a01a01a01ap-16))) -
        h * hLow;
    const double sinTail =
        h * (z * (-0x1.5555555555555p-3 +
                  z * (0x1.1111111111111p-7 + z * (-0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19)))) +
        (hLow + hLow * cosMinusOne);
    Pair y;
    if (j == 0) {
        y = wantCos ? quickTwoSum(1.0, cosMinusOne) : quickTwoSum(h, sinTail);
    } else {
        const SinCos& t = sinCosTable[j];
        if (wantCos) {
            // cos a (1 + (cos h - 1)) - sin a (h + (sin h - h))
            const Pair p = twoProduct(t.sin.hi, h);
            const Pair s = twoSum(t.cos.hi, -p.hi);
            const double small = ((s.lo - p.lo) + (t.cos.lo - t.sin.lo * h)) - t.sin.hi * sinTail;
            y = quickTwoSum(s.hi, t.cos.hi * cosMinusOne + small);
        } else {
            // sin a (1 + (cos h - 1)) + cos a (h + (sin h - h))
            const Pair p = twoProduct(t.cos.hi, h);
            const Pair s = twoSum(t.sin.hi, p.hi);
            const double small = ((s.lo + p.lo) + (t.sin.lo + t.cos.lo * h)) + t.cos.hi * sinTail;
            y = quickTwoSum(s.hi, t.sin.hi * cosMinusOne + small);
        }
    }
    return settled(y, result);
}

// sin (wantSin) or cos of x; |x| < reductionLimit.
double sinOrCos(double x, bool wantSin) {
    std::int32_t quadrant;
    Pair r = reduceHalfPi(x, quadrant);
    const bool negativeR = r.hi < 0.0;
    if (negativeR) r = neg(r);
    // sin(k pi/2 + r) and cos(k pi/2 + r) by k mod 4; sin is odd in r.
    const std::int32_t q = wantSin ? quadrant : (quadrant + 1) & 3;
    const bool wantCos = (q & 1) != 0;
    bool negative = (q & 2) != 0;
    if (!wantCos && negativeR) negative = !negative;
    double result;
    if (!quickSinCos(r, wantCos, result)) {
        const SinCos v = sinCosReduced(r);
        result = rounded(wantCos ? v.cos : v.sin);
    }
    return negative ? -result : result;
}

// atan of y in [0, 1]: atan(j/64) + atan(t), t = (y - c)/(1 + y c) with
// c = j/64, so |t| <= 1/128; the series of atan t to t^17.
Pair atanReduced(Pair y) {
    const int j = static_cast<int>(y.hi * 64.0 + 0.5);
    Pair t = y;
    if (j != 0) {
        const double c = static_cast<double>(j) * 0x1p-6;
        const Pair num = twoSum(y.hi - c, y.lo);  // y.hi - c is exact (Sterbenz)
        const Pair den = add(mul(y, c), 1.0);
        t = div(num, den);
    }
    const Pair t2 = mul(t, t);
    const double z = t2.hi;
    const double tail =
        z * (1.0 / 9.0 - z * (1.0 / 11.0 - z * (1.0 / 13.0 - z * (1.0 / 15.0 - z * (1.0 / 17.0)))));
    Pair p = add(neg(seventh), tail);
    p = add(fifth, mul(t2, p));
    p = add(neg(third), mul(t2, p));
    p = add(t, mul(t, mul(t2, p)));
    return j == 0 ? p : add(atanTable[j], p);
}

// The quick attempt at atan y (or pi/2 - atan y, if complement) for y in
// [0, 1], to 2^-63: t as a pair from the exact remainder of its division,
// then the series in plain doubles past the leading term.
bool quickAtan(Pair y, bool complement, double& result) {
    const int j = static_cast<int>(y.hi * 64.0 + 0.5);
    double th = y.hi;
    double tl = y.lo;
    if (j != 0) {
        const double c = static_cast<double>(j) * 0x1p-6;
        const Pair num = twoSum(y.hi - c, y.lo);  // y.hi - c is exact (Sterbenz)
        const Pair yc = twoProduct(y.hi, c);
        const Pair den = twoSum(1.0, yc.hi);
        const double denLow = den.lo + (yc.lo + y.lo * c);
        th = num.hi / den.hi;
        const Pair p = twoProduct(th, den.hi);
        tl = (((num.hi - p.hi) - p.lo) + (num.lo - th * denLow)) / den.hi;
    }
    const double z = th * th;
    const double series =
        th *
        (z * (-0x1.5555555555555p-2 +
              z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 + z * (1.0 / 9.0 - z * (1.0 / 11.0))))));
    const double small = tl * (1.0 - z) + series;
    const Pair a = atanTable[j];
    const Pair s = twoSum(a.hi, th);
    Pair v;
    if (complement) {
        const Pair d = twoSum(halfPi.hi, -s.hi);
        v = quickTwoSum(d.hi, d.lo + (halfPi.lo - ((s.lo + a.lo) + small)));
    } else {
        v = quickTwoSum(s.hi, (s.lo + a.lo) + small);
    }
    return settled(v, result);
}

// The quick attempt at log10(2^e m), m in [0.75, 1.5) with c = j/128 its
// nearest table point: as the full path below, with one pair of quotients
// and the series past its leading term in plain doubles, to 2^-63.
bool quickLog10(std::int32_t e, double m, int j, double c, double& result) {
    const double num = m - c;  // exact
    const Pair den = twoSum(m, c);
    const double sh = num / den.hi;
    const Pair p = twoProduct(sh, den.hi);
    const double sl = (((num - p.hi) - p.lo) - sh * den.lo) / den.hi;
    const double z = sh * sh;
    const double series =
        sh * (z * (0x1.5555555555555p-2 + z * (0x1.999999999999ap-3 + z * (1.0 / 7.0 + z * (1.0 / 9.0)))));
    const double ed = static_cast<double>(e);
    const Pair e2 = twoProduct(ed, ln2.hi);
    const Pair lnC = lnTable[j - 96];
    const Pair s1 = twoSum(e2.hi, lnC.hi);
    const Pair s2 = twoSum(s1.hi, 2.0 * sh);
    const double small = ((s1.lo + s2.lo) + (e2.lo + ed * ln2.lo)) + (lnC.lo + 2.0 * (sl + series));
    const Pair lnX = quickTwoSum(s2.hi, small);
    const Pair q = twoProduct(lnX.hi, log10OfE.hi);
    return settled(quickTwoSum(q.hi, q.lo + (lnX.hi * log10OfE.lo + lnX.lo * log10OfE.hi)), result);
}

}  // namespace

double roundedSin(double x) {
    const double ax = std::fabs(x);
    // sin x = x - x^3/6 rounds to x below 2^-26 (and keeps the sign of 0).
    if (ax < 0x1p-26) return x;
    if (!(ax < reductionLimit)) return std::sin(x);
    return sinOrCos(x, true);
}

double roundedCos(double x) {
    const double ax = std::fabs(x);
    // 1 - x^2/2 is within half an ulp of 1 below 2^-27.
    if (ax < 0x1p-27) return 1.0;
    if (!(ax < reductionLimit)) return std::cos(x);
    // Even by construction: the line evaluator gives a pixel at -phi the
    // intensity of the one at phi.
    return sinOrCos(ax, false);
}

double roundedAtan(double x) {
    if (x != x) return x + x;
    const double ax = std::fabs(x);
    if (ax < 0x1p-27) return x;  // atan x = x - x^3/3 rounds to x
    // Beyond 2^60, pi/2 - 1/x rounds to the double nearest pi/2; so does inf.
    if (ax > 0x1p60) return x < 0.0 ? -halfPi.hi : halfPi.hi;
    // atan x = pi/2 - atan(1/x) beyond 1, with 1/x to 106 bits from the
    // exact remainder 1 - x q.
    const bool complement = ax > 1.0;
    Pair y = {ax, 0.0};
    if (complement) {
        const double q = 1.0 / ax;
        const Pair p = twoProduct(ax, q);
        y = quickTwoSum(q, ((1.0 - p.hi) - p.lo) / ax);
    }
    double result;
    if (!quickAtan(y, complement, result)) {
        const Pair a = atanReduced(y);
        result = rounded(complement ? add(halfPi, neg(a)) : a);
    }
    return x < 0.0 ? -result : result;
}

double roundedLog10(double x) {
    if (x != x) return x + x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;

    std::int32_t e = 0;
    if (x < 0x1p-1022) {  // subnormal: bring it into the normal range exactly
        x *= 0x1p54;
        e = -54;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    e += static_cast<std::int32_t>((bits >> 52) & 0x7FF) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    // m in [0.75, 1.5), so that x near 1 has e = 0 and nothing cancels.
    if (m >= 1.5) {
        m *= 0.5;
        e += 1;
    }

    // ln m = ln c + 2 atanh(s), s = (m - c)/(m + c), c = j/128, |s| < 2^-8.5;
    // the series of atanh s to s^13.
    const int j = static_cast<int>(m * 128.0 + 0.5);
    const double c = static_cast<double>(j) * 0x1p-7;
    double quick;
    if (quickLog10(e, m, j, c, quick)) return quick;
    const Pair s = div({m - c, 0.0}, twoSum(m, c));  // m - c is exact
    const Pair s2 = mul(s, s);
    const double z = s2.hi;
    const double tail = z * (1.0 / 7.0 + z * (1.0 / 9.0 + z * (1.0 / 11.0 + z * (1.0 / 13.0))));
    Pair p = add(fifth, tail);
    p = add(third, mul(s2, p));
    p = add(s, mul(s, mul(s2, p)));
    Pair lnX = {2.0 * p.hi, 2.0 * p.lo};
    lnX = add(lnTable[j - 96], lnX);
    if (e != 0) lnX = add(mul(ln2, static_cast<double>(e)), lnX);
    return rounded(mul(lnX, log10OfE));
}

namespace {

// 2^-e for the exponents e of the normal doubles, -1022 .. 1023.
struct PowersOfHalf {
    double value[2046];
    constexpr PowersOfHalf() : value() {
        double p = 0x1p1022;
        for (double& v : value) {
            v = p;
            p *= 0.5;
        }
    }
};
constexpr PowersOfHalf powersOfHalf;

[[gnu::always_inline]] inline double roughLog10Inline(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    auto e = static_cast<std::int32_t>((bits >> 52) & 0x7FF) - 1023;
    // x 2^-e, exact for a normal x: the mantissa in [1, 2) with no round trip
    // through integer registers, which on 32-bit x86 costs a stalled load.
    double m = x * powersOfHalf.value[e + 1022];
    if (m >= 1.5) {
        m *= 0.5;
        e += 1;
    }
    // As roundedLog10, one double each: ln c from the table, 2 atanh(s) to
    // s^5 (the rest is below 2^-59) and e ln 2. Each of the few roundings is
    // within half an ulp of ln x, at most 709, so the sum is within 2e-13.
    const int j = static_cast<int>(m * 128.0 + 0.5);
    const double c = static_cast<double>(j) * 0x1p-7;
    const double s = (m - c) / (m + c);
    const double z = s * s;
    const double atanh2 = 2.0 * (s + s * (z * (third.hi + z * fifth.hi)));
    const double lnX = (static_cast<double>(e) * ln2.hi + lnTable[j - 96].hi) + atanh2;
    return lnX * log10OfE.hi;
}

}  // namespace

double roughLog10(double x) { return roughLog10Inline(x); }

// The product p = roundedLog10(x) k lies within the bracket around the rough
// one, and when no nonzero whole number lies inside, truncation gives the
// same whole part anywhere in it. Returned through a reference, which 32-bit
// x86 keeps out of the x87 unit.
bool settledLog10Whole(double x, double k, std::int32_t& whole) {
    if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp+1023)) return false;
    const double rough = roughLog10Inline(x) * k;
    // |log10 - rough log10| is at most the rough error plus half an ulp of
    // log10 (below 1e-13), and each product rounds once: |p - rough| stays
    // well inside the bracket. The sizes come by comparison, as GCC takes
    // 32-bit x86's std::fabs through the x87 unit.
    const double sizeOfK = k < 0.0 ? -k : k;
    const double sizeOfRough = rough < 0.0 ? -rough : rough;
    const double bracket = sizeOfK * (2.0 * roughLog10Error) + sizeOfRough * 0x1p-50;
    // Within 32 bits, where 32-bit x86 truncates in one instruction (a 64-bit
    // truncation there goes through the x87 unit).
    if (!(sizeOfRough < 0x1p30 && bracket < 1.0)) return false;
    const auto low = static_cast<std::int32_t>(rough - bracket);
    const auto high = static_cast<std::int32_t>(rough + bracket);
    if (low != high) return false;
    whole = low;
    return true;
}

}  // namespace ondelis
