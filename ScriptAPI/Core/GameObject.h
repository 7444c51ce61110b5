#pragma once

#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// MirelEngine.GameObject: the script side of a game object. It adds no managed field. A game
// object made by a script constructor gets its native object (and is bound to it) inside the
// constructor; twins of native game objects are made by the engine without running one. Main
// thread, like every script.
namespace MirelEngine
{

// Passed through unchanged to CreatePrimitive.
enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};
MIREL_ENUM(PrimitiveType, "MirelEngine", "PrimitiveType")
MIREL_ENUM_VALUES(PrimitiveType, {"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule},
                  {"Cylinder", PrimitiveType::Cylinder}, {"Cube", PrimitiveType::Cube}, {"Plane", PrimitiveType::Plane},
                  {"Quad", PrimitiveType::Quad})

class GameObject : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameObject, Object, "MirelEngine", "GameObject")
    using ComponentArray = Component::ComponentArray;
    using TypeArray = System::TypeArrayOf<System::Type>;

    // A new game object named "New Game Object", with a transform.
    GameObject();
    explicit GameObject(Ref<System::String> name);
    // Adds a component of each type in array order; a type that fails does not undo the earlier
    // ones. A null list raises NullReferenceException after the game object exists.
    GameObject(Ref<System::String> name, Ref<TypeArray> components);

    // First component of the type on the game object (inactive ones included), or null.
    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive = false);
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    // The general search: (type, element type is the searched type, hierarchy, inactive ones,
    // upwards, list); with a list the results go into it and null is returned.
    Ref<System::Array> GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayType, bool recursive,
                                             bool includeInactive, bool reverse, Ref<System::Object> resultList);
    // The searches below give a Component array, empty when nothing matches.
    Ref<ComponentArray> GetComponents(Ref<System::Type> type);
    Ref<ComponentArray> GetComponentsInChildren(Ref<System::Type> type, bool includeInactive = false);
    Ref<ComponentArray> GetComponentsInParent(Ref<System::Type> type, bool includeInactive = false);
    // The new component, or null (with a log) for a type that is no component type.
    Ref<Component> AddComponent(Ref<System::Type> componentType);
    Ref<Component> Internal_AddComponentWithType(Ref<System::Type> componentType);

    // The typed forms, one body for every T. GetComponent<T> is the fast path (no array, no box,
    // no cast, no allocation). The array forms give a new array of T, empty when nothing matches;
    // the list forms replace the list's contents.
    template <class T>
    Ref<T> GetComponent()
    {
        return Ref<T>::FromObject(GetComponentOfClass(T::StaticClass()));
    }
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return TypedResults::CastTo<T>(GetComponentInChildren(Mirel::ScriptRuntime::TypeOf<T>(), includeInactive));
    }
    template <class T>
    Ref<T> GetComponentInParent()
    {
        return TypedResults::CastTo<T>(GetComponentInParent(Mirel::ScriptRuntime::TypeOf<T>()));
    }
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponents()
    {
        return TypedComponents<T>(false, true, false);
    }
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponentsInChildren(bool includeInactive = false)
    {
        return TypedComponents<T>(true, includeInactive, false);
    }
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponentsInParent(bool includeInactive = false)
    {
        return TypedComponents<T>(true, includeInactive, true);
    }
    // The list of the game object's own components asks for no element type.
    template <class T>
    void GetComponents(Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInternal(Mirel::ScriptRuntime::TypeOf<T>(), false, false, true, false, results);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInternal(Mirel::ScriptRuntime::TypeOf<T>(), true, true, includeInactive, false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInternal(Mirel::ScriptRuntime::TypeOf<T>(), true, true, includeInactive, true, results);
    }
    // The new component as T, or null (also when it is not a T).
    template <class T>
    Ref<T> AddComponent()
    {
        return Ref<T>::FromObject(TypedResults::As(AddComponent(Mirel::ScriptRuntime::TypeOf<T>()).GetObject(), T::StaticClass()));
    }

    Ref<Transform> get_transform();
    // The game object itself.
    Ref<GameObject> get_gameObject() { return this; }

    // 0 to 31; another value is logged and the layer stays.
    int32_t get_layer() { return s_GetLayer(this); }
    void set_layer(int32_t value) { s_SetLayer(this, value); }
    void SetActive(bool value) { s_SetActive(this, value ? 1 : 0); }
    // The object's own active flag.
    bool get_activeSelf() { return s_GetActiveSelf(this) != 0; }
    // Active, and every parent active.
    bool get_activeInHierarchy() { return s_GetActiveInHierarchy(this) != 0; }
    // Reads false and ignores writes at run time.
    bool get_isStatic() { return s_GetIsStatic(this) != 0; }
    void set_isStatic(bool value) { s_SetIsStatic(this, value ? 1 : 0); }

    Ref<System::String> get_tag() { return s_GetTag(this); }
    void set_tag(Ref<System::String> value) { s_SetTag(this, value.Get()); }
    bool CompareTag(Ref<System::String> tag) { return s_CompareTag(this, tag.Get()) != 0; }
    static Ref<GameObject> FindGameObjectWithTag(Ref<System::String> tag);
    static Ref<System::TypeArrayOf<GameObject>> FindGameObjectsWithTag(Ref<System::String> tag);
    // The same objects in the same order, into the list: cleared, then filled, its storage kept
    // while it is large enough. A null list raises ArgumentException.
    using GameObjectList = System::Collections::Generic::List<Ref<GameObject>>;
    static void FindGameObjectsWithTag(Ref<System::String> tag, Ref<GameObjectList> results);
    // By name, or by a path of names joined with "/".
    static Ref<GameObject> Find(Ref<System::String> name);
    // A new game object of the built-in shape with its mesh, a fitting collider and a renderer with
    // the default material; null for a value outside the enumeration.
    static Ref<GameObject> CreatePrimitive(PrimitiveType type);

    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessage(Ref<System::String> methodName, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr,
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options);

    // Creates the native game object with the name and binds the wrapper to it.
    static void Internal_CreateGameObject(Ref<GameObject> mono, Ref<System::String> name);

    MIREL_BOUND_MEMBER(s_CreateGameObject, void(System::Object*, System::String*),
                       "MirelEngine.GameObject::Internal_CreateGameObject(MirelEngine.GameObject,System.String)");
    MIREL_BOUND_MEMBER(s_AddComponentWithType, System::Object*(System::Object*, System::Object*),
                       "MirelEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    MIREL_BOUND_MEMBER(s_GetComponent, System::Object*(System::Object*, System::Object*),
                       "MirelEngine.GameObject::GetComponent(System.Type)");
    MIREL_BOUND_MEMBER(s_GetComponentInChildren, System::Object*(System::Object*, System::Object*, int32_t),
                       "MirelEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetComponentInParent, System::Object*(System::Object*, System::Object*),
                       "MirelEngine.GameObject::GetComponentInParent(System.Type)");
    MIREL_BOUND_MEMBER(s_GetComponentsInternal,
                       System::Object*(System::Object*, System::Object*, int32_t, int32_t, int32_t, int32_t, System::Object*),
                       "MirelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                       "System.Boolean,System.Boolean,System.Object)");
    MIREL_BOUND_MEMBER(s_GetTransform, System::Object*(System::Object*), "MirelEngine.GameObject::get_transform()");
    MIREL_BOUND_MEMBER(s_GetLayer, int32_t(System::Object*), "MirelEngine.GameObject::get_layer()");
    MIREL_BOUND_MEMBER(s_SetLayer, void(System::Object*, int32_t), "MirelEngine.GameObject::set_layer(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetActive, void(System::Object*, int32_t), "MirelEngine.GameObject::SetActive(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetActiveSelf, int32_t(System::Object*), "MirelEngine.GameObject::get_activeSelf()");
    MIREL_BOUND_MEMBER(s_GetActiveInHierarchy, int32_t(System::Object*), "MirelEngine.GameObject::get_activeInHierarchy()");
    MIREL_BOUND_MEMBER(s_GetIsStatic, int32_t(System::Object*), "MirelEngine.GameObject::get_isStatic()");
    MIREL_BOUND_MEMBER(s_SetIsStatic, void(System::Object*, int32_t), "MirelEngine.GameObject::set_isStatic(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetTag, System::String*(System::Object*), "MirelEngine.GameObject::get_tag()");
    MIREL_BOUND_MEMBER(s_SetTag, void(System::Object*, System::String*), "MirelEngine.GameObject::set_tag(System.String)");
    MIREL_BOUND_MEMBER(s_CompareTag, int32_t(System::Object*, System::String*),
                       "MirelEngine.GameObject::CompareTag(System.String)");
    MIREL_BOUND_MEMBER(s_FindGameObjectWithTag, System::Object*(System::String*),
                       "MirelEngine.GameObject::FindGameObjectWithTag(System.String)");
    MIREL_BOUND_MEMBER(s_FindGameObjectsWithTag, System::Array*(System::String*),
                       "MirelEngine.GameObject::FindGameObjectsWithTag(System.String)");
    MIREL_BOUND_MEMBER(s_FindGameObjectsWithTagForList, void(System::String*, System::Object*),
                       "MirelEngine.GameObject::FindGameObjectsWithTagForListInternal(System.String,System.Object)");
    MIREL_BOUND_MEMBER(s_Find, System::Object*(System::String*), "MirelEngine.GameObject::Find(System.String)");
    MIREL_BOUND_MEMBER(s_CreatePrimitive, System::Object*(int32_t),
                       "MirelEngine.GameObject::CreatePrimitive(MirelEngine.PrimitiveType)");
    MIREL_BOUND_MEMBER(s_SendMessage, void(System::Object*, System::String*, System::Object*, int32_t),
                       "MirelEngine.GameObject::SendMessage(System.String,System.Object,MirelEngine.SendMessageOptions)");
    MIREL_BOUND_MEMBER(s_BroadcastMessage, void(System::Object*, System::String*, System::Object*, int32_t),
                       "MirelEngine.GameObject::BroadcastMessage(System.String,System.Object,MirelEngine.SendMessageOptions)");

private:
    // The typed array searches' body: the typed array class named before the native call, the
    // result cast whole to it.
    template <class T>
    Ref<System::TypeArrayOf<T>> TypedComponents(bool recursive, bool includeInactive, bool reverse)
    {
        Mirel::ScriptRuntime::RuntimeClass* arrayClass = System::TypeArrayOf<T>::StaticClass();
        Ref<System::Array> found =
            GetComponentsInternal(Mirel::ScriptRuntime::TypeOf<T>(), true, recursive, includeInactive, reverse, nullptr);
        return Ref<System::TypeArrayOf<T>>::FromObject(TypedResults::CastArray(found.GetObject(), arrayClass));
    }

    // As on Component: the typed get-component's body and the raw fast path, which only ever gets
    // the address inside a FastPathResultSlot.
    System::Object* GetComponentOfClass(Mirel::ScriptRuntime::RuntimeClass* klass);
    void GetComponentFastPath(Ref<System::Type> type, FastPathResultSlot& slot)
    {
        slot.m_Result = nullptr;
        s_GetComponentFastPath(this, type.GetObject(), slot.PastResultAddress());
    }

    MIREL_BOUND_MEMBER(s_GetComponentFastPath, void(System::Object*, System::Object*, void*),
                       "MirelEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
};

// The component forms that begin with the game object: a component without one raises
// NullReferenceException.
template <class T>
Ref<System::TypeArrayOf<T>> Component::GetComponents()
{
    return get_gameObject()->template GetComponents<T>();
}
template <class T>
Ref<System::TypeArrayOf<T>> Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
{
    get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
}
template <class T>
Ref<System::TypeArrayOf<T>> Component::GetComponentsInParent(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInParent<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInParent(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results)
{
    get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
}

} // namespace MirelEngine
