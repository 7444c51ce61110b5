#include "Runtime/Math/VertexKernels.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <emmintrin.h>

#include <cstring>

// SSE2 only: it is the x86-64 baseline, so the player runs on every machine without a dispatch. It
// has no fused multiply-add, so each lane is a rounded product followed by a rounded sum, always in
// the order of the formulas in the header.
namespace NeonVertexKernels
{
namespace
{
using Byte = unsigned char;

// The per-vertex helpers must melt into their loops: a call that returns four registers through
// the stack costs more than the arithmetic.
#define VERTEX_KERNEL_INLINE __attribute__((always_inline)) inline

struct MatrixColumns
{
    __m128 c0, c1, c2, c3;
};

VERTEX_KERNEL_INLINE MatrixColumns LoadColumns(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

VERTEX_KERNEL_INLINE void StoreColumns(const MatrixColumns& m, Matrix4x4f* out)
{
    float* p = out->GetPtr();
    _mm_storeu_ps(p, m.c0);
    _mm_storeu_ps(p + 4, m.c1);
    _mm_storeu_ps(p + 8, m.c2);
    _mm_storeu_ps(p + 12, m.c3);
}

template <int kLane>
VERTEX_KERNEL_INLINE __m128 Splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// Scalar fields go through memcpy: strided sources carry no alignment promise.
VERTEX_KERNEL_INLINE float LoadFloat(const Byte* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

VERTEX_KERNEL_INLINE __m128 Load4(const Byte* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

// kExact reads only the three floats; otherwise the fourth lane is whatever follows, which is only
// allowed where the bytes after the field are known to be readable.
template <bool kExact>
VERTEX_KERNEL_INLINE __m128 Load3(const Byte* p)
{
    if constexpr (kExact)
    {
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm_movelh_ps(xy, _mm_set_ss(LoadFloat(p + 8)));
    }
    else
    {
        return Load4(p);
    }
}

// kExact writes 12 bytes; otherwise 16, of which the last four belong to the next field.
template <bool kExact>
VERTEX_KERNEL_INLINE void Store3(Byte* p, __m128 v)
{
    if constexpr (kExact)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
        const float z = _mm_cvtss_f32(_mm_movehl_ps(v, v));
        std::memcpy(p + 8, &z, sizeof(z));
    }
    else
    {
        _mm_storeu_ps(reinterpret_cast<float*>(p), v);
    }
}

VERTEX_KERNEL_INLINE void Store4(Byte* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// a * b for one column of b.
VERTEX_KERNEL_INLINE __m128 MultiplyColumn(const MatrixColumns& a, __m128 column)
{
    __m128 r = _mm_mul_ps(Splat<0>(column), a.c0);
    r = _mm_add_ps(r, _mm_mul_ps(Splat<1>(column), a.c1));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(column), a.c2));
    return _mm_add_ps(r, _mm_mul_ps(Splat<3>(column), a.c3));
}

VERTEX_KERNEL_INLINE MatrixColumns Multiply(const MatrixColumns& a, const MatrixColumns& b)
{
    return {MultiplyColumn(a, b.c0), MultiplyColumn(a, b.c1), MultiplyColumn(a, b.c2), MultiplyColumn(a, b.c3)};
}

VERTEX_KERNEL_INLINE __m128 TransformPoint(const MatrixColumns& m, __m128 p)
{
    __m128 r = _mm_add_ps(m.c3, _mm_mul_ps(Splat<0>(p), m.c0));
    r = _mm_add_ps(r, _mm_mul_ps(Splat<1>(p), m.c1));
    return _mm_add_ps(r, _mm_mul_ps(Splat<2>(p), m.c2));
}

VERTEX_KERNEL_INLINE __m128 TransformDirection(const MatrixColumns& m, __m128 d)
{
    __m128 r = _mm_mul_ps(Splat<0>(d), m.c0);
    r = _mm_add_ps(r, _mm_mul_ps(Splat<1>(d), m.c1));
    return _mm_add_ps(r, _mm_mul_ps(Splat<2>(d), m.c2));
}

VERTEX_KERNEL_INLINE __m128 MaskXYZ()
{
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

VERTEX_KERNEL_INLINE __m128 MaskW()
{
    return _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
}

// The direction of t transformed, with t.w kept bit for bit.
VERTEX_KERNEL_INLINE __m128 TransformTangent(const MatrixColumns& m, __m128 t)
{
    return _mm_or_ps(_mm_and_ps(TransformDirection(m, t), MaskXYZ()), _mm_and_ps(t, MaskW()));
}

size_t CountVertices(const void* begin, const void* end, size_t stride)
{
    MIREL_ASSERT(stride > 0 && begin <= end);
    if (stride == 0 || end < begin)
        return 0;
    const size_t bytes = size_t(static_cast<const Byte*>(end) - static_cast<const Byte*>(begin));
    MIREL_ASSERT(bytes % stride == 0);
    return bytes / stride;
}

constexpr size_t kLayoutSize[kVertexLayoutCount] = {12, 24, 40};

// ---- Stream transforms ---------------------------------------------------------------------------

template <int kLayout, size_t kCopySize, bool kLast>
VERTEX_KERNEL_INLINE void TransformVertex(const MatrixColumns& m, const Byte* src, const Byte* copy,
                                          const Byte* tangent, Byte* dst)
{
    constexpr bool kHasNormal = kLayout != kVertexLayoutP;
    constexpr bool kHasTangent = kLayout == kVertexLayoutPNT;
    // The field written last in a vertex must be stored exactly on the last vertex; earlier ones are
    // always overwritten by the field after them.
    constexpr bool kPositionEnds = !kHasNormal && kCopySize == 0;
    constexpr bool kNormalEnds = kHasNormal && !kHasTangent && kCopySize == 0;
    // Only the fields the layout names are known to be readable at the last vertex.
    Store3<kLast && kPositionEnds>(dst, TransformPoint(m, Load3<kLast && !kHasNormal>(src)));
    size_t offset = 12;
    if constexpr (kHasNormal)
    {
        Store3<kLast && kNormalEnds>(dst + offset, TransformDirection(m, Load3<kLast>(src + 12)));
        offset += 12;
    }
    if constexpr (kCopySize > 0)
    {
        std::memcpy(dst + offset, copy, kCopySize);
        offset += kCopySize;
    }
    if constexpr (kHasTangent)
        Store4(dst + offset, TransformTangent(m, Load4(tangent)));
}

template <int kLayout, size_t kCopySize>
void TransformVerticesStridedImpl(const void* srcBegin, const void* srcEnd, const void* copySrc,
                                  const Matrix4x4f& matrix, void* dst, size_t srcStride, const void* tangentSrc)
{
    const size_t count = CountVertices(srcBegin, srcEnd, srcStride);
    if (count == 0)
        return;
    constexpr size_t kDstStride = kLayoutSize[kLayout] + kCopySize;
    const MatrixColumns m = LoadColumns(matrix);
    const Byte* src = static_cast<const Byte*>(srcBegin);
    const Byte* copy = static_cast<const Byte*>(copySrc);
    const Byte* tangent = static_cast<const Byte*>(tangentSrc);
    Byte* out = static_cast<Byte*>(dst);
    for (size_t i = 1; i < count; ++i)
    {
        TransformVertex<kLayout, kCopySize, false>(m, src, copy, tangent, out);
        src += srcStride;
        if constexpr (kCopySize > 0)
            copy += srcStride;
        if constexpr (kLayout == kVertexLayoutPNT)
            tangent += srcStride;
        out += kDstStride;
    }
    TransformVertex<kLayout, kCopySize, true>(m, src, copy, tangent, out);
}

// ---- Skinning ------------------------------------------------------------------------------------

template <int kBones>
VERTEX_KERNEL_INLINE MatrixColumns SkinMatrix(const Matrix4x4f* bones, const Byte* influence)
{
    if constexpr (kBones == 1)
    {
        uint32_t index;
        std::memcpy(&index, influence, sizeof(index));
        return LoadColumns(bones[index]);
    }
    else
    {
        float weight[kBones];
        uint32_t index[kBones];
        std::memcpy(weight, influence, sizeof(weight));
        std::memcpy(index, influence + sizeof(weight), sizeof(index));
        MatrixColumns s = LoadColumns(bones[index[0]]);
        __m128 w = _mm_set1_ps(weight[0]);
        s = {_mm_mul_ps(w, s.c0), _mm_mul_ps(w, s.c1), _mm_mul_ps(w, s.c2), _mm_mul_ps(w, s.c3)};
        for (int k = 1; k < kBones; ++k)
        {
            const MatrixColumns b = LoadColumns(bones[index[k]]);
            w = _mm_set1_ps(weight[k]);
            s.c0 = _mm_add_ps(s.c0, _mm_mul_ps(w, b.c0));
            s.c1 = _mm_add_ps(s.c1, _mm_mul_ps(w, b.c1));
            s.c2 = _mm_add_ps(s.c2, _mm_mul_ps(w, b.c2));
            s.c3 = _mm_add_ps(s.c3, _mm_mul_ps(w, b.c3));
        }
        return s;
    }
}

template <int kBones, int kLayout, bool kLast>
VERTEX_KERNEL_INLINE void SkinVertex(const Matrix4x4f* bones, const Byte* src, const Byte* influence, Byte* dst)
{
    const MatrixColumns s = SkinMatrix<kBones>(bones, influence);
    Store3<kLast && kLayout == kVertexLayoutP>(dst, TransformPoint(s, Load3<kLast && kLayout == kVertexLayoutP>(src)));
    if constexpr (kLayout != kVertexLayoutP)
    {
        constexpr bool kNormalEnds = kLayout == kVertexLayoutPN;
        Store3<kLast && kNormalEnds>(dst + 12, TransformDirection(s, Load3<kLast && kNormalEnds>(src + 12)));
    }
    if constexpr (kLayout == kVertexLayoutPNT)
        Store4(dst + 24, TransformTangent(s, Load4(src + 24)));
}

template <int kBones, int kLayout>
void SkinVerticesImpl(const Matrix4x4f* bones, const void* srcBegin, const void* srcEnd, const void* influences,
                      void* dst)
{
    constexpr size_t kStride = kLayoutSize[kLayout];
    constexpr size_t kInfluenceSize = kBones == 1 ? sizeof(uint32_t) : kBones * (sizeof(float) + sizeof(uint32_t));
    const size_t count = CountVertices(srcBegin, srcEnd, kStride);
    if (count == 0)
        return;
    const Byte* src = static_cast<const Byte*>(srcBegin);
    const Byte* influence = static_cast<const Byte*>(influences);
    Byte* out = static_cast<Byte*>(dst);
    for (size_t i = 1; i < count; ++i)
    {
        SkinVertex<kBones, kLayout, false>(bones, src, influence, out);
        src += kStride;
        influence += kInfluenceSize;
        out += kStride;
    }
    SkinVertex<kBones, kLayout, true>(bones, src, influence, out);
}

// ---- Sprites -------------------------------------------------------------------------------------

template <int kFormat>
constexpr size_t kSpriteStride = kFormat == kSpriteVertexPlain ? 24 : kFormat == kSpriteVertexWithNormal ? 36 : 52;

struct SpriteConstants
{
    MatrixColumns m;
    __m128 normal;
    __m128 tangent;
    __m128 color;
    // Four vertices with normal and tangent are 208 bytes, 13 whole 16-byte blocks. block[j] holds
    // block j of four such vertices with every constant field filled in and zero in the position and
    // texture coordinate lanes, so each block leaves as block[j] | its varying lanes.
    __m128 block[13];
};

// Everything but block, which only the normal-tangent groups use.
void InitSpriteConstants(SpriteConstants& c, const Matrix4x4f& matrix, uint32_t color)
{
    c.m = LoadColumns(matrix);
    c.normal = _mm_xor_ps(c.m.c2, _mm_set1_ps(-0.0f));
    c.tangent = _mm_or_ps(_mm_and_ps(c.m.c0, MaskXYZ()), _mm_and_ps(_mm_set1_ps(-1.0f), MaskW()));
    c.color = _mm_castsi128_ps(_mm_cvtsi32_si128(int(color)));
}

template <int kFormat, bool kLast>
VERTEX_KERNEL_INLINE void SpriteVertexOut(const SpriteConstants& c, const Byte* src, Byte* dst)
{
    constexpr bool kHasNormal = kFormat != kSpriteVertexPlain;
    constexpr bool kHasTangent = kFormat == kSpriteVertexWithNormalTangent;
    // The 16-byte position load stays inside the 20-byte source vertex.
    Store3<false>(dst, TransformPoint(c.m, Load4(src)));
    size_t offset = 12;
    if constexpr (kHasNormal)
    {
        Store3<false>(dst + offset, c.normal);
        offset += 12;
    }
    // Colour and texture coordinate leave as one 12-byte field, (colour, u, v) in the low lanes. The
    // 16 bytes from z on end 4 bytes into the next source vertex, so the last vertex reads u, v alone.
    __m128 zuv;
    if constexpr (kLast)
        zuv = _mm_castsi128_ps(_mm_slli_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 12)), 4));
    else
        zuv = Load4(src + 8);
    Store3<kLast && !kHasTangent>(dst + offset, _mm_move_ss(zuv, c.color));
    offset += 12;
    if constexpr (kHasTangent)
        Store4(dst + offset, c.tangent);
}

// Texture coordinate (u, v) in the low lanes, zero above.
VERTEX_KERNEL_INLINE __m128i LoadUV(const Byte* vertex)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(vertex + 12));
}

