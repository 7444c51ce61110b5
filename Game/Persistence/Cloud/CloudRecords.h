#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

#include <cstdint>

// The small records the cloud sync passes between its parts, and the state it keeps in the player
// preferences: one time stamp per save file (when this device last wrote it) and the conflict flag
// (local files changed while the cloud was unavailable). Main thread.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

// One file that changed remotely: its name relative to the save root (slash-separated), its kind
// (0, 1 or 2; the document store reports 1) and, when the provider knows it, its remote time (UTC).
class CloudChange final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudChange, System::Object, "Game.Persistence", "CloudChange")
    CloudChange() = default;
    CloudChange(Ref<System::String> changedName, int32_t changeKind, bool timeKnown, System::DateTime changeTime)
        : name(changedName), kind(changeKind), hasTime(timeKnown), time(changeTime)
    {
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(bool, hasTime) = false;
    MIREL_FIELD(System::DateTime, time);
};

// The per-file stamps, one preference each, kept as the decimal text of the time's binary form
// (ticks in the low 62 bits, the kind above).
class CloudTimeStamps final : public System::Object
{
    MIREL_CLASS(CloudTimeStamps, System::Object, "Game.Persistence", "CloudTimeStamps")

    // Stored on devices: never changed between versions.
    static constexpr const char* kKeyPrefix = "CloudStamp_";

    // The prefix and the name with every space, slash and backslash made an underscore.
    static Ref<System::String> GetKey(Ref<System::String> name);
    // False for an empty (or missing) value; text that is not a 64-bit integer raises
    // FormatException.
    static bool TryGet(Ref<System::String> name, System::DateTime& time);
    // Does not flush the preferences.
    static void Set(Ref<System::String> name, System::DateTime time);
    MIREL_METHOD(GetKey)
    MIREL_METHOD(Set)
};

class CloudConflictFlag final : public System::Object
{
    MIREL_CLASS(CloudConflictFlag, System::Object, "Game.Persistence", "CloudConflictFlag")

    // Stored on devices: never changed between versions.
    static constexpr const char* kKey = "CloudConflict";

    // Stores the value and saves the preferences at once.
    static void SetConflictFlag(int32_t value);
    // True when the key exists and is not 0.
    static bool GetConflictFlag();
    MIREL_METHOD(SetConflictFlag)
    MIREL_METHOD(GetConflictFlag)
};

} // namespace Game::Persistence
