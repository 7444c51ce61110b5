#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The bridges a level brings with it, each a name and the bytes of a bridge file; the one named
// kDefaultName is shown in a level the player has built nothing in yet. One per level scene at
// most, found by type. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuiltInBridge final : public System::Object
{
    MIREL_CLASS(BuiltInBridge, System::Object, "Game", "BuiltInBridge")
    // Stored with the scene: the level's content fills them in.
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>>, bytes);
};

class BuiltInBridges : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BuiltInBridges, MirelEngine::MonoBehaviour, "Game", "BuiltInBridges")
    using EntryArray = System::TypeArrayOf<BuiltInBridge>;

    static constexpr const char* kDefaultName = "DefaultBridge";

    MIREL_FIELD(Ref<EntryArray>, entries);

    // The first entry with that name (ordinal comparison); null when there is none.
    Ref<BuiltInBridge> Find(Ref<System::String> entryName);
    MIREL_METHOD(Find)
};

} // namespace Game
