#pragma once

// The kit's test fixture: a completion task to poll, the pair filter the tests use, the recorded
// reports, and a foundation, physics object and scene made and released around each test.
#include "Platform/PhysicsKit/Physics.h"
#include "Tests/Platform/PhysicsKit/KitTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest
{

// A completion task whose done flag the test polls.
class DoneTask final : public PhysicsKit::LightCpuTask
{
public:
    void run() override { done = true; }
    const char* getName() const override { return "Completion Task"; }
    std::atomic<bool> done{false};
};

// The pair filter the engine uses, reduced to what the tests need: word 2 bit 4 suppresses, word 0
// bits 8 and up are requested pair flags, triggers notify touch found and lost.
inline PhysicsKit::FilterFlag TestFilter(PhysicsKit::FilterObjectAttributes a0, PhysicsKit::FilterData d0,
                                         PhysicsKit::FilterObjectAttributes a1, PhysicsKit::FilterData d1,
                                         uint32_t& pairFlags, const void*, uint32_t)
{
    if (((d0.word2 | d1.word2) & 16) != 0)
        return PhysicsKit::kFilterSuppress;
    pairFlags = ((d0.word0 | d1.word0) >> 8) & 0xffff;
    if (((a0 | a1) & PhysicsKit::kFilterObjectTrigger) != 0)
        pairFlags |= PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost;
    else
        pairFlags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectDiscreteContact;
    return PhysicsKit::kFilterDefault;
}

// One contact or trigger report as the tests compare them.
struct Event
{
    std::string kind;
    uint64_t actor0;
    uint64_t actor1;
    uint32_t events;
    uint32_t flags;
    uint32_t points;
    bool operator==(const Event&) const = default;
};

class RecordingEvents final : public PhysicsKit::SimulationEventCallback
{
public:
    void onConstraintBreak(PhysicsKit::ConstraintInfo* infos, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            broken.push_back(infos[i].joint);
    }
    void onWake(PhysicsKit::RigidActor**, uint32_t) override {}
    void onSleep(PhysicsKit::RigidActor**, uint32_t) override {}
    void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t a0 = (header.flags & PhysicsKit::kContactPairHeaderRemovedActor0) ? 0 : header.actors[0]->getCreationIndex();
            const uint64_t a1 = (header.flags & PhysicsKit::kContactPairHeaderRemovedActor1) ? 0 : header.actors[1]->getCreationIndex();
            events.push_back({"contact", a0, a1, pairs[i].events, pairs[i].flags, pairs[i].contactCount});
            PhysicsKit::ContactPairPoint buffer[16];
            const uint32_t n = pairs[i].extractContacts(buffer, 16);
            for (uint32_t k = 0; k < n; ++k)
                impulse += buffer[k].impulse.y;
        }
    }
    void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            events.push_back({"trigger", pairs[i].triggerActor->getCreationIndex(), pairs[i].otherActor->getCreationIndex(),
                              pairs[i].status, pairs[i].flags, 0});
    }
    std::vector<Event> events;
    std::vector<PhysicsKit::Joint*> broken;
    double impulse = 0.0;
};

// A foundation, physics object and one scene, released in order.
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PhysicsKit::CreatePhysics(PhysicsKit::kVersion, *foundation, {});
        ASSERT_NE(physics, nullptr);
        defaultMaterial = physics->createMaterial(0.6f, 0.6f, 0.0f);
        scene = CreateScene(inlineDispatcher);
    }

    void TearDown() override
    {
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
    }

    PhysicsKit::Scene* CreateScene(PhysicsKit::CpuDispatcher& dispatcher)
    {
        PhysicsKit::SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = {0.0f, -9.81f, 0.0f};
        desc.filterShader = &TestFilter;
        desc.cpuDispatcher = &dispatcher;
        desc.simulationEventCallback = &events;
        desc.flags = PhysicsKit::kSceneEnableCCD;
        return physics->createScene(desc);
    }

    // A box of the given half size, static or dynamic, at a height; filter word 0 asks for the
    // touch notifications.
    PhysicsKit::RigidActor* AddBox(float y, bool dynamic, uint32_t word2 = 0, float half = 0.5f, float x = 0.0f)
    {
        const PhysicsKit::Transform pose{{}, {x, y, 0.0f}};
        PhysicsKit::RigidActor* actor = dynamic ? static_cast<PhysicsKit::RigidActor*>(physics->createRigidDynamic(pose))
                                                : physics->createRigidStatic(pose);
        PhysicsKit::Shape* shape = actor->createShape(PhysicsKit::Geometry::Box({half, half, half}), nullptr);
        PhysicsKit::FilterData data;
        data.word0 = (PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchPersists |
                      PhysicsKit::kPairNotifyTouchLost)
                     << 8;
        data.word2 = word2;
        shape->setSimulationFilterData(data);
        scene->addActor(*actor);
        return actor;
    }

    void Step(int count = 1, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->simulate(dt));
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    RecordingEvents events;
    InlineDispatcher inlineDispatcher;
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
    PhysicsKit::Material* defaultMaterial = nullptr;
    PhysicsKit::Scene* scene = nullptr;
};

} // namespace kittest
