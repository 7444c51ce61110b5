/*
 * Holds the build description read from the player data and answers lookups by scene name, class
 * id and script key. Transfer reads the stored fields and then derives what is not stored: the
 * packed version and whether each hash list is in key order. InitializeAfterLoad makes the level
 * names from the scenes, so it has to run after that read. The hash getters share FindStored,
 * which relies on the order flag that Transfer set.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/VersionString.h"

#include <algorithm>

namespace
{
// A stored half of a script key: eight bytes in stored order, read as a little-endian number.
uint64_t KeyHalf(const Hash128& hash, size_t first)
{
    uint64_t value = 0;
    // Goes from the last byte down, so that byte ends up most significant: the bytes 01 02
    // followed by six zeros give 0x0201, which is 513. Counting from 8 to 1 keeps the unsigned
    // index from wrapping below zero.
    for (size_t i = 8; i > 0; --i)
        value = value << 8 | hash.GetByte(first + i - 1);
    return value;
}

// The second half counts only when the first halves are equal. As the halves are little-endian
// numbers, this is not byte order: a key starting 00 01 (256) comes after one starting 01 00 (1),
// if the next six bytes are zero.
bool ScriptKeyLess(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = KeyHalf(a, 0);
    const uint64_t b0 = KeyHalf(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return KeyHalf(a, 8) < KeyHalf(b, 8);
}

bool ClassKeyLess(int32_t a, int32_t b)
{
    return a < b;
}

template <class Key, class Value, class Less>
bool IsAscending(const StoredPairList<Key, Value>& list, Less less)
{
    for (size_t i = 1; i < list.entries.size(); ++i)
    {
        // Equal neighbours pass, so duplicate keys leave a list sorted; empty and one-entry lists
        // pass too.
        if (less(list.entries[i].first, list.entries[i - 1].first))
            return false;
    }
    return true;
}

// The first entry not less than key, found when its key is not greater. The build pipeline writes
// the lists in key order; a list read out of order is searched entry by entry instead, so a
// damaged file gives the stored answer rather than a wrong one.
template <class Key, class Value, class Less>
Value FindStored(const StoredPairList<Key, Value>& list, const Key& key, Less less)
{
    const auto& entries = list.entries;
    if (!list.sorted)
    {
        // Takes the first match in stored order, which is also the duplicate that the binary
        // search below finds.
        for (const auto& entry : entries)
        {
            if (!less(entry.first, key) && !less(key, entry.first))
                return entry.second;
        }
        return Value();
    }
    const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                     [&](const std::pair<Key, Value>& entry, const Key& k) { return less(entry.first, k); });
    // The search may stop at a greater key: with keys 1, 4 and 114, asking for 5 stops at 114 and
    // must give the default value.
    if (at != entries.end() && !less(key, at->first))
        return at->second;
    return Value();
}
} // namespace

// The packed version is made from the constant, not from m_Version, because m_Version is declared
// later and is not yet constructed at that point.
BuildSettings::BuildSettings(MemoryLabel label)
    : GlobalGameManager(label), m_PackedVersion(VersionStringToNumber(kDefaultVersion)), m_Version(kDefaultVersion)
{
}

void BuildSettings::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // GetLevelCount counts these names, so it gives 0 until this has run. Three scenes give
    // level0, level1 and level2.
    m_LevelNames.resize(m_Scenes.size());
    for (size_t i = 0; i < m_LevelNames.size(); ++i)
        m_LevelNames[i] = FormatString("level%d", int(i));
    m_PackedVersion = VersionStringToNumber(m_Version.c_str());
}

core::string BuildSettings::GetLevelName(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_LevelNames.size())
        return core::string();
    return m_LevelNames[size_t(index)];
}

int32_t BuildSettings::GetLevelIndexByName(const char* name) const
{
    // Both forms are tried on one scene before the next, so a path match at index 1 wins over a
    // file name match at index 2. "Assets/Levels/Intro.scene" answers to "intro" and to
    // "levels/intro".
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const core::string& scene = m_Scenes[i];
        const core::string fileName = DeletePathNameExtension(GetLastPathNameComponent(scene));
        if (CompareCaseInsensitive(name, fileName.c_str()) == 0)
            return int32_t(i);
        const core::string belowRoot = DeleteFirstPathNameComponent(DeletePathNameExtension(scene));
        if (CompareCaseInsensitive(name, belowRoot.c_str()) == 0)
            return int32_t(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    return FindStored(m_RuntimeClassHashes, classID, &ClassKeyLess);
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    return FindStored(m_ScriptHashes, key, &ScriptKeyLess);
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    // Part of the stored layout: the seven flags above end here, before the version text.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");

    // The order flags are not stored, so each read must set them again before a lookup uses them.
    if constexpr (TransferFunction::IsReading())
    {
        m_PackedVersion = VersionStringToNumber(m_Version.c_str());
        m_RuntimeClassHashes.sorted = IsAscending(m_RuntimeClassHashes, &ClassKeyLess);
        m_ScriptHashes.sorted = IsAscending(m_ScriptHashes, &ScriptKeyLess);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)

BuildSettings* GetBuildSettings()
{
    return static_cast<BuildSettings*>(GetGlobalManager(kManagerBuildSettings));
}
