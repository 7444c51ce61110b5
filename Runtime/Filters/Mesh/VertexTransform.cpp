/*
 * Writes transformed copies of vertices as one packed stream. The general function hands common
 * layouts to a table of vector kernels and runs a scalar loop for the rest; the sprite function
 * does the same with its own kernels and one scalar case. Both paths return the byte count, which
 * the kernel path computes from the layout instead of reading it back, so those sizes must match
 * what the kernels write. No state is kept between calls.
 */
#include "Runtime/Filters/Mesh/VertexTransform.h"

#include "Runtime/Math/VertexKernels.h"

#include <cstring>

namespace
{
struct Basis
{
    // Row-major 3x3.
    float m[9];

    Vector3f Apply(const Vector3f& v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
};

// Leaves the translation out, so directions are rotated and scaled but not moved.
Basis UpperBasis(const Matrix4x4f& matrix)
{
    Basis b;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            b.m[r * 3 + c] = matrix.Get(r, c);
    }
    return b;
}

// The inverse transpose through the cofactors; a singular basis stays as it is.
Basis InverseTranspose(const Basis& a)
{
    const float* m = a.m;
    // Cofactors divided by the determinant are the inverse transpose without a separate
    // transposing step. A scale of (2, 1, 1) has cofactors (1, 2, 2) on the diagonal and
    // determinant 2, giving (0.5, 1, 1).
    Basis cofactors = {{m[4] * m[8] - m[5] * m[7], m[5] * m[6] - m[3] * m[8], m[3] * m[7] - m[4] * m[6],
                        m[2] * m[7] - m[1] * m[8], m[0] * m[8] - m[2] * m[6], m[1] * m[6] - m[0] * m[7],
                        m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]}};
    // Expansion along the first row, reusing the cofactors just computed.
    const float determinant = m[0] * cofactors.m[0] + m[1] * cofactors.m[1] + m[2] * cofactors.m[2];
    if (determinant == 0.0f)
        return a;
    for (float& v : cofactors.m)
        v /= determinant;
    return cofactors;
}

// Copied bytewise because an offset or stride need not leave the source aligned for floats.
Vector3f Load3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

// Returns the advanced cursor, so consecutive calls pack values without padding.
uint8_t* Store(uint8_t* out, const void* value, size_t bytes)
{
    std::memcpy(out, value, bytes);
    return out + bytes;
}
} // namespace

