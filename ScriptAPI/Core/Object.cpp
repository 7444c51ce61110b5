/*
 * Forwards the script-side Object members to the engine through their bound call sites, converting
 * references, enumerations and booleans to the types those sites take and back. The TypedResults
 * functions are the class checks that typed searches, such as those of GameObject, run on untyped
 * results before handing them out as T. Instantiation goes through a null check first and then one
 * of two native calls, with or without a placement. The single-object search is built on the array
 * search.
 */
#include "ScriptAPI/Core/Object.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstring>

namespace MirelEngine
{

namespace TypedResults
{
namespace
{
[[noreturn]] void RaiseInvalidCast()
{
    Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
}

bool IsOfClass(const System::Object* object, Mirel::ScriptRuntime::RuntimeClass* klass)
{
    return Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(object->GetRuntimeClass(), klass, true);
}
} // namespace

// Null passes as a valid value of every class, so only a live object of the wrong class raises.
System::Object* Cast(System::Object* object, Mirel::ScriptRuntime::RuntimeClass* klass)
{
    if (object != nullptr && !IsOfClass(object, klass))
        RaiseInvalidCast();
    return object;
}

// The quiet counterpart of Cast: a mismatch gives null, which is how GameObject::AddComponent<T>
// returns null for a component that is not a T.
System::Object* As(System::Object* object, Mirel::ScriptRuntime::RuntimeClass* klass)
{
    return object != nullptr && IsOfClass(object, klass) ? object : nullptr;
}

// One check on the array's own class; the elements are not visited and the same array comes back.
System::Object* CastArray(System::Object* array, Mirel::ScriptRuntime::RuntimeClass* arrayClass)
{
    return Cast(array, arrayClass);
}

// For arrays whose own class is not the wanted one: each element is checked and copied into a new
// array. Both sides are accessed as object pointers, so elementClass must be a reference type. An
// array of {a, null} gives a new {a, null}, an empty one gives a new empty one, and one wrong
// element raises with the source unchanged.
System::Array* ConvertArray(System::Array* objects, Mirel::ScriptRuntime::RuntimeClass* elementClass)
{
    if (objects == nullptr)
        return nullptr;
    const int32_t length = objects->GetLength();
    System::Array* converted = Mirel::ScriptRuntime::RuntimeApiArrayNew(elementClass, length);
    const auto* from = static_cast<System::Object* const*>(objects->GetData());
    auto* to = static_cast<System::Object**>(converted->GetData());
    for (int32_t i = 0; i < length; ++i)
        to[i] = Cast(from[i], elementClass);
    return converted;
}
} // namespace TypedResults

Ref<System::String> Object::get_name()
{
    return s_GetName(this);
}

void Object::set_name(Ref<System::String> value)
{
    s_SetName(this, value.Get());
}

HideFlags Object::get_hideFlags()
{
    return HideFlags(s_GetHideFlags(this));
}

void Object::set_hideFlags(HideFlags value)
{
    s_SetHideFlags(this, int32_t(value));
}

Ref<System::String> Object::ToString()
{
    return s_ToString(this);
}

bool Object::Equals(System::Object* other)
{
    // The class check must precede the static_cast. An object that is no engine object, a string
    // for instance, is compared as null.
    const bool isEngineObject =
        other != nullptr &&
        Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(other->GetRuntimeClass(), Object::StaticClass(), false);
    const Object* that = isEngineObject ? static_cast<const Object*>(other) : nullptr;
    return Mirel::ScriptRuntime::EngineObjectCompare(this, that);
}

void Object::Destroy(Ref<Object> object, float delay)
{
    s_Destroy(object.Get(), delay);
}

void Object::DestroyObject(Ref<Object> object, float delay)
{
    s_DestroyObject(object.Get(), delay);
}

void Object::DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets)
{
    s_DestroyImmediate(object.Get(), allowDestroyingAssets ? 1 : 0);
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    s_DontDestroyOnLoad(target.Get());
}

Ref<System::Array> Object::FindObjectsOfType(Ref<System::Type> type)
{
    return s_FindObjectsOfType(type.GetObject());
}

Ref<System::Array> Object::FindSceneObjectsOfType(Ref<System::Type> type)
{
    return s_FindSceneObjectsOfType(type.GetObject());
}

Ref<System::Array> Object::FindObjectsOfTypeIncludingAssets(Ref<System::Type> type)
{
    return s_FindObjectsOfTypeIncludingAssets(type.GetObject());
}

Ref<Object> Object::ObjectFindObjectOfType(Ref<System::Type> type)
{
    Ref<System::Array> found = FindObjectsOfType(type);
    // An empty result has no first element to read, so the length is tested before the copy.
    if (found->GetLength() <= 0)
        return nullptr;
    System::Object* first;
    std::memcpy(&first, found->GetData(), sizeof(first));
    return Ref<Object>::FromObject(first);
}

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return s_DoesObjectWithInstanceIDExist(instanceID) != 0;
}

Ref<Object> Object::Internal_CloneSingle(Ref<Object> data)
{
    return Ref<Object>::FromObject(s_CloneSingle(data.Get()));
}

Ref<Object> Object::ObjectInternalInstantiateSingle(Ref<Object> data, const Vector3& position, const Quaternion& rotation)
{
    // Non-const copies make BindingOf yield non-const pointers, and keep the caller's values out
    // of the native call's reach.
    Vector3 at = position;
    Quaternion turned = rotation;
    return Ref<Object>::FromObject(s_InstantiateSingle(data.Get(), BindingOf<Mirel::ScriptRuntime::BindingVector3>(at),
                                                       BindingOf<Mirel::ScriptRuntime::BindingQuaternion>(turned)));
}

void Object::ObjectCheckNullArgument(Ref<Object> argument, const char* message)
{
    // The message goes in as an argument of "%s", so a percent sign in it is not read as a format.
    if (argument.IsNull())
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("%s", message);
}

Ref<Object> Object::ObjectInstantiate(Ref<Object> original)
{
    ObjectCheckNullArgument(original, "The Object you want to instantiate is null.");
    return Internal_CloneSingle(original);
}

Ref<Object> Object::ObjectInstantiateAt(Ref<Object> original, const Vector3& position, const Quaternion& rotation)
{
    ObjectCheckNullArgument(original, "The Object you want to instantiate is null.");
    return ObjectInternalInstantiateSingle(original, position, rotation);
}

} // namespace MirelEngine
