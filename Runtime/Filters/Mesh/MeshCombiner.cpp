/*
 * Joins many mesh instances into one target mesh, in two passes that must see the same instance
 * list in the same order. The vertex pass sizes one layout wide enough for the valid instances,
 * clears the target and writes each instance's channels behind those of the one before, then joins
 * bone data if there is any. The index pass shifts each submesh's triangles by the vertex counts
 * before it, or by an offset stored in the instance, and stores them as 16-bit indices. Both
 * passes skip instances by the same validity test, which is what keeps indices and vertices in
 * step. CombineMeshes filters its input with warnings and then runs both; each pass can also be
 * called alone.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <xmmintrin.h>
#include <emmintrin.h>

namespace
{
// Serves two purposes: the tolerance for classifying a matrix's scale, and the shortest length
// that Normalized will divide by.
constexpr float kScaleEpsilon = 1e-5f;
// The code walks from the first to the last of these by adding one and indexes arrays with the
// result, so the four texture-coordinate channels must keep consecutive numbers.
constexpr int kFirstTexCoord = kShaderChannelTexCoord0;
constexpr int kLastTexCoord = kShaderChannelTexCoord3;

// The attribute has the compiler check the arguments against the format: the format is parameter 3
// and its values start at parameter 4.
void Report(uint32_t mode, const Object* about, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Formats into a fixed buffer, so a message longer than 511 characters is cut off, not overrun.
// The file and line passed on are those of this function, not of its caller; a null object is
// logged with instance ID 0.
void Report(uint32_t mode, const Object* about, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogMessage(buffer, 0, __FILE__, __LINE__, mode, about != nullptr ? about->GetInstanceID() : 0, 0, 0);
}

void ReportTargetInInput(const Mesh& target)
{
    Report(kLogError, &target, "Cannot combine into a mesh that is also in the CombineInstances input: %s",
           target.GetName());
}

// The channels whose values a mesh holds on the CPU (a released mesh keeps its layout only).
uint32_t CPUChannels(const Mesh& mesh)
{
    return mesh.GetVertexData().GetDataPtr() != nullptr ? mesh.GetAvailableChannels() : 0;
}

// Accepts a null mesh and answers false, so an optional channel mesh can be passed without a test.
bool HasCPUChannel(const Mesh* mesh, int channel)
{
    return mesh != nullptr && ((CPUChannels(*mesh) >> channel) & 1u) != 0;
}

// Where an instance's channel comes from: its channel mesh when that mesh has the channel.
const Mesh& GetCombineChannelSource(const CombineInstance& instance, int channel)
{
    // The fallback is returned without a check that it has the channel, so callers must still test
    // the result. The instance's mesh must not be null. A valid instance has equal vertex counts
    // in both meshes, so one count fits whichever is returned.
    return HasCPUChannel(instance.channelMesh, channel) ? *instance.channelMesh : *instance.mesh;
}

// A channel's components as floats: the stored bytes when they are floats of at least the
// dimension asked for, else a converted copy in the scratch array. Null data for an absent channel.
struct FloatChannel
{
    // Points either into the mesh's own stream or into a caller's scratch array, and owns neither.
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    int dimension = 0;
};

// The stored floats of a channel of at least the dimension, or nothing.
FloatChannel DirectFloatChannel(const Mesh& mesh, int channel, int minimumDimension)
{
    if (!HasCPUChannel(&mesh, channel))
        return {};
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // Extra components are accepted because the caller steps by the stride: a 4-float channel can
    // serve a request for 3.
    if (info.format != kChannelFormatFloat || info.dimension < minimumDimension)
        return {};
    return {data.GetChannelPointer(channel), data.GetChannelStride(channel), info.dimension};
}

// A converted result points into the scratch array, so it lasts only until the next read through
// the same array. Callers finish writing one channel before they read another.
FloatChannel ReadFloatChannel(const Mesh& mesh, int channel, int minimumDimension, dynamic_array<float>& scratch)
{
    const FloatChannel direct = DirectFloatChannel(mesh, channel, minimumDimension);
    // Empty data from the direct read has two meanings. Without the channel there is nothing to
    // convert and the empty result is the answer; with it, the format or dimension did not fit and
    // the conversion below runs.
    if (direct.data != nullptr || !HasCPUChannel(&mesh, channel))
        return direct;
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // Keeps the wider of the two dimensions. A non-float channel of 2 components read with a
    // minimum of 3 gives 3 floats per vertex and a stride of 12; one of 4 components gives a
    // stride of 16.
    const int dimension = std::max<int>(info.dimension, minimumDimension);
    const uint32_t count = mesh.GetVertexCount();
    // Clearing first makes the resize set every float to zero, not just those added since the last
    // use, so no values of an earlier channel linger in components the source lacks.
    scratch.clear();
    scratch.resize(size_t(count) * size_t(dimension), 0.0f);
    // The wrapper presents the scratch floats as a one-channel vertex block, so that the general
    // channel copy does the format conversion. The memory still belongs to the scratch array.
    VertexData wrapped = VertexData::WrapArray(scratch.data(), count, channel,
                                               {kChannelFormatFloat, uint8_t(dimension)});
    VertexData::CopyChannelsTo(count, 1u << channel, data, wrapped);
    wrapped.ReleaseWrapped();
    return {reinterpret_cast<const uint8_t*>(scratch.data()), uint32_t(dimension) * 4, dimension};
}

// The target's channel: vertex 0's element and the stream stride.
struct TargetChannel
{
    uint8_t* data = nullptr;
    uint32_t stride = 0;
};

TargetChannel GetTargetChannel(VertexData& data, int channel)
{
    return {data.GetChannelPointer(channel), data.GetChannelStride(channel)};
}

// The bytes count covers one element and may be smaller than either stride, so the channels
// interleaved between elements stay untouched.
void CopyStrided(const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
                 uint32_t bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, source += sourceStride, destination += destinationStride)
        std::memcpy(destination, source, bytes);
}

void FillStrided(uint8_t* destination, uint32_t stride, const void* value, uint32_t bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, destination += stride)
        std::memcpy(destination, value, bytes);
}

// A vector no longer than the epsilon gives a default vector, which avoids dividing by a length
// near zero.
Vector3f Normalized(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kScaleEpsilon ? v / length : Vector3f();
}

// How directions (normals, tangents) follow an instance's matrix: by its 3x3 when it does not
// scale, by the 3x3 over its scale when it scales uniformly, else by the inverse transpose with
// the results normalised.
struct DirectionTransform
{
    Matrix4x4f matrix;
    bool normalize = false;
};

// Only the 3x3 part is changed; the translation stays in the matrix but plays no part in placing
// directions. With a uniform scale of 2 the first axis has length 2, so the nine values are
// multiplied by 0.5 and a pure rotation is left, which needs no normalising per vertex.
DirectionTransform MakeDirectionTransform(const Matrix4x4f& m)
{
    DirectionTransform result;
    result.matrix = m;
    const int kind = m.ClassifyScale(kScaleEpsilon);
    if (kind == 1)
    {
        // One axis is enough to measure the scale, since this branch is for matrices whose three
        // axes scale alike.
        const float scale = 1.0f / Magnitude(m.GetAxisX());
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                result.matrix.Get(row, column) *= scale;
    }
    else if (kind == 2)
    {
        result.normalize = true;
        // A degenerate matrix has no inverse: its directions go through the 3x3 and are normalised.
        Matrix4x4f inverse;
        if (Matrix4x4f::Invert(m, inverse))
        {
            // Reading the inverse with row and column swapped transposes it. For a scale of (2, 1,
            // 1) the result scales by (0.5, 1, 1), so a normal along (1, 1, 0) turns to (0.5, 1,
            // 0) and stays perpendicular to the stretched surface; its length changes, hence the
            // normalising.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    result.matrix.Get(row, column) = inverse.Get(column, row);
        }
    }
    return result;
}

// Moves three floats per element and leaves a fourth alone, so a tangent's w has to be copied
// separately. Without normalising, the whole run goes to the strided routine in one call.
void TransformDirections(const DirectionTransform& t, const uint8_t* source, uint32_t sourceStride,
                         uint8_t* destination, uint32_t destinationStride, uint32_t count)
{
    if (!t.normalize)
    {
        TransformDirections3x3Strided(t.matrix, source, sourceStride, destination, destinationStride, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, source += sourceStride, destination += destinationStride)
    {
        Vector3f v;
        // Copied through a local because a stream element need not be aligned for a Vector3f.
        std::memcpy(&v, source, sizeof(v));
        const Vector3f result = Normalized(t.matrix.MultiplyVector3(v));
        std::memcpy(destination, &result, sizeof(result));
    }
}

// Three floats in and out of the low lanes, reading and writing exactly twelve bytes: vertex
// streams are strided and unaligned, and the last element may end the block.
inline __m128 Load3(const uint8_t* p)
{
    // Loads x and y as one 8-byte value, then z on its own; the lanes end up as x, y, z, 0. A
    // plain 16-byte load would read four bytes beyond the element.
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    return _mm_movelh_ps(xy, _mm_load_ss(reinterpret_cast<const float*>(p + 8)));
}

inline void Store3(uint8_t* p, __m128 v)
{
    _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
    // Brings z down from the third lane to the lowest, the one a single-float store writes. The
    // fourth lane is dropped, so whatever the matrix sums leave there does not matter.
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// The matrix split into its four columns, each four consecutive floats, so that a product is a sum
// of columns weighted by x, y and z. The unaligned loads ask no 16-byte alignment of the matrix.
struct MatrixColumns
{
    __m128 c0, c1, c2, c3;
    explicit MatrixColumns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr())), c1(_mm_loadu_ps(m.GetPtr() + 4)), c2(_mm_loadu_ps(m.GetPtr() + 8)),
          c3(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
    // The sums in the order of Matrix4x4f::MultiplyVector3, so both give the same bits.
    __m128 Direction(__m128 v) const
    {
        const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
    }
    // Adding the fourth column applies the translation, which is all that separates a point from a
    // direction.
    __m128 Point(__m128 v) const { return _mm_add_ps(Direction(v), c3); }
};

// Positions and normals placed in one walk over both streams: the common static-batch case, where
// a separate walk per channel would read and write every vertex twice.
template <bool kNormalize>
void PlacePositionsAndNormals(const Matrix4x4f& points, const Matrix4x4f& directions, const FloatChannel& positions,
                              const FloatChannel& normals, TargetChannel positionsOut, TargetChannel normalsOut,
                              uint32_t count)
{
    // Two matrices are needed because points take the full transform while normals take the one
    // prepared by MakeDirectionTransform.
    const MatrixColumns m(points);
    const MatrixColumns d(directions);
    const uint8_t* p = positions.data;
    const uint8_t* n = normals.data;
    uint8_t* po = positionsOut.data;
    uint8_t* no = normalsOut.data;
    for (uint32_t i = 0; i < count; ++i)
    {
        const __m128 placed = m.Point(Load3(p));
        const __m128 turned = d.Direction(Load3(n));
        Store3(po, placed);
        // Decided at compile time, so the loop holds no test per vertex. The lanes go through an
        // aligned array so that the same Normalized is used as in TransformDirections.
        if constexpr (kNormalize)
        {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, turned);
            const Vector3f v = Normalized(Vector3f(lanes[0], lanes[1], lanes[2]));
            std::memcpy(no, &v, sizeof(v));
        }
        else
            Store3(no, turned);
        p += positions.stride;
        n += normals.stride;
        po += positionsOut.stride;
        no += normalsOut.stride;
    }
}

// Expands along the first row. The index pass uses only the sign: a scale of (-1, 1, 1) gives -1,
// which means the matrix mirrors.
float Determinant3x3(const Matrix4x4f& m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

// The combined layout of the valid instances: channels, formats, texture-coordinate dimensions,
// vertex and bind-pose totals.
struct CombinedLayout
{
    // Positions are in the layout from the start, so the target has them even when no instance
    // supplies any.
    uint32_t channels = kShaderChannelVertexMask;
    ChannelFormats formats = {};
    // Summed in 64 bits so that a long list cannot wrap the total to a small number before it is
    // compared with the vertex limit.
    uint64_t vertexCount = 0;
    uint64_t bindPoseCount = 0;
    bool skinned = false;
};

// Takes the union of the channels and the widest texture coordinates of the valid instances,
// starting from the default formats. Channels other than texture coordinates keep their default
// format, which is why the writers convert their sources to it.
CombinedLayout ComputeLayout(const CombineInstanceList& instances)
{
    CombinedLayout layout;
    std::memcpy(layout.formats, kDefaultChannelFormats, sizeof(ChannelFormats));
    int dimensions[kLastTexCoord + 1] = {};
    // Starting from the defaults means a dimension can grow but never fall below the default one.
    for (int c = kFirstTexCoord; c <= kLastTexCoord; ++c)
        dimensions[c] = kDefaultChannelFormats[c].dimension;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        layout.vertexCount += mesh.GetVertexCount();
        // The union of both meshes, matching GetCombineChannelSource, which can take each channel
        // from either of them.
        const uint32_t channels = CPUChannels(mesh) | (instance.channelMesh != nullptr ? CPUChannels(*instance.channelMesh) : 0);
        layout.channels |= channels;
        for (int c = kFirstTexCoord; c <= kLastTexCoord; ++c)
        {
            if ((channels >> c) & 1u)
                dimensions[c] = std::max<int>(dimensions[c], GetCombineChannelSource(instance, c).GetVertexData().GetChannel(c).dimension);
        }
        // Texture coordinates 0 stand in for missing lightmap coordinates that a scale-offset moves.
        const bool hasUV0 = (channels & kShaderChannelTexCoord0Mask) != 0;
        const int uv0Dimension = hasUV0 ? GetCombineChannelSource(instance, kFirstTexCoord).GetVertexData().GetChannel(kFirstTexCoord).dimension : 0;
        const UVScaleOffset* scaleOffsets[2] = {&instance.lightmapScaleOffset, &instance.realtimeLightmapScaleOffset};
        for (int i = 0; i < 2; ++i)
        {
            const int c = kShaderChannelTexCoord1 + i;
            // Adds a channel the instance lacks, because its scale-offset would otherwise have no
            // coordinates to act on. WriteTexCoords later fills it from coordinates 0 and applies
            // the scale-offset. With an identity scale-offset, this instance adds nothing.
            if (hasUV0 && ((channels >> c) & 1u) == 0 && !scaleOffsets[i]->IsIdentity())
            {
                layout.channels |= 1u << c;
                dimensions[c] = std::max(dimensions[c], uv0Dimension);
            }
        }
        if (!mesh.GetBoneWeights().empty() && !mesh.GetBindposes().empty())
            layout.skinned = true;
        // Counts the poses of meshes without bone weights too, because the vertex pass copies the
        // poses of every valid instance once the result is skinned.
        layout.bindPoseCount += mesh.GetBindposes().size();
    }
    for (int c = kFirstTexCoord; c <= kLastTexCoord; ++c)
    {
        if (c > kFirstTexCoord)
            dimensions[c] = std::max(dimensions[c], dimensions[c - 1]);
        layout.formats[c].dimension = uint8_t(std::min(dimensions[c], 4));
    }
    return layout;
}

// An instance without positions gets zeros, so its stretch of the target is still defined and the
// vertices after it keep their places.
void WritePositions(const CombineInstance& instance, uint32_t count, TargetChannel out, bool useMatrices,
                    dynamic_array<float>& scratch)
{
    const FloatChannel source =
        ReadFloatChannel(GetCombineChannelSource(instance, kShaderChannelVertex), kShaderChannelVertex, 3, scratch);
    if (source.data == nullptr)
    {
        const Vector3f zero;
        FillStrided(out.data, out.stride, &zero, sizeof(zero), count);
    }
    else if (useMatrices)
        TransformPoints3x4Strided(instance.transform, source.data, source.stride, out.data, out.stride, count);
    else
        CopyStrided(source.data, source.stride, out.data, out.stride, sizeof(Vector3f), count);
}

// Normals and tangents: three components placed like directions (a tangent's w is copied), or the
// default for a source without them.
void WriteDirections(const CombineInstance& instance, int channel, uint32_t count, TargetChannel out,
                     const DirectionTransform* transform, dynamic_array<float>& scratch)
{
    const int dimension = channel == kShaderChannelTangent ? 4 : 3;
    const FloatChannel source = ReadFloatChannel(GetCombineChannelSource(instance, channel), channel, dimension, scratch);
    // Another instance brought this channel into the layout, so this one must fill its share:
    // normals become (0, 1, 0) and tangents (1, 0, 0, 1).
    if (source.data == nullptr)
    {
        const float normal[3] = {0.0f, 1.0f, 0.0f};
        const float tangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        FillStrided(out.data, out.stride, dimension == 4 ? tangent : normal, uint32_t(dimension) * 4, count);
        return;
    }
    if (transform == nullptr)
    {
        CopyStrided(source.data, source.stride, out.data, out.stride, uint32_t(dimension) * 4, count);
        return;
    }
    TransformDirections(*transform, source.data, source.stride, out.data, out.stride, count);
    // The transform wrote 12 of the tangent's 16 bytes; this copies the remaining float, w, from
    // offset 12.
    if (dimension == 4)
        CopyStrided(source.data + 12, source.stride, out.data + 12, out.stride, 4, count);
}

void WriteTexCoords(const CombineInstance& instance, int channel, int dimension, uint32_t count, TargetChannel out,
                    dynamic_array<float>& scratch)
{
    // The nearest channel at or below this one that the instance has stands in for it.
    int from = channel;
    // Steps down until a channel is found: an instance with only coordinates 0 that must fill
    // coordinates 3 goes 3, 2, 1, 0. Falling below the first channel means it has no coordinates
    // at all, and zeros are written.
    while (from >= kFirstTexCoord && !HasCPUChannel(&GetCombineChannelSource(instance, from), from))
        --from;
    const uint32_t bytes = uint32_t(dimension) * 4;
    if (from < kFirstTexCoord)
    {
        for (uint32_t i = 0; i < count; ++i)
            std::memset(out.data + size_t(i) * out.stride, 0, bytes);
    }
    else
    {
        // A minimum of 1 lets float coordinates of any dimension be read in place; differences in
        // width are settled by the copy below.
        const FloatChannel source = ReadFloatChannel(GetCombineChannelSource(instance, from), from, 1, scratch);
        const uint32_t copied = uint32_t(std::min(source.dimension, dimension)) * 4;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t* element = out.data + size_t(i) * out.stride;
            std::memcpy(element, source.data + size_t(i) * source.stride, copied);
            // Zeroes the components the source lacks. A 2-float source in a 3-float target copies
            // 8 bytes and clears 4.
            if (copied < bytes)
                std::memset(element + copied, 0, bytes - copied);
        }
    }
    const UVScaleOffset* scaleOffset = channel == kShaderChannelTexCoord1   ? &instance.lightmapScaleOffset
                                       : channel == kShaderChannelTexCoord2 ? &instance.realtimeLightmapScaleOffset
                                                                            : nullptr;
    // The scale-offset works on two floats, so a narrower channel is left as it is. Only
    // coordinates 1 and 2 have one.
    if (scaleOffset == nullptr || dimension < 2 || scaleOffset->IsIdentity())
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        float uv[2];
        uint8_t* element = out.data + size_t(i) * out.stride;
        std::memcpy(uv, element, sizeof(uv));
        // Works on the target's copy, so the source mesh and any other channel filled from the
        // same coordinates are unaffected. With x = 0.25 and z = 0.5, a u of 0.5 becomes 0.625.
        uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
        uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
        std::memcpy(element, uv, sizeof(uv));
    }
}

void WriteColors(const CombineInstance& instance, uint32_t count, TargetChannel out,
                 dynamic_array<ColorRGBA32>& scratch)
{
    const Mesh& source = GetCombineChannelSource(instance, kShaderChannelColor);
    // White is the fill for instances without colours, when another instance has brought the
    // channel in.
    if (!HasCPUChannel(&source, kShaderChannelColor))
    {
        const ColorRGBA32 white(255, 255, 255, 255);
        FillStrided(out.data, out.stride, &white, sizeof(white), count);
        return;
    }
    scratch.resize_uninitialized(count);
    source.GetColors32(scratch.data());
    CopyStrided(reinterpret_cast<const uint8_t*>(scratch.data()), sizeof(ColorRGBA32), out.data, out.stride,
                sizeof(ColorRGBA32), count);
}
} // namespace

// The shared gate of both passes and of the layout. Changing it changes which instances take up
// vertices, so all of them must go on using this one test. It reports nothing; CombineMeshes gives
// the reasons.
bool IsValidCombineInstance(const CombineInstance& instance)
{
    const Mesh* mesh = instance.mesh;
    if (mesh == nullptr || mesh->GetVertexData().GetDataPtr() == nullptr)
        return false;
    if (instance.subMeshIndex < 0 || uint32_t(instance.subMeshIndex) >= mesh->GetSubMeshCount())
        return false;
    return instance.channelMesh == nullptr || instance.channelMesh->GetVertexCount() == mesh->GetVertexCount();
}

// Bad instances are skipped with a warning, but an unreadable target or a target among its own
// inputs ends the whole call. Since the list is filtered first, submeshes are numbered by accepted
// instance: if the second of three is rejected, the third becomes submesh 1.
void CombineMeshes(const CombineInstanceList& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.IsReadable())
    {
        Report(kLogError, &target, "Cannot combine into mesh that does not allow access: %s", target.GetName());
        return;
    }
    CombineInstanceList accepted(kMemTempAlloc);
    accepted.reserve(instances.size());
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& instance = instances[i];
        const Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
        {
            Report(kLogScriptingWarning, &target, "Combine mesh instance %zu is null.", i);
            continue;
        }
        if (mesh == &target)
        {
            ReportTargetInInput(target);
            return;
        }
        if (instance.subMeshIndex < 0 || uint32_t(instance.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            Report(kLogScriptingWarning, mesh, "Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                   mesh->GetName());
            continue;
        }
        if (!mesh->IsReadable())
        {
            Report(kLogScriptingWarning, mesh, "Cannot combine mesh that does not allow access: %s", mesh->GetName());
            continue;
        }
        // A mesh without vertices adds nothing, so it is dropped without a warning.
        if (mesh->GetVertexCount() == 0)
            continue;
        // Catches what the tests above let through, such as a channel mesh whose vertex count
        // differs.
        if (!IsValidCombineInstance(instance))
        {
            Report(kLogScriptingWarning, mesh, "Cannot combine mesh: %s", mesh->GetName());
            continue;
        }
        accepted.push_back(instance);
    }
    const std::string name = target.GetName();
    if (!StaticBatchingCombineVertices(accepted, name.c_str(), target, useMatrices))
        return;
    // Passing false bases the indices on running vertex totals, which match the order in which the
    // vertex pass has just laid the vertices down.
    StaticBatchingCombineIndices(accepted, target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.ConvertUnsupportedVertexFormats();
}

bool StaticBatchingCombineVertices(const CombineInstanceList& instances, const char* name, Mesh& target,
                                   bool useMatrices)
{
    // Clearing a target that is also a source would pull its vertices from under the copy.
    for (const CombineInstance& instance : instances)
    {
        if (IsValidCombineInstance(instance) && (instance.mesh == &target || instance.channelMesh == &target))
        {
            ReportTargetInInput(target);
            return false;
        }
    }
    const CombinedLayout layout = ComputeLayout(instances);
    // Indices are 16 bits: a larger mesh would wrap them onto the wrong vertices.
    if (layout.vertexCount > Mesh::kMaxVertexCount)
    {
        Report(kLogError, &target, "Cannot combine into mesh %s: %llu vertices are more than a mesh can hold (%u).",
               target.GetName(), static_cast<unsigned long long>(layout.vertexCount), Mesh::kMaxVertexCount);
        return false;
    }
    const uint32_t total = uint32_t(layout.vertexCount);
    // Copied before the clear because the caller's pointer may refer to the target's own name.
    const std::string targetName = name != nullptr ? name : "";

    target.Clear(true);
    target.ResizeVerticesWithFormats(total, layout.channels, layout.channels, layout.formats);
    target.SetName(targetName.c_str());
    VertexData& vertices = target.GetWritableSharedData().vertexData;

    dynamic_array<float> scratch(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colorScratch(kMemTempAlloc);
    uint32_t first = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const uint32_t count = instance.mesh->GetVertexCount();
        // Finds where the current instance starts in a channel. It captures the running vertex
        // number by reference, so it follows the loop: after an instance of 100 vertices, a
        // channel with stride 32 continues at byte 3200. Call it only for channels in the layout.
        auto at = [&](int channel) {
            TargetChannel out = GetTargetChannel(vertices, channel);
            out.data += size_t(first) * out.stride;
            return out;
        };
        const bool directions = (layout.channels & (kShaderChannelNormalMask | kShaderChannelTangentMask)) != 0;
        const DirectionTransform transform = useMatrices && directions ? MakeDirectionTransform(instance.transform)
                                                                       : DirectionTransform();
        // A null transform tells WriteDirections to copy the directions unchanged.
        const DirectionTransform* placed = useMatrices ? &transform : nullptr;
        bool normalsDone = false;
        if (useMatrices && (layout.channels & kShaderChannelNormalMask))
        {
            // The joint walk needs both streams as stored floats. Two converted channels could not
            // share the one scratch array, so if either needs conversion both take the separate
            // writers below.
            const FloatChannel positions = DirectFloatChannel(GetCombineChannelSource(instance, kShaderChannelVertex),
                                                              kShaderChannelVertex, 3);
            const FloatChannel normals =
                DirectFloatChannel(GetCombineChannelSource(instance, kShaderChannelNormal), kShaderChannelNormal, 3);
            if (positions.data != nullptr && normals.data != nullptr)
            {
                auto place = transform.normalize ? &PlacePositionsAndNormals<true> : &PlacePositionsAndNormals<false>;
                place(instance.transform, transform.matrix, positions, normals, at(kShaderChannelVertex),
                      at(kShaderChannelNormal), count);
                normalsDone = true;
            }
        }
        if (!normalsDone)
            WritePositions(instance, count, at(kShaderChannelVertex), useMatrices, scratch);
        if ((layout.channels & kShaderChannelNormalMask) && !normalsDone)
            WriteDirections(instance, kShaderChannelNormal, count, at(kShaderChannelNormal), placed, scratch);
        if (layout.channels & kShaderChannelTangentMask)
            WriteDirections(instance, kShaderChannelTangent, count, at(kShaderChannelTangent), placed, scratch);
        for (int c = kFirstTexCoord; c <= kLastTexCoord; ++c)
        {
            if ((layout.channels >> c) & 1u)
                WriteTexCoords(instance, c, layout.formats[c].dimension, count, at(c), scratch);
        }
        if (layout.channels & kShaderChannelColorMask)
            WriteColors(instance, count, at(kShaderChannelColor), colorScratch);
        first += count;
    }
    // Runs once, after the last instance, because WriteColors stores the colours of all instances
    // in plain ColorRGBA32 order.
    if (layout.channels & kShaderChannelColorMask)
        target.ConvertColorsToDeviceOrder(true);

    if (layout.skinned)
    {
        dynamic_array<BoneInfluence> weights(kMemTempAlloc);
        // Filled with default influences, which remain for the vertices of meshes that have no
        // weights or fewer weights than vertices.
        weights.resize(total, BoneInfluence());
        dynamic_array<Matrix4x4f> bindPoses(kMemTempAlloc);
        bindPoses.resize_uninitialized(size_t(layout.bindPoseCount));
        dynamic_array<uint32_t>& hashes = target.GetBoneNameHashes();
        hashes.clear();
        hashes.resize(size_t(layout.bindPoseCount), 0u);
        uint32_t vertex = 0;
        uint32_t offset = 0;
        for (const CombineInstance& instance : instances)
        {
            if (!IsValidCombineInstance(instance))
                continue;
            Mesh& mesh = *instance.mesh;
            const dynamic_array<BoneInfluence>& source = mesh.GetBoneWeights();
            const uint32_t count = mesh.GetVertexCount();
            for (uint32_t i = 0; i < count && i < source.size(); ++i)
            {
                BoneInfluence& influence = weights[vertex + i];
                influence = source[i];
                // Bone numbers count from the start of their own mesh's poses, so they move by the
                // poses already placed. After a mesh with 20 poses, bone 3 of the next becomes 23.
                for (int32_t& bone : influence.boneIndex)
                    bone += int32_t(offset);
            }
            const dynamic_array<Matrix4x4f>& poses = mesh.GetBindposes();
            std::copy(poses.begin(), poses.end(), bindPoses.begin() + offset);
            const dynamic_array<uint32_t>& names = mesh.GetBoneNameHashes();
            // Names are copied only when there is one for each pose; otherwise that range keeps
            // the zeros set above, and the following meshes still line up.
            if (names.size() == poses.size())
                std::copy(names.begin(), names.end(), hashes.begin() + offset);
            // Advances for every valid instance, with or without weights, to stay in step with the
            // pose total in the layout.
            offset += uint32_t(poses.size());
            vertex += count;
        }
        target.SetBindposes(bindPoses.data(), uint32_t(bindPoses.size()));
        target.SetBoneWeights(weights.data(), total);
        const Mesh* first = instances.empty() ? nullptr : instances[0].mesh;
        target.SetRootBoneNameHash(first != nullptr ? first->GetRootBoneNameHash() : 0);
    }
    target.MarkDataDirty(layout.channels, false);
    return true;
}

// Called with running totals, it needs the same list that was given to the vertex pass. The result
// is false if an index does not fit or the target rejects a triangle list.
bool StaticBatchingCombineIndices(const CombineInstanceList& instances, Mesh& target, bool mergeSubMeshes,
                                  bool useInstanceVertexOffsets)
{
    size_t capacity = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const SubMesh& subMesh = instance.mesh->GetSubMesh(uint32_t(instance.subMeshIndex));
        const size_t n = std::max(subMesh.indexCount, subMesh.triangleListIndexCount);
        capacity = mergeSubMeshes ? capacity + n : std::max(capacity, n);
    }
    // All indices are gathered before the target changes, so a refusal leaves it as it was. The
    // array grows with what the fetch returns: a strip's triangle list is longer than its indices.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.reserve(capacity + 1);
    dynamic_array<uint32_t> starts(kMemTempAlloc);
    // One entry more than there are instances, so the length of list j is starts[j + 1] -
    // starts[j], even for the last.
    starts.resize_uninitialized(instances.size() + 1);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    int64_t running = 0;
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const CombineInstance& instance = instances[j];
        // Recorded before the validity test, so a skipped instance gets an empty range instead of
        // an unset one.
        starts[j] = uint32_t(indices.size());
        if (!IsValidCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        // In 64 bits, so that adding a large or negative offset cannot wrap back into the valid
        // range before the test below.
        const int64_t base = useInstanceVertexOffsets ? int64_t(instance.vertexOffset) : running;
        running += mesh.GetVertexCount();
        mesh.GetSubMeshTriangles(triangles, uint32_t(instance.subMeshIndex));
        // A stored list may end in a partial triangle; it would shift every reversed triangle.
        const size_t count = triangles.size() - triangles.size() % 3;
        // A mirroring matrix turns every triangle inside out; reversing the list turns them back.
        const bool mirrored = Determinant3x3(instance.transform) < 0.0f;
        const size_t first = indices.size();
        indices.resize_uninitialized(first + count);
        for (size_t i = 0; i < count; ++i)
        {
            // Reading from the back turns 0 1 2, 3 4 5 into 5 4 3, 2 1 0: the same triangles, in
            // opposite order, each with its winding flipped.
            const int64_t index = base + int64_t(triangles[mirrored ? count - 1 - i : i]);
            if (index < 0 || index > int64_t(Mesh::kMaxVertexCount))
            {
                Report(kLogError, &target, "Cannot combine into mesh %s: index %lld does not fit 16 bits.",
                       target.GetName(), static_cast<long long>(index));
                return false;
            }
            indices[first + i] = uint16_t(index);
        }
    }
    starts[instances.size()] = uint32_t(indices.size());

    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1, false);
        return target.SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    }
    // One submesh for each entry in the list, including skipped ones, which become empty. Submesh
    // j therefore still belongs to instance j.
    target.SetSubMeshCount(uint32_t(instances.size()), false);
    bool all = true;
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const uint32_t count = starts[j + 1] - starts[j];
        // The loop goes on after a failure, so the remaining submeshes are still set; the result
        // is true only if all succeeded.
        all &= target.SetTriangles(indices.data() + starts[j], count, uint32_t(j), kPrimitiveTriangles,
                                   Mesh::kSource16Bit);
    }
    return all;
}
