// Reads the input as the stored data of the player settings or the build settings (first byte:
// bit 0 picks the build settings, bit 1 the byte-swapped read) and once more through the class's
// own type tree with the converting read, then repairs and sets up each result the way loading
// does and asks the queries the player asks. Whatever the bytes, the arrays never outgrow the
// input, the repaired values lie in their ranges and the level names match the scenes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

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
    fuzz::Require(settings.GetPreloadedAssets().size() <= size / 12);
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
    fuzz::Require(settings.GetScenes().size() <= size / 4);
    fuzz::Require(settings.GetLevelCount() == settings.GetScenes().size());
    fuzz::Require(settings.GetRuntimeClassHashes().entries.size() <= size / 20);
    fuzz::Require(settings.GetScriptHashes().entries.size() <= size / 32);
    fuzz::Require(settings.GetGraphicsAPIs().size() <= size / 4);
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
    dynamic_array<uint8_t> input;
    input.assign(data, data + size);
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
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (SetLogPrintHook(&fuzz::DropPrint), true);
    (void)s_Quiet;
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    if ((selector & 1) != 0)
        ReadAll<BuildSettings>(data + 1, size - 1, (selector & 2) != 0);
    else
        ReadAll<PlayerSettings>(data + 1, size - 1, (selector & 2) != 0);
    return 0;
}