// The lanes moved up by kBytes, zeros below, as floats.
template <int kBytes>
VERTEX_KERNEL_INLINE __m128 ShiftUp(__m128i v)
{
    return _mm_castsi128_ps(_mm_slli_si128(v, kBytes));
}

template <int kBytes>
VERTEX_KERNEL_INLINE __m128 ShiftUp(__m128 v)
{
    return ShiftUp<kBytes>(_mm_castps_si128(v));
}

template <int kBytes>
VERTEX_KERNEL_INLINE __m128 ShiftDown(__m128 v)
{
    return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(v), kBytes));
}

void InitNormalTangentBlocks(SpriteConstants& c)
{
    const __m128 n = c.normal;
    const __m128 t = c.tangent;
    const __m128 color = c.color;
    __m128* k = c.block;
    k[0] = ShiftUp<12>(n);                                        // 0 0 0 n0
    k[1] = _mm_movelh_ps(ShiftDown<4>(n), color);                 // n1 n2 colour 0
    k[2] = ShiftUp<4>(t);                                         // 0 t0 t1 t2
    k[3] = ShiftDown<12>(t);                                      // -1 0 0 0
    k[4] = _mm_or_ps(_mm_and_ps(n, MaskXYZ()), ShiftUp<12>(color)); // n0 n1 n2 colour
    k[5] = ShiftUp<8>(t);                                         // 0 0 t0 t1
    k[6] = ShiftDown<8>(t);                                       // t2 -1 0 0
    k[7] = ShiftUp<4>(n);                                         // 0 n0 n1 n2
    k[8] = _mm_or_ps(color, ShiftUp<12>(t));                      // colour 0 0 t0
    k[9] = ShiftDown<4>(t);                                       // t1 t2 -1 0
    k[10] = ShiftUp<8>(n);                                        // 0 0 n0 n1
    k[11] = _mm_unpacklo_ps(ShiftDown<12>(ShiftUp<4>(n)), color); // n2 colour 0 0
    k[12] = t;                                                    // t0 t1 t2 -1
}

