#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// One asset of the resource folders and the assets it needs loaded with it.
struct ResourceManager_Dependency
{
    MIREL_DECLARE_SERIALIZE(ResourceManager_Dependency)
    // A reference (12 bytes) and an empty vector's count (4 bytes).
    static constexpr size_t kMinimumStoredSize = 16;

    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

// The assets of the project's resource folders by path, for lookups by name from scripts. The
// content builder stores the paths lower-cased; lookups lower-case the request only, so a path
// stored with capitals is never found. Lives in global manager slot 12 and is owned by the object
// system like every manager. The assets it lists are ordinary persistent objects: the collection
// of unused assets does not follow its references. Main thread.
class ResourceManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)

public:
    // Byte-wise key order; equal keys keep the order they were stored in.
    using Container = std::multimap<core::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;
    // Kept sorted by the instance id of m_Object.
    using DependentAssets = std::vector<ResourceManager_Dependency>;

    explicit ResourceManager(MemoryLabel label) : GlobalGameManager(label) {}

    // Every entry whose key equals the path with its ASCII letters lowered, in container order.
    Range FindResources(const core::string& path) const;
    // Loads what the asset depends on, walking its dependency closure twice: the scripts first,
    // so that script components read after them find their classes, then everything.
    void PreloadResourceDependencies(InstanceID instanceID);

    const Container& GetContainer() const { return m_Container; }
    const DependentAssets& GetDependentAssets() const { return m_DependentAssets; }

private:
    DependentAssets m_DependentAssets;
    Container m_Container;
};

// The manager in global manager slot 12, or null while none is loaded.
ResourceManager* GetResourceManager();

// The native half of the script call that loads a resource by path: '\' becomes '/', and the
// first entry of the path whose object can be obtained (loading it and its dependencies) and is of
// classID (or, for a game object, has a component of classID) gives the result. Null when none
// does; nothing is logged. The script call adds the managed types on top.
Object* LoadResource(const core::string& path, ClassID classID);
