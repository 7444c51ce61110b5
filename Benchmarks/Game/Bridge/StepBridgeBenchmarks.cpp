// One fixed step of the bridge (BuildingController.StepBridge: every link's step, then every
// joint's, then BridgeStepped) on a truss of 50, 200 and 800 links (the argument) and 0.6 joints a
// link (two anchors), some of them stretched and some compressed, against the same force law,
// stress smoothing, drag, weight and damping of the relative motion along the links on plain
// arrays. Ratio = StepBridge / arrays; the sizes show how both sides grow with the bridge.
// Fixed time moves on between the steps, as in the game, so every step measures its links again.
// The steps must allocate no managed memory once warm: the run counts the managed heap's growth
// and fails on any. The engine is set up as the bridge suites set it up (a script manager with its
// class table, the controller started before the parts, frames run as the player loop runs them),
// and the building must log nothing.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/ControllerReports.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Game/Bridge/Parts/StressDisplay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::PartMaterial;
using SR::Ref;

constexpr int kStepsPerRound = 100;
constexpr double kFrameTime = 1.0 / 60.0;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

// The truss of `links` links (a multiple of 10) over 0.3 columns a link: joints i (bottom, y 0) and
// columns + i (top, y 1) at x = i; the bottom's two ends are anchors. Links: both chords, every
// vertical, and diagonals from the left until there are enough.
struct Layout
{
    int columns;
    int joints;
    int links;
    std::vector<ME::Vector2> points;
    std::vector<std::array<int, 2>> ends;
    std::vector<PartMaterial> materials;

    explicit Layout(int linkCount) : columns(linkCount * 3 / 10), joints(2 * columns), links(linkCount)
    {
        points.resize(size_t(joints));
        for (int i = 0; i < columns; ++i)
        {
            points[size_t(i)] = ME::Vector2{float(i), 0.0f};
            points[size_t(columns + i)] = ME::Vector2{float(i), 1.0f};
        }
        auto add = [&](int a, int b, PartMaterial material) {
            ends.push_back({a, b});
            materials.push_back(material);
        };
        for (int i = 0; i + 1 < columns; ++i)
            add(i, i + 1, PartMaterial::Basic);
        for (int i = 0; i + 1 < columns; ++i)
            add(columns + i, columns + i + 1, PartMaterial::Reinforced);
        for (int i = 0; i < columns; ++i)
            add(i, columns + i, PartMaterial::Basic);
        for (int i = 0; int(ends.size()) < links; ++i)
            add(i, columns + i + 1, PartMaterial::Cable);
    }
    bool IsAnchor(int joint) const { return joint == 0 || joint == columns - 1; }
    // The joints' velocities when the stepping begins, so that the damping has motion to damp.
    static ME::Vector2 Velocity(int joint)
    {
        return ME::Vector2{0.01f * float(joint % 7) - 0.03f, 0.02f * float(joint % 3) - 0.02f};
    }
    // Where a joint is moved after the links took their rest lengths: the top chord sags.
    ME::Vector2 Displaced(ME::Vector2 p, int joint) const
    {
        if (joint < columns)
            return p;
        return ME::Vector2{p.x + 0.01f * float(joint % 3), p.y - 0.02f * float(joint % 5)};
    }
};

// The same step on plain arrays: the controller's settings and material table, the joints'
// positions, velocities and masses, the links' ends, rest lengths and stresses.
struct PlainBridge
{
    struct Link
    {
        int a, b;
        float restLength, stiffness, breakForce;
        bool cable;
        float stress = 0, shown = 0;
        float ux = 0, uy = 0, fx = 0, fy = 0;
    };
    struct Connection
    {
        int link, end;
    };
    std::vector<float> x, y, vx, vy, mass, forceX, forceY;
    std::vector<bool> fixed;
    std::vector<Link> links;
    std::vector<std::vector<Connection>> connections;
    float minStretch = 0.001f, stressSmoothing = 3.0f, displaySmoothing = 20.0f, relativeDamping = 1.0f,
          jointDrag = 1.0f, maxJointSpeed = 0.1f, jointGravity = 1.0f, dt = 0.02f;

    float Force(const Link& link, float length) const
    {
        const float s = link.restLength - length;
        if (std::fabs(s) < minStretch || (link.cable && s > 0.0f))
            return 0.0f;
        return link.stiffness * (s >= 0.0f ? 1.0f : -1.0f) * std::sqrt(std::fabs(s)) * 0.1f;
    }

