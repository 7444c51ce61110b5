/*
 * Loads and stores a bundle's table of contents and answers lookups on it. Transfer reads the
 * current layout or converts older ones, then RebuildLookups derives the file-name and instance-id
 * tables from m_Container. FindAsset and GetPreloadData work from the instance-id table, so it
 * must be rebuilt after any change to the container.
 */
#include "Runtime/AssetBundles/AssetBundle.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

#include <string_view>

AssetBundle::AssetBundle(MemoryLabel label)
    : NamedObject(label), m_PreloadTable(kMemDynamicArray)
{
    // dense_hash_map needs its empty key before any insert or lookup and its deleted key before
    // any erase.
    m_AssetLookup.set_empty_key(0);
    m_AssetLookup.set_deleted_key(-1);
    SetHideFlags(kHideFlagsAtConstruction);
}

// "trees/oak.v2.prefab" gives "oak.v2", as only the last extension goes. In "a.b/c" the dot lies
// before the slash, so the name is "c". A name that starts with its only dot, like "a/.x", comes
// out empty.
core::string AssetBundle::FileNameOfKey(const core::string& key)
{
    const std::string_view text(key.data(), key.size());
    const size_t slash = text.rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = text.rfind('.');
    const size_t end = dot == std::string_view::npos || dot < start ? text.size() : dot;
    return core::string(text.data() + start, end - start);
}

// The id table points at entries inside m_Container, so clearing or erasing there leaves it
// dangling until this runs. Insert does not replace, so an asset listed twice keeps its first
// entry in key order.
void AssetBundle::RebuildLookups()
{
    m_AssetsByFileName.clear();
    m_AssetLookup.clear();
    for (const Container::value_type& entry : m_Container)
    {
        m_AssetsByFileName.emplace(FileNameOfKey(entry.first), entry.second);
        const InstanceID id = entry.second.asset.GetInstanceID();
        // 0 and -1 are the table's reserved keys; neither names an asset.
        if (id != 0 && id != -1)
            m_AssetLookup.insert(std::make_pair(id, &entry.second));
    }
}

const AssetInfo* AssetBundle::FindAsset(InstanceID asset) const
{
    // The reserved keys may not be passed to the table's find, so they are turned away first.
    if (asset == 0 || asset == -1)
        return nullptr;
    const AssetLookup::const_iterator found = m_AssetLookup.find(asset);
    return found == m_AssetLookup.end() ? nullptr : found->second;
}

bool AssetBundle::GetPreloadData(InstanceID asset, dynamic_array<InstanceID>& instanceIDs) const
{
    const AssetInfo* info = FindAsset(asset);
    if (info == nullptr)
        return false;
    // Widened to 64 bits so that the sum cannot overflow. With 10 table entries, start 8 and size
    // 2 pass, size 3 fails; an empty run at 10 passes and appends nothing.
    const int64_t start = info->preloadIndex;
    const int64_t size = info->preloadSize;
    if (start < 0 || size < 0 || start + size > int64_t(m_PreloadTable.size()))
        return false;
    for (int64_t i = start; i < start + size; ++i)
        instanceIDs.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    return true;
}

// Version 1 maps names straight to assets. The preload run stays 0, 0, so GetPreloadData succeeds
// for these assets with no ids.
template <class TransferFunction>
void AssetBundle::TransferVersion1(TransferFunction& transfer)
{
    std::multimap<core::string, PPtr<Object>> container;
    transfer.Transfer(container, "m_Container");
    PPtr<Object> mainAsset;
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (const auto& entry : container)
    {
        AssetInfo info;
        info.asset = entry.second;
        m_Container.emplace(entry.first, info);
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    bool readAllFields = true;
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Cleared before reading, as a new object starts with the current stamp and an old bundle
        // would otherwise keep it.
        m_RuntimeCompatibility = 0;
        if (transfer.IsVersionAtMost(1))
        {
            TransferVersion1(transfer);
            readAllFields = false;
        }
    }
    if (readAllFields)
    {
        TRANSFER(m_PreloadTable);
        TRANSFER(m_Container);
        TRANSFER(m_MainAsset);
        // A transfer that only remaps references needs just the fields above; the ones below hold
        // none.
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            // Version 2 has no stamp: it stays 0 and the manager refuses the bundle.
            if constexpr (TransferFunction::IsConvertingRead())
            {
                if (!transfer.IsVersionAtMost(2))
                    TRANSFER(m_RuntimeCompatibility);
            }
            else
                TRANSFER(m_RuntimeCompatibility);

            // Names pass through plain strings, with a null name written as an empty one, and are
            // assigned back only when reading.
            core::string name(m_AssetBundleName.IsNull() ? "" : m_AssetBundleName.c_str());
            transfer.Transfer(name, "m_AssetBundleName");
            std::vector<core::string> dependencies;
            for (const RefCountedName& dependency : m_Dependencies)
                dependencies.emplace_back(dependency.IsNull() ? "" : dependency.c_str());
            transfer.Transfer(dependencies, "m_Dependencies");
            if constexpr (TransferFunction::IsReading())
            {
                m_AssetBundleName.Assign(name.c_str(), kMemString);
                m_Dependencies.clear();
                m_Dependencies.resize(dependencies.size());
                for (size_t i = 0; i < dependencies.size(); ++i)
                    m_Dependencies[i].Assign(dependencies[i].c_str(), kMemString);
            }
            TRANSFER(m_IsStreamedSceneAssetBundle);
            transfer.Align();
        }
    }
    // Needed after remapping too, because that can change the instance ids the lookup is keyed by.
    RebuildLookups();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AssetBundle)
