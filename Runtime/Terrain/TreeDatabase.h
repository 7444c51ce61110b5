#pragma once

// The tree half of a terrain asset: the placed trees and the prototypes they name, as stored,
// with the check that drops trees naming no prototype, the run-time record of each prototype
// (mesh, bounds, material copies, billboard sizes) and the snapping of trees to the ground.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstdint>
#include <vector>

class GameObject;
class TerrainData;
namespace Mirel
{
class Material;
}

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
    // Not stored: the squared horizontal distance to the camera last rendered.
    float distance = 0.0f;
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
    // What the renderers draw one prototype with, built from its prefab. The material copies are
    // owned (hide flags 61) and destroyed with the record.
    struct Prototype
    {
        Prototype() = default;
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;
        Prototype(Prototype&& other) noexcept;
        Prototype& operator=(Prototype&& other) noexcept;
        ~Prototype();

        // Checks the prefab (a mesh filter with a mesh, a renderer with resolving materials); an
        // unusable prototype logs a warning naming the prefab and stays unusable.
        void Set(GameObject& prefabObject, bool legacyScale, float bend);
        // Copies material i twice: one to draw the mesh, one switched to its shader's
        // "BillboardShader" dependency for the imposters; false when there is no such dependency.
        bool SetupMaterial(int32_t i, Mirel::Material& material);
        void DestroyMaterials();

        int32_t prefab = 0;
        int32_t usable = 0;
        int32_t mesh = 0;
        Vector3f centre = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f extents = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
        std::vector<float> halfOverCutoff;
        std::vector<KeptObject<Mirel::Material>> materials;
        std::vector<ColorRGBAf> colors;
        std::vector<KeptObject<Mirel::Material>> imposterMaterials;
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        float bendFactor = 0.0f;
    };

    explicit TreeDatabase(TerrainData* owner);
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    TerrainData* GetOwner() const { return m_Owner; }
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

    const std::vector<Prototype>& GetRuntimePrototypes() const { return m_RuntimePrototypes; }
    bool HasUsablePrototype() const;
    // Rebuilds every run-time record from the prototypes (a missing prefab logs an error against
    // the owner), then the owner's users hear RenderersReset.
    void RefreshPrototypes();
    // Loading marks the records stale instead of building them: the prefabs may come later in the
    // same file and are set up only after every object of it is read. The owner's users hear
    // RenderersReset at once (renderers of the stale records go); the first tree renderer made
    // afterwards rebuilds the records.
    void MarkPrototypesDirty();
    void RefreshPrototypesIfDirty();
    // Every tree onto the ground of the owner's heightmap, then validated; the users hear
    // TreeInstancesChanged. A terrain without height puts every tree at y 0.
    void RecalculateTreePositions();
    // Destroys every record's material copies.
    void Cleanup();

private:
    void BuildRecords();

    TerrainData* m_Owner;
    dynamic_array<TreeInstance> m_Instances;
    dynamic_array<TreePrototype> m_Prototypes;
    // Records own material copies, so they are not copied bytewise.
    std::vector<Prototype> m_RuntimePrototypes;
    bool m_LegacyScale = false;
    bool m_PrototypesDirty = false;
};
