#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <map>
#include <vector>

// One sorting layer: renderers and canvases draw in the order of these entries. "Default" has
// unique id 0; a fresh entry, before a read fills it, has 1.
struct SortingLayerEntry
{
    MIREL_DECLARE_SERIALIZE(SortingLayerEntry)

    core::string name;
    uint32_t uniqueID = 1;
    // Kept with the entry but never set or stored here.
    bool locked = false;
};

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(uniqueID);
}

// The project's vocabularies that objects refer to by number: tags (a game object's 16-bit
// "m_Tag"), the 32 layers (a game object's "m_Layer", and the masks other systems filter by) and
// the sorting layers. Global manager slot 2, loaded with the other global managers; read-only
// once loaded. Main thread only.
class TagManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78)

public:
    static constexpr int kLayerCount = 32;
    // Tags defined by the project take ids from here, in stored order.
    static constexpr int32_t kFirstUserTag = 20000;
    static constexpr int32_t kLastUserTag = 30000;
    static constexpr int kFirstUserLayer = 8;

    // Registers nothing: the defaults come from ResetToDefaults, which the creator and every read
    // run.
    explicit TagManager(MemoryLabel label);

    bool TypeFlagQuery() const override { return true; }

    // The default tags, the five named built-in layers and the one "Default" sorting layer.
    void ResetToDefaults() override;

    // -1, or the empty string, for a tag or layer nobody registered.
    int32_t TagFromName(const core::string& name) const;
    core::string NameOfTag(int32_t tag) const;
    int32_t LayerFromName(const core::string& name) const;
    // An index outside 0 ... 31 is logged as an error and gives the empty string.
    core::string NameOfLayer(int32_t layer) const;

    // The entry's position relative to "Default", so that layers drawn before it are negative; 0
    // for id 0 or an id no entry has.
    int32_t SortingValueOfLayerId(uint32_t uniqueID) const;
    bool IsKnownSortingLayerId(uint32_t uniqueID) const;

    // Duplicates keep the first registration and are logged.
    void AddTagName(int32_t tag, const core::string& name);
    void AddLayerName(int32_t layer, const core::string& name);

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    template <class TransferFunction>
    void ReadStoredForm(TransferFunction& transfer);
    void AddMissingDefaultSortingLayer();
    void Clear();

    std::map<core::string, int32_t> m_TagsByName;
    std::map<int32_t, core::string> m_TagsByID;
    std::map<core::string, int32_t> m_LayersByName;
    core::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
};

// The manager in global manager slot 2, or null while none is loaded.
TagManager* GetTagManager();
