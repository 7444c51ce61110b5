/*
 * Builds game objects by producing them and attaching components by class, and tears them down
 * with their hierarchy. Destroying one runs in phases: it is deactivated, its whole tree is told
 * what is coming, then children go before their parent's components and the game object itself
 * goes last. Where a loop may destroy what it walks, instance ids are gathered first and looked up
 * again one by one, so an object that has gone meanwhile is skipped.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Player/Log.h"
#include "Runtime/Transform/Transform.h"

#include <cstdarg>
#include <cstring>

namespace
{
constexpr ClassID kTransformClassID = 4;
constexpr ClassID kRectTransformClassID = 224;

// The file and line logged are this helper's own; the instance id is what ties the entry to an
// object.
void LogObjectError(const char* text, InstanceID instanceID)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogError, instanceID, 0, 0);
}

// Tells a parent before its children. The caller lets this finish before
// DestroyGameObjectHierarchy starts, so the links it walks have not been taken apart yet.
void WillDestroyHierarchy(GameObject& gameObject)
{
    gameObject.WillDestroyGameObject();
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                WillDestroyHierarchy(*child);
        }
    }
}

void DetachFromParent(Transform& transform)
{
    Transform* parent = transform.GetParent();
    if (parent == nullptr)
        return;
    Transform::TransformList& siblings = parent->GetChildrenInternal();
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i] != &transform)
            continue;
        // Closes the gap and keeps the sibling order. With A B C D and i = 1, two pointers (4 - 1
        // - 1) move down to give A C D D, and pop_back drops the spare D. For the last sibling
        // nothing moves. The ranges overlap, hence memmove.
        std::memmove(siblings.data() + i, siblings.data() + i + 1, (siblings.size() - i - 1) * sizeof(Transform*));
        siblings.pop_back();
        break;
    }
    transform.SetParentInternal(nullptr);
}

// Children before the game object's own components, so that no transform outlives its parent's
// list or points at a freed parent.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        DetachFromParent(*transform);
        // By id: a child's destruction may change the child list.
        dynamic_array<InstanceID> children(kMemTempAlloc);
        for (Transform* child : transform->GetChildrenInternal())
        {
            if (GameObject* childObject = child->GetGameObjectPtr())
                children.push_back(childObject->GetInstanceID());
        }
        for (InstanceID childID : children)
        {
            if (Object* child = FindObjectInInstanceIDMap(childID))
                DestroyGameObjectHierarchy(static_cast<GameObject&>(*child));
        }
        // Destroyed children have already taken themselves out through DetachFromParent; this
        // drops entries without a game object, which the id list left out.
        transform->GetChildrenInternal().clear();
    }

    // The loop runs over a copy and the real container is emptied first, so the game object never
    // lists a component that is already freed. A Transform is a component too, so the work on
    // children has to be finished by now.
    GameObject::Container components = gameObject.GetComponentContainer();
    gameObject.GetComponentContainerInternal().clear();
    for (GameObject::ComponentPair& entry : components)
    {
        if (entry.component == nullptr)
            continue;
        entry.component->SetGameObjectInternal(nullptr);
        DestroySingleObject(entry.component);
    }
    DestroySingleObject(&gameObject);
}
}

Component* AddComponent(GameObject& gameObject, ClassID classID)
{
    if (classID == kTransformClassID && gameObject.QueryComponentByClassId(kTransformClassID) != nullptr)
        return nullptr;

    Object* produced = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return nullptr;
    MIREL_ASSERT(IsDerivedFrom(*produced, Component::kClassID));
    // The cast below holds only for a Component, so anything else is destroyed here, whatever the
    // assert does.
    if (!IsDerivedFrom(*produced, Component::kClassID))
    {
        DestroySingleObject(produced);
        return nullptr;
    }
    Component& component = static_cast<Component&>(*produced);
    // Taken now because the transform merge may free the component; afterwards only the id can be
    // used to ask whether it survived.
    const InstanceID componentID = component.GetInstanceID();

    component.ResetToDefaults();
    gameObject.AddComponentInternal(component);
    component.ResetToDefaults();
    component.Reset();

    if (classID == kTransformClassID || classID == kRectTransformClassID)
    {
        gameObject.EnsureUniqueTransform(classID == kTransformClassID, true);
        // The merge may have kept the older transform and destroyed the new one.
        if (FindObjectInInstanceIDMap(componentID) == nullptr)
            return nullptr;
    }

    // Sent last, so receivers find the component attached and any transform merge settled. The
    // paths that return null send nothing.
    MessagePayload data = MessagePayload::Pointer(Component::kClassID, &component);
    gameObject.SendMessage(kOnDidAddComponent, data);
    return &component;
}

GameObject& CreateGameObject(const char* name, const char* componentClassName, ...)
{
    Object* produced = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    MIREL_ASSERT(produced != nullptr);
    GameObject& gameObject = static_cast<GameObject&>(*produced);
    gameObject.ResetToDefaults();
    gameObject.SetName(name);

    va_list args;
    va_start(args, componentClassName);
    // Reads names until the null that must end the list: "Transform", "Camera", null makes two
    // calls to AddComponent. A null first name reads no further argument. The result is ignored,
    // so a component that cannot be added does not stop the later ones.
    for (const char* className = componentClassName; className != nullptr; className = va_arg(args, const char*))
        AddComponent(gameObject, ClassNameToId(className));
    va_end(args);
    return gameObject;
}

void DestroyObjectHighLevel(Object* object, bool)
{
    if (object == nullptr)
        return;

    if (IsDerivedFrom(*object, GameObject::kClassID))
    {
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (gameObject.IsActivating())
        {
            LogObjectError("Cannot destroy GameObject while it is being activated or deactivated.",
                           gameObject.GetInstanceID());
            return;
        }
        gameObject.Deactivate(2);
        WillDestroyHierarchy(gameObject);
        DestroyGameObjectHierarchy(gameObject);
        return;
    }

    if (IsDerivedFrom(*object, Component::kClassID))
    {
        if (IsImmediateDestructionDisabled())
        {
            LogObjectError("Destroying components immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.",
                           object->GetInstanceID());
            return;
        }
        Component& component = static_cast<Component&>(*object);
        if (GameObject* gameObject = component.GetGameObjectPtr())
        {
            // The container entry goes before the component is freed, so no stale pointer stays
            // behind. A negative index means it was not listed, and only its back pointer is
            // cleared.
            const int index = gameObject->GetComponentIndex(&component);
            if (index >= 0)
                gameObject->RemoveComponentAtIndex(index);
            component.SetGameObjectInternal(nullptr);
        }
    }
    DestroySingleObject(object);
}

const dynamic_array<ClassID>& GetConflictingClasses(ClassID)
{
    // The component requirement tables are not built yet, so no class conflicts with another.
    static const dynamic_array<ClassID> s_NoConflicts(kMemBaseObject);
    return s_NoConflicts;
}

void SendMessageToAllGameObjects(const MessageDescriptor& message, MessagePayload& data)
{
    // By id: a receiver may destroy other game objects.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(GameObject::kClassID, ids, false);
    // Game objects created by a receiver are not in the list and miss this message. The payload is
    // shared, so what one receiver writes into it the next one sees.
    for (InstanceID id : ids)
    {
        if (Object* object = FindObjectInInstanceIDMap(id))
            static_cast<GameObject*>(object)->SendMessage(message, data);
    }
}

void SendMessageToAllGameObjects(const MessageDescriptor& message)
{
    MessagePayload none;
    SendMessageToAllGameObjects(message, none);
}
