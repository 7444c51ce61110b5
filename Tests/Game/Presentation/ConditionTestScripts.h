/*
 * Declares two script classes that replace the parts of their bases the suites must control, and
 * the function that registers them. Tests write or read their public fields directly.
 */
#pragma once

#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Online/Ads/AdProviders.h"
#include "Game/Online/Ads/AdScheduler.h"

// Doubles of the condition and restart suites: an advertisement provider whose readiness the test
// sets, and an auto-saver that only counts its loads. Main thread.
namespace condition_test
{
using Mirel::ScriptRuntime::Ref;

// Answers with whatever the fields hold at the moment of the call, so a test may set them after
// adding the script. Until then it reports kind 0 and not ready.
class ReadyAdProvider final : public Game::Online::StandInAdProvider
{
    MIREL_CLASS(ReadyAdProvider, Game::Online::StandInAdProvider, "ConditionTests", "ReadyAdProvider")
    MIREL_FIELD(int32_t, kind) = 0;
    MIREL_FIELD(bool, ready) = false;
    int32_t get_AdKind() override { return kind; }
    bool IsReady() override { return ready; }
    Ref<System::String> get_ProviderName() override { return Ref<System::String>(System::String::New("ReadyAdProvider")); }
    MIREL_METHOD(get_AdKind)
    MIREL_METHOD(IsReady)
    MIREL_METHOD(get_ProviderName)
};

class CountingAutoSaver final : public Game::Persistence::BridgeAutoSaver
{
    MIREL_CLASS(CountingAutoSaver, Game::Persistence::BridgeAutoSaver, "ConditionTests", "CountingAutoSaver")
    MIREL_FIELD(int32_t, loads) = 0;
    // With no dependencies declared, the saver can be injected without the services its base works
    // with.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override {}
    void OnDisableEx() override {}
    // Loads nothing; the counter shows how often a restart asked for the bridge.
    void LoadBridge() override { ++loads; }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(LoadBridge)
};

void RegisterConditionTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace condition_test
