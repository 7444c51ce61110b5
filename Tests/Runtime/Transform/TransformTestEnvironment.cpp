/*
 * Prepares the engine's classes and message handlers for the test process, records the transform
 * messages and log entries that tests provoke, and builds small hierarchies that are torn down
 * with the fixture. A message that reaches a listener goes through one of the handlers to Record,
 * which appends it to a process-wide list and then runs the installed action. Tests empty that
 * list with TakeDeliveries, and the building functions clear it so that a test sees only what it
 * causes itself. The list and the three actions outlive each test, so the fixture's destructor
 * resets them.
 */
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <algorithm>

template <class TransferFunction>
void TransformListener::Transfer(TransferFunction& transfer)
{
    // The listener has no serialized data of its own, so the base class's fields are all there is
    // to transfer.
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TransformListener)

std::function<void(TransformListener&)>& TransformListener::OnDeactivate()
{
    // A function-local static is built on first use, so it's ready whatever the order of static
    // initialization. All listeners share this one action.
    static std::function<void(TransformListener&)> action;
    return action;
}

std::function<void(TransformListener&, int)>& TransformListener::OnSetUp()
{
    static std::function<void(TransformListener&, int)> action;
    return action;
}

std::vector<TransformDelivery>& TransformDeliveries()
{
    static std::vector<TransformDelivery> deliveries;
    return deliveries;
}

std::function<void(const TransformDelivery&)>& OnTransformDelivery()
{
    static std::function<void(const TransformDelivery&)> action;
    return action;
}

namespace
{
// The delivery is stored before the action runs, so an action that reads the list already finds it
// there. The action gets the caller's object rather than the stored element, so it may empty the
// list or cause further deliveries without invalidating its argument.
void Record(const TransformDelivery& delivery)
{
    TransformDeliveries().push_back(delivery);
    if (OnTransformDelivery())
        OnTransformDelivery()(delivery);
}

Object* ProduceTransformListener(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TransformListener, label, label);
}

void RegisterTransformListenerClass()
{
    AddClassRecord(TransformListener::kClassID, Component::kClassID, "TransformListener",
                   int32_t(sizeof(TransformListener)), &ProduceTransformListener, false);
}

void RecordTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    // The unchecked cast relies on SetUp registering these handlers for the listener's own class
    // id.
    const auto& listener = static_cast<const TransformListener&>(receiver);
    Record({listener.GetGameObjectPtr(), "OnTransformChanged", data.value.intValue});
}

void RecordParentChanged(Object& receiver, int32_t, MessagePayload&)
{
    const auto& listener = static_cast<const TransformListener&>(receiver);
    // The -1 has to match the fixture's expected-delivery helpers, because deliveries compare by
    // mask as well as by object and message.
    Record({listener.GetGameObjectPtr(), "OnTransformParentChanged", -1});
}

void RecordBeforeParentChanged(Object& receiver, int32_t, MessagePayload&)
{
    const auto& listener = static_cast<const TransformListener&>(receiver);
    Record({listener.GetGameObjectPtr(), "OnBeforeTransformParentChanged", -1});
}

void RecordChildrenChanged(Object& receiver, int32_t, MessagePayload&)
{
    const auto& listener = static_cast<const TransformListener&>(receiver);
    Record({listener.GetGameObjectPtr(), "OnTransformChildrenChanged", -1});
}

void RecordDimensionsChanged(Object& receiver, int32_t, MessagePayload&)
{
    const auto& listener = static_cast<const TransformListener&>(receiver);
    Record({listener.GetGameObjectPtr(), "OnRectTransformDimensionsChange", -1});
}

void RecordRectTransformRemoved(Object& receiver, int32_t, MessagePayload&)
{
    const auto& listener = static_cast<const TransformListener&>(receiver);
    Record({listener.GetGameObjectPtr(), "OnRectTransformRemoved", -1});
}

// One list and one pair of saved hooks serve the whole process, so only one LoggedEntries may live
// at a time. A second would clear the first one's entries and overwrite the hooks it has to
// restore.
std::vector<LoggedEntries::Entry> s_LoggedEntries;
LogEntryHook s_PreviousEntryHook = nullptr;
LogPrintHook s_PreviousPrintHook = nullptr;

void RecordLogEntry(const char* message, std::string&, std::string&, int, std::string&, int*, uint32_t,
                    int instanceID)
{
    s_LoggedEntries.push_back({message, instanceID});
}

int SwallowPrint(int, const char*, va_list)
{
    return 0;
}

// The engine's start-up order: classes, the message handler with the listener's handlers, the
// class init callbacks (the active game-object lists, the rect transform's handler), then the
// message matrix.
class TransformEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClassRegistration(TransformListener::kClassID, &RegisterTransformListenerClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        // A handler that already exists is kept.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        // This is the one handler that reads the payload's int, so it's registered with an int
        // parameter and the others with 0.
        RegisterClassMessageHandler(TransformListener::kClassID, kOnTransformChanged, &RecordTransformChanged,
                                    kMessageParamInt);
        RegisterClassMessageHandler(TransformListener::kClassID, kOnTransformParentChanged, &RecordParentChanged, 0);
        RegisterClassMessageHandler(TransformListener::kClassID, kOnBeforeTransformParentChanged,
                                    &RecordBeforeParentChanged, 0);
        RegisterClassMessageHandler(TransformListener::kClassID, kOnTransformChildrenChanged, &RecordChildrenChanged,
                                    0);
        RegisterClassMessageHandler(TransformListener::kClassID, kOnRectTransformDimensionsChange,
                                    &RecordDimensionsChanged, 0);
        RegisterClassMessageHandler(TransformListener::kClassID, kOnRectTransformRemoved, &RecordRectTransformRemoved,
                                    0);
        RunClassInitCallbacks();
        // Comes after the registrations above and the class init callbacks, so that handlers from
        // both are in place when the tables are built.
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the cleanup callbacks run while the message handler still
        // exists.
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};

// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of it, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new TransformEnvironment);
}

LoggedEntries::LoggedEntries()
{
    s_LoggedEntries.clear();
    s_PreviousEntryHook = SetLogEntryHook(&RecordLogEntry);
    s_PreviousPrintHook = SetLogPrintHook(&SwallowPrint);
}

LoggedEntries::~LoggedEntries()
{
    SetLogEntryHook(s_PreviousEntryHook);
    SetLogPrintHook(s_PreviousPrintHook);
    s_LoggedEntries.clear();
}

std::vector<LoggedEntries::Entry> LoggedEntries::Take()
{
    std::vector<Entry> taken;
    // The swap hands over the entries and leaves the shared list empty, so no entry is returned
    // twice.
    taken.swap(s_LoggedEntries);
    return taken;
}

TransformTest::~TransformTest()
{
    // Every transform is detached while all of them are still alive, so destroying one can't
    // follow a parent or child pointer to another already destroyed.
    for (Object* object : m_Objects)
    {
        if (IsDerivedFrom(*object, Transform::kClassID))
        {
            auto* transform = static_cast<Transform*>(object);
            transform->GetChildrenInternal().clear();
            transform->SetParentInternal(nullptr);
        }
    }
    // The test body's locals are gone by now, so an action that captured them must not run during
    // the destruction below.
    TransformListener::OnDeactivate() = nullptr;
    TransformListener::OnSetUp() = nullptr;
    OnTransformDelivery() = nullptr;
    // Reverse creation order: a listener goes first, then its transform, then the game object that
    // holds both.
    std::reverse(m_Objects.begin(), m_Objects.end());
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    TransformDeliveries().clear();
}

Transform& TransformTest::Make(Transform* parent, bool listen)
{
    return MakeOfClass(Transform::kClassID, parent, listen);
}

UI::RectTransform& TransformTest::MakeRect(Transform* parent, bool listen)
{
    auto& rect = static_cast<UI::RectTransform&>(MakeOfClass(UI::RectTransform::kClassID, parent, listen));
    // As adding the component does: placed inside the parent and told so.
    rect.InitializeAfterLoad(4);
    // Cleared again because the set-up call comes after the clearing in MakeOfClass.
    TransformDeliveries().clear();
    return rect;
}

Transform& TransformTest::MakeOfClass(ClassID classID, Transform* parent, bool listen)
{
    auto* gameObject = static_cast<GameObject*>(ProduceObject(GameObject::kClassID, 0, kMemBaseObject,
                                                              kCreateObjectDefault));
    auto* transform = static_cast<Transform*>(ProduceObject(classID, 0, kMemTransform, kCreateObjectDefault));
    // The fixture destroys whatever is in this list, so a test must not destroy these objects
    // itself.
    m_Objects.push_back(gameObject);
    m_Objects.push_back(transform);
    gameObject->AddComponentInternal(*transform);
    if (listen)
    {
        Object* listener = ProduceObject(TransformListener::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(listener);
        gameObject->AddComponentInternal(*static_cast<Component*>(listener));
    }
    if (parent != nullptr)
        Link(*transform, *parent);
    // This drops everything recorded so far, not just this object's messages. Take the deliveries
    // you need before making another object.
    TransformDeliveries().clear();
    return *transform;
}

Transform& TransformTest::MakeNamed(const char* name, Transform* parent, bool listen)
{
    Transform& transform = Make(parent, listen);
    transform.GetGameObject().SetName(name);
    return transform;
}

// Element 0 is the root and each later element is the child of the one before. A length of 0 gives
// an empty vector.
std::vector<Transform*> TransformTest::MakeChain(int length, const Vector3f& position, const Quaternionf& rotation,
                                                 const Vector3f& scale, bool listen)
{
    std::vector<Transform*> chain;
    for (int i = 0; i < length; ++i)
    {
        Transform& t = Make(chain.empty() ? nullptr : chain.back(), listen);
        t.SetLocalTRS(position, rotation, scale);
        chain.push_back(&t);
    }
    TransformDeliveries().clear();
    return chain;
}

// Sets both sides of the relation but doesn't remove the child from an earlier parent, so call
// Unlink first when it has one.
void TransformTest::Link(Transform& child, Transform& parent)
{
    child.SetParentInternal(&parent);
    parent.GetChildrenInternal().push_back(&child);
}

void TransformTest::Unlink(Transform& child)
{
    Transform* parent = child.GetParent();
    if (parent == nullptr)
        return;
    Transform::TransformList& children = parent->GetChildrenInternal();
    // The list is refilled from a copy without the child, which keeps the sibling order: removing
    // b from a, b, c leaves a, c. A child without a parent is left as it is.
    Transform::TransformList remaining(kMemTempAlloc);
    for (Transform* sibling : children)
    {
        if (sibling != &child)
            remaining.push_back(sibling);
    }
    children.clear();
    for (Transform* sibling : remaining)
        children.push_back(sibling);
    child.SetParentInternal(nullptr);
}

std::vector<TransformDelivery> TransformTest::TakeDeliveries()
{
    std::vector<TransformDelivery> taken;
    taken.swap(TransformDeliveries());
    return taken;
}
