// One fixed step of the bridge (BuildingController.StepBridge: every link's step, then every
// joint's, then BridgeStepped) on a truss of 60 joints (two anchors) and 100 links, some of them
// stretched and some compressed, against the same force law, stress smoothing, drag, weight and
// damping of the relative motion along the links on plain arrays. Ratio = StepBridge / arrays.
// Fixed time moves on between the steps, as in the game, so every step measures its links again.
// The steps must allocate no managed memory once warm: the run counts the managed heap's growth
// and fails on any. The engine is set up as the bridge suites set it up (a script manager with its
// class table, the controller started before the parts, frames run as the player loop runs them),
// and the building must log nothing.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/ControllerReports.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr int kColumns = 30;
constexpr int kJoints = 2 * kColumns;
constexpr int kLinks = 100;
constexpr int kStepsPerRound = 100;
constexpr double kFrameTime = 1.0 / 60.0;

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

// The truss: joints i (bottom, y 0) and kColumns + i (top, y 1) at x = i; the bottom's two ends
// are anchors. Links: both chords, every vertical, and diagonals from the left until there are 100.
struct Layout
{
    ME::Vector2 points[kJoints];
    int ends[kLinks][2];
    PartMaterial materials[kLinks];

    Layout()
    {
        for (int i = 0; i < kColumns; ++i)
        {
            points[i] = ME::Vector2{float(i), 0.0f};
            points[kColumns + i] = ME::Vector2{float(i), 1.0f};
        }
        int n = 0;
        auto add = [&](int a, int b, PartMaterial material) {
            ends[n][0] = a;
            ends[n][1] = b;
            materials[n] = material;
            ++n;
        };
        for (int i = 0; i + 1 < kColumns; ++i)
            add(i, i + 1, PartMaterial::Basic);
        for (int i = 0; i + 1 < kColumns; ++i)
            add(kColumns + i, kColumns + i + 1, PartMaterial::Reinforced);
        for (int i = 0; i < kColumns; ++i)
            add(i, kColumns + i, PartMaterial::Basic);
        for (int i = 0; n < kLinks; ++i)
            add(i, kColumns + i + 1, PartMaterial::Cable);
    }
    static bool IsAnchor(int joint) { return joint == 0 || joint == kColumns - 1; }
    // The joints' velocities when the stepping begins, so that the damping has motion to damp.
    static ME::Vector2 Velocity(int joint)
    {
        return ME::Vector2{0.01f * float(joint % 7) - 0.03f, 0.02f * float(joint % 3) - 0.02f};
    }
    // Where a joint is moved after the links took their rest lengths: the top chord sags.
    static ME::Vector2 Displaced(ME::Vector2 p, int joint)
    {
        if (joint < kColumns)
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

struct Fixture
{
    HandDrivenFrames frames;
    TimeManager* time = nullptr;
    Ref<Game::BuildingController> controller;
    // In layout order.
    Ref<SR::ManagedArray<Ref<BridgeJoint>>> joints;
    PlainBridge plain;
    int bodies = 0;
    int links = 0;
    // What building the bridge logged; nothing, when the engine is set up as in the game.
    std::string log;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        bridge_benchmark::OpenGameAssembly("Bridge Benchmarks");

        LogCapture log;
        f.frames.Start();
        f.time = f.frames.time;
        bridge_benchmark::InstallPhysicsAndScripts({BridgeJoint::StaticClass(), BridgeLink::StaticClass()});

        f.controller = SR::RefCast<Game::BuildingController>(
            MakeObject("Controller")->AddComponent(SR::TypeOf<Game::BuildingController>()));
        // Started: its Start makes it the scene's controller that every part's lookup finds. This
        // scene has none of the level's services the set-up reports missing, and the bridge is
        // stepped as constructed, without the quality tier the set-up applied.
        f.frames.Frame(kFrameTime);
        log.Clear();
        f.controller->useVertexColours = false;
        f.controller->brokenPartMode = 0;
        const Layout layout;
        f.joints = SR::ManagedArray<Ref<BridgeJoint>>::New(kJoints);
        SR::ManagedArray<Ref<BridgeJoint>>& joints = *f.joints;
        for (int j = 0; j < kJoints; ++j)
        {
            Ref<ME::GameObject> object = MakeObject("Joint");
            object->get_transform()->set_position(Game::GridMath::GridToWorld(layout.points[j]));
            object->AddComponent(SR::TypeOf<ME::SphereCollider>());
            Ref<BridgeJoint> joint = SR::RefCast<BridgeJoint>(object->AddComponent(SR::TypeOf<BridgeJoint>()));
            joint->isFixed = Layout::IsAnchor(j);
            joint->RegisterWith(f.controller);
            joints[j] = joint;
        }
        for (int l = 0; l < kLinks; ++l)
        {
            // Each link with its stress display, as in the game.
            Ref<ME::GameObject> object = MakeObject("Link");
            Ref<Game::StressDisplay> display =
                SR::RefCast<Game::StressDisplay>(object->AddComponent(SR::TypeOf<Game::StressDisplay>()));
            Ref<BridgeLink> link = SR::RefCast<BridgeLink>(object->AddComponent(SR::TypeOf<BridgeLink>()));
            link->Attach(f.controller);
            link->stressDisplay = display;
            link->Setup(layout.materials[l], joints[layout.ends[l][0]], joints[layout.ends[l][1]],
                        Game::LinkRole::Support, false, false);
        }
        // The parts' start-ups run to their end before the bridge is simulated.
        f.frames.Frame(kFrameTime);
        f.frames.Frame(kFrameTime);
        f.links = 0;
        f.controller->StartSimulation();
        f.controller->FixedStep();
        // The joints move between fixed steps, as the physics moves them.
        AdvanceFixedTime(*f.time);
        for (int j = 0; j < kJoints; ++j)
        {
            joints[j]->get_transform()->set_position(
                Game::GridMath::GridToWorld(Layout::Displaced(layout.points[j], j)));
            const ME::Vector2 v = Layout::Velocity(j);
            joints[j]->SetGridVelocity(v.x, v.y);
        }

        // The same bridge on arrays, from the parts' own values.
        PlainBridge& p = f.plain;
        for (int j = 0; j < kJoints; ++j)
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
        p.connections.resize(size_t(kJoints));
        Ref<Game::BuildingController::LinkList> built = f.controller->GetLinks(false);
        f.links = built->Count();
        for (int l = 0; l < kLinks; ++l)
        {
            const PartMaterial material = layout.materials[l];
            PlainBridge::Link link;
            link.a = layout.ends[l][0];
            link.b = layout.ends[l][1];
            link.restLength = (*built)[kLinks - 1 - l]->restLength;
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
    }();
    return fixture;
}

// The next fixed step's time, outside the timed work.
void NextFixedStep(Fixture& f)
{
    AdvanceFixedTime(*f.time);
}

void BM_StepBridge(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.bodies != kJoints - 2 || f.links != kLinks)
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
        NextFixedStep(f);
        f.controller->StepBridge();
        f.plain.Step();
    }

    // Both sides step the same bridge from the same state (no physics integrates between the
    // steps), so their velocities must agree.
    float largestDifference = 0.0f;
    for (int j = 0; j < kJoints; ++j)
    {
        const ME::Vector2 v = (*f.joints)[j]->GetGridVelocity();
        largestDifference = std::max({largestDifference, std::fabs(v.x - f.plain.vx[size_t(j)]),
                                      std::fabs(v.y - f.plain.vy[size_t(j)])});
    }
    state.counters["largest_velocity_difference"] = double(largestDifference);
    state.counters["velocity_of_joint_1"] = double((*f.joints)[1]->GetGridVelocity().x);
    if (!(largestDifference < 1e-4f))
    {
        state.SkipWithError("the bridge's step and the reference disagree");
        return;
    }

    int64_t managedGrowth = 0;
    BenchmarkComparison comparison(
        state, {.ours = "step_bridge", .reference = "plain_arrays", .unitsPerRound = kStepsPerRound, .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        for (int i = 0; i < kStepsPerRound; ++i)
        {
            NextFixedStep(f);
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
BENCHMARK(BM_StepBridge)->Iterations(300);
} // namespace
