// One message sent to 1,000 game objects of 4 components each, of which only one per game object
// handles it: GameObject::SendMessage (one support-bit test per component, a handler call for the
// one that takes it) against a virtual call on every component that decides for itself whether to
// act. Both walk the same game objects in the same run; "ratio" = ours / virtual dispatch.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// Sends one payload down two paths that end in the same counter. BenchComponent holds that counter
// and the class ID, and its subclasses differ in whether Receive acts; HandlePause does for
// SendMessage what HandlingComponent::Receive does for the virtual call. The handler is registered
// and the tables are built before the first send. After the timing the handling components'
// counters are summed and reported, and the objects are destroyed one by one.
constexpr int kGameObjects = 1000;
// The class that handles the message, then three that do not.
constexpr ClassID kComponentClasses[] = {33, 54, 102, 222};

// Every component also answers the reference's virtual call.
class BenchComponent : public Component
{
public:
    BenchComponent(MemoryLabel label, ClassID classID) : Component(label), m_ClassID(classID) {}
    // IdleComponent serves three class IDs with one C++ type, so the ID comes from the constructor
    // and not from the type.
    ClassID GetDynamicClassID() const override { return m_ClassID; }
    virtual void Receive(int32_t messageIndex, MessagePayload& data) = 0;

    int64_t m_Received = 0;

private:
    ClassID m_ClassID;
};

class HandlingComponent final : public BenchComponent
{
public:
    using BenchComponent::BenchComponent;
    void Receive(int32_t messageIndex, MessagePayload& data) override
    {
        if (messageIndex == kOnApplicationPause.messageIndex)
            m_Received += data.value.boolValue ? 1 : 0;
    }
};

class IdleComponent final : public BenchComponent
{
public:
    using BenchComponent::BenchComponent;
    void Receive(int32_t, MessagePayload&) override {}
};

void HandlePause(Object& receiver, int32_t, MessagePayload& data)
{
    // The cast holds because this benchmark creates its components of the registered class as
    // HandlingComponent, which derives from BenchComponent.
    static_cast<BenchComponent&>(receiver).m_Received += data.value.boolValue ? 1 : 0;
}

void MessageDispatch(benchmark::State& state)
{
    // Registers the classes only if GameObject has no record yet, so a process that has already
    // done so does not repeat it.
    if (FindClassRecord(GameObject::kClassID) == nullptr)
    {
        RegisterAllClasses();
        InitializeClassRegistry();
    }
    const bool ownHandler = GetMessageHandler() == nullptr;
    if (ownHandler)
        MessageRegistry::Initialize();
    RegisterClassMessageHandler(kComponentClasses[0], kOnApplicationPause, &HandlePause, kMessageParamBool);
    GetMessageHandler()->BuildTables();

    std::vector<GameObject*> gameObjects;
    std::vector<Object*> objects;
    for (int i = 0; i < kGameObjects; ++i)
    {
        GameObject* gameObject = MIREL_NEW(GameObject, kMemBaseObject, kMemBaseObject);
        Object::AssignNewInstanceId(*gameObject);
        for (ClassID classID : kComponentClasses)
        {
            // The handling class is first in kComponentClasses, so its component lands at index 0,
            // where the final sum reads it.
            BenchComponent* component =
                classID == kComponentClasses[0]
                    ? static_cast<BenchComponent*>(MIREL_NEW(HandlingComponent, kMemBaseObject, kMemBaseObject, classID))
                    : static_cast<BenchComponent*>(MIREL_NEW(IdleComponent, kMemBaseObject, kMemBaseObject, classID));
            Object::AssignNewInstanceId(*component);
            gameObject->AppendComponentEntry(*component);
            objects.push_back(component);
        }
        gameObjects.push_back(gameObject);
        objects.push_back(gameObject);
    }

    BenchmarkComparison comparison(state, {.reference = "virtual_dispatch", .unitsPerRound = kGameObjects});
    const int32_t messageIndex = kOnApplicationPause.messageIndex;
    for (auto _ : state)
    {
        // The payload is true, so one pass over the game objects adds 1 to each handling
        // component, 1,000 in total, on either side.
        MessagePayload data = MessagePayload::Bool(true);
        comparison.TimeOurs([&] {
            for (GameObject* gameObject : gameObjects)
                gameObject->SendMessage(kOnApplicationPause, data);
        });
        comparison.TimeReference([&] {
            for (GameObject* gameObject : gameObjects)
            {
                for (const GameObject::ComponentPair& entry : gameObject->GetComponentContainer())
                    static_cast<BenchComponent*>(entry.component)->Receive(messageIndex, data);
            }
        });
        benchmark::ClobberMemory();
    }
    comparison.Report();

    int64_t received = 0;
    for (GameObject* gameObject : gameObjects)
    {
        received += static_cast<BenchComponent&>(gameObject->GetComponentAtIndex(0)).m_Received;
        // The components are destroyed through the objects list, so the container is emptied first
        // and the game object no longer refers to them.
        gameObject->GetComponentContainerInternal().clear();
    }
    for (Object* object : objects)
        DestroySingleObject(object);
    if (ownHandler)
        MessageRegistry::Cleanup();

    state.counters["received"] = double(received);
}
}

BENCHMARK(MessageDispatch);
