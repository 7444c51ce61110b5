#include "Runtime/Mono/InternalCalls/Core/GameObjectBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Dynamics/Primitives.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Platform/ScriptRuntime/ManagedObject.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/RuntimeTypes.h"

#include <cstdint>
#include <string>

namespace
{
// The tag number of a managed tag name; a null name and a name no tag has raise.
uint16_t TagFromScriptingString(ManagedString* name)
{
    if (ScriptingStringIsNull(&name))
        RaiseNullReferenceException("Tag: tag name is null.");
    const std::string text = ScriptingStringToUTF8(&name);
    const TagManager* tags = GetTagManager();
    const int32_t tag = tags != nullptr ? tags->TagFromName(core::string(text.c_str(), text.size())) : -1;
    if (tag < 0 || tag > 0xFFFF)
        RaiseMirelException("Tag: %s is not defined.", text.c_str());
    return uint16_t(tag);
}

ManagedObject* TwinOfComponent(Component& component)
{
    if (ManagedObject* cached = static_cast<ManagedObject*>(component.GetCachedScriptingObject()))
        return cached;
    return ObjectToScriptingObject(&component);
}

// A game object's or component's transform is its game object's first component.
ManagedObject* FirstComponentTwin(GameObject& gameObject)
{
    return gameObject.GetComponentCount() != 0 ? TwinOfComponent(gameObject.GetComponentAtIndex(0)) : nullptr;
}

ManagedObject* RunQuery(GameObject* gameObject, ManagedObject* type, ManagedObject* list, bool recursive, bool single,
                        bool includeInactive, int32_t upwards, bool useSearchType)
{
    ComponentQuery query;
    query.gameObject = gameObject;
    query.type = type;
    query.resultsList = list;
    query.recursive = recursive;
    query.single = single;
    query.includeInactive = includeInactive;
    query.upwards = upwards;
    query.useSearchType = useSearchType;
    return GetComponentsOfType(query);
}

// What a requested managed type stands for, cached per class for the fast path: the class-id
// lookup behind it is a search, and scripts ask for the same few types every frame. Entries hold
// the lookup generation they were made under and are remade after the lookups change. Main thread.
enum class FastPathKind : uint8_t
{
    kEngineClass, // the first component derived from classID
    kNoComponent, // an engine id (or message parameter kind) that no component can have
    kScriptClass, // the first script component whose managed instance is of the class
    kGeneral,     // anything else (interfaces, other classes): the general query
};
// Keyed by the type object, which stays the same for its class while the runtime runs.
struct FastPathEntry
{
    const ManagedObject* type = nullptr;
    RuntimeClass* klass = nullptr;
    uint32_t generation = 0;
    ClassID classID = -1;
    FastPathKind kind = FastPathKind::kGeneral;
};
constexpr size_t kFastPathCacheSize = 64;
FastPathEntry s_FastPathCache[kFastPathCacheSize];

FastPathEntry& FastPathEntrySlot(const ManagedObject* type)
{
    return s_FastPathCache[(reinterpret_cast<uintptr_t>(type) >> 4) % kFastPathCacheSize];
}

// Null for a type object without a class.
const FastPathEntry* ClassifyFastPathType(ManagedObject* type)
{
    FastPathEntry& entry = FastPathEntrySlot(type);
    const uint32_t generation = GetScriptingClassIdGeneration();
    if (entry.type == type && entry.generation == generation)
        return &entry;
    RuntimeClass* klass = ScriptingClassFromTypeObject(type);
    if (klass == nullptr)
        return nullptr;
    entry.type = type;
    entry.klass = klass;
    entry.generation = generation;
    entry.classID = ClassIdForScriptingClass(klass);
    if (entry.classID != -1)
    {
        const bool component = entry.classID >= 0 && entry.classID < kClassIdCount &&
                               FindClassRecord(entry.classID) != nullptr &&
                               IsDerivedFrom(entry.classID, Component::kClassID);
        entry.kind = component ? FastPathKind::kEngineClass : FastPathKind::kNoComponent;
        return &entry;
    }
    RuntimeClass* monoBehaviour = GetCommonScriptingClasses().monoBehaviour;
    entry.kind = monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour) ? FastPathKind::kScriptClass
                                                                                               : FastPathKind::kGeneral;
    return &entry;
}

