#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/GameObject.h"

// Game.ReplayPrefabLibrary: the prefabs a replay's playback recreates its recorded root objects
// from, by the prefab keys a recording keeps. A settings asset, set in the scene; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayPrefabEntry final : public System::Object
{
    MIREL_CLASS(ReplayPrefabEntry, System::Object, "Game", "ReplayPrefabEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
};

class ReplayPrefabLibrary : public MirelEngine::ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayPrefabLibrary, MirelEngine::ScriptableObject, "Game", "ReplayPrefabLibrary")
    ReplayPrefabLibrary() : ScriptableObject() {}

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<ReplayPrefabEntry>>;
    MIREL_FIELD(Ref<EntryArray>, entries);

    // The first entry of that name (ordinal); null when none has it.
    Ref<ReplayPrefabEntry> FindEntry(Ref<System::String> name);
    MIREL_METHOD(FindEntry)
};
} // namespace Game
