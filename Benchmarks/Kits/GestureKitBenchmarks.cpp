// One engine frame of the gesture kit with two fingers circling opposite each other on a circle that
// widens and narrows (lifted for two frames and put down again every 60 frames): the singleton's
// finger update, the tap, swipe, twist, drag and long-press recognizers, the game's pinch, build drag
// and hold and the down, up, hover and motion detectors, each on its own
// object, run by the engine as the player loop runs them. The reference is the same two fingers'
// tracking (phase, delta, distance from the start) on plain arrays. The kit pools its gestures and
// events: the run counts the managed allocations of 1,000 warm frames and fails on any.
// Beside it, one match of a drawn circle against 16 prepared templates by the game's point-cloud
// recognizer, timed alone: its greedy match has no reference worth a ratio.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Game/Bridge/BridgeBenchmarkEngine.h"
#include "Game/Presentation/Camera/PinchRecognizer.h"
#include "Game/UI/Input/BuildDragRecognizer.h"
#include "Game/UI/Input/HoldRecognizer.h"
#include "Game/UI/Input/PointCloudRecognizer.h"
#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Kits/Gestures/SwipeRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace G = Kits::Gestures;
using SR::Ref;

constexpr int kFramesPerRound = 1000;
constexpr int kCycle = 60;
constexpr double kFrameTime = 1.0 / 60.0;

// The two fingers at frame n: opposite points of a circle round (400, 300), a degree further each
// frame, whose radius swings between 90 and 110 pixels so that the pair pinches as it turns; up in
// the last two frames of every cycle.
struct Fingers
{
    static inline int frame = 0;
    static bool Down() { return frame % kCycle < kCycle - 2; }
    static ME::Vector2 At(int slot)
    {
        const float angle = static_cast<float>(frame) * 0.017453292f + (slot == 0 ? 0.0f : 3.1415927f);
        const float radius = 100.0f + 10.0f * std::sin(static_cast<float>(frame) * 0.1f);
        return ME::Vector2{400.0f + radius * std::cos(angle), 300.0f + radius * std::sin(angle)};
    }
};

class CirclingProvider final : public G::InputProvider
{
    MIREL_CLASS(CirclingProvider, G::InputProvider, "GestureKitBenchmarks", "CirclingProvider")
    int32_t get_MaxFingers() override { return 5; }
    void GetInputState(int32_t slot, bool& down, ME::Vector2& position) override
    {
        down = slot < 2 && Fingers::Down();
        position = down ? Fingers::At(slot) : ME::Vector2{0.0f, 0.0f};
    }
    MIREL_METHOD(get_MaxFingers)
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<CirclingProvider>(image);
}

Ref<ME::GameObject> MakeObject(const char* name)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    return Ref<ME::GameObject>(static_cast<ME::GameObject*>(ObjectToScriptingObject(&gameObject)));
}

template <class C>
Ref<C> Add(const char* name)
{
    return SR::RefCast<C>(MakeObject(name)->AddComponent(SR::TypeOf<C>()));
}

struct Fixture
{
    HandDrivenFrames frames;
    int events = 0;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Gesture Benchmarks");
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        // The provider derives from the kit's base: its assembly comes after the game's.
        SR::RuntimeApiRegisterAssembly("GestureKitBenchmarks.dll", &RegisterBenchmarkAssembly);
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "GestureKitBenchmarks.dll");
        RememberScriptingClassLookups();
        bridge_benchmark::InstallPhysicsAndScripts({CirclingProvider::StaticClass()});
        f.frames.Start();

        Ref<G::InputProvider> providerTemplate(Add<CirclingProvider>("Provider").Get());
        Ref<ME::GameObject> holder = MakeObject("Gestures");
        holder->SetActive(false);
        Ref<G::ZavodeRereriva> singleton = SR::RefCast<G::ZavodeRereriva>(holder->AddComponent(SR::TypeOf<G::ZavodeRereriva>()));
        singleton->mouseInputProvider = providerTemplate;
        singleton->touchInputProvider = providerTemplate;
        singleton->makePersistent = false;
        holder->SetActive(true);

        Add<G::TapRecognizer>("Tap");
        Add<G::SwipeRecognizer>("Swipe");
        Add<G::TwistRecognizer>("Twist");
        Add<G::DragRecognizer>("Drag")->set_RequiredFingerCount(2);
        Add<G::LongPressRecognizer>("Long press");
        Add<Game::Presentation::PinchRecognizer>("Pinch");
        Add<Game::BuildDragRecognizer>("Build drag");
        Add<Game::HoldRecognizer>("Hold");
        Add<G::FingerDownDetector>("Down");
        Add<G::FingerUpDetector>("Up");
        Add<G::FingerHoverDetector>("Hover");
        Add<G::FingerMotionDetector>("Motion");
        G::ZavodeRereriva::add_OnGestureEvent(Ref<G::GestureEventHandler>(
            G::GestureEventHandler::FromLambda([](Ref<G::Gesture>) { ++GetFixture().events; })));
        return f;
    }();
    return fixture;
}

