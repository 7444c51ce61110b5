#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/GameObject.h"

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

    // --- Typed component queries ---
    // The object's components that are T, in component order, read when the walk starts. A null
    // object raises NullReferenceException at the call.
    template <class T>
    static Ref<System::Collections::IEnumerator> ComponentsOfType(Ref<MirelEngine::GameObject> gameObject)
    {
        if (gameObject.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return ComponentsThatAre<T>(gameObject, false, false);
    }
    // The first of them, or null.
    template <class T>
    static Ref<T> ComponentOfType(Ref<MirelEngine::GameObject> gameObject)
    {
        Ref<System::Collections::IEnumerator> components = ComponentsOfType<T>(gameObject);
        if (!components->MoveNext())
            return nullptr;
        return Mirel::ScriptRuntime::RefCast<T>(components->get_Current());
    }
    // The same over the object and its children, inactive ones only when asked.
    template <class T>
    static Ref<System::Collections::IEnumerator> ComponentsOfTypeInChildren(Ref<MirelEngine::GameObject> gameObject,
                                                                            bool includeInactive)
    {
        if (gameObject.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return ComponentsThatAre<T>(gameObject, true, includeInactive);
    }

private:
    template <class T>
    static Ref<System::Collections::IEnumerator> ComponentsThatAre(Ref<MirelEngine::GameObject> gameObject,
                                                                   bool inChildren, bool includeInactive)
    {
        const Ref<System::Type> all = Mirel::ScriptRuntime::TypeOf<MirelEngine::Component>();
        Ref<MirelEngine::GameObject::ComponentArray> components =
            inChildren ? gameObject->GetComponentsInChildren(all, includeInactive) : gameObject->GetComponents(all);
        for (int32_t i = 0; i < components->GetLength(); ++i)
            if (Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>((*components)[i]); !typed.IsNull())
                co_yield typed;
    }

public:
};
} // namespace Tarnwell