// The first script component whose twin is of the class. The twin's class is read in place and,
// for a class that is no interface, its parent chain walked here: this walk is the whole cost of
// a typed lookup of a script type, and a call or two per component would cost as much as the test.
ManagedObject* FirstScriptComponentOfClass(const GameObject& gameObject, RuntimeClass* klass)
{
    const bool isInterface = klass->isInterface;
    for (const GameObject::ComponentPair& pair : gameObject.GetComponentContainer())
    {
        if (pair.classID != MonoBehaviour::kClassID)
            continue;
        auto* twin = static_cast<ManagedObject*>(pair.component->GetCachedScriptingObject());
        if (twin == nullptr)
            continue;
        if (isInterface)
        {
            if (Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(twin->GetRuntimeClass(), klass, true))
                return twin;
            continue;
        }
        for (const RuntimeClass* c = twin->GetRuntimeClass(); c != nullptr; c = c->parent)
        {
            if (c == klass)
                return twin;
        }
    }
    return nullptr;
}

// The single lookup on the game object itself, inactive components included.
ManagedObject* ComponentByType(GameObject& gameObject, ManagedObject* type)
{
    const FastPathEntry* entry = type != nullptr ? ClassifyFastPathType(type) : nullptr;
    if (entry == nullptr)
        return GetComponentByType(gameObject, type);
    switch (entry->kind)
    {
    case FastPathKind::kEngineClass:
    {
        Component* component = gameObject.QueryComponentDerivedFrom(entry->classID);
        return component != nullptr ? TwinOfComponent(*component) : nullptr;
    }
    case FastPathKind::kNoComponent:
        return nullptr;
    case FastPathKind::kScriptClass:
        return FirstScriptComponentOfClass(gameObject, entry->klass);
    case FastPathKind::kGeneral:
        break;
    }
    return GetComponentByType(gameObject, type);
}

// The receiver's native object read in place, as ScriptingObjectGetNativePointer does, without the
// call: the fast path's whole budget is a few calls.
template <class T>
T* FastPathReceiver(ManagedObject* twin)
{
    if (twin == nullptr)
        return nullptr;
    void* native = static_cast<const Mirel::ScriptRuntime::EngineObjectWrapper*>(twin)->m_CachedPtr.value;
    return static_cast<T*>(static_cast<Object*>(native));
}

// Everything but an engine or script class already cached (a first request, a new generation, any other kind):
// kept out of line, so that the common case in FastPathOn needs no stack frame of its own.
[[gnu::noinline]] void ClassifiedFastPathOn(GameObject& gameObject, ManagedObject* type, void* pastSlot)
{
    WriteFastPathResult(pastSlot, ComponentByType(gameObject, type));
}

// A script type the cache already holds, without the classification around the walk.
[[gnu::noinline]] void ScriptClassFastPathOn(const GameObject& gameObject, RuntimeClass* klass, void* pastSlot)
{
    if (ManagedObject* twin = FirstScriptComponentOfClass(gameObject, klass))
        WriteFastPathResult(pastSlot, twin);
}

// A component found before its twin was made; out of line for the same reason.
[[gnu::noinline]] void WriteNewTwinOf(Component& component, void* pastSlot)
{
    WriteFastPathResult(pastSlot, ObjectToScriptingObject(&component));
}

// Null goes into the slot first, so that a raise leaves no stale reference behind. An engine class
// the cache already holds is answered here, with the walk of QueryComponentDerivedFrom in place:
// scripts ask for engine types more often than for anything else, and the calls, the classification
// and the switch around the walk cost about as much as the walk itself. A cached script class goes
// straight to its own walk. Inlined into both receivers.
[[gnu::always_inline]] inline void FastPathOn(GameObject* gameObject, ManagedObject* type, void* pastSlot)
{
    WriteFastPathResult(pastSlot, nullptr);
    if (gameObject == nullptr)
        return;
    const FastPathEntry& entry = FastPathEntrySlot(type);
    if (type == nullptr || entry.type != type || entry.generation != GetScriptingClassIdGeneration() ||
        (entry.kind != FastPathKind::kEngineClass && entry.kind != FastPathKind::kScriptClass))
    {
        ClassifiedFastPathOn(*gameObject, type, pastSlot);
        return;
    }
    if (entry.kind == FastPathKind::kScriptClass)
    {
        ScriptClassFastPathOn(*gameObject, entry.klass, pastSlot);
        return;
    }
    for (const GameObject::ComponentPair& pair : gameObject->GetComponentContainer())
    {
        if (!IsDerivedFrom(pair.classID, entry.classID))
            continue;
        if (auto* twin = static_cast<ManagedObject*>(pair.component->GetCachedScriptingObject()))
            WriteFastPathResult(pastSlot, twin);
        else
            WriteNewTwinOf(*pair.component, pastSlot);
        return;
    }
}

