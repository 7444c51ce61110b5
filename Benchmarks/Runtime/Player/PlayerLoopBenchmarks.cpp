// One headless frame of the engine started on the content builder's player data, with 1,000 idle
// game objects alive: PlayerLoop against a bare loop that calls the same stages directly (no
// recursion guard, hook points or timing). Both in the same run; "ratio" = ours / bare.
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptMessageQueue.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kIdleGameObjects = 1000;

void BareFrame()
{
    TimeManager* time = GetTimeManager();
    time->Update();
    GetPreloadManager().IntegrateFrame();
    InputManager* input = GetInputManager();
    input->Update();
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    delayed->RunPass(DelayedCallMode::FrameStart);
    while (time->StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        delayed->RunPass(DelayedCallMode::FixedStep);
    }
    GetBehaviourManager().Update();
    delayed->RunPass(DelayedCallMode::Frame);
    GetLateBehaviourManager().Update();
    delayed->RunPass(DelayedCallMode::Frame);
    SendMessage(GetScriptMessageQueue());
    GetUpdateManager().Update();
    delayed->RunPass(DelayedCallMode::EndOfFrame);
    GetScreenManager()->ApplyPendingResolution();
    input->EndFrame();
    GetMemoryManager().OnFrameEnd(false);
}

void EmptyFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    if (!PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR) || !PlayerInitEngineGraphics())
    {
        state.SkipWithError("the player data did not start");
        return;
    }
    PlayerLoadFirstScene();
    for (int i = 0; i < kIdleGameObjects; ++i)
        CreateGameObject("Idle", "Transform", nullptr);
    // Warm: the first frames create what later frames only reuse.
    for (int i = 0; i < 10; ++i)
        PlayerLoop(true, true);

    double oursSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        PlayerLoop(true, true);
        const Clock::time_point middle = Clock::now();
        BareFrame();
        const Clock::time_point end = Clock::now();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
    }
    PlayerCleanup(true);

    const double frames = double(state.iterations());
    state.counters["ours_us"] = oursSeconds * 1e6 / frames;
    state.counters["bare_us"] = bareSeconds * 1e6 / frames;
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
}
} // namespace

BENCHMARK(EmptyFrame)->Iterations(2000);
