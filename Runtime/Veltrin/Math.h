#pragma once

// The animation runtime's math: four-lane single-precision values (float4) and rigid transforms
// with scale (xform). SSE2 on x86-64, a plain four-float path elsewhere; both give the same bits.
// The reciprocal square root is a fixed integer seed refined by two Newton-Raphson steps, never
// the processor's estimate instruction, so normalised quaternions agree between machines.

#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELTRIN_SSE2 1
#else
#define VELTRIN_SSE2 0
#endif

namespace veltrin
{
struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    float4() = default;
    constexpr float4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    static constexpr float4 splat(float v) { return float4(v, v, v, v); }

    static const char* GetTypeString() { return "float4"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(w);
    }
};
static_assert(sizeof(float4) == 16);

#if VELTRIN_SSE2
inline __m128 load(const float4& v)
{
    return _mm_load_ps(&v.x);
}
inline float4 store(__m128 v)
{
    float4 r;
    _mm_store_ps(&r.x, v);
    return r;
}
#define VELTRIN_BINARY(op, intrinsic, scalar)                                                          \
    inline float4 op(const float4& a, const float4& b)                                                 \
    {                                                                                                  \
        return store(intrinsic(load(a), load(b)));                                                     \
    }
#else
#define VELTRIN_BINARY(op, intrinsic, scalar)                                                          \
    inline float4 op(const float4& a, const float4& b)                                                 \
    {                                                                                                  \
        return float4(a.x scalar b.x, a.y scalar b.y, a.z scalar b.z, a.w scalar b.w);                 \
    }
#endif
VELTRIN_BINARY(operator+, _mm_add_ps, +)
VELTRIN_BINARY(operator-, _mm_sub_ps, -)
VELTRIN_BINARY(operator*, _mm_mul_ps, *)
VELTRIN_BINARY(operator/, _mm_div_ps, /)
#undef VELTRIN_BINARY

inline float4 operator*(const float4& a, float s)
{
    return a * float4::splat(s);
}
inline float4 operator*(float s, const float4& a)
{
    return a * float4::splat(s);
}
inline float4 operator-(const float4& a)
{
    return float4(-a.x, -a.y, -a.z, -a.w);
}
inline bool operator==(const float4& a, const float4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

inline float dot4(const float4& a, const float4& b)
{
    return (a.x * b.x + a.y * b.y) + (a.z * b.z + a.w * b.w);
}
inline float4 cross3(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

namespace detail
{
// 1/sqrt over [1, 4) in 256 steps: 128 of the mantissa for each parity of the exponent.
const float* ReciprocalSqrtSeeds();
}

// 1/sqrt(x): a seed from a fixed table on the exponent's parity and the top seven mantissa bits,
// then two Newton-Raphson steps. Only table reads, IEEE adds and multiplies, so every machine gives
// the same bits. Zero, denormals, infinities and NaN take the correctly rounded 1 / sqrt(x).
inline float rsqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const int32_t biased = int32_t((bits >> 23) & 0xFFu);
    if ((bits >> 31) != 0 || biased == 0 || biased == 255)
        return 1.0f / __builtin_sqrtf(x);
    const int32_t exponent = biased - 127;
    const uint32_t odd = uint32_t(exponent) & 1u;
    const float seed = detail::ReciprocalSqrtSeeds()[(odd << 7) | ((bits >> 16) & 0x7Fu)];
    // seed * 2^-floor(exponent / 2), through the seed's exponent bits.
    uint32_t seedBits;
    std::memcpy(&seedBits, &seed, 4);
    seedBits = uint32_t(int32_t(seedBits) - (exponent >> 1) * (1 << 23));
    float y;
    std::memcpy(&y, &seedBits, 4);
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

// The Hamilton product, left operand first: (a * b) applies b, then a.
inline float4 qmul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline float4 qconj(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
inline float4 normalize4(const float4& q)
{
    return q * rsqrt(dot4(q, q));
}
// The vector (x, y, z) rotated by the unit quaternion q; w of the result is 0.
inline float4 quatMulVec(const float4& q, const float4& v)
{
    const float4 u(q.x, q.y, q.z, 0.0f);
    const float4 v3(v.x, v.y, v.z, 0.0f);
    const float4 t = cross3(u, v3) * 2.0f;
    return v3 + t * q.w + cross3(u, t);
}
// r negated when its dot product with q is negative.
inline float4 quatAligned(const float4& q, const float4& r)
{
    return dot4(q, r) < 0.0f ? -r : r;
}
// (w·x, w·y, w·z, q.w) normalised: the rotation q scaled by w.
inline float4 quatWeight(const float4& q, float w)
{
    return normalize4(float4(q.x * w, q.y * w, q.z * w, q.w));
}

// A rigid transform with scale: translation (w 0), rotation (x, y, z, w), scale (w 1).
struct alignas(16) xform
{
    float4 t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4(1.0f, 1.0f, 1.0f, 1.0f);

    static const char* GetTypeString() { return "xform"; }
    static constexpr uint64_t kMinimumStoredSize = 48;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(t);
        TRANSFER(q);
        TRANSFER(s);
    }
};
static_assert(sizeof(xform) == 48);

// Parent composed with child: the child's transform expressed in the parent's space.
inline xform xformMul(const xform& parent, const xform& child)
{
    xform r;
    r.t = parent.t + quatMulVec(parent.q, parent.s * child.t);
    r.t.w = 0.0f;
    r.q = normalize4(qmul(parent.q, child.q));
    r.s = parent.s * child.s;
    return r;
}
// The inverse composition: the local transform of a node whose global is g under the parent's
// global p.
inline xform xformInvMul(const xform& parent, const xform& global)
{
    xform r;
    r.t = quatMulVec(qconj(parent.q), global.t - parent.t) / parent.s;
    r.t.w = 0.0f;
    r.q = normalize4(qmul(qconj(parent.q), global.q));
    r.s = global.s / parent.s;
    return r;
}
} // namespace veltrin
