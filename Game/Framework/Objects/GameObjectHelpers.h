#pragma once

#include "Game/Framework/FrameworkNames.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <optional>

// The helpers through which the game makes, names and removes its run-time objects.

namespace MirelEngine
{
class Component;
class GameObject;
class Object;
class Transform;
} // namespace MirelEngine
namespace System
{
class String;
class Type;
namespace Collections
{
class IEnumerable;
}
} // namespace System

// The static toolbox through which the game makes and removes its run-time objects: copies of
// templates through the Poolable pool, or empty objects, placed under a parent, named and
// activated inside a nesting scope of the injection manager, so that objects made during a batch
// wake when the outermost batch ends. Also the run-time naming rule, the pool's two destroy
// operations, component filters and the name parsers. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// Whether a spawned object ends up active.
enum class SpawnActivation : int32_t
{
    // Active if the template was.
    LikeTemplate = 0,
    Active = 1,
    // And any other value.
    Inactive = 2,
};
MIREL_ENUM(SpawnActivation, "Tarnwell", "SpawnActivation")
MIREL_ENUM_VALUES(SpawnActivation, {"LikeTemplate", SpawnActivation::LikeTemplate}, {"Active", SpawnActivation::Active},
                  {"Inactive", SpawnActivation::Inactive})

class GameObjectHelpers final : public System::Object
{
    MIREL_CLASS(GameObjectHelpers, System::Object, "Tarnwell", "GameObjectHelpers")

    using Instantiator = Mirel::ScriptRuntime::Delegate<Ref<MirelEngine::GameObject>(Ref<MirelEngine::GameObject>)>;
    using OptionalVector3 = std::optional<MirelEngine::Vector3>;
    using OptionalQuaternion = std::optional<MirelEngine::Quaternion>;

    static constexpr const char* kRuntimeNamePrefix = FrameworkNames::kRuntimeNamePrefix;
    static constexpr const char* kCloneSuffix = FrameworkNames::kCloneSuffix;

    // A copy of the template from its pool; an empty or null name keeps the template's name.
    // Position, rotation and scale are local; without them the template's own apply.
    static Ref<MirelEngine::GameObject> Instantiate(Ref<MirelEngine::GameObject> template_,
                                                    Ref<MirelEngine::Transform> parent, OptionalVector3 position,
                                                    OptionalQuaternion rotation, OptionalVector3 scale,
                                                    Ref<System::String> name, SpawnActivation activation);
    // The same; an empty or null name gives the run-time name of the template's copy.
    static Ref<MirelEngine::GameObject> InstantiateNamed(Ref<MirelEngine::GameObject> template_,
                                                         Ref<MirelEngine::Transform> parent, OptionalVector3 position,
                                                         OptionalQuaternion rotation, OptionalVector3 scale,
                                                         Ref<System::String> name, SpawnActivation activation);
    // A new empty object under the parent, always active.
    static Ref<MirelEngine::GameObject> CreateChild(Ref<System::String> name, Ref<MirelEngine::Transform> parent,
                                                    OptionalVector3 position, OptionalQuaternion rotation,
                                                    OptionalVector3 scale);
    // Pooled instances in the hierarchy go back to their pools, the rest is destroyed at once.
    static void Destroy(Ref<MirelEngine::GameObject> gameObject);
    // Deactivated now, destroyed the same way when the deferred call queue next runs.
    static void DestroyNextFrame(Ref<MirelEngine::GameObject> gameObject);
    // The object's components whose class is the type or derives from it, walked lazily.
    static Ref<System::Collections::IEnumerable> ComponentsOfType(Ref<MirelEngine::GameObject> gameObject,
                                                                  Ref<System::Type> type);
    // The same over the object and its children, inactive children left out.
    static Ref<System::Collections::IEnumerable> ComponentsOfTypeInChildren(Ref<MirelEngine::GameObject> gameObject,
                                                                            Ref<System::Type> type);
    // "Number_12" gives 12: the number after FrameworkNames::kNumberNamePrefix, parsed with the
    // invariant rules. InvalidOperationException for another form, FormatException or
    // OverflowException for a text that is no 32-bit integer.
    static int32_t NumberFromName(Ref<MirelEngine::Object> object);
    // "Text_Gate" gives "Gate"; InvalidOperationException for another form.
    static Ref<System::String> TextFromName(Ref<MirelEngine::Object> object);
    MIREL_METHOD(Destroy)
    MIREL_METHOD(DestroyNextFrame)
    // By signature, as the typed queries below share the names.
    MIREL_METHOD_SIG(ComponentsOfType,
                     Ref<System::Collections::IEnumerable> (*)(Ref<MirelEngine::GameObject>, Ref<System::Type>))
    MIREL_METHOD_SIG(ComponentsOfTypeInChildren,
                     Ref<System::Collections::IEnumerable> (*)(Ref<MirelEngine::GameObject>, Ref<System::Type>))
    MIREL_METHOD(NumberFromName)
    MIREL_METHOD(TextFromName)

    // The prefix followed by the text, whatever the text starts with.
    static Ref<System::String> WithRuntimePrefix(Ref<System::String> text);
    static Ref<System::String> RuntimeName(Ref<MirelEngine::GameObject> gameObject);
    // The object's name without the clone suffix, prefixed unless it already is.
    static void ApplyRuntimeName(Ref<MirelEngine::GameObject> gameObject);
    MIREL_METHOD(WithRuntimePrefix)
    MIREL_METHOD(RuntimeName)
    MIREL_METHOD(ApplyRuntimeName)

    MIREL_STATIC_FIELD_F(Ref<Instantiator>, instantiateFromPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Instantiator>, instantiateNamedFromPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Instantiator>, identity, Mirel::ScriptRuntime::kFieldPrivate);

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

    // The components that are T on the object and its children, in hierarchy order, inactive ones
    // only when asked, as an array. A null object raises NullReferenceException.
    template <class T>
    static Ref<System::TypeArrayOf<T>> ComponentsInChildren(Ref<MirelEngine::GameObject> gameObject,
                                                            bool includeInactive)
    {
        if (gameObject.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return gameObject->template GetComponentsInChildren<T>(includeInactive);
    }
    // The same without those equal to the value (by the value's own equality; a null value keeps
    // every component): a component's relatives of its own kind.
    template <class T>
    static Ref<System::TypeArrayOf<T>> ComponentsInChildrenWhere(Ref<MirelEngine::GameObject> gameObject,
                                                                 Ref<T> value, bool includeInactive)
    {
        Ref<System::TypeArrayOf<T>> all = ComponentsInChildren<T>(gameObject, includeInactive);
        if (value.IsNull())
            return all;
        const int32_t count = all->GetLength();
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i)
            kept += value->Equals((*all)[i].GetObject()) ? 0 : 1;
        Ref<System::TypeArrayOf<T>> result = System::TypeArrayOf<T>::New(kept);
        for (int32_t i = 0, at = 0; i < count; ++i)
            if (!value->Equals((*all)[i].GetObject()))
                (*result)[at++] = (*all)[i];
        return result;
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

    static Ref<MirelEngine::GameObject> Spawn(Ref<MirelEngine::GameObject> template_, Ref<Instantiator> instantiator,
                                              Ref<MirelEngine::Transform> parent, OptionalVector3 position,
                                              OptionalQuaternion rotation, OptionalVector3 scale,
                                              Ref<System::String> name, SpawnActivation activation);
};
} // namespace Tarnwell
