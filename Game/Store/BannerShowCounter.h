#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Store/PurchaseHandler.h"

#include <cstdint>

// Keeps the banner up while at least one BannerShowRequest is enabled: each enabled request counts
// one on the counter, which asks the scheduler to show the banner while requests exist (after a
// start-up delay of 3 seconds of game time, once the game-state gate is open and unless the
// profile is ad-free) and to hide it when the last one goes. An ad-free purchase hides the banner.
// Main thread.

namespace Game::Persistence
{
class PlayerProfile;
} // namespace Game::Persistence

namespace Tarnwell
{
class GameStateFlags;
} // namespace Tarnwell

namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class BannerShowCounter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BannerShowCounter, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "BannerShowCounter")
    BannerShowCounter() : InjectableBehaviour() {}

    static constexpr float kStartupDelaySeconds = 3.0f;

    MIREL_FIELD_F(int32_t, requestCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<Tarnwell::GameStateFlags>, gameState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, startupDelay, Mirel::ScriptRuntime::kFieldPrivate);
    // The class-wide handler on the ad-free unlock, made once.
    MIREL_STATIC_FIELD_F(Ref<Store::PurchaseHandler::Notification>, onAdFreeUnlocked,
                         Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_RequestCount() { return requestCount; }
    bool get_Delaying() { return !startupDelay.IsNull(); }
    MIREL_METHOD(get_RequestCount)
    MIREL_METHOD(get_Delaying)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDestroyEx)

    void AddRequest();
    void RemoveRequest();
    // The hide test alone.
    void Refresh();
    MIREL_METHOD(AddRequest)
    MIREL_METHOD(RemoveRequest)
    MIREL_METHOD(Refresh)

    // The steps of the routines (and tests').
    void AfterInjection();
    void EndStartupDelay();
    void ShowTest();
    void HideTest();
    static void HideBannerForAdFree();
    MIREL_METHOD(AfterInjection)
    MIREL_METHOD(EndStartupDelay)
    MIREL_METHOD(HideBannerForAdFree)
};

// Counts one banner request on the counter while it is enabled; without a counter it does
// nothing.
class BannerShowRequest final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BannerShowRequest, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "BannerShowRequest")
    BannerShowRequest() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<BannerShowCounter>, counter, Mirel::ScriptRuntime::kFieldPrivate);
    // Whether this request is counted now, so that enabling and disabling stay balanced.
    MIREL_FIELD_F(bool, counted, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

} // namespace Game::Online
