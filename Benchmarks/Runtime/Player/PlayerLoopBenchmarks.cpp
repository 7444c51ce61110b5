// One headless frame of the engine started on the content builder's player data, with 1,000 idle
// game objects alive: PlayerLoop against a bare loop that calls the same stages directly (no
// recursion guard, hook points or timing). Both in the same run; "ratio" = ours / bare.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

#include <benchmark/benchmark.h>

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

    CompareWithReference(
        state, {.reference = "bare", .unit = BenchmarkUnit::kMicroseconds}, [] { PlayerLoop(true, true); },
        [] { BareFrame(); });
    PlayerCleanup(true);
}
} // namespace

BENCHMARK(EmptyFrame)->Iterations(2000);