// dst is 16-byte aligned.
VERTEX_KERNEL_INLINE void StreamBlock(Byte* dst, __m128 v)
{
    _mm_stream_ps(reinterpret_cast<float*>(dst), v);
}

// Four vertices with normal and tangent as 13 whole 16-byte blocks streamed to an aligned dst, all
// inside the group: no store reaches past the fourth vertex and no load past the fourth source
// vertex. The positions are the lanes TransformPoint gives a single vertex, so the bytes match the
// vertex-by-vertex path. Per vertex: x y z, normal, colour u v, tangent: 13 floats, so vertex i
// starts in lane i of block 3i.
VERTEX_KERNEL_INLINE void StreamNormalTangentGroup(const SpriteConstants& c, const Byte* src, Byte* dst)
{
    constexpr size_t kSrc = sizeof(SpriteVertex);
    const __m128 p0 = TransformPoint(c.m, Load4(src));
    const __m128 p1 = TransformPoint(c.m, Load4(src + kSrc));
    const __m128 p2 = TransformPoint(c.m, Load4(src + 2 * kSrc));
    const __m128 p3 = TransformPoint(c.m, Load4(src + 3 * kSrc));
    const __m128i uv0 = LoadUV(src);
    const __m128i uv1 = LoadUV(src + kSrc);
    const __m128i uv2 = LoadUV(src + 2 * kSrc);
    const __m128i uv3 = LoadUV(src + 3 * kSrc);
    const __m128* k = c.block;
    StreamBlock(dst, _mm_or_ps(_mm_and_ps(p0, MaskXYZ()), k[0]));
    StreamBlock(dst + 16, _mm_or_ps(k[1], ShiftUp<12>(uv0)));
    StreamBlock(dst + 32, _mm_or_ps(k[2], _mm_castsi128_ps(_mm_srli_si128(uv0, 4))));
    StreamBlock(dst + 48, _mm_or_ps(k[3], ShiftUp<4>(p1)));
    StreamBlock(dst + 64, k[4]);
    StreamBlock(dst + 80, _mm_or_ps(k[5], _mm_castsi128_ps(uv1)));
    StreamBlock(dst + 96, _mm_movelh_ps(k[6], p2));
    StreamBlock(dst + 112, _mm_move_ss(k[7], _mm_movehl_ps(p2, p2)));
    StreamBlock(dst + 128, _mm_or_ps(k[8], ShiftUp<4>(uv2)));
    StreamBlock(dst + 144, _mm_or_ps(k[9], ShiftUp<12>(p3)));
    StreamBlock(dst + 160, _mm_shuffle_ps(p3, k[10], _MM_SHUFFLE(3, 2, 2, 1)));
    StreamBlock(dst + 176, _mm_movelh_ps(k[11], _mm_castsi128_ps(uv3)));
    StreamBlock(dst + 192, k[12]);
}

