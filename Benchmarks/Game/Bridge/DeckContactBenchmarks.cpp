// The wheel contact of the deck links in one fixed step: 30 deck links in a row and a car of 4
// wheels on them, each wheel over one link and inside its deck. Ours: the step's one wheel-tag
// query, shared by every deck link (DeckWheelContact.Refresh once, then each link's contact over
// its lists); reference: every deck link making its own query (DeckWheelContact.Query per link),
// then the same contact. Ratio = shared / per link. Both sides must find the same wheels in the
// same order and carry every wheel. The run also counts, per step of each side, the managed
// allocations asked for and the managed heap's growth. The engine is set up as the bridge step's benchmark sets it up.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Parts/DeckWheelContact.h"
#include "Game/GameAssembly.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::DeckWheelContact;
using SR::Ref;

constexpr int kLinks = 30;
constexpr int kWheels = 4;
constexpr int kStepsPerRound = 100;
constexpr double kFrameTime = 1.0 / 60.0;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

template <class T>
Ref<T> Add(const Ref<ME::GameObject>& object)
{
    return SR::RefCast<T>(object->AddComponent(SR::TypeOf<T>()));
}

struct Fixture
{
    HandDrivenFrames frames;
    Ref<Game::BuildingController> controller;
    Ref<SR::ManagedArray<Ref<BridgeLink>>> links;
    Ref<SR::ManagedArray<Ref<Game::VehicleWheel>>> wheels;
    // The shared query's lists, and the lists of the per-link queries.
    Ref<DeckWheelContact> shared;
    Ref<DeckWheelContact> perLink;
    int32_t stamp = 0;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        bridge_benchmark::OpenGameAssembly("Deck Contact Benchmarks");
        // The scene has none of the controller's scene services and the car no driving input:
        // their reports are dropped.
        LogCapture log;
        f.frames.Start();
        bridge_benchmark::InstallPhysicsAndScripts({BridgeJoint::StaticClass(), BridgeLink::StaticClass(),
                                                    Game::VehicleWheel::StaticClass(),
                                                    Game::VehicleBody::StaticClass()});
        auto* tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        tags->ResetToDefaults();
        tags->AddTagName(TagManager::kFirstUserTag, Game::GameLayers::kWheelTag);
        SetGlobalManager(kManagerTagManager, tags);

        f.controller = Add<Game::BuildingController>(MakeObject("Controller"));
        Ref<Game::VehicleRegistry> registry = Add<Game::VehicleRegistry>(MakeObject("Vehicles"));
        f.frames.Frame(kFrameTime);

        // The deck: joints at x = 0 ... 30 on y = 0, the two ends anchors.
        Ref<SR::ManagedArray<Ref<BridgeJoint>>> joints = SR::ManagedArray<Ref<BridgeJoint>>::New(kLinks + 1);
        for (int j = 0; j <= kLinks; ++j)
        {
            Ref<ME::GameObject> object = MakeObject("Joint");
            object->get_transform()->set_position(Game::GridMath::GridToWorld(float(j), 0.0f));
            object->AddComponent(SR::TypeOf<ME::SphereCollider>());
            Ref<BridgeJoint> joint = Add<BridgeJoint>(object);
            joint->isFixed = j == 0 || j == kLinks;
            joint->RegisterWith(f.controller);
            (*joints)[j] = joint;
        }
        f.links = SR::ManagedArray<Ref<BridgeLink>>::New(kLinks);
        for (int l = 0; l < kLinks; ++l)
        {
            Ref<BridgeLink> link = Add<BridgeLink>(MakeObject("Deck"));
            link->Attach(f.controller);
            link->vehicleRegistry = Ref<Game::IBridgeContactDamping>(registry.Get());
            link->Setup(Game::PartMaterial::Basic, (*joints)[l], (*joints)[l + 1], Game::LinkRole::Deck, false, false);
            (*f.links)[l] = link;
        }