    void Step()
    {
        for (Link& link : links)
        {
            link.ux = x[link.b] - x[link.a];
            link.uy = y[link.b] - y[link.a];
            const float length = std::sqrt(link.ux * link.ux + link.uy * link.uy);
            const float f = Force(link, length) / length;
            link.fx = link.ux * f;
            link.fy = link.uy * f;
            const float s = std::sqrt(link.fx * link.fx + link.fy * link.fy) / link.breakForce;
            link.stress = (s + stressSmoothing * link.stress) / (stressSmoothing + 1.0f);
            link.shown = (s + displaySmoothing * link.shown) / (displaySmoothing + 1.0f);
        }
        const float e = std::exp(-(relativeDamping * dt));
        // In the controller's order, newest first: a joint reads the new velocities of the joints
        // stepped before it.
        for (size_t j = x.size(); j-- > 0;)
        {
            if (fixed[j])
                continue;
            const float v0x = vx[j], v0y = vy[j];
            float sx = 0, sy = 0, fx = 0, fy = 0;
            int count = 0;
            for (const Connection& c : connections[j])
            {
                const Link& link = links[size_t(c.link)];
                const float sign = c.end == 1 ? 1.0f : -1.0f;
                const float Fx = link.fx * sign, Fy = link.fy * sign;
                if (link.cable && !(Fx * Fx + Fy * Fy > 0.0f))
                    continue;
                const int other = c.end == 0 ? link.b : link.a;
                const float wx = fixed[size_t(other)] ? 0.0f : vx[size_t(other)];
                const float wy = fixed[size_t(other)] ? 0.0f : vy[size_t(other)];
                const float dx = v0x - wx, dy = v0y - wy;
                const float uu = link.ux * link.ux + link.uy * link.uy;
                const float k = uu > 0.0f ? (dx * link.ux + dy * link.uy) / uu : 0.0f;
                const float px = link.ux * k, py = link.uy * k;
                sx += (wx + px * e + (dx - px)) - v0x;
                sy += (wy + py * e + (dy - py)) - v0y;
                ++count;
                fx += Fx;
                fy += Fy;
            }
            // Drag on half the world velocity, limited, back in grid units.
            float hx = -2.0f * v0x * 0.5f, hy = 2.0f * v0y * 0.5f;
            const float h = std::sqrt(hx * hx + hy * hy);
            if (h > maxJointSpeed)
            {
                hx *= maxJointSpeed / h;
                hy *= maxJointSpeed / h;
            }
            const float drag = -mass[j] * jointDrag * 2.0f;
            fx += -0.5f * hx * drag;
            fy += 0.5f * hy * drag - jointGravity * mass[j];
            if (count > 0)
            {
                sx /= float(count);
                sy /= float(count);
            }
            forceX[j] = fx;
            forceY[j] = fy;
            vx[j] = v0x + sx;
            vy[j] = v0y + sy;
        }
    }
};

// The next fixed step's time (the first update only starts the clock).
void AdvanceFixedTime(TimeManager& time)
{
    const double before = time.GetFixedTime().time;
    while (time.GetFixedTime().time == before)
    {
        TestClock::now += double(time.GetFixedDeltaTime());
        time.Update();
        while (time.StepFixedTime())
        {
        }
    }
}

// The engine, set up once for the process.
struct Engine
{
    HandDrivenFrames frames;
    TimeManager* time = nullptr;
};

Engine& GetEngine()
{
    static Engine engine = [] {
        Engine e;
        bridge_benchmark::OpenGameAssembly("Bridge Benchmarks");
        e.frames.Start();
        e.time = e.frames.time;
        bridge_benchmark::InstallPhysicsAndScripts({BridgeJoint::StaticClass(), BridgeLink::StaticClass()});
        return e;
    }();
    return engine;
}

// One size's bridge. The scene holds one bridge at a time: its controller is the one every part's
// lookup finds.
struct Fixture
{
    int size = 0;
    int joints = 0;
    Ref<Game::BuildingController> controller;
    // In layout order.
    Ref<SR::ManagedArray<Ref<BridgeJoint>>> jointParts;
    // Every object the bridge made, for taking it down before the next size's.
    Ref<SR::ManagedArray<Ref<ME::GameObject>>> objects;
    PlainBridge plain;
    int bodies = 0;
    int links = 0;
    // What building the bridge logged; nothing, when the engine is set up as in the game.
    std::string log;
};