void OurFrame(Fixture& f)
{
    ++Fingers::frame;
    f.frames.Frame(kFrameTime);
}

// The same fingers' tracking on plain arrays.
struct PlainFinger
{
    bool down = false;
    int phase = 0;
    ME::Vector2 start{}, position{}, delta{};
    float distance = 0.0f;
};
PlainFinger s_Plain[5];

void ReferenceFrame()
{
    for (int slot = 0; slot < 5; ++slot)
    {
        PlainFinger& finger = s_Plain[slot];
        const bool down = slot < 2 && Fingers::Down();
        const ME::Vector2 at = down ? Fingers::At(slot) : ME::Vector2{0.0f, 0.0f};
        if (!down)
            finger.phase = 0;
        else if (!finger.down)
        {
            finger.start = finger.position = at;
            finger.delta = ME::Vector2{0.0f, 0.0f};
            finger.phase = 1;
        }
        else
        {
            finger.delta = at - finger.position;
            finger.position = at;
            finger.distance = ME::Vector2Distance(finger.start, at);
            finger.phase = finger.delta.Vector2SqrMagnitude() > 0.0f ? 2 : 3;
        }
        finger.down = down;
        benchmark::DoNotOptimize(finger);
    }
}

void BM_GestureKitFrame(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // Warm-up: a few cycles, so every pool, list and event has grown to its size.
    for (int i = 0; i < 4 * kCycle; ++i)
        OurFrame(f);
    const int eventsBefore = f.events;
    int64_t allocations = 0;
    BenchmarkComparison comparison(state, {.ours = "gesture_kit_frame",
                                           .reference = "plain_finger_tracking",
                                           .unitsPerRound = kFramesPerRound,
                                           .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        const int64_t allocationsBefore = SR::RuntimeApiGetThreadAllocationCount();
        comparison.TimeOurs([&f] {
            for (int i = 0; i < kFramesPerRound; ++i)
                OurFrame(f);
        });
        allocations += SR::RuntimeApiGetThreadAllocationCount() - allocationsBefore;
        comparison.TimeReference([] {
            for (int i = 0; i < kFramesPerRound; ++i)
                ReferenceFrame();
        });
    }
    comparison.Report();
    const double rounds = double(state.iterations());
    state.counters["managed_allocations_per_1000_frames"] = double(allocations) / rounds;
    state.counters["gesture_events_per_1000_frames"] = double(f.events - eventsBefore) / rounds;
    if (f.events == eventsBefore)
        state.SkipWithError("no gesture event was raised: the recognizers did not run");
    else if (allocations != 0)
    {
        const std::string error = "warm gesture frames allocated " + std::to_string(double(allocations) / rounds) +
                                  " managed objects per 1,000 frames";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_GestureKitFrame)->Iterations(5);

// Sixteen templates: circles, squares and zigzags of 12 to 40 points from different starts.
void BM_PointCloudMatch(benchmark::State& state)
{
    GetFixture();
    using Game::PointCloudGesture;
    using Game::PointCloudRecognizer;
    using G::PointCloudPoint;
    Ref<PointCloudRecognizer> recognizer = Add<PointCloudRecognizer>("Shapes");
    recognizer->Start();
    for (int t = 0; t < 16; ++t)
    {
        Ref<G::PointCloudTemplate> shape = ME::ScriptableObject::CreateInstance<G::PointCloudTemplate>();
        shape->set_name(System::String::New(("shape " + std::to_string(t)).c_str()));
        const int points = 12 + 2 * t;
        for (int i = 0; i < points; ++i)
        {
            const float u = static_cast<float>(i) / static_cast<float>(points - 1);
            const float angle = 6.2831853f * u + 0.3f * static_cast<float>(t);
            ME::Vector2 at{std::cos(angle), std::sin(angle)};
            if (t % 3 == 1)
                at = ME::Vector2{std::fmax(-0.7f, std::fmin(0.7f, at.x)), std::fmax(-0.7f, std::fmin(0.7f, at.y))};
            else if (t % 3 == 2)
                at = ME::Vector2{u, (i % 2 == 0 ? 0.0f : 0.5f)};
            shape->AddPoint(0, at);
        }
        recognizer->AddTemplate(shape);
    }
    Ref<PointCloudGesture> gesture = Mirel::ScriptRuntime::New<PointCloudGesture>();
    for (int i = 0; i <= 60; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / 60.0f;
        gesture->RawPoints->Add(PointCloudPoint(0, 400.0f + 120.0f * std::cos(angle), 300.0f + 110.0f * std::sin(angle)));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer->Recognize(gesture));
    if (gesture->MatchedTemplate.IsNull())
        state.SkipWithError("the drawn circle matched no template");
}
BENCHMARK(BM_PointCloudMatch)->Unit(benchmark::kMicrosecond);
} // namespace
