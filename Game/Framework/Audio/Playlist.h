#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A named list of music audio ids that the controller plays one after another. Plain serializable
// record, edited on the controller. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class Playlist final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Playlist, System::Object, "Game", "Playlist")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    Playlist() = default;

    using TrackArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    static constexpr const char* kDefaultName = "Default";

    MIREL_FIELD(Ref<System::String>, name) = System::String::New(kDefaultName);
    MIREL_FIELD(Ref<TrackArray>, trackIds);
};

} // namespace Game
