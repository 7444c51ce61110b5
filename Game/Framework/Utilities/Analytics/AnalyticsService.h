#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"

// The game's analytics service: the one component (a singleton) that gathers the enabled sinks on
// its own game object, starts them and dispatches every report to them through its dispatcher.
// A sink enabled only after initialization is never reached. Main thread.
namespace Tarnwell
{

class AnalyticsService final : public SingletonComponent<AnalyticsService>
{
    MIREL_CLASS(AnalyticsService, SingletonComponent<AnalyticsService>, "Tarnwell", "AnalyticsService")

    // Initialize from the start-up message; otherwise the owner calls Initialize.
    MIREL_FIELD(bool, initializeAutomatically) = true;
    // Null before initialization: a report then raises NullReferenceException.
    MIREL_FIELD_F(Ref<AnalyticsDispatcher>, dispatcher, Mirel::ScriptRuntime::kFieldPrivate);
    // Whether this object has counted itself as a singleton registration: on awake, else at
    // initialization. Registering twice would report this one service as a second instance.
    MIREL_FIELD_F(bool, registered, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<AnalyticsDispatcher> get_dispatcher() { return dispatcher; }
    MIREL_METHOD(get_dispatcher)

    void Awake();
    void Start();

    // Registers as the singleton, keeps the sinks of the game object that are enabled behaviours
    // (in the engine's order), starts each with no identifier and makes the dispatcher over them.
    // A sink that is not a behaviour raises InvalidCastException.
    void Initialize();
    MIREL_METHOD(Initialize)

    TARNWELL_ANALYTICS_DECLARE_REPORTS(PLAIN)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()
};

} // namespace Tarnwell
