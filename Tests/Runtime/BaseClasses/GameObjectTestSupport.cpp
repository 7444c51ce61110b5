/*
 * Sets up and clears away what a game object test works with: a message handler, an empty call log
 * and objects whose ids are collected in m_Objects. The Make functions create an object and note
 * its id, the Add functions also attach it, and MakeNode links transforms on top of that. TearDown
 * finds the objects again through those ids.
 */
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// One log serves the whole process, because components record into it without knowing their test.
std::vector<ComponentCall>& ComponentCalls()
{
    static std::vector<ComponentCall> calls;
    return calls;
}

void GameObjectTest::SetUp()
{
    GameObject::InitializeClass();
    // A handler left over here would still carry the registrations of an earlier test.
    ASSERT_EQ(GetMessageHandler(), nullptr);
    MessageRegistry::Initialize();
    RegisterHandlers();
    GetMessageHandler()->BuildTables();
    ComponentCalls().clear();
}

void GameObjectTest::TearDown()
{
    // Ids are walked, not pointers: destroying a game object takes its components and children
    // along, and their ids may still follow in the list.
    for (InstanceID id : m_Objects)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        // A game object a test marked as being destroyed is left to the low-level destroy below.
        if (object != nullptr && object->GetClassID() == GameObject::kClassID &&
            !static_cast<GameObject*>(object)->IsDestroying())
            DestroyObjectHighLevel(object);
    }
    for (InstanceID id : m_Objects)
        DestroySingleObject(FindObjectInInstanceIDMap(id));
    MessageRegistry::Cleanup();
    ComponentCalls().clear();
}

GameObject& GameObjectTest::MakeGameObject(const char* name)
{
    auto* gameObject = static_cast<GameObject*>(ProduceObject(GameObject::kClassID, 0, kMemBaseObject,
                                                              kCreateObjectDefault));
    gameObject->ResetToDefaults();
    gameObject->SetName(name);
    m_Objects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

RecordingComponent& GameObjectTest::MakeComponent(ClassID classID)
{
    auto* component = MIREL_NEW(RecordingComponent, kMemBaseObject, kMemBaseObject, classID);
    // MIREL_NEW does not go through ProduceObject, so the id is assigned here before it can be
    // noted.
    Object::AssignNewInstanceId(*component);
    m_Objects.push_back(component->GetInstanceID());
    return *component;
}

RecordingComponent& GameObjectTest::AddRecording(GameObject& gameObject, ClassID classID)
{
    RecordingComponent& component = MakeComponent(classID);
    gameObject.AddComponentInternal(component);
    return component;
}

Transform& GameObjectTest::MakeTransform()
{
    auto* transform = static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject,
                                                            kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    return *transform;
}

TestRectTransform& GameObjectTest::MakeRectTransform()
{
    auto* transform = MIREL_NEW(TestRectTransform, kMemBaseObject, kMemBaseObject);
    Object::AssignNewInstanceId(*transform);
    m_Objects.push_back(transform->GetInstanceID());
    return *transform;
}

Transform& GameObjectTest::AddTransform(GameObject& gameObject)
{
    Transform& transform = MakeTransform();
    gameObject.AddComponentInternal(transform);
    return transform;
}

GameObject& GameObjectTest::MakeNode(const char* name, GameObject* parent)
{
    GameObject& gameObject = MakeGameObject(name);
    Transform& transform = AddTransform(gameObject);
    if (parent != nullptr)
        Link(transform, parent->GetTransform());
    return gameObject;
}

// Writes both directions of the link but does not re-evaluate activity; a test that links an
// active child calls RefreshActivation itself.
void GameObjectTest::Link(Transform& child, Transform& parent)
{
    child.SetParentInternal(&parent);
    parent.GetChildrenInternal().push_back(&child);
}
