/*
 * Turns script calls on components into calls of native bound members and keeps no state of its
 * own. Lookups that return components by type, and the tag accessors, first fetch the game object
 * and run its member of the same name. Lookup by name, list filling, tag comparison, messages,
 * delayed calls and coroutines hand this component straight to the native side. References are
 * unwrapped to raw pointers on the way in, and pointers that come back are wrapped in a Ref for
 * the caller.
 */
#include "ScriptAPI/Core/Component.h"

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{

// --- Component ---

Ref<Transform> Component::get_transform()
{
    return Ref<Transform>::FromObject(s_GetTransform(this));
}

Ref<GameObject> Component::get_gameObject()
{
    return Ref<GameObject>::FromObject(s_GetGameObject(this));
}

Ref<Component> Component::GetComponent(Ref<System::Type> type)
{
    return get_gameObject()->GetComponent(type);
}

Ref<Component> Component::GetComponent(Ref<System::String> type)
{
    return Ref<Component>::FromObject(s_GetComponentByName(this, type.Get()));
}

System::Object* Component::GetComponentOfClass(Mirel::ScriptRuntime::RuntimeClass* klass)
{
    // The slot lives in this stack frame, and GetComponentFastPath clears m_Result before the
    // native call, so a lookup that writes nothing yields null. With 8-byte pointers m_PastResult
    // sits at offset 8; the native side gets that address and writes at 8 - 8 = 0, which is
    // m_Result.
    FastPathResultSlot slot;
    GetComponentFastPath(TypedResults::TypeObjectOf(klass), slot);
    // GetComponent<T> wraps this pointer as a Ref<T> without a cast, so klass has to be the class
    // of that same T.
    return slot.m_Result;
}


Ref<Component> Component::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(type, includeInactive);
}

Ref<Component::ComponentArray> Component::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
{
    return get_gameObject()->GetComponentsInChildren(type, includeInactive);
}

Ref<Component> Component::GetComponentInParent(Ref<System::Type> type)
{
    return get_gameObject()->GetComponentInParent(type);
}

Ref<Component::ComponentArray> Component::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
{
    return get_gameObject()->GetComponentsInParent(type, includeInactive);
}

Ref<Component::ComponentArray> Component::GetComponents(Ref<System::Type> type)
{
    return get_gameObject()->GetComponents(type);
}

void Component::GetComponents(Ref<System::Type> type, Ref<ComponentList> results)
{
    // The list goes down as a plain object, so the typed GetComponents<T>(results) can share this
    // route with a list of another element type.
    GetComponentsForListInternal(type, results);
}

void Component::GetComponentsForListInternal(Ref<System::Type> searchType, Ref<System::Object> resultList)
{
    s_GetComponentsForListInternal(this, searchType.GetObject(), resultList.GetObject());
}

Ref<System::String> Component::get_tag()
{
    return get_gameObject()->get_tag();
}

void Component::set_tag(Ref<System::String> value)
{
    get_gameObject()->set_tag(value);
}

bool Component::CompareTag(Ref<System::String> tag)
{
    // The binding returns its boolean as int32_t; any nonzero value counts as true.
    return s_CompareTag(this, tag.Get()) != 0;
}

void Component::SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    s_SendMessageUpwards(this, methodName.Get(), value.GetObject(), int32_t(options));
}

void Component::SendMessageUpwards(Ref<System::String> methodName, SendMessageOptions options)
{
    // The explicit null selects the three-argument overload, so this call cannot be told apart
    // from one that passes a null value itself.
    SendMessageUpwards(methodName, nullptr, options);
}

void Component::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    s_SendMessage(this, methodName.Get(), value.GetObject(), int32_t(options));
}

void Component::SendMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}

void Component::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    s_BroadcastMessage(this, methodName.Get(), value.GetObject(), int32_t(options));
}

void Component::BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

// --- MonoBehaviour ---

void MonoBehaviour::MonoBehaviourPrint(Ref<System::Object> message)
{
    Debug::DebugLogMessage(message);
}

void MonoBehaviour::Invoke(Ref<System::String> methodName, float time)
{
    s_Invoke(this, methodName.Get(), time);
}

void MonoBehaviour::InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate)
{
    s_InvokeRepeating(this, methodName.Get(), time, repeatRate);
}

void MonoBehaviour::CancelInvoke(Ref<System::String> methodName)
{
    s_CancelInvoke(this, methodName.Get());
}

void MonoBehaviour::CancelInvoke()
{
    // Cancelling everything has its own binding without a name; a null name given to the other
    // overload is passed on as it is and does not end up here.
    s_CancelInvokeAll(this);
}

bool MonoBehaviour::IsInvoking(Ref<System::String> methodName)
{
    return s_IsInvoking(this, methodName.Get()) != 0;
}

bool MonoBehaviour::IsInvoking()
{
    return s_IsInvokingAll(this) != 0;
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<Enumerator> routine)
{
    return Ref<Coroutine>::FromObject(s_StartCoroutineAuto(this, routine.GetObject()));
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value)
{
    return Ref<Coroutine>::FromObject(s_StartCoroutine(this, methodName.Get(), value.GetObject()));
}

void MonoBehaviour::StopCoroutine(Ref<System::String> methodName)
{
    s_StopCoroutine(this, methodName.Get());
}

void MonoBehaviour::StopCoroutine(Ref<Enumerator> routine)
{
    s_StopCoroutineViaEnumerator(this, routine.GetObject());
}

void MonoBehaviour::StopCoroutine(Ref<Coroutine> routine)
{
    // StartCoroutine may return null, for instance while the game object is inactive, and a null
    // handle raises here, so a stored handle needs a check before it is passed in.
    s_StopCoroutineAuto(this, routine.GetObject());
}

void MonoBehaviour::StopAllCoroutines()
{
    s_StopAllCoroutines(this);
}

} // namespace MirelEngine
