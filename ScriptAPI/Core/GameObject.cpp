#include "ScriptAPI/Core/GameObject.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Transform.h"

namespace MirelEngine
{
namespace
{
// The native result as the array type the member returns (the component searches ask for a
// Component array with flag 1 false): null stays null, another array is refused as the runtime
// refuses a bad cast. The typed class is set up before the native call, so that the array the
// native side makes is constructed as that C++ type.
template <class TypedArray, class Find>
Ref<TypedArray> CastArray(Find&& find)
{
    TypedArray::StaticClass();
    System::Object* found = find();
    if (found == nullptr)
        return nullptr;
    Ref<TypedArray> typed = Mirel::ScriptRuntime::RefCast<TypedArray>(Ref<System::Object>(found));
    if (typed.IsNull())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return typed;
}
} // namespace

GameObject::GameObject()
{
    Internal_CreateGameObject(this, nullptr);
}

GameObject::GameObject(Ref<System::String> name)
{
    Internal_CreateGameObject(this, name);
}

GameObject::GameObject(Ref<System::String> name, Ref<TypeArray> components)
{
    Internal_CreateGameObject(this, name);
    const int32_t count = components->GetLength();
    for (int32_t i = 0; i < count; ++i)
        Internal_AddComponentWithType((*components)[i]);
}

void GameObject::Internal_CreateGameObject(Ref<GameObject> mono, Ref<System::String> name)
{
    s_CreateGameObject(mono.Get(), name.Get());
}

Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
{
    return Ref<Component>::FromObject(s_GetComponent(this, type.GetObject()));
}

System::Object* GameObject::GetComponentOfClass(Mirel::ScriptRuntime::RuntimeClass* klass)
{
    FastPathResultSlot slot;
    GetComponentFastPath(TypedResults::TypeObjectOf(klass), slot);
    return slot.m_Result;
}


Ref<Component> GameObject::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
{
    return Ref<Component>::FromObject(s_GetComponentInChildren(this, type.GetObject(), includeInactive ? 1 : 0));
}

Ref<Component> GameObject::GetComponentInParent(Ref<System::Type> type)
{
    return Ref<Component>::FromObject(s_GetComponentInParent(this, type.GetObject()));
}

Ref<System::Array> GameObject::GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayType, bool recursive,
                                                     bool includeInactive, bool reverse, Ref<System::Object> resultList)
{
    System::Object* found = s_GetComponentsInternal(this, type.GetObject(), useSearchTypeAsArrayType ? 1 : 0,
                                                    recursive ? 1 : 0, includeInactive ? 1 : 0, reverse ? 1 : 0,
                                                    resultList.GetObject());
    return Ref<System::Array>::FromObject(found);
}

Ref<GameObject::ComponentArray> GameObject::GetComponents(Ref<System::Type> type)
{
    return CastArray<ComponentArray>(
        [&] { return GetComponentsInternal(type, false, false, true, false, nullptr).GetObject(); });
}

Ref<GameObject::ComponentArray> GameObject::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
{
    return CastArray<ComponentArray>(
        [&] { return GetComponentsInternal(type, false, true, includeInactive, false, nullptr).GetObject(); });
}

Ref<GameObject::ComponentArray> GameObject::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
{
    return CastArray<ComponentArray>(
        [&] { return GetComponentsInternal(type, false, true, includeInactive, true, nullptr).GetObject(); });
}

Ref<Component> GameObject::AddComponent(Ref<System::Type> componentType)
{
    return Internal_AddComponentWithType(componentType);
}

Ref<Component> GameObject::Internal_AddComponentWithType(Ref<System::Type> componentType)
{
    return Ref<Component>::FromObject(s_AddComponentWithType(this, componentType.GetObject()));
}

Ref<Transform> GameObject::get_transform()
{
    return Ref<Transform>::FromObject(s_GetTransform(this));
}

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<System::String> tag)
{
    return Ref<GameObject>::FromObject(s_FindGameObjectWithTag(tag.Get()));
}

Ref<System::TypeArrayOf<GameObject>> GameObject::FindGameObjectsWithTag(Ref<System::String> tag)
{
    return CastArray<System::TypeArrayOf<GameObject>>([&] { return s_FindGameObjectsWithTag(tag.Get()); });
}

void GameObject::FindGameObjectsWithTag(Ref<System::String> tag, Ref<GameObjectList> results)
{
    s_FindGameObjectsWithTagForList(tag.Get(), results.GetObject());
}

Ref<GameObject> GameObject::Find(Ref<System::String> name)
{
    return Ref<GameObject>::FromObject(s_Find(name.Get()));
}

Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type)
{
    return Ref<GameObject>::FromObject(s_CreatePrimitive(int32_t(type)));
}

void GameObject::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    s_SendMessage(this, methodName.Get(), value.GetObject(), int32_t(options));
}

void GameObject::SendMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}

void GameObject::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    s_BroadcastMessage(this, methodName.Get(), value.GetObject(), int32_t(options));
}

void GameObject::BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    BroadcastMessage(methodName, nullptr, options);
}

} // namespace MirelEngine
