#include "Tests/Runtime/Dynamics/PhysicsListener.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/CollisionEvents.h"

template <class TransferFunction>
void PhysicsListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(PhysicsListener)

std::vector<PhysicsDelivery>& PhysicsDeliveries()
{
    static std::vector<PhysicsDelivery> deliveries;
    return deliveries;
}

std::function<void(PhysicsListener&, const PhysicsDelivery&)>& PhysicsListenerAction()
{
    static std::function<void(PhysicsListener&, const PhysicsDelivery&)> action;
    return action;
}

namespace
{
Object* ProducePhysicsListener(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(PhysicsListener, label, label);
}

void Record(Object& receiver, int32_t messageIndex, MessagePayload& data)
{
    PhysicsListener& listener = static_cast<PhysicsListener&>(receiver);
    PhysicsDelivery delivery;
    delivery.receiver = listener.GetGameObjectPtr();
    const MessageDescriptor* descriptors[] = {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                              &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak};
    for (const MessageDescriptor* descriptor : descriptors)
    {
        if (descriptor->messageIndex == messageIndex)
            delivery.message = descriptor->name;
    }
    if (data.parameterClassId == kMessageParamCollision)
    {
        const CollisionRecord& record = *static_cast<const CollisionRecord*>(data.value.pointer);
        delivery.other = record.OtherCollider();
        delivery.otherBody = record.OtherRigidbody();
        delivery.impulse = record.impulse;
        delivery.relativeVelocity = record.RelativeVelocityForReceiver();
        delivery.contactCount = record.contactCount;
        if (record.contactCount > 0)
            delivery.firstNormal = record.NormalForReceiver(0);
    }
    else if (data.parameterClassId == kMessageParamFloat)
    {
        delivery.breakForce = data.value.floatValue;
    }
    else
    {
        delivery.other = static_cast<Collider*>(data.value.pointer);
    }
    PhysicsDeliveries().push_back(delivery);
    if (PhysicsListenerAction())
        PhysicsListenerAction()(listener, delivery);
}
} // namespace

void RegisterPhysicsListenerClass()
{
    AddClassRegistration(
        PhysicsListener::kClassID,
        [] {
            AddClassRecord(PhysicsListener::kClassID, Component::kClassID, "PhysicsListener",
                           int32_t(sizeof(PhysicsListener)), &ProducePhysicsListener, false);
        },
        nullptr, nullptr, nullptr);
}

void RegisterPhysicsListenerHandlers()
{
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnTriggerEnter, &Record, 56);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnTriggerExit, &Record, 56);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnTriggerStay, &Record, 56);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnCollisionEnter, &Record, kMessageParamCollision);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnCollisionExit, &Record, kMessageParamCollision);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnCollisionStay, &Record, kMessageParamCollision);
    RegisterClassMessageHandler(PhysicsListener::kClassID, kOnJointBreak, &Record, kMessageParamFloat);
}