GameObject* GameObjectOf(ManagedObject* const* component)
{
    return ScriptingObjectToComponent(component)->GetGameObjectPtr();
}

// --- Component ---

ManagedObject* Component_get_transform(ManagedObject* self)
{
    GameObject* gameObject = GameObjectOf(&self);
    if (gameObject == nullptr)
        RaiseMirelException("The component is not attached to any game object!");
    return FirstComponentTwin(*gameObject);
}

ManagedObject* Component_get_gameObject(ManagedObject* self)
{
    return ObjectToScriptingObject(GameObjectOf(&self));
}

void Component_GetComponentFastPath(ManagedObject* self, ManagedObject* type, void* pastSlot)
{
    auto* component = FastPathReceiver<Component>(self);
    if (component == nullptr)
    {
        WriteFastPathResult(pastSlot, nullptr);
        RaiseNullReferenceException();
    }
    FastPathOn(component->GetGameObjectPtr(), type, pastSlot);
}

ManagedObject* Component_GetComponent(ManagedObject* self, ManagedString* typeName)
{
    GameObject* gameObject = GameObjectOf(&self);
    const std::string name = ScriptingStringToUTF8(&typeName);
    return gameObject != nullptr ? GetComponentByTypeName(*gameObject, name.c_str()) : nullptr;
}

void Component_GetComponentsForListInternal(ManagedObject* self, ManagedObject* type, ManagedObject* list)
{
    GameObject* gameObject = GameObjectOf(&self);
    // The query takes a null list for "return a new array"; this call has only its list to fill.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // Without a game object the query searches nothing and leaves the list empty.
    RunQuery(gameObject, type, list, false, false, true, 0, false);
}

int32_t Component_CompareTag(ManagedObject* self, ManagedString* tagName)
{
    GameObject* gameObject = GameObjectOf(&self);
    const uint16_t tag = TagFromScriptingString(tagName);
    return BoolToScriptingBool(gameObject != nullptr && gameObject->GetTag() == tag);
}

using MessageService = bool (*)(GameObject&, const char*, ManagedObject*);

// The options say whether a receiver is required; a message nobody receives is dropped whatever
// they say.
void SendToGameObject(GameObject* gameObject, MessageService service, ManagedString* methodName, ManagedObject* value)
{
    if (gameObject == nullptr)
        return;
    // Method names are short: converted on the stack, a longer one through the heap.
    char buffer[256];
    if (ScriptingStringToUTF8Buffer(methodName, buffer, sizeof(buffer)))
    {
        service(*gameObject, buffer, value);
        return;
    }
    const std::string name = ScriptingStringToUTF8(&methodName);
    service(*gameObject, name.c_str(), value);
}

void Component_SendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t)
{
    SendToGameObject(GameObjectOf(&self), &SendScriptMessage, methodName, value);
}

void Component_SendMessageUpwards(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t)
{
    SendToGameObject(GameObjectOf(&self), &SendScriptMessageUpwards, methodName, value);
}

void Component_BroadcastMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t)
{
    SendToGameObject(GameObjectOf(&self), &BroadcastScriptMessage, methodName, value);
}

// --- GameObject ---

ManagedObject* GameObject_GetComponent(ManagedObject* self, ManagedObject* type)
{
    return RunQuery(ScriptingObjectToGameObject(&self), type, nullptr, false, true, true, 0, true);
}

void GameObject_GetComponentFastPath(ManagedObject* self, ManagedObject* type, void* pastSlot)
{
    auto* gameObject = FastPathReceiver<GameObject>(self);
    if (gameObject == nullptr)
    {
        WriteFastPathResult(pastSlot, nullptr);
        RaiseNullReferenceException();
    }
    FastPathOn(gameObject, type, pastSlot);
}

ManagedObject* GameObject_GetComponentInChildren(ManagedObject* self, ManagedObject* type, int32_t includeInactive)
{
    return RunQuery(ScriptingObjectToGameObject(&self), type, nullptr, true, true, ScriptingBoolToBool(includeInactive),
                    0, true);
}

