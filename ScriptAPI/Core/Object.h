#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <atomic>
#include <cstdint>

// MirelEngine.Object: the script side of every engine object. Its two fields (instance id, native
// pointer) are the native side's to set: the engine binds a wrapper when it makes the object's
// managed twin and clears the pointer when the object is destroyed, while the instance id stays.
// Comparisons, the null test and the instance id read those fields only; everything else is a
// bound member that the native side answers (and that raises NullReferenceException for a null
// or destroyed receiver). Main thread, like every script.
namespace MirelEngine
{
struct Vector3;
struct Quaternion;

// The shared bodies of the typed (generic) members: each template names its class or its typed
// array class and calls one of these, so that one body serves every T.
namespace TypedResults
{
// The type object of a class, as System::Type::FromClass gives it, without the handle table's
// lock on every call: type objects are made once per class and held for the process, so the
// addresses looked up are kept in a small table, each entry checked against its own class.
// Any entry read is a live type object of some class (they are never freed), so a race between
// two threads can only cost a second lookup. Inline: the typed get-component calls it every time.
inline std::atomic<System::Type*> s_TypeObjects[64];
inline System::Type* TypeObjectOf(Mirel::ScriptRuntime::RuntimeClass* klass)
{
    std::atomic<System::Type*>& entry = s_TypeObjects[(reinterpret_cast<uintptr_t>(klass) >> 4) % 64];
    System::Type* type = entry.load(std::memory_order_relaxed);
    if (type == nullptr || type->GetRuntimeClassOfType() != klass)
    {
        type = System::Type::FromClass(klass);
        entry.store(type, std::memory_order_relaxed);
    }
    return type;
}
// The cast rule: null stays null; an object not of the class (or implementing it) raises
// InvalidCastException.
System::Object* Cast(System::Object* object, Mirel::ScriptRuntime::RuntimeClass* klass);
// The as rule: an object not of the class becomes null.
System::Object* As(System::Object* object, Mirel::ScriptRuntime::RuntimeClass* klass);
// An array result cast whole to the typed array class: null stays null, an array of another class
// raises InvalidCastException. The caller names the typed class before the native call, so the
// array the native side makes is an object of that C++ type.
System::Object* CastArray(System::Object* array, Mirel::ScriptRuntime::RuntimeClass* arrayClass);
// A new array of the element class, of the same length, each element by the cast rule; null for
// null. The typed array class must have been named before.
System::Array* ConvertArray(System::Array* objects, Mirel::ScriptRuntime::RuntimeClass* elementClass);

template <class T>
Ref<T> CastTo(Ref<System::Object> object)
{
    return Ref<T>::FromObject(Cast(object.GetObject(), T::StaticClass()));
}
template <class T>
Ref<System::TypeArrayOf<T>> ConvertTo(Ref<System::Array> objects)
{
    System::TypeArrayOf<T>::StaticClass();
    return Ref<System::TypeArrayOf<T>>::FromObject(ConvertArray(objects.Get(), T::StaticClass()));
}
} // namespace TypedResults

enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
MIREL_ENUM(HideFlags, "MirelEngine", "HideFlags")

class Object : public Mirel::ScriptRuntime::EngineObjectWrapper
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Object, Mirel::ScriptRuntime::EngineObjectWrapper, "MirelEngine", "Object")
    // EngineObjectCtor: the base object constructor only; a wrapper made by a managed constructor
    // has no instance id and no native object until the native side binds it.
    Object() {}

    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    Ref<System::String> ToString() override;

    int32_t EngineObjectGetInstanceID() const { return m_InstanceID; }
    void* EngineObjectGetNativePointer() const { return m_CachedPtr.value; }
    // EngineObjectHasNativeObject on a receiver known not to be null; through a reference a null
    // receiver raises NullReferenceException (Ref's ->).
    bool EngineObjectHasNativeObject() const { return HasNativeObject(); }

    // EngineObjectEqualsObject: an argument that is not an engine object counts as null.
    bool Equals(System::Object* other) override;
    // EngineObjectGetHashCode: the instance id.
    int32_t GetHashCode() override { return m_InstanceID; }

    static void Destroy(Ref<Object> object, float delay);
    static void ObjectDestroyOneArg(Ref<Object> object) { Destroy(object, 0.0f); }
    static void DestroyObject(Ref<Object> object, float delay);
    static void ObjectDestroyObjectOneArg(Ref<Object> object) { DestroyObject(object, 0.0f); }
    static void DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets);
    static void ObjectDestroyImmediateOneArg(Ref<Object> object) { DestroyImmediate(object, false); }
    static void DontDestroyOnLoad(Ref<Object> target);

    static Ref<System::Array> FindObjectsOfType(Ref<System::Type> type);
    static Ref<System::Array> FindSceneObjectsOfType(Ref<System::Type> type);
    static Ref<System::Array> FindObjectsOfTypeIncludingAssets(Ref<System::Type> type);
    static Ref<Object> ObjectFindObjectOfType(Ref<System::Type> type);
    // The typed forms: the first object of T or null; every object of T as a new array of T
    // (empty, not null, when there is none).
    template <class T>
    static Ref<T> FindObjectOfType()
    {
        return TypedResults::CastTo<T>(ObjectFindObjectOfType(Mirel::ScriptRuntime::TypeOf<T>()));
    }
    template <class T>
    static Ref<System::TypeArrayOf<T>> FindObjectsOfType()
    {
        return TypedResults::ConvertTo<T>(FindObjectsOfType(Mirel::ScriptRuntime::TypeOf<T>()));
    }
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);

    // The clones, without the managed null check.
    static Ref<Object> Internal_CloneSingle(Ref<Object> data);
    static Ref<Object> ObjectInternalInstantiateSingle(Ref<Object> data, const Vector3& position,
                                                       const Quaternion& rotation);
    // The public copies: a null source raises ArgumentException before any native call; a
    // destroyed one is refused by the native side.
    static Ref<Object> ObjectInstantiate(Ref<Object> original);
    static Ref<Object> ObjectInstantiateAt(Ref<Object> original, const Vector3& position, const Quaternion& rotation);
    // The typed copy: ArgumentException for a null source, then the clone cast to T.
    template <class T>
    static Ref<T> Instantiate(Ref<T> original)
    {
        return TypedResults::CastTo<T>(ObjectInstantiate(original));
    }
    static void ObjectCheckNullArgument(Ref<Object> argument, const char* message);

    MIREL_BOUND_MEMBER(s_GetName, System::String*(System::Object*), "MirelEngine.Object::get_name()");
    MIREL_BOUND_MEMBER(s_SetName, void(System::Object*, System::String*), "MirelEngine.Object::set_name(System.String)");
    MIREL_BOUND_MEMBER(s_GetHideFlags, int32_t(System::Object*), "MirelEngine.Object::get_hideFlags()");
    MIREL_BOUND_MEMBER(s_SetHideFlags, void(System::Object*, int32_t),
                       "MirelEngine.Object::set_hideFlags(MirelEngine.HideFlags)");
    MIREL_BOUND_MEMBER(s_ToString, System::String*(System::Object*), "MirelEngine.Object::ToString()");
    MIREL_BOUND_MEMBER(s_Destroy, void(System::Object*, float), "MirelEngine.Object::Destroy(MirelEngine.Object,System.Single)");
    MIREL_BOUND_MEMBER(s_DestroyObject, void(System::Object*, float),
                       "MirelEngine.Object::DestroyObject(MirelEngine.Object,System.Single)");
    MIREL_BOUND_MEMBER(s_DestroyImmediate, void(System::Object*, int32_t),
                       "MirelEngine.Object::DestroyImmediate(MirelEngine.Object,System.Boolean)");
    MIREL_BOUND_MEMBER(s_DontDestroyOnLoad, void(System::Object*), "MirelEngine.Object::DontDestroyOnLoad(MirelEngine.Object)");
    MIREL_BOUND_MEMBER(s_FindObjectsOfType, System::Array*(System::Object*),
                       "MirelEngine.Object::FindObjectsOfType(System.Type)");
    MIREL_BOUND_MEMBER(s_FindSceneObjectsOfType, System::Array*(System::Object*),
                       "MirelEngine.Object::FindSceneObjectsOfType(System.Type)");
    MIREL_BOUND_MEMBER(s_FindObjectsOfTypeIncludingAssets, System::Array*(System::Object*),
                       "MirelEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)");
    MIREL_BOUND_MEMBER(s_DoesObjectWithInstanceIDExist, int32_t(int32_t),
                       "MirelEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    MIREL_BOUND_MEMBER(s_CloneSingle, System::Object*(System::Object*), "MirelEngine.Object::Internal_CloneSingle(MirelEngine.Object)");
    MIREL_BOUND_MEMBER(s_InstantiateSingle,
                       System::Object*(System::Object*, const Mirel::ScriptRuntime::BindingVector3*,
                                       const Mirel::ScriptRuntime::BindingQuaternion*),
                       "MirelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(MirelEngine.Object,MirelEngine.Vector3&,"
                       "MirelEngine.Quaternion&)");
};

