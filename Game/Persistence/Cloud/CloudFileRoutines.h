#pragma once

#include "Game/Persistence/Cloud/CloudContext.h"
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The per-file steps of a cloud transfer and the names that never take part in one. A cloud name
// comes from another device's listing, so before a download touches the disk the name must be a
// plain relative path: no empty, "." or ".." part, no leading slash or backslash, no drive letter,
// no control character. Main thread.
namespace Game::Persistence
{

class CloudStorageHelper final : public System::Object
{
    MIREL_CLASS(CloudStorageHelper, System::Object, "Game.Persistence", "CloudStorageHelper")

    // The first marks hidden files (a write's own and kept copies begin with it).
    static constexpr const char* kIgnorePrefixes[] = {".", "~", "Logs/", "Temp/", "Cache/", "Crash"};

    // True when the name begins with any ignore prefix; with log set, that is logged.
    static bool IsIgnored(Ref<System::String> name, bool log);
    MIREL_METHOD(IsIgnored)
};

class CloudFileRoutines final : public System::Object
{
    MIREL_CLASS(CloudFileRoutines, System::Object, "Game.Persistence", "CloudFileRoutines")

    // Whether a cloud name may become a local path under the save root.
    static bool IsPlainCloudName(Ref<System::String> name);
    // Writes a finished download's bytes under root + "/" + name (its folder made first) and marks
    // it excluded from backups; a name that is not plain is logged as an error and nothing is
    // written, not even a folder.
    static void SaveDownloaded(Ref<CloudContext> context, Ref<ICloudOperation> operation, Ref<System::String> root,
                               Ref<System::String> name);
    MIREL_METHOD(IsPlainCloudName)
    MIREL_METHOD(SaveDownloaded)
};

} // namespace Game::Persistence
