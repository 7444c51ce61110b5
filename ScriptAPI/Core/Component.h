#pragma once

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Object.h"

#include <cstddef>
#include <cstdint>

// MirelEngine.Component, MirelEngine.Behaviour and MirelEngine.MonoBehaviour: the script side of
// the components on a game object. None adds a managed field: all state is native, and every
// member is a bound member or forwards to one. The members that begin with the component's game
// object read it through get_gameObject and call the game object's member; a component without a
// game object raises NullReferenceException there (the bound ones answer null, false or nothing).
// Main thread, like every script.
namespace MirelEngine
{
class GameObject;
class Transform;
class Coroutine;

// Passed through to the native side, which drops a message nobody receives whatever it says.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};
MIREL_ENUM(SendMessageOptions, "MirelEngine", "SendMessageOptions")
MIREL_ENUM_VALUES(SendMessageOptions, {"RequireReceiver", SendMessageOptions::RequireReceiver},
                  {"DontRequireReceiver", SendMessageOptions::DontRequireReceiver})

// The result record of the get-component fast path: the result, then the field whose address
// the native side is given. The native writes the component one pointer width before that
// address, that is into m_Result, and nowhere else.
struct FastPathResultSlot
{
    System::Object* m_Result = nullptr;
    void* m_PastResult = nullptr;

