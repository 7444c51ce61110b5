#pragma once

#include "Game/Online/AdScheduler.h"
#include "Game/Persistence/BridgeAutoSaver.h"

// Doubles of the condition and restart suites: an advertisement provider whose readiness the test
// sets, and an auto-saver that only counts its loads. Main thread.
namespace condition_test
{
using Mirel::ScriptRuntime::Ref;

class ReadyAdProvider final : public MirelEngine::MonoBehaviour, public Game::Online::IAdProvider
{
    MIREL_CLASS(ReadyAdProvider, MirelEngine::MonoBehaviour, "ConditionTests", "ReadyAdProvider")
    MIREL_IMPLEMENTS(Game::Online::IAdProvider)
    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(bool, ready) = false;
    int32_t get_AdKind() override { return kind; }
    bool IsReady() override { return ready; }
    MIREL_METHOD(get_AdKind)
    MIREL_METHOD(IsReady)
};

class CountingAutoSaver final : public Game::Persistence::BridgeAutoSaver
{
    MIREL_CLASS(CountingAutoSaver, Game::Persistence::BridgeAutoSaver, "ConditionTests", "CountingAutoSaver")
    MIREL_FIELD(int32_t, loads) = 0;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override {}
    void OnDisableEx() override {}
    void LoadBridge() override { ++loads; }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(LoadBridge)
};

void RegisterConditionTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace condition_test