ManagedObject* GameObject_GetComponentInParent(ManagedObject* self, ManagedObject* type)
{
    return RunQuery(ScriptingObjectToGameObject(&self), type, nullptr, true, true, false, 1, true);
}

ManagedObject* GameObject_GetComponentsInternal(ManagedObject* self, ManagedObject* type, int32_t useSearchTypeAsArrayType,
                                                int32_t recursive, int32_t includeInactive, int32_t reverse,
                                                ManagedObject* resultList)
{
    return RunQuery(ScriptingObjectToGameObject(&self), type, resultList, ScriptingBoolToBool(recursive), false,
                    ScriptingBoolToBool(includeInactive), ScriptingBoolToBool(reverse) ? 1 : 0,
                    ScriptingBoolToBool(useSearchTypeAsArrayType));
}

ManagedObject* GameObject_get_transform(ManagedObject* self)
{
    return FirstComponentTwin(*ScriptingObjectToGameObject(&self));
}

int32_t GameObject_get_layer(ManagedObject* self)
{
    return int32_t(ScriptingObjectToGameObject(&self)->GetLayer());
}

// Negative layers arrive as large unsigned values and are refused with the others.
void GameObject_set_layer(ManagedObject* self, int32_t layer)
{
    ScriptingObjectToGameObject(&self)->SetLayer(uint32_t(layer));
}

void GameObject_SetActive(ManagedObject* self, int32_t active)
{
    ScriptingObjectToGameObject(&self)->SetActive(ScriptingBoolToBool(active));
}

int32_t GameObject_get_activeSelf(ManagedObject* self)
{
    return BoolToScriptingBool(ScriptingObjectToGameObject(&self)->IsSelfActive());
}

int32_t GameObject_get_activeInHierarchy(ManagedObject* self)
{
    return BoolToScriptingBool(ScriptingObjectToGameObject(&self)->IsActiveInHierarchy());
}

// The player keeps no static flags.
int32_t GameObject_get_isStatic(ManagedObject* self)
{
    ScriptingObjectToGameObject(&self);
    return 0;
}

void GameObject_set_isStatic(ManagedObject* self, int32_t)
{
    ScriptingObjectToGameObject(&self);
}

ManagedString* GameObject_get_tag(ManagedObject* self)
{
    GameObject* gameObject = ScriptingObjectToGameObject(&self);
    const TagManager* tags = GetTagManager();
    const core::string name = tags != nullptr ? tags->NameOfTag(gameObject->GetTag()) : core::string();
    if (name.empty())
        RaiseMirelException("GameObject has undefined tag!");
    return ScriptingStringNewWithLength(name.c_str(), name.size());
}

void GameObject_set_tag(ManagedObject* self, ManagedString* tagName)
{
    GameObject* gameObject = ScriptingObjectToGameObject(&self);
    gameObject->SetTag(TagFromScriptingString(tagName));
}

int32_t GameObject_CompareTag(ManagedObject* self, ManagedString* tagName)
{
    GameObject* gameObject = ScriptingObjectToGameObject(&self);
    return BoolToScriptingBool(gameObject->GetTag() == TagFromScriptingString(tagName));
}

ManagedObject* GameObject_FindGameObjectWithTag(ManagedString* tagName)
{
    return ObjectToScriptingObject(FindGameObjectWithTag(TagFromScriptingString(tagName)));
}

ScriptingArray* GameObject_FindGameObjectsWithTag(ManagedString* tagName)
{
    const uint16_t tag = TagFromScriptingString(tagName);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(tag, found);
    return CreateScriptingArrayOfObjects(GetScriptingClassForClassID(GameObject::kClassID), found.data(),
                                         int32_t(found.size()));
}

// The list form: the same objects in the same order, into the caller's list, whose item array is
// kept while it is long enough. The tag is checked before the list.
void GameObject_FindGameObjectsWithTagForListInternal(ManagedString* tagName, ManagedObject* list)
{
    const uint16_t tag = TagFromScriptingString(tagName);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(tag, found);
    FillScriptingResultsList(list, GetScriptingClassForClassID(GameObject::kClassID), int32_t(found.size()),
                             [&found](int32_t i) { return ObjectToScriptingObject(found[size_t(i)]); });
}