constexpr size_t kNormalTangentGroupBytes = 4 * kSpriteStride<kSpriteVertexWithNormalTangent>;

void StreamNormalTangentGroups(const SpriteConstants& c, const Byte* src, Byte* dst, size_t groups)
{
    for (size_t g = 0; g < groups; ++g)
    {
        StreamNormalTangentGroup(c, src, dst);
        src += 4 * sizeof(SpriteVertex);
        dst += kNormalTangentGroupBytes;
    }
    // Streaming stores are weakly ordered: fence them before the caller hands the output on.
    _mm_sfence();
}

// An output this large is mostly out of the cache again by the time it is read (a vertex buffer
// upload, the next pass), and writing it through the cache first reads every destination line and
// pushes the source and the caller's data out. It is therefore streamed past the cache, in groups
// of whole aligned blocks as streaming stores need. Smaller outputs go through the cache, where
// their reader finds them. Measured on an 8 MiB last-level cache: streaming a 2 MiB output was
// slower, a 5 MiB one took half the time; grouping alone, without streaming, gained nothing
// reliable at any size.
constexpr size_t kStreamingOutputBytes = size_t(4) << 20;

// Vertices stored one by one until a 4-aligned dst is on a 16-byte boundary: the 52-byte stride is
// 4 modulo 16, so it takes at most three.
size_t NormalTangentVerticesToAlign(const void* dst)
{
    return (16 - size_t(reinterpret_cast<uintptr_t>(dst) % 16)) % 16 / 4;
}

