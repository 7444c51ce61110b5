#pragma once

#include "Game/Persistence/ReplayMessages.h"
#include "Game/Replay/Recording/ReplaySettings.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A finished replay recording in memory: the recorded objects' tracks of the save model, roots
// before their children, and the recording's settings. The tracks are shared with whoever made the
// clip, not copied. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayClip final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayClip, System::Object, "Game", "ReplayClip")
    using Tracks = Persistence::ReplayRecord::Objects;

    // An empty list and zero settings.
    ReplayClip();
    ReplayClip(Ref<Tracks> tracks, ReplaySettings settings);

    MIREL_FIELD(Ref<Tracks>, tracks);
    MIREL_FIELD(ReplaySettings, settings) = {};

    // The largest last sample time over the tracks that have samples; IndexOutOfRangeException
    // when none has.
    float get_Length();
    // Some track has samples.
    bool get_HasData();
    MIREL_METHOD(get_Length)
    MIREL_METHOD(get_HasData)
};

} // namespace Game
