/*
 * Gives the mesh fuzzer a type tree for the older mesh data. One empty object runs its Transfer to
 * fill the tree and is then dropped; the input bytes themselves are read into a real Mesh through
 * that tree. What counts here is therefore the names, types and order that the Transfer methods
 * report, not the values held.
 */
#pragma once

// The stored layout of meshes written before vertex data was kept (version 5): one array per
// channel in place of "m_VertexData". The converting read takes such data through this layout's
// tree; nothing else produces it any more. Include from one source file per program.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/ColorUtility.h"

#include <vector>

struct OldMeshVector
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Meant for 2 to 4 components: any count but 2 or 3 is named "Vector4f", and x and y are
// transferred whatever the count.
template <int kComponents>
struct OldMeshElement
{
    static const char* GetTypeString() { return kComponents == 2 ? "Vector2f" : kComponents == 3 ? "Vector3f" : "Vector4f"; }
    // Matches what Transfer moves, one 4-byte float per component: 8, 12 or 16 bytes.
    static constexpr uint64_t kMinimumStoredSize = 4 * kComponents;
    OldMeshVector v;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        if constexpr (kComponents > 2)
            transfer.Transfer(v.z, "z");
        if constexpr (kComponents > 3)
            transfer.Transfer(v.w, "w");
    }
};

class MeshVersionFive : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(MeshVersionFive, NamedObject, 43)

public:
    explicit MeshVersionFive(MemoryLabel label) : NamedObject(label) {}

    std::vector<SubMesh> m_SubMeshes;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<BoneInfluence> m_Skin;
    std::vector<OldMeshElement<3>> m_Vertices;
    std::vector<OldMeshElement<2>> m_UV;
    std::vector<OldMeshElement<2>> m_UV1;
    std::vector<OldMeshElement<4>> m_Tangents;
    std::vector<OldMeshElement<3>> m_Normals;
    std::vector<ColorRGBA32> m_Colors;
    int32_t m_MeshUsageFlags = 0;
};

template <class TransferFunction>
void MeshVersionFive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The order of these calls is the stored order; moving one would make the converting read take
    // bytes for the wrong field.
    TRANSFER(m_SubMeshes);
    TRANSFER(m_MeshCompression);
    TRANSFER(m_IsReadable);
    TRANSFER(m_KeepVertices);
    TRANSFER(m_KeepIndices);
    transfer.Align();
    TRANSFER(m_IndexBuffer);
    // The index bytes can end at any offset, so this padding is part of the layout.
    transfer.Align();
    TRANSFER(m_Skin);
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_UV1);
    TRANSFER(m_Tangents);
    TRANSFER(m_Normals);
    TRANSFER(m_Colors);
    TRANSFER(m_MeshUsageFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshVersionFive)