Fixture Build(Engine& engine, int size)
{
    Fixture f;
    f.size = size;
    const Layout layout(size);
    f.joints = layout.joints;
    f.objects = SR::ManagedArray<Ref<ME::GameObject>>::New(1 + layout.joints + layout.links);
    int made = 0;
    auto make = [&f, &made](const char* name) {
        Ref<ME::GameObject> object = MakeObject(name);
        (*f.objects)[made++] = object;
        return object;
    };

    LogCapture log;
    f.controller =
        SR::RefCast<Game::BuildingController>(make("Controller")->AddComponent(SR::TypeOf<Game::BuildingController>()));
    // Started: its Start makes it the scene's controller that every part's lookup finds. This
    // scene has none of the level's services the set-up reports missing, and the bridge is
    // stepped as constructed, without the quality tier the set-up applied.
    engine.frames.Frame(kFrameTime);
    log.Clear();
    f.controller->useVertexColours = false;
    f.controller->brokenPartMode = 0;
    f.jointParts = SR::ManagedArray<Ref<BridgeJoint>>::New(layout.joints);
    SR::ManagedArray<Ref<BridgeJoint>>& joints = *f.jointParts;
    for (int j = 0; j < layout.joints; ++j)
    {
        Ref<ME::GameObject> object = make("Joint");
        object->get_transform()->set_position(Game::GridMath::GridToWorld(layout.points[size_t(j)]));
        object->AddComponent(SR::TypeOf<ME::SphereCollider>());
        Ref<BridgeJoint> joint = SR::RefCast<BridgeJoint>(object->AddComponent(SR::TypeOf<BridgeJoint>()));
        joint->isFixed = layout.IsAnchor(j);
        joint->RegisterWith(f.controller);
        joints[j] = joint;
    }
    for (int l = 0; l < layout.links; ++l)
    {
        // Each link with its stress display, as in the game.
        Ref<ME::GameObject> object = make("Link");
        Ref<Game::StressDisplay> display =
            SR::RefCast<Game::StressDisplay>(object->AddComponent(SR::TypeOf<Game::StressDisplay>()));
        Ref<BridgeLink> link = SR::RefCast<BridgeLink>(object->AddComponent(SR::TypeOf<BridgeLink>()));
        link->Attach(f.controller);
        link->stressDisplay = display;
        link->Setup(layout.materials[size_t(l)], joints[layout.ends[size_t(l)][0]], joints[layout.ends[size_t(l)][1]],
                    Game::LinkRole::Support, false, false);
    }
    // The parts' start-ups run to their end before the bridge is simulated.
    engine.frames.Frame(kFrameTime);
    engine.frames.Frame(kFrameTime);
    f.controller->StartSimulation();
    f.controller->FixedStep();
    // The joints move between fixed steps, as the physics moves them.
    AdvanceFixedTime(*engine.time);
    for (int j = 0; j < layout.joints; ++j)
    {
        joints[j]->get_transform()->set_position(
            Game::GridMath::GridToWorld(layout.Displaced(layout.points[size_t(j)], j)));
        const ME::Vector2 v = Layout::Velocity(j);
        joints[j]->SetGridVelocity(v.x, v.y);
    }

    // The same bridge on arrays, from the parts' own values.
    PlainBridge& p = f.plain;
    for (int j = 0; j < layout.joints; ++j)
    {
        const ME::Vector2 at = joints[j]->GetGridPosition();
        p.x.push_back(at.x);
        p.y.push_back(at.y);
        p.vx.push_back(joints[j]->isFixed ? 0.0f : Layout::Velocity(j).x);
        p.vy.push_back(joints[j]->isFixed ? 0.0f : Layout::Velocity(j).y);
        p.mass.push_back(joints[j]->mass);
        p.fixed.push_back(joints[j]->isFixed);
        p.forceX.push_back(0.0f);
        p.forceY.push_back(0.0f);
        f.bodies += joints[j]->HasBody() ? 1 : 0;
    }
    p.connections.resize(size_t(layout.joints));
    Ref<Game::BuildingController::LinkList> built = f.controller->GetLinks(false);
    f.links = built->Count();
    if (f.links != layout.links)
        return f;
    for (int l = 0; l < layout.links; ++l)
    {
        const PartMaterial material = layout.materials[size_t(l)];
        PlainBridge::Link link;
        link.a = layout.ends[size_t(l)][0];
        link.b = layout.ends[size_t(l)][1];
        link.restLength = (*built)[layout.links - 1 - l]->restLength;
        link.stiffness = f.controller->GetStiffness(material);
        link.breakForce = f.controller->GetBreakForce(material);
        link.cable = material == PartMaterial::Cable;
        p.links.push_back(link);
        p.connections[size_t(link.a)].push_back({l, 0});
        p.connections[size_t(link.b)].push_back({l, 1});
    }
    p.dt = ME::Time::get_fixedDeltaTime();
    f.log = bridge_test::WithoutCameraReports(log.Text());
    return f;
}

