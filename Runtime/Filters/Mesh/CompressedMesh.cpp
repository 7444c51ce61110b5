/*
 * Packs the vertex channels, indices and skin weights of a mesh into bit vectors and rebuilds the
 * mesh from them. PackedBitVector does the quantising: floats become integers across the range of
 * their values, integers take the width of the largest one, and rotations take 32 bits each.
 * CompressedMesh::Compress fills one vector per kind of data, and a vector without items tells
 * Decompress that the channel is absent. Decompress works out the vertex layout, runs IsConsistent
 * and CanDecode, and only then changes the mesh, since the unpackers write without checking their
 * destination. The skin weights are a variable-length stream, so the encoder and WalkSkinStream
 * must agree on where each vertex ends.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A 16-bit index buffer this long is more than any mesh draws; a longer stored count is damage,
// and with zero bits per item nothing else bounds it.
constexpr uint32_t kMaxCompressedIndexCount = 1u << 24;

// The largest value of that width, 31 for 5 bits. Shifting a 64-bit value by 64 is undefined,
// hence the separate case.
uint64_t ItemMask(int bits)
{
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

// Appends items of `bits` bits, least significant first, into a zeroed byte array.
class BitWriter
{
public:
    BitWriter(uint8_t* data, int bits) : m_Data(data), m_Bits(bits) {}
    // Fewer than 8 bits are pending between calls, so an item of up to 32 bits always fits the
    // accumulator. With 5-bit items, 3 and then 7 make 3 + (7 << 5) = 227: that byte goes out and
    // 2 bits stay pending.
    void Write(uint64_t value)
    {
        m_Accumulator |= (value & ItemMask(m_Bits)) << m_Pending;
        m_Pending += m_Bits;
        while (m_Pending >= 8)
        {
            *m_Data++ = uint8_t(m_Accumulator);
            m_Accumulator >>= 8;
            m_Pending -= 8;
        }
    }
    // Call once after the last item, or up to 7 bits are lost. With nothing pending it must not
    // write, as m_Data may then stand one past the end of the array.
    void Flush()
    {
        if (m_Pending > 0)
            *m_Data = uint8_t(m_Accumulator);
    }

private:
    uint8_t* m_Data;
    int m_Bits;
    uint64_t m_Accumulator = 0;
    int m_Pending = 0;
};

// Items read in order from a bit position: 32 bits are loaded at a time into a 64-bit window, so
// an item of up to 32 bits costs a shift and a mask. Past the end of the bytes it reads zeros.
class BitReader
{
public:
    // Starts in the middle of a byte if need be: item 3 of 10-bit items begins at bit 30, which is
    // byte 3 with 6 bits to skip. A position past the data starts at the end and reads zeros.
    BitReader(const uint8_t* data, size_t size, uint64_t bitPosition, int bits)
        : m_Bits(bits), m_Mask(ItemMask(bits)), m_End(data + size)
    {
        const uint64_t byte = bitPosition >> 3;
        m_Next = byte < size ? data + byte : m_End;
        const int skip = int(bitPosition & 7);
        if (skip != 0)
        {
            Refill();
            m_Window >>= skip;
            m_Available -= skip;
        }
    }

    // A refill happens only with fewer than m_Bits bits left, so at most 31 are in the window and
    // another 32 still fit. The bits above m_Available are zero, which lets Refill simply OR new
    // ones in.
    uint32_t Read()
    {
        if (m_Available < m_Bits)
            Refill();
        const uint32_t value = uint32_t(m_Window & m_Mask);
        m_Window >>= m_Bits;
        m_Available -= m_Bits;
        return value;
    }

private:
    void Refill()
    {
        // The four-byte load takes the machine's byte order, which on a little-endian processor is
        // the order BitWriter emits. It is used only while four whole bytes remain.
        if (m_Next + 4 <= m_End)
        {
            uint32_t word;
            std::memcpy(&word, m_Next, 4);
            m_Next += 4;
            m_Window |= uint64_t(word) << m_Available;
            m_Available += 32;
            return;
        }
        // The last one to three bytes are added singly, so that nothing beyond m_End is read.
        while (m_Next < m_End && m_Available <= 56)
        {
            m_Window |= uint64_t(*m_Next++) << m_Available;
            m_Available += 8;
        }
        // Nothing left: the missing bits read as zeros.
        if (m_Available < m_Bits)
            m_Available = m_Bits;
    }

    int m_Bits;
    uint64_t m_Mask;
    const uint8_t* m_Next;
    const uint8_t* m_End;
    uint64_t m_Window = 0;
    // Count of unread bits in m_Window.
    int m_Available = 0;
};

// Uses the smallest width that holds the largest value: a maximum of 300 needs 9 bits, so 100 such
// items take 113 bytes. If all values are 0 the width is 0 and no data is stored, only the count.
template <class Int>
void PackIntegers(PackedBitVector& vector, const Int* values, int count)
{
    vector.m_NumItems = count > 0 ? uint32_t(count) : 0;
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    int bits = 0;
    // The test for 32 comes first because shifting a 32-bit value by 32 is undefined.
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data.clear();
    vector.m_Data.resize((size_t(bits) * vector.m_NumItems + 7) / 8, 0);
    if (bits == 0)
        return;
    BitWriter writer(vector.m_Data.data(), bits);
    for (int i = 0; i < count; ++i)
        writer.Write(values[i]);
    writer.Flush();
}

// Writes m_NumItems values, so the destination must have room for the stored count. Values wider
// than Int lose their upper bits.
template <class Int>
void UnpackIntegers(const PackedBitVector& vector, Int* destination)
{
    const int bits = vector.m_BitSize;
    if (bits == 0)
    {
        for (uint32_t i = 0; i < vector.m_NumItems; ++i)
            destination[i] = Int(0);
        return;
    }
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), 0, bits);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        destination[i] = Int(reader.Read());
}

// The byte array can end at any offset and the bit size is a single byte, so each is followed by
// an alignment. Calls and their order define the stored layout.
template <class TransferFunction>
void TransferPackedData(TransferFunction& transfer, PackedBitVector& vector)
{
    transfer.Transfer(vector.m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(vector.m_BitSize, "m_BitSize");
    transfer.Align();
}

// The chunk stride counts bytes while the item index counts floats, which allows a channel inside
// interleaved vertices to be addressed.
float FloatAt(const float* base, int chunkStride, int chunk, int item)
{
    const float* p = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(base) + size_t(chunkStride) * chunk);
    float v;
    std::memcpy(&v, p + item, 4);
    return v;
}

// z from x and y of a unit vector, with its sign; x and y renormalised when they overshoot.
inline void RebuildUnitZ(float& x, float& y, float& z, bool positive)
{
    // For x = 0.6 and y = 0 this is 0.64, so z = 0.8. Quantised x and y can exceed unit length:
    // 0.8 and 0.61 give -0.0121, whose root would be NaN, so the pair is scaled back to length 1
    // with z at 0.
    const float zz = (1.0f - x * x) - y * y;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y + 0.0f);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (!positive)
        z = -z;
}
// Normals (signs: z) and tangents (signs: z, then w): x and y are unpacked straight into the
// channel, z and w follow from them in place.
void DecodeUnitVectors(Mesh& mesh, int channel, const PackedBitVector& xy, const PackedBitVector& signVector, uint32_t v)
{
    const bool tangent = channel == kShaderChannelTangent;
    const size_t signsPerVertex = tangent ? 2 : 1;
    dynamic_array<uint32_t> signs(kMemTempAlloc);
    // UnpackInts fills as many entries as the sign vector claims; IsConsistent has already made
    // that equal to this size.
    signs.resize(size_t(v) * signsPerVertex);
    signVector.UnpackInts(signs.data());
    StrideIterator view = mesh.GetChannelView(channel, kChannelFormatFloat, tangent ? 4 : 3);
    if (!view)
        return;
    // The channel's own stride spaces the pairs, so each x and y lands at the start of its vertex
    // element, where the loop picks it up again.
    xy.UnpackFloats(reinterpret_cast<float*>(view.pointer), 2, int(view.stride), 0, int(v));
    for (uint32_t i = 0; i < v; ++i)
    {
        float e[4];
        uint8_t* element = view.pointer + size_t(i) * view.stride;
        std::memcpy(e, element, 8);
        RebuildUnitZ(e[0], e[1], e[2], signs[size_t(i) * signsPerVertex] != 0);
        e[3] = tangent && signs[size_t(i) * 2 + 1] != 0 ? 1.0f : -1.0f;
        // A normal gets 12 bytes: the w computed above belongs to tangents, and writing it would
        // overrun the three-float element.
        std::memcpy(element, e, tangent ? 16 : 12);
    }
}
enum SkinStepEnd
{
    // The weights reached 31: the vertex's other slots are empty.
    kSkinVertexFull,
    // The third weight: the fourth is the remainder, with the next bone index.
    kSkinFourthImplied,
    // The total is still below 31 after the first or second weight, so the same vertex goes on.
    kSkinNextSlot,
};

// Walks the stored skin weights as the decoder takes them: each weight fills the next slot of the
// current vertex with the next bone index. False, before visiting it, for a step that would pass
// the vertices or the bone indices.
template <class Visit>
bool WalkSkinStream(const dynamic_array<uint32_t>& weights, uint64_t vertexCount, uint64_t boneCount, Visit&& visit)
{
    // Weights 20, 11, 10, 10, 5 show the walk. The first two reach 31 and finish vertex 0 with
    // bone entries 0 and 1. The next three total 25 in slots 0 to 2, so vertex 1 takes entries 2
    // to 4, and its fourth weight is the remaining 6 with entry 5.
    uint64_t vertex = 0;
    uint64_t bone = 0;
    int slot = 0;
    uint32_t total = 0;
    for (uint32_t w : weights)
    {
        if (vertex >= vertexCount || bone >= boneCount)
            return false;
        total += w;
        // Reaching 31 is tested first: a third weight that completes the total leaves no fourth
        // influence and uses no extra bone index.
        const SkinStepEnd end = total >= 31 ? kSkinVertexFull : slot == 2 ? kSkinFourthImplied : kSkinNextSlot;
        // The implied fourth influence reads one bone index beyond the current one, so that one
        // must exist too.
        if (end == kSkinFourthImplied && bone + 1 >= boneCount)
            return false;
        visit(size_t(vertex), slot, size_t(bone), w, total, end);
        if (end == kSkinNextSlot)
        {
            ++slot;
            ++bone;
            continue;
        }
        ++vertex;
        slot = 0;
        total = 0;
        // Steps over the bone index just used, and over the fourth influence's index when that was
        // implied.
        bone += end == kSkinVertexFull ? 1 : 2;
    }
    // A stream that ends before the last vertex is accepted, as are bone indices left over.
    return true;
}
} // namespace

// Maps each value to the nearest of the 2^bitSize steps between the smallest and the largest
// value. With 8 bits and values from -5 to 5, a 0 becomes 128 and decodes to about 0.02. The
// stride is in bytes, and the result replaces what the vector held.
void PackedBitVector::PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                 bool widenByRange)
{
    // NaN fails both comparisons below and so does not affect the range.
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float v = FloatAt(values, chunkStride, c, i);
            if (v < minimum)
                minimum = v;
            if (v > maximum)
                maximum = v;
        }
    }
    m_Range = maximum - minimum;
    // Adjusts the width so that the step size stays about the same whatever the range: for 8 bits,
    // a range of 5 adds 3 and gives 11 bits, while a range of 0.25 takes away 2 and gives 6.
    if (m_Range > 0.0f && widenByRange)
        bitSize += int(std::ceil(std::log2(m_Range)));
    // A tiny range can widen below zero bits: nothing is lost at zero, and nothing is stored.
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal values need no bits, since m_Start alone restores them. This comes after the widening
    // and clamping so that it overrides both.
    if (minimum == maximum)
        bitSize = 0;
    m_Start = minimum;
    const int items = itemsPerChunk > 0 && chunkCount > 0 ? itemsPerChunk * chunkCount : 0;
    m_NumItems = uint32_t(items);
    m_BitSize = uint8_t(bitSize);
    m_Data.clear();
    m_Data.resize((size_t(bitSize) * m_NumItems + 7) / 8, 0);
    if (bitSize == 0)
        return;
    // Quantised in double precision and clamped: in single precision the top value of 24 bits
    // and more rounds up past the largest item and wraps to 0.
    const double top = double(ItemMask(bitSize));
    // Equal values have returned above with zero bits, so this does not divide by a zero range.
    const double scale = 1.0 / double(m_Range);
    BitWriter writer(m_Data.data(), bitSize);
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            double x = (double(FloatAt(values, chunkStride, c, i)) - double(m_Start)) * scale;
            // The negated test sends NaN to 0 along with anything below the range.
            if (!(x >= 0.0))
                x = 0.0;
            x = std::min(x, 1.0);
            const uint64_t q = std::min<uint64_t>(uint64_t(x * top + 0.5), uint64_t(top));
            writer.Write(q);
        }
    }
    writer.Flush();
}

void PackedBitVector::UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem,
                                   int chunkCount) const
{
    // Also keeps the division below from dividing by zero.
    if (itemsPerChunk <= 0)
        return;
    if (chunkCount == -1)
        chunkCount = int(m_NumItems / uint32_t(itemsPerChunk));
    double scale = double(m_Range);
    // At zero bits the mask is 0 and would be a zero divisor; each item then counts as 0 and
    // decodes to m_Start.
    if (m_BitSize != 0)
        scale /= double(ItemMask(m_BitSize));
    const int bits = m_BitSize;
    const double start = double(m_Start);
    // firstItem counts single floats, not chunks. The substitute width of 1 only sets the reader
    // up, since nothing is read from it at zero bits.
    BitReader reader(m_Data.data(), m_Data.size(), uint64_t(firstItem) * uint64_t(bits), bits == 0 ? 1 : bits);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    for (int c = 0; c < chunkCount; ++c, out += chunkStride)
    {
        float* chunk = reinterpret_cast<float*>(out);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = bits == 0 ? 0 : reader.Read();
            const float value = float(scale * double(q) + start);
            std::memcpy(chunk + i, &value, 4);
        }
    }
}

void PackedBitVector::PackInts(const uint32_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::PackInts(const uint16_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::UnpackInts(uint32_t* destination) const
{
    UnpackIntegers(*this, destination);
}

void PackedBitVector::UnpackInts(uint16_t* destination) const
{
    UnpackIntegers(*this, destination);
}

namespace
{
// The bits of component k of a rotation whose largest component is `largest`: 9 for the one after
// it, 10 for the other two.
inline int RotationComponentBits(int k, int largest)
{
    // With the 3 bits for index and sign, 9 + 10 + 10 fills the 32-bit item exactly. Packing and
    // unpacking share this function because their shifts must match.
    return k == ((largest + 1) & 3) ? 9 : 10;
}
} // namespace

// Drops the component of largest magnitude and stores its index in bits 0 and 1, its sign in bit 2
// and the other three, in component order, above them. The input must be of unit length, as
// decoding relies on it. For (0, 0, 0, 1) the index is 3, and the three zeros become 255 in 9 bits
// and 511 twice in 10 bits.
void PackedBitVector::PackRotations(const Quaternionf* rotations, int count)
{
    m_NumItems = count > 0 ? uint32_t(count) : 0;
    m_BitSize = 0;
    m_Data.clear();
    m_Data.resize(size_t(m_NumItems) * 4, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const Quaternionf& q = rotations[i];
        // Ties keep the earlier component.
        int largest = 0;
        float magnitude = std::fabs(q[0]);
        bool negative = q[0] < 0.0f;
        for (int k = 1; k < 4; ++k)
        {
            if (std::fabs(q[k]) > magnitude)
            {
                largest = k;
                magnitude = std::fabs(q[k]);
                negative = q[k] < 0.0f;
            }
        }
        uint32_t item = uint32_t(largest) | (negative ? 4u : 0u);
        int shift = 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = RotationComponentBits(k, largest);
            // NaN clamps to 0 with the rest of what lies outside [0, 1].
            float t = (q[k] + 1.0f) * 0.5f;
            t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
            // Truncates, and t is at most 1, so the value cannot spill into the next component's
            // bits.
            const uint32_t u = uint32_t(t * float((1u << bits) - 1));
            item |= u << shift;
            shift += bits;
        }
        std::memcpy(m_Data.data() + size_t(i) * 4, &item, 4);
    }
}

void PackedBitVector::UnpackRotations(Quaternionf* destination) const
{
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        uint32_t item = 0;
        // An item that the data does not fully cover is decoded from 0 instead of being read past
        // the end.
        if ((uint64_t(i) + 1) * 4 <= m_Data.size())
            std::memcpy(&item, m_Data.data() + size_t(i) * 4, 4);
        const int largest = int(item & 3);
        Quaternionf& q = destination[i];
        int shift = 3;
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = RotationComponentBits(k, largest);
            const uint32_t u = (item >> shift) & ((1u << bits) - 1);
            shift += bits;
            // Maps 0 to -1 and the largest item to 1. There is no item for exactly 0: 511 of 1023
            // decodes to about -0.001.
            q[k] = float(double(u) / (double((1u << bits) - 1) * 0.5) - 1.0);
            sum += q[k] * q[k];
        }
        // Unit length gives back the dropped component. Being the largest, it is at least 0.5 in a
        // unit quaternion, so small errors in the other three disturb it little.
        q[largest] = std::sqrt(1.0f - sum);
        if ((item & 4) != 0)
            q[largest] = -q[largest];
    }
}

// Must hold before unpacking: BitReader handles items of at most 32 bits. The product is taken in
// 64 bits so that a huge count cannot wrap. A width of 0 passes with any count and no data, so
// callers have to limit the count themselves.
bool PackedBitVector::HoldsItems() const
{
    return m_BitSize <= 32 && m_Data.size() >= (uint64_t(m_BitSize) * m_NumItems + 7) / 8;
}

// The wrapper points at a vector it does not own, so reading fills the record directly. Range and
// start are stored only in this form, as only floats need them.
template <class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value->m_NumItems, "m_NumItems");
    transfer.Transfer(value->m_Range, "m_Range");
    transfer.Transfer(value->m_Start, "m_Start");
    TransferPackedData(transfer, *value);
}

template <class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value->m_NumItems, "m_NumItems");
    TransferPackedData(transfer, *value);
}

// No bit size is stored, because a rotation always takes 32 bits.
template <class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value->m_NumItems, "m_NumItems");
    transfer.Transfer(value->m_Data, "m_Data");
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(PackedQuatVector)
MIREL_INSTANTIATE_TRANSFERS(PackedIntVector)
MIREL_INSTANTIATE_TRANSFERS(PackedFloatVector)

template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        PackedFloatVector vertices{&m_Vertices}, uv{&m_UV}, normals{&m_Normals}, tangents{&m_Tangents},
            colors{&m_FloatColors};
        // Whether a vector is wrapped as floats or as integers decides which fields are stored, so
        // it has to match the Pack call that fills it.
        PackedIntVector weights{&m_Weights}, normalSigns{&m_NormalSigns}, tangentSigns{&m_TangentSigns},
            boneIndices{&m_BoneIndices}, triangles{&m_Triangles};
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(weights, "m_Weights");
        transfer.Transfer(normalSigns, "m_NormalSigns");
        transfer.Transfer(tangentSigns, "m_TangentSigns");
        transfer.Transfer(colors, "m_FloatColors");
        transfer.Transfer(boneIndices, "m_BoneIndices");
        transfer.Transfer(triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
}
MIREL_INSTANTIATE_TRANSFERS(CompressedMesh)

MeshCompressionSettings GetMeshCompressionSettings(int level)
{
    switch (level)
    {
    case 1: return {20, 8, 16, 8};
    case 2: return {16, 8, 10, 6};
    case 3: return {10, 6, 8, 4};
    // A width of -1 is clamped to 0 by PackFloats, so positions packed with it would all decode to
    // their minimum. Levels 1 to 3 are the ones to compress with.
    default: return {-1, -1, -1, -1};
    }
}

// Expects a fresh record: a channel the mesh lacks is skipped without clearing its vector, and
// Decompress would take old items for a present channel.
void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionSettings& settings)
{
    const int v = int(mesh.GetVertexCount());
    const VertexData& data = mesh.GetVertexData();
    const bool hasVertexBytes = data.GetDataPtr() != nullptr;

    if (hasVertexBytes && data.HasChannel(kShaderChannelVertex))
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        positions.resize(size_t(v));
        mesh.GetVertices(positions.data());
        m_Vertices.PackFloats(&positions.data()->x, 3, 12, v, settings.positionBits, false);
    }
    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedData().indexBuffer;
    // The index buffer is held as bytes but read as 16-bit indices, hence half the size.
    m_Triangles.PackInts(reinterpret_cast<const uint16_t*>(indexBytes.data()), int(indexBytes.size() / 2));

    m_UVInfo = 0;
    int totalDimension = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int d = data.GetChannel(kShaderChannelTexCoord0 + k).dimension;
        if (d == 0 || !data.HasChannel(kShaderChannelTexCoord0 + k))
            continue;
        // Each UV set has four bits: dimension minus 1 in the lower two and a presence bit of
        // value 4. A 2D set 0 gives 5 and a 3D set 1 gives 6, together 0x65.
        m_UVInfo |= uint32_t((d - 1) | 4) << (4 * k);
        totalDimension += d;
    }
    if (hasVertexBytes && totalDimension > 0 && v > 0)
    {
        dynamic_array<float> buffer(kMemTempAlloc);
        buffer.resize(size_t(v) * size_t(totalDimension));
        float* out = buffer.data();
        // Sets follow one another as whole blocks: for 100 vertices, a 2D set takes floats 0 to
        // 199 and a 3D set after it 200 to 499. Decompress walks the sets in the same order.
        for (int k = 0; k < 4; ++k)
        {
            const int d = data.GetChannel(kShaderChannelTexCoord0 + k).dimension;
            if (d == 0 || !data.HasChannel(kShaderChannelTexCoord0 + k))
                continue;
            mesh.GetUV(k, out, d);
            out += size_t(v) * size_t(d);
        }
        // Packed as a single chunk, so all sets share one range and one width, and the stride is
        // never used.
        m_UV.PackFloats(buffer.data(), int(buffer.size()), 0, 1, settings.uvBits, true);
    }

    if (hasVertexBytes && data.HasChannel(kShaderChannelNormal))
    {
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        normals.resize(size_t(v));
        mesh.GetNormals(normals.data());
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize(size_t(v) * 2);
        signs.resize(size_t(v));
        for (int i = 0; i < v; ++i)
        {
            xy[size_t(i) * 2] = normals[size_t(i)].x;
            xy[size_t(i) * 2 + 1] = normals[size_t(i)].y;
            // Only the sign of z is kept; its size follows from x and y, which assumes unit
            // normals.
            signs[size_t(i)] = normals[size_t(i)].z > 0.0f ? 1 : 0;
        }
        m_Normals.PackFloats(xy.data(), 2, 8, v, settings.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), v);
    }

    if (hasVertexBytes && data.HasChannel(kShaderChannelTangent))
    {
        dynamic_array<float> tangents(kMemTempAlloc);
        tangents.resize(size_t(v) * 4);
        mesh.GetTangents(tangents.data());
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        xy.resize(size_t(v) * 2);
        signs.resize(size_t(v) * 2);
        for (size_t i = 0; i < size_t(v); ++i)
        {
            xy[i * 2] = tangents[i * 4];
            xy[i * 2 + 1] = tangents[i * 4 + 1];
            // Two signs per vertex, z and then w, the interleaving DecodeUnitVectors reads. Of w
            // nothing but the sign is kept, and it decodes to 1 or -1.
            signs[i * 2] = tangents[i * 4 + 2] > 0.0f ? 1 : 0;
            signs[i * 2 + 1] = tangents[i * 4 + 3] > 0.0f ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, v, settings.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), 2 * v);
    }

    if (hasVertexBytes && data.HasChannel(kShaderChannelColor))
    {
        dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
        colors.resize(size_t(v));
        mesh.GetColors(colors.data());
        m_FloatColors.PackFloats(&colors.data()->r, 4, 16, v, settings.colorBits, false);
    }

    const dynamic_array<BoneInfluence>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneInfluence& influence : skin)
        {
            // Index of the last influence with a non-zero weight, or 0 if there is none.
            int last = 0;
            for (int j = 3; j >= 1; --j)
            {
                if (influence.weight[j] != 0.0f)
                {
                    last = j;
                    break;
                }
            }
            uint32_t total = 0;
            // Stops once the total reaches 31, as the decoder ends the vertex there. The fourth
            // weight is never stored: 0.4, 0.3, 0.2 and 0.1 become 12, 9 and 6, and the decoder
            // takes the missing 4 as the fourth.
            for (int j = 0; j < 3 && j <= last && total <= 30; ++j)
            {
                const float scaled = influence.weight[j] * 31.0f;
                const uint32_t w = scaled > 0.0f ? std::min<uint32_t>(uint32_t(scaled), 31) : 0;
                weights.push_back(w);
                bones.push_back(uint32_t(influence.boneIndex[j]));
                total += w;
            }
            if (last == 3 && total <= 30)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            // Truncation leaves the total short, and the decoder would then count the next
            // vertex's weight towards this one. So the last weight takes up the rest: 0.5, 0.3 and
            // 0.2 become 15, 9 and 6, and the 6 is raised to 7. A vertex whose weights are all 0
            // ends up with 31 on its first bone.
            if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), int(weights.size()));
        m_BoneIndices.PackInts(bones.data(), int(bones.size()));
    }
}

// Compares item counts with the vertex count: 300 position floats mean 100 vertices, which need
// 200 normal floats and 100 normal signs. A channel without items passes whatever its sign count,
// because it is not decoded.
bool CompressedMesh::IsConsistent() const
{
    const int32_t vertexItems = int32_t(m_Vertices.m_NumItems);
    if (vertexItems % 3 != 0)
        return false;
    const int64_t v = vertexItems / 3;
    if (m_Normals.m_NumItems != 0 && (int64_t(int32_t(m_Normals.m_NumItems)) != 2 * v ||
                                      int64_t(int32_t(m_NormalSigns.m_NumItems)) != v))
        return false;
    if (m_Tangents.m_NumItems != 0 && (int64_t(int32_t(m_Tangents.m_NumItems)) != 2 * v ||
                                       int64_t(int32_t(m_TangentSigns.m_NumItems)) != 2 * v))
        return false;
    if (m_FloatColors.m_NumItems != 0 && int64_t(int32_t(m_FloatColors.m_NumItems)) != 4 * v)
        return false;
    return true;
}

bool CompressedMesh::CanDecode(uint32_t uvDimensionSum) const
{
    const uint64_t v = m_Vertices.m_NumItems / 3;
    // These limits come before any allocation, since a vector of zero-bit items can claim a huge
    // count with no data behind it.
    if (v > Mesh::kMaxVertexCount || m_Triangles.m_NumItems > kMaxCompressedIndexCount)
        return false;
    const PackedBitVector* all[] = {&m_Vertices, &m_UV,      &m_Normals, &m_NormalSigns, &m_Tangents,
                                    &m_TangentSigns, &m_FloatColors, &m_Weights, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVector* vector : all)
    {
        if (!vector->HoldsItems())
            return false;
    }
    // Too few UV floats are refused, while extra ones are accepted and ignored.
    if (uint64_t(m_UV.m_NumItems) < v * uvDimensionSum)
        return false;
    if (m_Weights.m_NumItems == 0)
        return true;
    // Each vertex takes one to three stored weights and at most four bone indices.
    if (m_Weights.m_NumItems > 3 * v || m_BoneIndices.m_NumItems > 4 * v)
        return false;
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    weights.resize(m_Weights.m_NumItems);
    m_Weights.UnpackInts(weights.data());
    // A trial run with a visitor that does nothing: it proves that the walk in Decompress will
    // stay within the vertices and the bone indices.
    return WalkSkinStream(weights, v, m_BoneIndices.m_NumItems, [](size_t, int, size_t, uint32_t, uint32_t, SkinStepEnd) {});
}

// Needs the record's counts to agree with each other. If they do not, it logs an error and returns
// with the mesh unchanged, because the checks run before the first write.
void CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t v = m_Vertices.m_NumItems / 3;
    ChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t channels = 0;
    uint32_t uvDimensionSum = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    if (m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Reverses the packing in Compress: 0x65 gives a 2D set 0 and a 3D set 1.
            const uint32_t nibble = (m_UVInfo >> (4 * k)) & 0xF;
            if ((nibble & 4) == 0)
                continue;
            channels |= 1u << (kShaderChannelTexCoord0 + k);
            formats[kShaderChannelTexCoord0 + k] = {kChannelFormatFloat, uint8_t((nibble & 3) + 1)};
            uvDimensionSum += (nibble & 3) + 1;
        }
    }
    else if (m_UV.m_NumItems != 0)
    {
        // Without set descriptions the item count decides: two floats per vertex are one set, and
        // exactly four are two sets. Both keep their default formats.
        channels |= 1u << kShaderChannelTexCoord0;
        uvDimensionSum = 2;
        if (uint64_t(m_UV.m_NumItems) == 4 * uint64_t(v))
        {
            channels |= 1u << kShaderChannelTexCoord1;
            uvDimensionSum = 4;
        }
    }
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        // Byte colours can only hold 0 to 1, so a stored range beyond that, such as 0 to 2,
        // switches the channel to four floats.
        if (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }

    if (!IsConsistent() || !CanDecode(uvDimensionSum))
    {
        MIREL_LOG_ERROR("Corrupt compressed mesh");
        return;
    }

    SharedMeshData& shared = mesh.GetWritableSharedData();
    shared.indexBuffer.clear();
    shared.indexBuffer.resize(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(shared.indexBuffer.data()));

    // Sets the vertex count and layout, so it has to come before the channel views are taken
    // below.
    mesh.ResizeVerticesWithFormats(v, channels, channels, formats);
    mesh.RestoreColorOrder(false);
    // Without vertices the indices are still replaced, but no channel or skin data is written.
    if (v == 0)
        return;

    StrideIterator positions = mesh.GetChannelView(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions)
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions.pointer), 3, int(positions.stride), 0, int(v));

    uint32_t first = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        if (((channels >> channel) & 1u) == 0)
            continue;
        const int d = formats[channel].dimension;
        StrideIterator view = mesh.GetChannelView(channel, kChannelFormatFloat, d);
        if (view)
            m_UV.UnpackFloats(reinterpret_cast<float*>(view.pointer), d, int(view.stride), int(first), int(v));
        // Advances even if the view was not available, since the set's floats are in the stream
        // either way.
        first += v * uint32_t(d);
    }

    if (m_Normals.m_NumItems != 0)
        DecodeUnitVectors(mesh, kShaderChannelNormal, m_Normals, m_NormalSigns, v);
    if (m_Tangents.m_NumItems != 0)
        DecodeUnitVectors(mesh, kShaderChannelTangent, m_Tangents, m_TangentSigns, v);

    if (m_FloatColors.m_NumItems != 0)
    {
        // Decoded into a temporary because the channel may hold bytes, which UnpackFloats cannot
        // write.
        dynamic_array<float> rgba(kMemTempAlloc);
        rgba.resize(size_t(v) * 4);
        m_FloatColors.UnpackFloats(rgba.data(), 4, 16, 0, int(v));
        if (formats[kShaderChannelColor].format == kChannelFormatColor)
        {
            StrideIterator view = mesh.GetChannelView(kShaderChannelColor, kChannelFormatColor, 4);
            for (uint32_t i = 0; view && i < v; ++i)
            {
                for (int c = 0; c < 4; ++c)
                {
                    // Clamped to [0, 1] first (NaN to 0): 1 gives trunc(255.5) = 255, as "above 1" does.
                    const float x = rgba[size_t(i) * 4 + size_t(c)];
                    const float clamped = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
                    view.pointer[size_t(i) * view.stride + size_t(c)] = uint8_t(clamped * 255.0f + 0.5f);
                }
            }
            // Runs once all vertices are written, as the loop stores the bytes in r, g, b, a
            // order.
            mesh.ConvertColorsToDeviceOrder(true);
        }
        else
        {
            StrideIterator view = mesh.GetChannelView(kShaderChannelColor, kChannelFormatFloat, 4);
            for (uint32_t i = 0; view && i < v; ++i)
                std::memcpy(view.pointer + size_t(i) * view.stride, &rgba[size_t(i) * 4], 16);
        }
    }

    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        weights.resize(m_Weights.m_NumItems);
        bones.resize(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        dynamic_array<BoneInfluence>& skin = mesh.GetWritableSharedData().boneWeights;
        // Vertices the stream does not reach keep zero weights.
        skin.clear();
        skin.resize(v, BoneInfluence());
        // The result can be ignored: CanDecode has walked the same weights with the same limits.
        WalkSkinStream(weights, v, bones.size(),
                       [&](size_t vertex, int slot, size_t bone, uint32_t w, uint32_t total, SkinStepEnd end) {
                           BoneInfluence& influence = skin[vertex];
                           influence.weight[slot] = float(double(w) / 31.0);
                           influence.boneIndex[slot] = int32_t(bones[bone]);
                           if (end == kSkinVertexFull)
                           {
                               for (int rest = slot + 1; rest < 4; ++rest)
                               {
                                   influence.weight[rest] = 0.0f;
                                   influence.boneIndex[rest] = 0;
                               }
                           }
                           else if (end == kSkinFourthImplied)
                           {
                               // A stored total of 27 leaves 4, so the fourth weight is 4 / 31,
                               // about 0.129, and the four add up to 1. The walk has checked that
                               // entry bone + 1 exists.
                               influence.weight[3] = float(double(31 - total) / 31.0);
                               influence.boneIndex[3] = int32_t(bones[bone + 1]);
                           }
                       });
    }
}