template <int kFormat>
void TransformSpriteVerticesImpl(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                 uint32_t color)
{
    constexpr size_t kStride = kSpriteStride<kFormat>;
    const size_t count = CountVertices(srcBegin, srcEnd, sizeof(SpriteVertex));
    if (count == 0)
        return;
    SpriteConstants c;
    InitSpriteConstants(c, matrix, color);
    const Byte* src = static_cast<const Byte*>(srcBegin);
    Byte* out = static_cast<Byte*>(dst);
    size_t remaining = count;
    // Only the normal-tangent format streams: grouping the plain format's 24-byte vertices into
    // aligned blocks costs more shuffles than it saves stores, and streaming it measured no faster.
    const bool alignable = reinterpret_cast<uintptr_t>(out) % 4 == 0;
    if (kFormat == kSpriteVertexWithNormalTangent && count * kStride >= kStreamingOutputBytes && alignable)
    {
        InitNormalTangentBlocks(c);
        // Each single vertex before the groups writes 4 bytes into the next one, which its group
        // then overwrites.
        for (size_t head = NormalTangentVerticesToAlign(out); head > 0; --head, --remaining)
        {
            SpriteVertexOut<kFormat, false>(c, src, out);
            src += sizeof(SpriteVertex);
            out += kStride;
        }
        const size_t groups = remaining / 4;
        StreamNormalTangentGroups(c, src, out, groups);
        src += groups * 4 * sizeof(SpriteVertex);
        out += groups * kNormalTangentGroupBytes;
        remaining -= groups * 4;
        if (remaining == 0)
            return;
    }
    for (; remaining > 1; --remaining)
    {
        SpriteVertexOut<kFormat, false>(c, src, out);
        src += sizeof(SpriteVertex);
        out += kStride;
    }
    SpriteVertexOut<kFormat, true>(c, src, out);
}

