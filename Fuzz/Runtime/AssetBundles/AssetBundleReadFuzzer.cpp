// Reads the input as the stored bundle object (first byte: 0 native, 1 byte-swapped, 2, 3 and 4
// the converting read through the tree of stored version 1, 2 or 3), then asks the preload data
// of every asset it names and of the ids around them. Whatever the bytes, no run is read beyond
// the preload table, the lookups agree with the container and the lists never outgrow the input.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/AssetBundles/AssetBundleStoredLayouts.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstdint>

namespace
{
// An entry of the container takes at least entryBytes of the input.
void Check(const AssetBundle& bundle, size_t size, size_t entryBytes)
{
    fuzz::RequireFits(bundle.m_PreloadTable.size(), 12, size);
    fuzz::RequireFits(bundle.m_Container.size(), entryBytes, size);
    fuzz::Require(bundle.m_AssetsByFileName.size() == bundle.m_Container.size());
    fuzz::Require(bundle.m_AssetLookup.size() <= bundle.m_Container.size());
    for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
    {
        const InstanceID asset = entry.second.asset.GetInstanceID();
        // The stored id may be any value: its neighbours wrap.
        for (InstanceID id : {asset, InstanceID(uint32_t(asset) + 1u), InstanceID(uint32_t(asset) - 1u)})
        {
            dynamic_array<InstanceID> ids;
            const bool found = bundle.GetPreloadData(id, ids);
            const AssetInfo* info = bundle.FindAsset(id);
            // Found exactly when the asset is listed and its run lies inside the table: an empty run
            // that starts past the end is refused too.
            const bool inside =
                info != nullptr && info->preloadIndex >= 0 && info->preloadSize >= 0 &&
                int64_t(info->preloadIndex) + info->preloadSize <= int64_t(bundle.m_PreloadTable.size());
            fuzz::Require(found == inside);
            fuzz::Require(!found || ids.size() == size_t(info->preloadSize));
            fuzz::Require(found || ids.empty());
            fuzz::Require(ids.size() <= bundle.m_PreloadTable.size());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const int mode = selector % 5;
    AssetBundle bundle(kMemDefault);
    if (mode < 2)
    {
        fuzz::ReadStored(bundle, input, mode, TypeTree());
    }
    else
    {
        TypeTree tree;
        if (mode == 4)
        {
            AssetBundle prototype(kMemDefault);
            BuildTypeTree(prototype, AssetBundle::GetClassStringStatic(), tree, kNoTransferOptions);
        }
        else
        {
            stored::AssetBundle prototype(kMemDefault);
            prototype.version = mode - 1;
            BuildTypeTree(prototype, AssetBundle::GetClassStringStatic(), tree, kNoTransferOptions);
        }
        fuzz::ReadStored(bundle, input, fuzz::kConvertingRead, tree);
    }
    // Version 1 stores an entry as a name and a reference; the later ones add the preload run.
    Check(bundle, size, mode == 2 ? 16 : 24);
    return 0;
}
