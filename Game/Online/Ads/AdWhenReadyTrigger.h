#pragma once

#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// Shows one advertisement of its type as soon as the ads scheduler is ready after the behaviour
// started, and gives up with one warning when it is not ready within about ten seconds (101
// tests, 0.1 seconds apart). All of it runs inside the dependency declaration, which the framework
// runs as a routine of the behaviour, so it pauses while the behaviour is off. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AdWhenReadyTrigger final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdWhenReadyTrigger, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "AdWhenReadyTrigger")
    AdWhenReadyTrigger() : InjectableBehaviour() {}

    static constexpr float kRetrySeconds = 0.1f;
    // Waits after which the last failed test gives up.
    static constexpr int32_t kRetryLimit = 100;
    static constexpr const char* kShowingPrefix = "AdWhenReadyTrigger: showing ad type ";
    static constexpr const char* kGaveUpWarning = "AdWhenReadyTrigger: the ads system did not become ready; no ad";

    // The scheduler's ad type, 0 to 5.
    MIREL_FIELD(int32_t, adType) = 0;
    // Show through the removal-exempt selection instead of the standard request.
    MIREL_FIELD(bool, useSelectionPath) = false;
    // Show only while the game state's gate is open.
    MIREL_FIELD(bool, requireGate) = false;
    MIREL_FIELD_F(Ref<Tarnwell::GameStateFlags>, gateService, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The steps of the routine: the dependency set, then the test that ends it (true) or asks for
    // one more wait.
    Ref<Tarnwell::DependencySet> DependencyStep();
    bool TryShow();
};

} // namespace Game::Online