    void* PastResultAddress() { return &m_PastResult; }
};
static_assert(offsetof(FastPathResultSlot, m_PastResult) == sizeof(System::Object*));

class Component : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Component, Object, "MirelEngine", "Component")
    Component() {}

    using ComponentArray = System::TypeArrayOf<Component>;
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;

    // MirelException "The component is not attached to any game object!" without one.
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();

    Ref<Component> GetComponent(Ref<System::Type> type);
    // The component whose class has that name.
    Ref<Component> GetComponent(Ref<System::String> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive = false);
    Ref<ComponentArray> GetComponentsInChildren(Ref<System::Type> type, bool includeInactive = false);
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    Ref<ComponentArray> GetComponentsInParent(Ref<System::Type> type, bool includeInactive = false);
    Ref<ComponentArray> GetComponents(Ref<System::Type> type);
    // Fills the caller's list with the components of the type on this game object.
    void GetComponents(Ref<System::Type> type, Ref<ComponentList> results);
    void GetComponentsForListInternal(Ref<System::Type> searchType, Ref<System::Object> resultList);

    // The typed forms, one body for every T. GetComponent<T> is the fast path: no array, no box,
    // no cast and no allocation; null when the game object has no component of T. The forms that
    // begin with the game object are defined in GameObject.h, which their callers include.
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
    // Replaces the list's contents with the components of T on this game object.
    template <class T>
    void GetComponents(Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsForListInternal(Mirel::ScriptRuntime::TypeOf<T>(), results);
    }
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponents();
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponentsInChildren(bool includeInactive = false);
    template <class T>
    void GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results);
    template <class T>
    void GetComponentsInChildren(Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template <class T>
    Ref<System::TypeArrayOf<T>> GetComponentsInParent(bool includeInactive = false);
    template <class T>
    void GetComponentsInParent(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results);
    template <class T>
    void GetComponentsInParent(Ref<System::Collections::Generic::List<Ref<T>>> results)
    {
        GetComponentsInParent<T>(false, results);
    }

    Ref<System::String> get_tag();
    void set_tag(Ref<System::String> value);
    bool CompareTag(Ref<System::String> tag);

    // Each message has four forms: (name, value, options); (name, value) and (name) pass
    // RequireReceiver, (name) and (name, options) a null value.
    void SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value = nullptr,
                            SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessageUpwards(Ref<System::String> methodName, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessage(Ref<System::String> methodName, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr,
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options);

    MIREL_BOUND_MEMBER(s_GetTransform, System::Object*(System::Object*), "MirelEngine.Component::get_transform()");
    MIREL_BOUND_MEMBER(s_GetGameObject, System::Object*(System::Object*), "MirelEngine.Component::get_gameObject()");
    MIREL_BOUND_MEMBER(s_GetComponentByName, System::Object*(System::Object*, System::String*),
                       "MirelEngine.Component::GetComponent(System.String)");
    MIREL_BOUND_MEMBER(s_GetComponentsForListInternal, void(System::Object*, System::Object*, System::Object*),
                       "MirelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
    MIREL_BOUND_MEMBER(s_CompareTag, int32_t(System::Object*, System::String*),
                       "MirelEngine.Component::CompareTag(System.String)");
    MIREL_BOUND_MEMBER(s_SendMessageUpwards, void(System::Object*, System::String*, System::Object*, int32_t),
                       "MirelEngine.Component::SendMessageUpwards(System.String,System.Object,MirelEngine.SendMessageOptions)");
    MIREL_BOUND_MEMBER(s_SendMessage, void(System::Object*, System::String*, System::Object*, int32_t),
                       "MirelEngine.Component::SendMessage(System.String,System.Object,MirelEngine.SendMessageOptions)");
    MIREL_BOUND_MEMBER(s_BroadcastMessage, void(System::Object*, System::String*, System::Object*, int32_t),
                       "MirelEngine.Component::BroadcastMessage(System.String,System.Object,MirelEngine.SendMessageOptions)");

private:
    // The typed get-component's one body, and the raw fast path under it. The raw form is no
    // public member: its native writes one pointer width before the address it is given, so only
    // the address inside a FastPathResultSlot may ever reach it.
    System::Object* GetComponentOfClass(Mirel::ScriptRuntime::RuntimeClass* klass);
    void GetComponentFastPath(Ref<System::Type> type, FastPathResultSlot& slot)
    {
        slot.m_Result = nullptr;
        s_GetComponentFastPath(this, type.GetObject(), slot.PastResultAddress());
    }

    MIREL_BOUND_MEMBER(s_GetComponentFastPath, void(System::Object*, System::Object*, void*),
                       "MirelEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
};

class Behaviour : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Behaviour, Component, "MirelEngine", "Behaviour")
    Behaviour() {}

    bool get_enabled() { return s_GetEnabled(this) != 0; }
    void set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
    // Enabled, and on a game object that is active in the hierarchy.
    bool get_isActiveAndEnabled() { return s_GetIsActiveAndEnabled(this) != 0; }

    MIREL_BOUND_MEMBER(s_GetEnabled, int32_t(System::Object*), "MirelEngine.Behaviour::get_enabled()");
    MIREL_BOUND_MEMBER(s_SetEnabled, void(System::Object*, int32_t), "MirelEngine.Behaviour::set_enabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIsActiveAndEnabled, int32_t(System::Object*), "MirelEngine.Behaviour::get_isActiveAndEnabled()");
};

// The base of every script component. Delayed calls and coroutines belong to the native script
// component: they run in the frame's passes and stop with the component.
class MonoBehaviour : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
    MonoBehaviour() {}

    using Enumerator = System::Collections::IEnumerator;

    // print: the message (any object) through the debug log.
    static void MonoBehaviourPrint(Ref<System::Object> message);

    // Calls the parameterless method of that name after the seconds, once.
    void Invoke(Ref<System::String> methodName, float time);
    // The same every repeatRate seconds; a rate that is neither 0 (once) nor above 0.00001 raises
    // MirelException "Invoke repeat rate has to be larger than 0.00001F)".
    void InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate);
    void CancelInvoke(Ref<System::String> methodName);
    // Cancels every pending delayed call of this behaviour.
    void CancelInvoke();
    bool IsInvoking(Ref<System::String> methodName);
    bool IsInvoking();

    // The first step runs inside the call. Null (and a log) while the game object is inactive, and
    // when nothing will continue the coroutine.
    Ref<Coroutine> StartCoroutine(Ref<Enumerator> routine);
    Ref<Coroutine> StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value = nullptr);
    void StopCoroutine(Ref<System::String> methodName);
    void StopCoroutine(Ref<Enumerator> routine);
    // NullReferenceException "(null)" for a null handle or one whose record is gone.
    void StopCoroutine(Ref<Coroutine> routine);
    void StopAllCoroutines();

    bool get_useGUILayout() { return s_GetUseGUILayout(this) != 0; }
    void set_useGUILayout(bool value) { s_SetUseGUILayout(this, value ? 1 : 0); }

    MIREL_BOUND_MEMBER(s_Invoke, void(System::Object*, System::String*, float),
                       "MirelEngine.MonoBehaviour::Invoke(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_InvokeRepeating, void(System::Object*, System::String*, float, float),
                       "MirelEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_CancelInvoke, void(System::Object*, System::String*),
                       "MirelEngine.MonoBehaviour::CancelInvoke(System.String)");
    MIREL_BOUND_MEMBER(s_CancelInvokeAll, void(System::Object*), "MirelEngine.MonoBehaviour::Internal_CancelInvokeAll()");
    MIREL_BOUND_MEMBER(s_IsInvoking, int32_t(System::Object*, System::String*),
                       "MirelEngine.MonoBehaviour::IsInvoking(System.String)");
    MIREL_BOUND_MEMBER(s_IsInvokingAll, int32_t(System::Object*), "MirelEngine.MonoBehaviour::Internal_IsInvokingAll()");
    MIREL_BOUND_MEMBER(s_StartCoroutineAuto, System::Object*(System::Object*, System::Object*),
                       "MirelEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)");
    MIREL_BOUND_MEMBER(s_StartCoroutine, System::Object*(System::Object*, System::String*, System::Object*),
                       "MirelEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)");
    MIREL_BOUND_MEMBER(s_StopCoroutine, void(System::Object*, System::String*),
                       "MirelEngine.MonoBehaviour::StopCoroutine(System.String)");
    MIREL_BOUND_MEMBER(s_StopCoroutineViaEnumerator, void(System::Object*, System::Object*),
                       "MirelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    MIREL_BOUND_MEMBER(s_StopCoroutineAuto, void(System::Object*, System::Object*),
                       "MirelEngine.MonoBehaviour::StopCoroutine_Auto(MirelEngine.Coroutine)");
    MIREL_BOUND_MEMBER(s_StopAllCoroutines, void(System::Object*), "MirelEngine.MonoBehaviour::StopAllCoroutines()");
    MIREL_BOUND_MEMBER(s_GetUseGUILayout, int32_t(System::Object*), "MirelEngine.MonoBehaviour::get_useGUILayout()");
    MIREL_BOUND_MEMBER(s_SetUseGUILayout, void(System::Object*, int32_t),
                       "MirelEngine.MonoBehaviour::set_useGUILayout(System.Boolean)");
};

} // namespace MirelEngine
