// The engine's 2D fixed step on 500 dynamic bodies with box colliders over a ground, 50 of them
// in trigger boxes, against the bare library's Step of the same scene in the same run.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Physics2D/TestColliders2D.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// 500 bodies at 50 per row make 10 rows. One round of 120 steps at 0.02 covers 2.4 seconds of
// simulated time.
constexpr int kBodies = 500;
constexpr int kPerRow = 50;
constexpr int kTriggered = 50;
constexpr int kStepsPerRound = 120;
constexpr float kDt = 0.02f;

// Does nothing when GameObject already has a class record, so repeated calls in one process
// register the classes once. The test colliders are registered before the class registry is
// initialized, and the message tables are built last, after the class callbacks have run.
void StartEngineWithTestColliders()
{
    if (FindClassRecord(GameObject::kClassID) != nullptr)
        return;
    RegisterAllClasses();
    RegisterTestColliders2D();
    InitializeClassRegistry();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
}

// Lays the bodies out in a grid, with the column from the remainder and the row from the integer
// division. Body 0 is at (-27.5, 0.6), body 49 at (26.4, 0.6) and body 50 starts the next row at
// (-27.5, 1.65). Unit boxes therefore start 0.1 apart sideways and 0.05 apart upwards.
Vector3f BodyPosition(int i)
{
    return {float(i % kPerRow) * 1.1f - 27.5f, 0.6f + float(i / kPerRow) * 1.05f, 0.0f};
}

// The scene through game objects, rigid bodies and test colliders.
class EngineScene
{
public:
    void Build()
    {
        // Centred at -0.5 with height 1, the ground has its top at y = 0, which is 0.1 below the
        // lowest boxes.
        GameObject& ground = Make("Ground", {0.0f, -0.5f, 0.0f});
        AddBox(ground, {80.0f, 1.0f}, false);
        // Triggers take the positions of the first 50 bodies, so the whole bottom row starts
        // inside them.
        for (int i = 0; i < kTriggered; ++i)
            AddBox(Make("Trigger", BodyPosition(i)), {1.2f, 1.2f}, true);
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject& box = Make("Box", BodyPosition(i));
            // The rigid body goes on before the collider, so it is already there when AddBox calls
            // Recreate.
            AddComponent(box, Rigidbody2D::kClassID);
            AddBox(box, {1.0f, 1.0f}, false);
        }
    }
    // EngineScene has no destructor that does this, so the caller must call Release before the
    // scene goes out of scope. Clearing the list drops the pointers to the destroyed objects.
    void Release()
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject);
        m_Objects.clear();
    }

private:
    GameObject& Make(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        m_Objects.push_back(&gameObject);
        return gameObject;
    }
    // Takes full width and height, unlike the half extents in BuildBareScene. Size and trigger
    // flag are set before Recreate so that it sees the final values.
    static void AddBox(GameObject& gameObject, Vector2f size, bool trigger)
    {
        auto& box = *static_cast<TestBoxCollider2D*>(AddComponent(gameObject, TestBoxCollider2D::kClassID));
        box.size = size;
        box.isTrigger = trigger;
        box.Recreate(false, nullptr);
    }
    std::vector<GameObject*> m_Objects;
};

// The same scene with the library alone.
std::unique_ptr<PhysicsKit2D::World> BuildBareScene()
{
    // Gravity matches the values given to RecreateWorldIfEmpty, and both scenes must change
    // together to stay comparable.
    auto world = std::make_unique<PhysicsKit2D::World>(PhysicsKit2D::Vec2(0.0f, -9.81f));
    PhysicsKit2D::BodyDef groundDef;
    PhysicsKit2D::Body* ground = world->CreateBody(&groundDef);
    // SetAsBox is given half extents, so the engine scene's 80 by 1 ground becomes 40 by 0.5 here
    // and its 1.2 trigger becomes 0.6.
    auto addBox = [](PhysicsKit2D::Body& body, PhysicsKit2D::Vec2 half, PhysicsKit2D::Vec2 centre, bool sensor) {
        PhysicsKit2D::PolygonShape shape;
        shape.SetAsBox(half.x, half.y, centre, 0.0f);
        PhysicsKit2D::FixtureDef def;
        def.shape = &shape;
        def.density = 1.0f;
        def.friction = 0.2f;
        def.isSensor = sensor;
        return body.CreateFixture(&def);
    };
    addBox(*ground, {40.0f, 0.5f}, {0.0f, -0.5f}, false);
    for (int i = 0; i < kTriggered; ++i)
        addBox(*ground, {0.6f, 0.6f}, {BodyPosition(i).x, BodyPosition(i).y}, true);
    for (int i = 0; i < kBodies; ++i)
    {
        PhysicsKit2D::BodyDef def;
        def.type = PhysicsKit2D::kDynamicBody;
        def.position.Set(BodyPosition(i).x, BodyPosition(i).y);
        def.angularDamping = 0.05f;
        PhysicsKit2D::Body* body = world->CreateBody(&def);
        addBox(*body, {0.5f, 0.5f}, {0.0f, 0.0f}, false);
    }
    return world;
}

// Installs its own settings and physics manager for the run, then puts the previous module back.
// Each iteration builds both scenes anew, because the 120 steps move the bodies and a second round
// would start from a different state.
void SimulateFixedStepVersusBareStep(benchmark::State& state)
{
    StartEngineWithTestColliders();
    auto* settings = static_cast<Physics2DSettings*>(
        ProduceObject(Physics2DSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The settings are registered as the global manager before they are initialized and before the
    // physics manager is constructed.
    SetGlobalManager(kManagerPhysics2DSettings, settings);
    settings->InitializeAfterLoad(0);
    IPhysics2D* installed = GetPhysics2DModule();
    auto manager = std::make_unique<Physics2DManager>();
    SetPhysics2DModule(manager.get());

    BenchmarkComparison comparison(state, {.ours = "simulate_fixed_step",
                                           .reference = "bare_step",
                                           .unitsPerRound = kStepsPerRound,
                                           .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        // A fresh scene on each side; only the steps are timed.
        RecreateWorldIfEmpty(0.0f, -9.81f);
        EngineScene engine;
        engine.Build();
        std::unique_ptr<PhysicsKit2D::World> bare = BuildBareScene();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                manager->Step(kDt);
        });
        comparison.TimeReference([&] {
            for (int i = 0; i < kStepsPerRound; ++i)
                bare->Step(kDt, 8, 3);
        });
        bare.reset();
        // The engine objects are destroyed at the end of each iteration, ahead of the next
        // RecreateWorldIfEmpty call.
        engine.Release();
    }
    comparison.Report();
    // The earlier module is reinstalled before the manager is freed, and the settings leave the
    // manager table before they are destroyed, so neither global is left pointing at a dead
    // object.
    SetPhysics2DModule(installed);
    manager.reset();
    SetGlobalManager(kManagerPhysics2DSettings, nullptr);
    DestroySingleObject(settings);
}

// The fixed count gives 10 fresh scenes, or 1,200 timed steps on each side.
BENCHMARK(SimulateFixedStepVersusBareStep)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