size_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                         int normalOffset, int tangentOffset, uint32_t sourceStride, const void* copySource,
                         uint32_t copyBytes, uint32_t copyStride, uint32_t flags)
{
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    // Whole words only: 10 bytes become 8. Without a copy source the count is 0, so the null
    // pointer is never read.
    const uint32_t copied = copySource != nullptr ? copyBytes / 4 * 4 : 0;
    const auto* src = static_cast<const uint8_t*>(source);

    // The kernels cover the common layouts: the normal right after the position, the tangent only
    // with a normal, a few copied words that walk with the source.
    const bool kernel = flags == 0 && copied < 24 && copied <= NeonVertexKernels::kMaxTransformCopySize &&
                        (copySource == nullptr || copyStride == sourceStride) && (!hasNormal || normalOffset == 12) &&
                        (!hasTangent || hasNormal);
    if (kernel)
    {
        using namespace NeonVertexKernels;
        const VertexLayout layout = hasTangent ? kVertexLayoutPNT : hasNormal ? kVertexLayoutPN : kVertexLayoutP;
        // The table entry is chosen by layout and copied byte count, which is why the count was
        // bounded above. The second argument is the end of the source, one stride past the last
        // vertex.
        TransformVerticesStrided[TransformVerticesStridedIndex(layout, copied)](
            src, src + size_t(vertexCount) * sourceStride, copySource, matrix, destination, sourceStride,
            hasTangent ? src + tangentOffset : nullptr);
        // Position, normal, tangent and 8 copied bytes make 12 + 12 + 8 + 16 = 48 bytes a vertex.
        const size_t perVertex = 12 + (hasNormal ? 12 : 0) + copied + (hasTangent ? 16 : 0);
        return perVertex * vertexCount;
    }

    Basis normalBasis = UpperBasis(matrix);
    // Taken before the inverse transpose replaces normalBasis, since tangents use the plain 3x3
    // even when that flag is set.
    const Basis basis = normalBasis;
    if (flags & kTransformInverseTransposeNormals)
        normalBasis = InverseTranspose(normalBasis);
    const Vector3f firstColumn = matrix.GetAxisX();
    const uint32_t white = 0xFFFFFFFFu;
    const uint8_t zeros[8] = {};
    auto* out = static_cast<uint8_t*>(destination);
    const auto* copy = static_cast<const uint8_t*>(copySource);
    // The order of the writes below is the output layout: position, normal, colour, texture
    // coordinate, copied words, tangent.
    for (uint32_t v = 0; v < vertexCount; ++v, src += sourceStride)
    {
        const Vector3f position = matrix.MultiplyPoint3(Load3(src));
        out = Store(out, &position, 12);
        if (hasNormal || (flags & kTransformAddNormal))
        {
            // A made-up normal goes through the same basis as a real one, so the inverse transpose
            // flag affects it too.
            const Vector3f normal = normalBasis.Apply(hasNormal ? Load3(src + normalOffset) : Vector3f(0, 0, 1));
            out = Store(out, &normal, 12);
        }
        if (flags & kTransformAddColor)
            out = Store(out, &white, 4);
        if (flags & kTransformAddTexCoord)
            out = Store(out, zeros, 8);
        if (copied != 0)
        {
            out = Store(out, copy, copied);
            // Advances by its own stride, so here the copied data may come from a differently
            // spaced buffer.
            copy += copyStride;
        }
        // A source tangent takes precedence over the flag that adds one.
        if (hasTangent)
        {
            float tangent[4];
            std::memcpy(tangent, src + tangentOffset, 16);
            const Vector3f xyz = basis.Apply(Vector3f(tangent[0], tangent[1], tangent[2]));
            const float baked[4] = {xyz.x, xyz.y, xyz.z, tangent[3]};
            out = Store(out, baked, 16);
        }
        else if (flags & kTransformAddTangent)
        {
            const float baked[4] = {firstColumn.x, firstColumn.y, firstColumn.z, 1.0f};
            out = Store(out, baked, 16);
        }
    }
    return size_t(out - static_cast<uint8_t*>(destination));
}

size_t TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, size_t sourceBytes, const void* source,
                               uint32_t color, bool withNormals, bool withTangents)
{
    using NeonVertexKernels::SpriteVertex;
    // An incomplete vertex at the end is ignored: 50 bytes hold two 20-byte vertices.
    const size_t count = sourceBytes / sizeof(SpriteVertex);
    const auto* begin = static_cast<const uint8_t*>(source);
    // True for three of the four combinations; only a tangent without a normal falls through to
    // the loop.
    if (withNormals || !withTangents)
    {
        using namespace NeonVertexKernels;
        const SpriteVertexFormat format = !withNormals ? kSpriteVertexPlain
                                          : withTangents ? kSpriteVertexWithNormalTangent
                                                         : kSpriteVertexWithNormal;
        NeonVertexKernels::TransformSpriteVertices[format](begin, begin + count * sizeof(SpriteVertex), matrix, destination, color);
        // Position, colour and texture coordinate take 12 + 4 + 8 = 24 bytes, a normal adds 12 and
        // a tangent 16. In this branch a tangent implies a normal, hence 52.
        return count * (withTangents ? 52 : withNormals ? 36 : 24);
    }
    // A tangent without a normal has no kernel.
    auto* out = static_cast<uint8_t*>(destination);
    const Vector3f firstColumn = matrix.GetAxisX();
    // The same for every vertex, so it is built once outside the loop.
    const float tangent[4] = {firstColumn.x, firstColumn.y, firstColumn.z, -1.0f};
    for (size_t i = 0; i < count; ++i)
    {
        SpriteVertex vertex;
        std::memcpy(&vertex, begin + i * sizeof(SpriteVertex), sizeof(vertex));
        const Vector3f position = matrix.MultiplyPoint3(Vector3f(vertex.position[0], vertex.position[1], vertex.position[2]));
        out = Store(out, &position, 12);
        out = Store(out, &color, 4);
        out = Store(out, vertex.uv, 8);
        out = Store(out, tangent, 16);
    }
    return count * 40;
}
