// Reads the input as the stored data of the player settings or the build settings (first byte:
// bit 0 picks the build settings, bit 1 the byte-swapped read) and once more through the class's
// own type tree with the converting read, then repairs and sets up each result the way loading
// does and asks the queries the player asks. Whatever the bytes, the arrays never outgrow the
// input, the repaired values lie in their ranges and the level names match the scenes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cmath>
#include <cstdint>

namespace
{
template <class T>
void Read(T& object, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    fuzz::ReadStored(object, input, kind, tree);
    object.CheckConsistency();
    object.InitializeAfterLoad(3);
}

void Check(const PlayerSettings& settings, size_t size)
{
    fuzz::Require(settings.GetRenderingPath() >= 0 && settings.GetRenderingPath() <= 3);
    fuzz::Require(settings.GetMobileRenderingPath() >= 0 && settings.GetMobileRenderingPath() <= 3);
    fuzz::Require(settings.GetStoredColorSpace() == 0 || settings.GetStoredColorSpace() == 1);
    fuzz::Require(settings.GetDesiredColorSpace() == 0 || settings.GetDesiredColorSpace() == 1);
    fuzz::Require(!std::isnan(settings.GetCursorHotspot().x) && !std::isnan(settings.GetCursorHotspot().y));
    fuzz::Require(settings.GetCompanyName().size() <= size && settings.GetBundleIdentifier().size() <= size + 32);
    fuzz::RequireFits(settings.GetPreloadedAssets().size(), 12, size);
    for (int32_t i = -1; i <= 4; ++i)
        (void)settings.GetAllowedAutorotation(i);
}

template <class List, class Lookup>
void RequireFirstEntriesFound(const List& list, Lookup lookup)
{
    const auto& entries = list.entries;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        size_t first = 0;
        while (!(entries[first].first == entries[i].first))
            ++first;
        fuzz::Require(lookup(entries[i].first) == entries[first].second);
    }
}

void Check(const BuildSettings& settings, size_t size)
{
    fuzz::RequireFits(settings.GetScenes().size(), 4, size);
    fuzz::Require(settings.GetLevelCount() == settings.GetScenes().size());
    fuzz::RequireFits(settings.GetRuntimeClassHashes().entries.size(), 20, size);
    fuzz::RequireFits(settings.GetScriptHashes().entries.size(), 32, size);
    fuzz::RequireFits(settings.GetGraphicsAPIs().size(), 4, size);
    for (size_t i = 0; i < settings.GetScenes().size(); ++i)
    {
        // A scene's file name finds that scene or an earlier one.
        const core::string fileName = DeletePathNameExtension(GetLastPathNameComponent(settings.GetScenes()[i]));
        const int32_t found = settings.GetLevelIndexByName(fileName.c_str());
        fuzz::Require(found >= 0 && found <= int32_t(i));
        fuzz::Require(!settings.GetLevelName(int32_t(i)).empty());
    }
    // Every stored key finds the value of its first entry, in order or not.
    RequireFirstEntriesFound(settings.GetRuntimeClassHashes(),
                             [&](int32_t key) { return settings.GetRuntimeClassHash(key); });
    RequireFirstEntriesFound(settings.GetScriptHashes(), [&](const Hash128& key) { return settings.GetScriptHash(key); });
}

template <class T>
void ReadAll(const uint8_t* data, size_t size, bool swapped)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    T prototype(kMemDefault);
    TypeTree tree;
    BuildTypeTree(prototype, T::GetClassStringStatic(), tree, kNoTransferOptions);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        T settings(kMemDefault);
        Read(settings, input, kind, tree);
        Check(settings, size);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    if ((selector & 1) != 0)
        ReadAll<BuildSettings>(data, size, (selector & 2) != 0);
    else
        ReadAll<PlayerSettings>(data, size, (selector & 2) != 0);
    return 0;
}