// In static storage, which the collector scans.
Fixture s_Fixture;

// The bridge of the given number of links; the previous size's bridge is taken down first, the
// links before the joints they hang on, the controller last.
Fixture& GetFixture(int size)
{
    Engine& engine = GetEngine();
    if (s_Fixture.size == size)
        return s_Fixture;
    if (!s_Fixture.objects.IsNull())
    {
        SR::ManagedArray<Ref<ME::GameObject>>& objects = *s_Fixture.objects;
        for (int32_t i = objects.GetLength(); i-- > 0;)
            ME::Object::DestroyImmediate(Ref<ME::Object>(objects[i].Get()), false);
        s_Fixture = Fixture{};
        engine.frames.Frame(kFrameTime);
    }
    s_Fixture = Build(engine, size);
    return s_Fixture;
}

// The next fixed step's time, outside the timed work.
void NextFixedStep()
{
    AdvanceFixedTime(*GetEngine().time);
}

void BM_StepBridge(benchmark::State& state)
{
    const int size = int(state.range(0));
    Fixture& f = GetFixture(size);
    if (f.bodies != f.joints - 2 || f.links != size)
    {
        state.SkipWithError("the bridge was not built with its bodies");
        return;
    }
    if (!f.log.empty())
    {
        const std::string error = "building the bridge logged: " + f.log.substr(0, 300);
        state.SkipWithError(error.c_str());
        return;
    }
    // Warm-up: every cache and list at its working size.
    for (int i = 0; i < kStepsPerRound; ++i)
    {
        NextFixedStep();
        f.controller->StepBridge();
        f.plain.Step();
    }

    // Both sides step the same bridge from the same state (no physics integrates between the
    // steps), so their velocities must agree.
    float largestDifference = 0.0f;
    for (int j = 0; j < f.joints; ++j)
    {
        const ME::Vector2 v = (*f.jointParts)[j]->GetGridVelocity();
        largestDifference = std::max(
            {largestDifference, std::fabs(v.x - f.plain.vx[size_t(j)]), std::fabs(v.y - f.plain.vy[size_t(j)])});
    }
    state.counters["largest_velocity_difference"] = double(largestDifference);
    state.counters["velocity_of_joint_1"] = double((*f.jointParts)[1]->GetGridVelocity().x);
    if (!(largestDifference < 1e-4f))
    {
        state.SkipWithError("the bridge's step and the reference disagree");
        return;
    }

    int64_t managedGrowth = 0;
    BenchmarkComparison comparison(state, {.ours = "step_bridge",
                                           .reference = "plain_arrays",
                                           .unitsPerRound = kStepsPerRound,
                                           .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerRound; ++i)
        {
            NextFixedStep();
            const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
            comparison.TimeOurs([&f] { f.controller->StepBridge(); });
            managedGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - heapBefore);
            comparison.TimeReference([&f] {
                f.plain.Step();
                benchmark::DoNotOptimize(f.plain.vx.data());
                benchmark::ClobberMemory();
            });
        }
    }
    comparison.Report();
    state.counters["managed_bytes_per_step"] = double(managedGrowth) / (double(state.iterations()) * kStepsPerRound);
    if (managedGrowth > 0)
    {
        const std::string error = "the steps allocated " + std::to_string(managedGrowth) + " managed bytes";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_StepBridge)->ArgName("links")->Arg(50)->Arg(200)->Arg(800)->Iterations(300);
} // namespace
