#pragma once

#include "Game/Store/InAppStore.h"
#include "ScriptAPI/Core/Component.h"

// The game's store start-up: picks and starts the purchase provider (the store's built-in provider
// object, or the provider component beside it), sets the default prices, restores purchases, and
// refreshes the store when the game comes back from a long absence. Main thread.
namespace Game::Store
{

class StoreStartUp : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StoreStartUp, MirelEngine::MonoBehaviour, "Game.Store", "StoreStartUp")

    // The price every default key gets, and the absence after which a resume refreshes the store.
    static constexpr float kDefaultPrice = 19.0f;
    static constexpr float kRefreshAfterSeconds = 180.0f;
    static constexpr const char* kNoProvider = "The store has no provider component to start.";
    static constexpr const char* kRefreshPrefix = "Back after ";

    MIREL_FIELD(bool, useBuiltInProvider) = false;
    MIREL_FIELD_F(Ref<IStoreProvider>, provider, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, providerStarted, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Real time since start-up of the last pause; none yet.
    MIREL_FIELD_F(float, pausedAt, Mirel::ScriptRuntime::kFieldPrivate) = -1.0f;

    Ref<IStoreProvider> get_Provider() { return provider; }
    bool get_ProviderStarted() { return providerStarted; }
    MIREL_METHOD(get_Provider)
    MIREL_METHOD(get_ProviderStarted)

    void Start();
    // The default prices handed to the store front, then the front asked to start.
    static void ConfigureDefaultPrices();
    static void Restore();
    // Pauses and resumes at the real time since start-up.
    void OnApplicationPause(bool paused);
    void OnPauseAt(bool paused, float now);
    MIREL_METHOD(Start)
    MIREL_METHOD(ConfigureDefaultPrices)
    MIREL_METHOD(Restore)
    MIREL_METHOD(OnApplicationPause)
    MIREL_METHOD(OnPauseAt)

    // The twelve product keys of the default price table.
    static constexpr const char* kPriceKeys[12] = {"world2",     "world3",       "world4",      "world5",
                                                   "world6",     "allworlds",    "removeads",   "hintpack",
                                                   "budgetpack", "materialpack", "starterpack", "bundle"};
};

} // namespace Game::Store
