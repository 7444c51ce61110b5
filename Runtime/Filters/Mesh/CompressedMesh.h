#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

// Compressed meshes: values packed to a fixed number of bits, and the stored compressed form of a mesh.

class Mesh;

// Values quantised to a fixed number of bits each, packed least significant bit first. The float
// form keeps the range and start it quantises over; the integer form only the bits; the rotation
// form holds unit quaternions in 32 bits each (a 3-bit code naming the largest component and its
// sign, then the other three in 9, 10 and 10 bits). All are stored as "PackedBitVector". Plain data,
// any thread.
class PackedBitVector
{
public:
    // chunkCount chunks of itemsPerChunk floats, chunk c starting chunkStride x c bytes after values.
    void PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool widenByRange);
    // chunkCount -1: every item. The caller has checked that the items exist (HoldsItems).
    void UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;
    void PackInts(const uint32_t* values, int count);
    void PackInts(const uint16_t* values, int count);
    void UnpackInts(uint32_t* destination) const;
    void UnpackInts(uint16_t* destination) const;
    void PackRotations(const Quaternionf* rotations, int count);
    // m_NumItems rotations; an item the bytes do not hold decodes from zero bits.
    void UnpackRotations(Quaternionf* destination) const;

    // The bit size is at most 32 and the bytes hold every item.
    bool HoldsItems() const;

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};
};

// The stored float form.
struct PackedFloatVector
{
    PackedBitVector* value;
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr uint64_t kMinimumStoredSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The stored integer form.
struct PackedIntVector
{
    PackedBitVector* value;
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct SerializeTraits<PackedFloatVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 20; }
    template <class TransferFunction>
    static void Transfer(PackedFloatVector& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template <>
struct SerializeTraits<PackedIntVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 12; }
    template <class TransferFunction>
    static void Transfer(PackedIntVector& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The stored rotation form.
struct PackedQuatVector
{
    PackedBitVector* value;
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct SerializeTraits<PackedQuatVector>
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 8; }
    template <class TransferFunction>
    static void Transfer(PackedQuatVector& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Bits per value of a compression level (1 to 3); -1 everywhere for level 0 and unknown levels.
struct MeshCompressionSettings
{
    int positionBits;
    int normalBits;
    int uvBits;
    int colorBits;
};
MeshCompressionSettings GetMeshCompressionSettings(int level);

// A mesh's geometry quantised: the stored "CompressedMesh" of a compressed mesh. A temporary of one
// transfer; any thread for the mesh it is given.
class CompressedMesh
{
public:
    // Fills a freshly constructed record from the mesh.
    void Compress(Mesh& mesh, const MeshCompressionSettings& settings);
    // Rebuilds the mesh's indices, vertex data and (when the record holds weights) skin. A record
    // that does not describe a whole mesh logs "Corrupt compressed mesh" and changes nothing.
    void Decompress(Mesh& mesh) const;
    // The item counts agree with each other.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr uint64_t kMinimumStoredSize = 168;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_Normals;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_Tangents;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_FloatColors;
    PackedBitVector m_Weights;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    // Every check the decoder needs before it writes: counts, array sizes, the skin stream.
    bool CanDecode(uint32_t uvDimensionSum) const;
};
