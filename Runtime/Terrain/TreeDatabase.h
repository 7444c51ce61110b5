#pragma once

// The tree half of a terrain asset: the placed trees and the prototypes they name, as stored,
// with the check that drops trees naming no prototype.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

class GameObject;
class TerrainData;

// One placed tree: its position normalized to the terrain's size, its scales and rotation, its
// colours and its prototype's index. A tree added by growing the list is all zeros.
struct TreeInstance
{
    MIREL_DECLARE_SERIALIZE(TreeInstance)
    // Six floats, two colour words and the index.
    static constexpr uint64_t kMinimumStoredSize = 36;

    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    float rotation = 0.0f;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int32_t index = 0;
};

// A tree kind: the prefab the trees are drawn from and how far they bend in the wind.
struct TreePrototype
{
    MIREL_DECLARE_SERIALIZE(TreePrototype)
    // A reference (12 bytes) and a float.
    static constexpr uint64_t kMinimumStoredSize = 16;

    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;
};

// The stored tree lists of one terrain data; they travel inside its detail database's record.
// Owned by its terrain data; main thread (the lists may be filled on the loading thread).
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner);
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    dynamic_array<TreeInstance>& GetInstances() { return m_Instances; }
    const dynamic_array<TreeInstance>& GetInstances() const { return m_Instances; }
    dynamic_array<TreePrototype>& GetPrototypes() { return m_Prototypes; }
    const dynamic_array<TreePrototype>& GetPrototypes() const { return m_Prototypes; }

    // Set by reading data of the old detail layout: prototypes then take unit scale, not their
    // prefab's. No read clears it.
    bool UsesLegacyScale() const { return m_LegacyScale; }
    void SetLegacyScale() { m_LegacyScale = true; }

    // Positions clamped to [0, 1]; trees whose index names no prototype are removed, one error per
    // distinct index, against the owner.
    void ValidateTrees();

private:
    TerrainData* m_Owner;
    dynamic_array<TreeInstance> m_Instances;
    dynamic_array<TreePrototype> m_Prototypes;
    bool m_LegacyScale = false;
};
