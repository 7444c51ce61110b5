#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/RefCountedName.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The asset bundle object: the assets a bundle offers, their preload runs, its main asset and dependencies.

class ArchiveStorageReader;

// One asset a bundle offers: the run of the preload table that must be loaded before it, and the
// asset itself.
struct AssetInfo
{
    MIREL_DECLARE_SERIALIZE(AssetInfo)
    // The fewest stored bytes of one: two ints and a reference. A stored count is checked against
    // it before the container is filled.
    static constexpr uint64_t kMinimumStoredSize = 20;

    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;
};

// In the header: older stored layouts that hold AssetInfo entries read them through it too.
template <class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

struct AssetBundleInstanceIDHash
{
    size_t operator()(InstanceID instanceID) const { return HashInstanceID(instanceID); }
};

// The object inside a bundle's archive that describes it: its assets by path name, the objects
// each asset needs loaded first (runs of the preload table), the main asset, the bundles it
// depends on and whether it carries scenes. Read on whatever thread loads it; the lookups are
// rebuilt at the end of every transfer. The bundle has no lock: the manager's mutex guards the
// preload queries made while other threads load.
class AssetBundle : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)

public:
    // Keys ordered bytewise; equal keys keep their insertion order.
    using Container = std::multimap<core::string, AssetInfo>;
    // Empty key 0, deleted key -1; buckets under "STL".
    using AssetLookup = google::dense_hash_map<InstanceID, const AssetInfo*, AssetBundleInstanceIDHash,
                                               std::equal_to<InstanceID>,
                                               LabelStlAllocator<std::pair<const InstanceID, const AssetInfo*>, kMemSTL>>;

    // The stamp a bundle read from stored versions 1 and 2 lacks (they read as 0).
    static constexpr uint32_t kCurrentRuntimeCompatibility = 1;
    static constexpr uint32_t kHideFlagsAtConstruction = 61;

    explicit AssetBundle(MemoryLabel label);

    bool TypeFlagQuery() const override { return true; }

    // Appends the instance ids of the asset's preload run, in order. False, with nothing
    // appended, when the asset is not in the bundle or its stored run does not lie inside the
    // preload table (a damaged bundle must not make the loader read beyond it).
    bool GetPreloadData(InstanceID asset, dynamic_array<InstanceID>& instanceIDs) const;
    // The first container entry of the asset, or null.
    const AssetInfo* FindAsset(InstanceID asset) const;
    // The entries under the path name / the file name (text after the last '/', no extension).
    std::pair<Container::const_iterator, Container::const_iterator> FindByPath(const core::string& path) const
    {
        return m_Container.equal_range(path);
    }
    std::pair<Container::const_iterator, Container::const_iterator> FindByFileName(const core::string& name) const
    {
        return m_AssetsByFileName.equal_range(name);
    }
    // The name a container key is found under by file name.
    static core::string FileNameOfKey(const core::string& key);
    // Rebuilds the file-name and instance-id lookups from the container.
    void RebuildLookups();

    uint32_t m_RuntimeCompatibility = kCurrentRuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    Container m_AssetsByFileName;
    AssetLookup m_AssetLookup;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::string m_DataPath;
    bool m_IsCached = false;
    RefCountedName m_AssetBundleName;
    std::vector<RefCountedName> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

private:
    template <class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
};