static_assert(sizeof(SpriteVertex) == 20);
static_assert(sizeof(BoneInfluence2) == 16);
static_assert(sizeof(BoneInfluence4) == 32);

}

// ---- Matrices ------------------------------------------------------------------------------------

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    StoreColumns(LoadColumns(*source), destination);
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    MatrixColumns m = LoadColumns(*source);
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
    StoreColumns(m, destination);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    StoreColumns(Multiply(LoadColumns(*a), LoadColumns(*b)), out);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        StoreColumns(Multiply(LoadColumns(a[i]), LoadColumns(b[i])), out + i);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    const MatrixColumns root = LoadColumns(*base);
    for (size_t i = 0; i < count; ++i)
        StoreColumns(Multiply(Multiply(root, LoadColumns(a[i])), LoadColumns(b[i])), out + i);
}

const TransformVerticesStridedFunction TransformVerticesStrided[kVertexLayoutCount * kTransformCopySizeCount] = {
    &TransformVerticesStridedImpl<kVertexLayoutP, 0>,    &TransformVerticesStridedImpl<kVertexLayoutP, 4>,
    &TransformVerticesStridedImpl<kVertexLayoutP, 8>,    &TransformVerticesStridedImpl<kVertexLayoutP, 12>,
    &TransformVerticesStridedImpl<kVertexLayoutP, 16>,   &TransformVerticesStridedImpl<kVertexLayoutP, 20>,
    &TransformVerticesStridedImpl<kVertexLayoutPN, 0>,   &TransformVerticesStridedImpl<kVertexLayoutPN, 4>,
    &TransformVerticesStridedImpl<kVertexLayoutPN, 8>,   &TransformVerticesStridedImpl<kVertexLayoutPN, 12>,
    &TransformVerticesStridedImpl<kVertexLayoutPN, 16>,  &TransformVerticesStridedImpl<kVertexLayoutPN, 20>,
    &TransformVerticesStridedImpl<kVertexLayoutPNT, 0>,  &TransformVerticesStridedImpl<kVertexLayoutPNT, 4>,
    &TransformVerticesStridedImpl<kVertexLayoutPNT, 8>,  &TransformVerticesStridedImpl<kVertexLayoutPNT, 12>,
    &TransformVerticesStridedImpl<kVertexLayoutPNT, 16>, &TransformVerticesStridedImpl<kVertexLayoutPNT, 20>,
};

const SkinVerticesFunction SkinVertices[3 * kVertexLayoutCount] = {
    &SkinVerticesImpl<1, kVertexLayoutP>, &SkinVerticesImpl<1, kVertexLayoutPN>, &SkinVerticesImpl<1, kVertexLayoutPNT>,
    &SkinVerticesImpl<2, kVertexLayoutP>, &SkinVerticesImpl<2, kVertexLayoutPN>, &SkinVerticesImpl<2, kVertexLayoutPNT>,
    &SkinVerticesImpl<4, kVertexLayoutP>, &SkinVerticesImpl<4, kVertexLayoutPN>, &SkinVerticesImpl<4, kVertexLayoutPNT>,
};

const TransformSpriteVerticesFunction TransformSpriteVertices[kSpriteVertexFormatCount] = {
    &TransformSpriteVerticesImpl<kSpriteVertexPlain>,
    &TransformSpriteVerticesImpl<kSpriteVertexWithNormal>,
    &TransformSpriteVerticesImpl<kSpriteVertexWithNormalTangent>,
};
}
