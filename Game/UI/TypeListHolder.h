#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Names the engine's component types that the game adds or looks up only by type, so that a
// build which strips unreferenced classes keeps them. Nothing reads the list in code. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TypeListHolder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TypeListHolder, MirelEngine::MonoBehaviour, "Game", "TypeListHolder")

    static constexpr int32_t kTypeCount = 23;

    MIREL_STATIC_FIELD_F(Ref<System::TypeArrayOf<System::Type>>, types, Mirel::ScriptRuntime::kFieldPrivate);

    // Made on first use, as the class initialiser made it.
    static Ref<System::TypeArrayOf<System::Type>> GetTypes();
    MIREL_METHOD(GetTypes)
};

} // namespace Game
