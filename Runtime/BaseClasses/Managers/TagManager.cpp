/*
 * Holds the names of tags, layers and sorting layers and moves them to and from stored data. Tags
 * and layers are kept both by name and by number, and the two Add methods fill both sides, so
 * lookups work in either direction. A read starts from the defaults and registers the project's
 * names on top of them. The sorting layers are read as a whole list, after which the position of
 * the entry with id 0 is recorded as the origin for sorting values.
 */
#include "Runtime/BaseClasses/Managers/TagManager.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Both lists carry this meta flag in stored type trees.
constexpr uint32_t kNameListMetaFlags = 0x800;

struct DefaultName
{
    int32_t index;
    const char* name;
};

// Registered in this order; tag 4 and layers 3, 6 and 7 have no name.
constexpr DefaultName kDefaultTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
    {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
constexpr DefaultName kDefaultLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

void LogDuplicate(const char* prefix, const core::string& name, int instanceID)
{
    core::string text(prefix);
    text += name;
    text += " already registered";
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogLog, instanceID, 0, 0);
}
} // namespace

TagManager::TagManager(MemoryLabel label) : GlobalGameManager(label) {}

// Leaves no sorting layer at all, so the default index of 0 refers to nothing until an entry is
// added; ResetToDefaults does that straight afterwards.
void TagManager::Clear()
{
    m_TagsByName.clear();
    m_TagsByID.clear();
    m_LayersByName.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::ResetToDefaults()
{
    // The Add methods keep the first registration, so without this a second run would log every
    // default as a duplicate and leave old project names in place.
    Clear();
    SortingLayerEntry entry;
    entry.name = "Default";
    entry.uniqueID = 0;
    m_SortingLayers.push_back(entry);
    m_DefaultSortingLayerIndex = 0;
    for (const DefaultName& tag : kDefaultTags)
        AddTagName(tag.index, tag.name);
    for (const DefaultName& layer : kDefaultLayers)
        AddLayerName(layer.index, layer.name);
}

void TagManager::AddTagName(int32_t tag, const core::string& name)
{
    // The two maps are filled independently. If "Player" is added again as tag 20000, TagFromName
    // still gives 6, while NameOfTag(20000) gives "Player".
    if (!m_TagsByName.emplace(name, tag).second && !name.empty())
        LogDuplicate("Default GameObject Tag: ", name, GetInstanceID());
    if (!m_TagsByID.emplace(tag, name).second)
        LogDuplicate("Default GameObject Tag for name: ", name, GetInstanceID());
}

void TagManager::AddLayerName(int32_t layer, const core::string& name)
{
    // Unnamed layers come through here too; they collide on the same empty key, which is why an
    // empty name is not logged.
    if (!m_LayersByName.emplace(name, layer).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: ", name, GetInstanceID());
    if (layer < 0 || layer >= kLayerCount)
        return;
    // An empty string marks a free entry. The message carries the refused name, not the one that
    // stays.
    if (!m_LayerNames[layer].empty())
        LogDuplicate("Default GameObject BitMask for name: ", name, GetInstanceID());
    else
        m_LayerNames[layer] = name;
}

int32_t TagManager::TagFromName(const core::string& name) const
{
    const auto found = m_TagsByName.find(name);
    return found != m_TagsByName.end() ? found->second : -1;
}

core::string TagManager::NameOfTag(int32_t tag) const
{
    const auto found = m_TagsByID.find(tag);
    return found != m_TagsByID.end() ? found->second : core::string();
}

int32_t TagManager::LayerFromName(const core::string& name) const
{
    const auto found = m_LayersByName.find(name);
    return found != m_LayersByName.end() ? found->second : -1;
}

core::string TagManager::NameOfLayer(int32_t layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        LogMessage("Layer index out of bounds", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        return core::string();
    }
    return m_LayerNames[layer];
}

// With the layers Back, Default, Front the default index is 1, so they sort as -1, 0 and 1.
int32_t TagManager::SortingValueOfLayerId(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int32_t(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

// Tells an unknown id from the default layer, which SortingValueOfLayerId cannot do because it
// returns 0 for both.
bool TagManager::IsKnownSortingLayerId(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    return std::any_of(m_SortingLayers.begin(), m_SortingLayers.end(),
                       [uniqueID](const SortingLayerEntry& entry) { return entry.uniqueID == uniqueID; });
}

void TagManager::AddMissingDefaultSortingLayer()
{
    const bool hasDefault = std::any_of(m_SortingLayers.begin(), m_SortingLayers.end(),
                                        [](const SortingLayerEntry& entry) { return entry.uniqueID == 0; });
    if (hasDefault)
        return;
    SortingLayerEntry entry;
    entry.name = "Default";
    entry.uniqueID = 0;
    // Inserting at the front keeps the stored order and gives every other layer a positive sorting
    // value. It shifts all positions by one, so the default index must be worked out afterwards.
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
}

template <class TransferFunction>
void TagManager::ReadStoredForm(TransferFunction& transfer)
{
    ResetToDefaults();

    std::vector<core::string> tags;
    transfer.Transfer(tags, "tags", kNameListMetaFlags);
    if (transfer.DidReadLastField())
    {
        // Numbers are given by position among the non-empty names: "A", "", "B" become A = 20000
        // and B = 20001.
        int32_t next = kFirstUserTag;
        for (const core::string& name : tags)
        {
            if (!name.empty())
                AddTagName(next++, name);
        }
    }

    // The built-in layers 0 to 7 always keep their defaults.
    if (transfer.IsVersionAtMost(1))
    {
        char fieldName[32];
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            // Layer 7 is read from "Builtin Layer 7" and layer 8 from "User Layer 8".
            std::snprintf(fieldName, sizeof(fieldName), layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d",
                          layer);
            core::string name;
            transfer.Transfer(name, fieldName);
            if (layer >= kFirstUserLayer && transfer.DidReadLastField())
                AddLayerName(layer, name);
        }
    }
    else
    {
        std::vector<core::string> layers;
        transfer.Transfer(layers, "layers", kNameListMetaFlags);
        if (transfer.DidReadLastField())
        {
            // The list may be shorter or longer than the table: 40 names stop at layer 31, and 5
            // names register nothing because the loop starts at 8.
            const int end = int(std::min<size_t>(layers.size(), kLayerCount));
            for (int layer = kFirstUserLayer; layer < end; ++layer)
                AddLayerName(layer, layers[layer]);
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    AddMissingDefaultSortingLayer();
    // Stored lists [A, B] without an id 0 have become [Default, A, B] by now, giving index 0 and A
    // the sorting value 1. If several entries have id 0, the first one counts.
    m_DefaultSortingLayerIndex = 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = int32_t(i);
            break;
        }
    }
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Has to come before ReadStoredForm, which asks for the version to choose between one field
    // per layer (version 1) and a single list.
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        ReadStoredForm(transfer);
    }
    else
    {
        // Only the project's own tags are stored; the defaults come back with every read.
        std::vector<core::string> tags;
        // The map is ordered by tag, so names are written in ascending order, and a read numbering
        // them from 20000 gives an unbroken run the same ids again.
        for (auto it = m_TagsByID.lower_bound(kFirstUserTag); it != m_TagsByID.end() && it->first <= kLastUserTag; ++it)
            tags.push_back(it->second);
        // All 32 names are written, built-in and empty ones included, because a layer's number is
        // its position in the list.
        std::vector<core::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(tags, "tags", kNameListMetaFlags);
        transfer.Transfer(layers, "layers", kNameListMetaFlags);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TagManager)

TagManager* GetTagManager()
{
    // The cast is unchecked and SetGlobalManager does not test the type, so whoever fills this
    // slot must store a TagManager or null.
    return static_cast<TagManager*>(GetGlobalManager(kManagerTagManager));
}