// EngineObjectCompare as the equality operators of engine references (the Ref comparisons).
inline bool EngineObjectEquals(Ref<Object> a, Ref<Object> b)
{
    return Mirel::ScriptRuntime::EngineObjectCompare(a.Get(), b.Get());
}
inline bool EngineObjectNotEquals(Ref<Object> a, Ref<Object> b)
{
    return !EngineObjectEquals(a, b);
}
// The conversion of a reference to bool.
inline bool EngineObjectIsAlive(Ref<Object> object)
{
    return object.Get() != nullptr && object.Get()->EngineObjectHasNativeObject();
}
// The same for script code of any namespace: argument-dependent lookup finds it for every engine
// object and every reference to one.
inline bool IsAlive(Ref<Object> object)
{
    return EngineObjectIsAlive(object);
}
// The same for a plain pointer to an engine object,
inline bool IsAlive(Object* object)
{
    return object != nullptr && object->EngineObjectHasNativeObject();
}
// and for any managed object: one that is not an engine object is alive while it is there.
inline bool IsAlive(System::Object* object)
{
    Ref<Object> engineObject = Mirel::ScriptRuntime::RefCast<Object>(Ref<System::Object>::FromObject(object));
    return engineObject.IsNull() ? object != nullptr : EngineObjectIsAlive(engineObject);
}

} // namespace MirelEngine
