#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A playlist of the audio toolkit: its name and the names of the audio items it plays in turn.
// Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class Playlist final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Playlist, System::Object, "Game", "Playlist")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    static constexpr const char* kDefaultName = "Default";

    Playlist()
        : name(System::String::New(kDefaultName))
    {
    }
    Playlist(Ref<System::String> playlistName, Ref<EntryArray> playlistEntries)
        : name(playlistName)
        , entries(playlistEntries)
    {
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<EntryArray>, entries);
};

} // namespace Game
