#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/IPhysics.h"
#include "Tests/TestSupport/NullPhysics.h"

#include "Runtime/Math/Vector3.h"

#include <functional>
#include <string>
#include <vector>

// The terrain suites' engine: the classes, a component that records the "OnTerrainChanged" its
// game object gets, a record of logged entries with their instance ids, a physics module that
// counts the height fields the engine's physics module builds, and tree prefabs.

// Records every "OnTerrainChanged" of its game object (registered at an id the engine leaves free).
class TerrainListener : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(TerrainListener, Component, 326)

public:
    explicit TerrainListener(MemoryLabel label) : Component(label) {}
};

struct TerrainDelivery
{
    int32_t gameObjectID;
    int32_t flags;
};
std::vector<TerrainDelivery>& TerrainDeliveries();
// Runs on each delivery after it is recorded, when set.
std::function<void(const TerrainDelivery&)>& OnTerrainDelivery();

// The entries logged while it lives: message and instance id.
class TerrainLogEntries
{
public:
    struct Entry
    {
        std::string message;
        int32_t instanceID;
    };
    TerrainLogEntries();
    ~TerrainLogEntries();
    TerrainLogEntries(const TerrainLogEntries&) = delete;
    TerrainLogEntries& operator=(const TerrainLogEntries&) = delete;
    const std::vector<Entry>& Entries() const;
};

// Fills the physics slot while it lives, counting the height fields it hands on to the module
// that was there (the kit's fields, through the engine's physics module); null for none.
class CountingHeightFieldPhysics final : public NullPhysics
{
public:
    CountingHeightFieldPhysics();
    ~CountingHeightFieldPhysics();
    CountingHeightFieldPhysics(const CountingHeightFieldPhysics&) = delete;
    CountingHeightFieldPhysics& operator=(const CountingHeightFieldPhysics&) = delete;

    bool HasModule() const { return m_Module != nullptr; }
    void ReleaseHeightField(void* heightField) override;
    void* CreateHeightField(const void* description) override;

    int created = 0;
    int released = 0;

private:
    IPhysics* m_Module;
};

// Empties the physics slot while it lives.
class NoPhysicsModule
{
public:
    NoPhysicsModule();
    ~NoPhysicsModule();
    NoPhysicsModule(const NoPhysicsModule&) = delete;
    NoPhysicsModule& operator=(const NoPhysicsModule&) = delete;

private:
    IPhysics* m_Module;
};

// Owns what it makes: tree prefabs of a mesh filter and renderer, their meshes and materials.
class TreePrefabs
{
public:
    TreePrefabs() = default;
    ~TreePrefabs();
    TreePrefabs(const TreePrefabs&) = delete;
    TreePrefabs& operator=(const TreePrefabs&) = delete;

    // A mesh whose box has the centre and extents, one material per cutoff (a negative cutoff: the
    // material has none).
    GameObject& Make(const char* name, const Vector3f& centre, const Vector3f& extents,
                     const std::vector<float>& cutoffs);
    GameObject& MakeBare(const char* name);

private:
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
};
