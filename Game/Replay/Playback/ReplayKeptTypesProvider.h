#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Component.h"

// Game.ReplayKeptTypesProvider: names the component types that a replay's passive copies keep;
// every other component is stripped from them. The game puts its own provider beside the replay
// player; this base keeps nothing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayKeptTypesProvider : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ReplayKeptTypesProvider, MirelEngine::MonoBehaviour, "Game", "ReplayKeptTypesProvider")
    using TypeArray = System::TypeArrayOf<System::Type>;

    // A copy keeps a component whose class is one of these or derives from one.
    virtual Ref<TypeArray> GetKeptTypes() { return TypeArray::New(0); }
    MIREL_METHOD(GetKeptTypes)
};

} // namespace Game
