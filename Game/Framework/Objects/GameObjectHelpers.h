#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

namespace MirelEngine
{
class GameObject;
}
namespace System
{
class String;
}

// Helpers for the game objects the framework and the game make at run time. Registering the class
// needs the full game object class (ScriptAPI/Core/GameObject.h).
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class GameObjectHelpers final : public System::Object
{
    MIREL_CLASS(GameObjectHelpers, System::Object, "Tarnwell", "GameObjectHelpers")

    // In front of the names of objects made at run time, so they stand apart from scene objects.
    static constexpr const char* kRuntimeNamePrefix = "~";
    // What the engine appends to the names of instantiated copies.
    static constexpr const char* kCloneSuffix = "(Clone)";

    // The prefix followed by the text, whatever the text starts with.
    static Ref<System::String> WithRuntimePrefix(Ref<System::String> text);
    static Ref<System::String> RuntimeName(Ref<MirelEngine::GameObject> gameObject);
    // The object's name without the clone suffix, prefixed unless it already is.
    static void ApplyRuntimeName(Ref<MirelEngine::GameObject> gameObject);
    MIREL_METHOD(WithRuntimePrefix)
    MIREL_METHOD(RuntimeName)
    MIREL_METHOD(ApplyRuntimeName)
};
} // namespace Tarnwell