void GameObject_SendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t)
{
    SendToGameObject(ScriptingObjectToGameObject(&self), &SendScriptMessage, methodName, value);
}

void GameObject_BroadcastMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value, int32_t)
{
    SendToGameObject(ScriptingObjectToGameObject(&self), &BroadcastScriptMessage, methodName, value);
}

ManagedObject* GameObject_Find(ManagedString* name)
{
    const std::string path = ScriptingStringToUTF8(&name);
    if (path.empty())
        return nullptr;
    Transform* transform = FindGameObjectTransformByPath(path.c_str());
    return transform != nullptr ? ObjectToScriptingObject(transform->GetGameObjectPtr()) : nullptr;
}

// The type arrives as the script's enumeration value, unchecked: a value outside it gives null.
ManagedObject* GameObject_CreatePrimitive(int32_t type)
{
    return ObjectToScriptingObject(CreatePrimitive(type));
}
} // namespace

void RegisterGameObjectBindings()
{
    RegisterInternalCall("MirelEngine.Component::get_transform", &Component_get_transform);
    RegisterInternalCall("MirelEngine.Component::get_gameObject", &Component_get_gameObject);
    RegisterInternalCall("MirelEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
    RegisterInternalCall("MirelEngine.Component::GetComponent", &Component_GetComponent);
    RegisterInternalCall("MirelEngine.Component::GetComponentsForListInternal", &Component_GetComponentsForListInternal);
    RegisterInternalCall("MirelEngine.Component::CompareTag", &Component_CompareTag);
    RegisterInternalCall("MirelEngine.Component::SendMessage", &Component_SendMessage);
    RegisterInternalCall("MirelEngine.Component::SendMessageUpwards", &Component_SendMessageUpwards);
    RegisterInternalCall("MirelEngine.Component::BroadcastMessage", &Component_BroadcastMessage);

    RegisterInternalCall("MirelEngine.GameObject::GetComponent", &GameObject_GetComponent);
    RegisterInternalCall("MirelEngine.GameObject::GetComponentFastPath", &GameObject_GetComponentFastPath);
    RegisterInternalCall("MirelEngine.GameObject::GetComponentInChildren", &GameObject_GetComponentInChildren);
    RegisterInternalCall("MirelEngine.GameObject::GetComponentInParent", &GameObject_GetComponentInParent);
    RegisterInternalCall("MirelEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
    RegisterInternalCall("MirelEngine.GameObject::get_transform", &GameObject_get_transform);
    RegisterInternalCall("MirelEngine.GameObject::get_layer", &GameObject_get_layer);
    RegisterInternalCall("MirelEngine.GameObject::set_layer", &GameObject_set_layer);
    RegisterInternalCall("MirelEngine.GameObject::SetActive", &GameObject_SetActive);
    RegisterInternalCall("MirelEngine.GameObject::get_activeSelf", &GameObject_get_activeSelf);
    RegisterInternalCall("MirelEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
    RegisterInternalCall("MirelEngine.GameObject::get_isStatic", &GameObject_get_isStatic);
    RegisterInternalCall("MirelEngine.GameObject::set_isStatic", &GameObject_set_isStatic);
    RegisterInternalCall("MirelEngine.GameObject::get_tag", &GameObject_get_tag);
    RegisterInternalCall("MirelEngine.GameObject::set_tag", &GameObject_set_tag);
    RegisterInternalCall("MirelEngine.GameObject::CompareTag", &GameObject_CompareTag);
    RegisterInternalCall("MirelEngine.GameObject::FindGameObjectWithTag", &GameObject_FindGameObjectWithTag);
    RegisterInternalCall("MirelEngine.GameObject::FindGameObjectsWithTag", &GameObject_FindGameObjectsWithTag);
    RegisterInternalCall("MirelEngine.GameObject::FindGameObjectsWithTagForListInternal",
                         &GameObject_FindGameObjectsWithTagForListInternal);
    RegisterInternalCall("MirelEngine.GameObject::SendMessage", &GameObject_SendMessage);
    RegisterInternalCall("MirelEngine.GameObject::BroadcastMessage", &GameObject_BroadcastMessage);
    RegisterInternalCall("MirelEngine.GameObject::Find", &GameObject_Find);
    RegisterInternalCall("MirelEngine.GameObject::CreatePrimitive", &GameObject_CreatePrimitive);
}
