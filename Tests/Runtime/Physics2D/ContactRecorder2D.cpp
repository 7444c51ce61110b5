/*
 * Turns the engine's 2D contact messages into log entries that tests can compare. Registration
 * binds one handler per message to the recorder class; a handler reads its payload, turns
 * collision data to the receiver's side, appends an entry to the shared log and then runs the
 * test's action, if one is set. The log and the action are static and outlive any one test, so
 * their users have to clear them.
 */
#include "Tests/Runtime/Physics2D/ContactRecorder2D.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

template <class TransferFunction>
void ContactRecorder2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ContactRecorder2D)

std::vector<ReceivedContact2D>& ContactRecorder2D::Log()
{
    static std::vector<ReceivedContact2D> log;
    return log;
}

std::function<void(const ReceivedContact2D&)>& ContactRecorder2D::OnReceive()
{
    static std::function<void(const ReceivedContact2D&)> action;
    return action;
}

namespace
{
// The position is the message's index: 0 to 2 are collisions, 3 to 5 triggers. Receive and the
// handler table rely on this order.
const char* const kNames[] = {"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D",
                              "OnTriggerEnter2D",   "OnTriggerStay2D",   "OnTriggerExit2D"};

// The index is a template argument so that each message gets a plain function that knows its own
// name. It also decides how the untyped payload pointer is read, so it must agree with the
// parameter type given at registration.
template <int Index>
void Receive(Object& receiver, int32_t, MessagePayload& data)
{
    ReceivedContact2D entry;
    entry.receiver = static_cast<Component&>(receiver).GetGameObject().GetName();
    entry.message = kNames[Index];
    if (Index < 3)
    {
        const ContactRecord2D& record = *static_cast<const ContactRecord2D*>(data.value.pointer);
        // One record serves both sides, so the view of the first side is negated. A stored normal
        // of (0, 1) reaches the first collider as (0, -1) and the second unchanged.
        const float sign = record.toFirst ? -1.0f : 1.0f;
        entry.other = record.toFirst ? record.colliderB : record.colliderA;
        entry.otherBody = record.toFirst ? record.rigidbodyB : record.rigidbodyA;
        entry.pointCount = record.pointCount;
        entry.normal = Vector2f(record.worldManifold.normal.x * sign, record.worldManifold.normal.y * sign);
        entry.relativeVelocity = Vector2f(record.relativeVelocity.x * sign, record.relativeVelocity.y * sign);
    }
    else
        entry.other = static_cast<const Collider2D*>(data.value.pointer);
    // Logged before the action runs, so the action already finds this message in the log.
    ContactRecorder2D::Log().push_back(entry);
    if (ContactRecorder2D::OnReceive())
        ContactRecorder2D::OnReceive()(entry);
}

Object* Produce(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(ContactRecorder2D, label, label);
}

void InitializeRecorder()
{
    const MessageDescriptor* const collisions[] = {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D};
    const MessageDescriptor* const triggers[] = {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D};
    const MessageHandlerFunction handlers[] = {&Receive<0>, &Receive<1>, &Receive<2>,
                                               &Receive<3>, &Receive<4>, &Receive<5>};
    // Registers a collision and a trigger message per turn: for i = 1 these are the two Stay
    // messages, with Receive<1> and Receive<4>.
    for (int i = 0; i < 3; ++i)
    {
        RegisterClassMessageHandler(ContactRecorder2D::kClassID, *collisions[i], handlers[i], kMessageParamCollision2D);
        RegisterClassMessageHandler(ContactRecorder2D::kClassID, *triggers[i], handlers[3 + i], Collider2D::kClassID);
    }
}
} // namespace

// Later calls return at once, so every suite may call it. The class goes in first, then its
// handlers, and the message tables are built last so that they take in those handlers.
void RegisterContactRecorder2D()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddClassRegistration(
        ContactRecorder2D::kClassID,
        [] {
            AddClassRecord(ContactRecorder2D::kClassID, Component::kClassID, ContactRecorder2D::GetClassStringStatic(),
                           int32_t(sizeof(ContactRecorder2D)), &Produce, false);
        },
        nullptr, nullptr, nullptr);
    InitializeClassRegistry();
    InitializeRecorder();
    GetMessageHandler()->BuildTables();
}
