#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/GameServices/Ludovane.h"

#include <cstdint>

// The components that connect level progress to the achievements and leaderboards service: the
// reporter of the total of best scores, the button that opens the leaderboards and the sign-in at
// start. Each goes through the service's static operations, which do nothing without a running
// service. Main thread.

namespace Game
{
class LevelRegistry;
} // namespace Game

namespace Tarnwell
{
class GameStateFlags;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Posts the registry's total of best scores, encoded, whenever the registry reports a change.
class BestScoreTotalReporter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BestScoreTotalReporter, Tarnwell::InjectableBehaviour, "Game",
                                    "BestScoreTotalReporter")
    BestScoreTotalReporter() : InjectableBehaviour() {}

    static constexpr const char* kLeaderboardId = "best_score_total";

    MIREL_FIELD(Ref<LevelRegistry>, levelRegistry);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// A click shows every leaderboard.
class LeaderboardsButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LeaderboardsButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "LeaderboardsButton")
    LeaderboardsButton() : Tarnwell::CachedComponentBehaviour() {}

    void OnClick() override { ShowLeaderboards(); }
    MIREL_METHOD(OnClick)
    void ShowLeaderboards() { Online::Ludovane::ShowLeaderboard(nullptr); }
    MIREL_METHOD(ShowLeaderboards)
};

// A click asks the service's back end for the achievements view.
class AchievementsButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AchievementsButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "AchievementsButton")
    AchievementsButton() : Tarnwell::CachedComponentBehaviour() {}

    void OnClick() override { (void)ShowAchievements(); }
    MIREL_METHOD(OnClick)
    // 1 without a back end, else 0 once it was asked.
    static int32_t ShowAchievements() { return Online::Ludovane::ShowAchievementsOnBackend(); }
    MIREL_METHOD(ShowAchievements)
};

// Runs the service's start-up step (its sign-in) on a click, once the game-state flags it needs are
// injected; without them the action raises NullReferenceException.
class GameServicesStarter final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameServicesStarter, Tarnwell::CachedComponentBehaviour, "Game",
                                    "GameServicesStarter")
    GameServicesStarter() : Tarnwell::CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<Tarnwell::GameStateFlags>, gameStateFlags, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnClick() override { StartServices(); }
    MIREL_METHOD(OnClick)
    void StartServices();
    MIREL_METHOD(StartServices)
};

// Signs in once set up, and decides by the saved launch state whenever the player signs in: never decided (0 or absent)
// signs in and stores "do not sign in at launch" (2) when the game-state flags' launch state is 1 or forceSignIn is
// set; 1 signs in; 2 and above do nothing.
class AutoSignIn : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AutoSignIn, Tarnwell::InjectableBehaviour, "Game", "AutoSignIn")
    AutoSignIn();

    static constexpr const char* kLaunchStateKey = "LudovaneLaunchState";
    static constexpr const char* kLaunchStateLog = "Sign-in launch state: ";
    static constexpr int32_t kSignInAtLaunch = 1;
    static constexpr int32_t kNoSignInAtLaunch = 2;

    MIREL_FIELD(bool, forceSignIn) = false;
    MIREL_FIELD(Ref<Tarnwell::GameStateFlags>, gameStateFlags);
    MIREL_FIELD_F(Ref<Online::Ludovane::ServiceHandler>, onSignedInDecision, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Online::Ludovane::ServiceHandler>, onSignedOut, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the flags, then the sign-in and an empty set.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    void SignInByLaunchState();
    void OnSignedOut() {}
    MIREL_METHOD(SignInByLaunchState)
    MIREL_METHOD(OnSignedOut)
};

} // namespace Game
