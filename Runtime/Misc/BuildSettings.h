#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <utility>
#include <vector>

// Pairs ordered by key as the build pipeline wrote them, stored as a "map" (an "Array" of "pair")
// but kept exactly in stored order, duplicates included, so that what was read is what is written.
template <class Key, class Value>
struct StoredPairList
{
    std::vector<std::pair<Key, Value>> entries;
    // False when the stored keys are not ascending; lookups then search every entry.
    bool sorted = true;
};

template <class Key, class Value>
struct SerializeTraits<StoredPairList<Key, Value>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(StoredPairList<Key, Value>& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data.entries, kNoTransferFlags);
    }
};

// The player build as the build pipeline described it: the scenes in build order, the
// capabilities the build was made with, the engine version text, the graphics interfaces it was
// made for and the hashes of the engine classes and scripts it contains. Global manager slot 10;
// loaded at start-up and never changed afterwards. Read on the main thread, and by the asset-bundle
// compatibility check while bundles load (the data is constant by then).
class BuildSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)

public:
    using ClassHashes = StoredPairList<int32_t, Hash128>;
    using ScriptHashes = StoredPairList<Hash128, Hash128>;

    static constexpr const char* kDefaultVersion = "1.6.0";

    explicit BuildSettings(MemoryLabel label);

    // Gives every scene its run-time name "level<index>" and packs the version text.
    void InitializeAfterLoad(int awakeMode) override;

    // The run-time name of the scene at index; empty for an index outside the scenes.
    core::string GetLevelName(int32_t index) const;
    // The index of the first scene whose file name (last path component without extension), or
    // else whose path without extension and without its first component, equals name in ASCII
    // letters of either case; -1 when none does.
    int32_t GetLevelIndexByName(const char* name) const;
    // The stored hash of the class, the zero hash when the build has none for it.
    Hash128 GetRuntimeClassHash(int32_t classID) const;
    // The stored value for the script key, the zero hash when the build has none for it.
    Hash128 GetScriptHash(const Hash128& key) const;
    // The version text packed as VersionStringToNumber packs it.
    uint32_t GetPackedVersion() const { return m_PackedVersion; }

    const std::vector<core::string>& GetScenes() const { return m_Scenes; }
    size_t GetLevelCount() const { return m_LevelNames.size(); }
    const std::vector<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const ClassHashes& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    // The content builder's: the layout hashes of the build's engine classes.
    void SetRuntimeClassHashes(ClassHashes hashes) { m_RuntimeClassHashes = std::move(hashes); }
    const ScriptHashes& GetScriptHashes() const { return m_ScriptHashes; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    void SetEnableDynamicBatching(bool enabled) { m_EnableDynamicBatching = enabled; }
    bool GetHasShadows() const { return m_HasShadows; }
    // Soft shadows need shadows as well.
    bool GetHasSoftShadows() const { return m_HasShadows && m_HasSoftShadows; }
    bool GetHasLocalLightShadows() const { return m_HasLocalLightShadows; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    // Stored by the build; the player never changes it, tests do.
    void SetUsesOnMouseEvents(bool uses) { m_UsesOnMouseEvents = uses; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }
    const core::string& GetVersion() const { return m_Version; }
    // In order of preference: 8 OpenGL ES 2, 11 OpenGL ES 3, 16 Metal; other codes mean nothing here.
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }

private:
    std::vector<core::string> m_Scenes;
    // Not stored: made by InitializeAfterLoad.
    std::vector<core::string> m_LevelNames;
    std::vector<core::string> m_PreloadedPlugins;
    ClassHashes m_RuntimeClassHashes;
    ScriptHashes m_ScriptHashes;
    bool m_EnableDynamicBatching = true;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasClusterRendering = false;
    // Not stored: packed from m_Version after every read.
    uint32_t m_PackedVersion;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;
};

// The manager in global manager slot 10, or null while none is loaded.
BuildSettings* GetBuildSettings();