        // The car: a body and four wheels, each 0.2 above the deck over the middle of one link.
        Ref<ME::GameObject> root = MakeObject("Car");
        Ref<ME::GameObject> bodyObject = MakeObject("Body");
        bodyObject->get_transform()->SetParent(root->get_transform(), true);
        bodyObject->get_transform()->set_position(Game::GridMath::GridToWorld(14.0f, 3.0f));
        Ref<ME::Rigidbody> carBody = Add<ME::Rigidbody>(bodyObject);
        carBody->set_useGravity(false);
        Add<ME::BoxCollider>(bodyObject);
        Ref<Game::VehicleBody> vehicle = Add<Game::VehicleBody>(bodyObject);
        vehicle->body = carBody;
        f.wheels = SR::ManagedArray<Ref<Game::VehicleWheel>>::New(kWheels);
        Ref<System::String> tag(System::String::New(Game::GameLayers::kWheelTag));
        for (int w = 0; w < kWheels; ++w)
        {
            Ref<ME::GameObject> object = MakeObject("Wheel");
            object->SetActive(false);
            object->get_transform()->SetParent(root->get_transform(), true);
            object->set_tag(tag);
            const ME::Vector3 at = Game::GridMath::GridToWorld(3.5f + 7.0f * float(w), 0.2f);
            object->get_transform()->set_position(at);
            Ref<ME::Rigidbody> body = Add<ME::Rigidbody>(object);
            body->set_useGravity(false);
            Add<ME::CapsuleCollider>(object)->set_radius(0.5f);
            Add<Game::VehicleAxle>(object);
            Ref<Game::VehicleWheel> wheel = Add<Game::VehicleWheel>(object);
            wheel->lastBodyPosition = at;
            object->SetActive(true);
            (*f.wheels)[w] = wheel;
        }
        // The parts' start-ups run to their end.
        for (int i = 0; i < 3; ++i)
            f.frames.Frame(kFrameTime);
        vehicle->bridgeInteractionMass = 2000.0f;
        f.controller->StartSimulation();
        f.controller->FixedStep();
        f.shared = SR::New<DeckWheelContact>();
        f.perLink = SR::New<DeckWheelContact>();
        return f;
    }();
    return fixture;
}

// The shared side's step: one query, then every deck link over its lists.
void SharedStep(Fixture& f)
{
    // Never 0, which would query at every ask.
    f.stamp = f.stamp == INT32_MAX ? 1 : f.stamp + 1;
    f.shared->Refresh(f.stamp);
    for (int l = 0; l < kLinks; ++l)
        (*f.links)[l]->ApplyWheelContacts(f.shared);
}

void PerLinkStep(Fixture& f)
{
    for (int l = 0; l < kLinks; ++l)
    {
        f.perLink->Query();
        (*f.links)[l]->ApplyWheelContacts(f.perLink);
    }
}

void BM_DeckContact(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (int i = 0; i < kStepsPerRound; ++i)
    {
        SharedStep(f);
        PerLinkStep(f);
    }
    // Both sides see the same wheels in the same order, and every wheel is carried.
    const int32_t found = f.shared->Count();
    bool same = found == kWheels && f.perLink->Count() == found;
    for (int32_t i = 0; same && i < found; ++i)
        same = (*f.shared->wheels)[i].Get() == (*f.perLink->wheels)[i].Get();
    int carried = 0;
    for (int w = 0; w < kWheels; ++w)
        carried += (*f.wheels)[w]->lastBridgeForce > 0.0f && (*f.wheels)[w]->HasContact() ? 1 : 0;
    state.counters["wheels_found"] = double(found);
    state.counters["wheels_carried"] = double(carried);
    if (!same || carried != kWheels)
    {
        state.SkipWithError("the two sides do not find and carry the same four wheels");
        return;
    }

    int64_t managedGrowth = 0;
    int64_t referenceGrowth = 0;
    int64_t allocations = 0;
    int64_t referenceAllocations = 0;
    BenchmarkComparison comparison(state, {.ours = "shared_query",
                                           .reference = "query_per_link",
                                           .unitsPerRound = kStepsPerRound,
                                           .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerRound; ++i)
        {
            int64_t before = SR::RuntimeApiGetUsedHeapSize();
            int64_t allocationsBefore = SR::RuntimeApiGetThreadAllocationCount();
            comparison.TimeOurs([&f] { SharedStep(f); });
            allocations += SR::RuntimeApiGetThreadAllocationCount() - allocationsBefore;
            managedGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - before);
            before = SR::RuntimeApiGetUsedHeapSize();
            allocationsBefore = SR::RuntimeApiGetThreadAllocationCount();
            comparison.TimeReference([&f] { PerLinkStep(f); });
            referenceAllocations += SR::RuntimeApiGetThreadAllocationCount() - allocationsBefore;
            referenceGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - before);
        }
    }
    comparison.Report();
    const double steps = double(state.iterations()) * kStepsPerRound;
    state.counters["managed_bytes_per_step"] = double(managedGrowth) / steps;
    state.counters["reference_managed_bytes_per_step"] = double(referenceGrowth) / steps;
    state.counters["managed_allocations_per_step"] = double(allocations) / steps;
    state.counters["reference_managed_allocations_per_step"] = double(referenceAllocations) / steps;
}
BENCHMARK(BM_DeckContact)->Iterations(300);
} // namespace
