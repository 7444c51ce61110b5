#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

// The engine modules' start-up and shut-down hooks. During the module registration pass each
// module that takes part registers a start-up function, one that does nothing and a shut-down
// function; the engine start runs the start-up array once the modules are registered and the
// engine clean-up runs the shut-down array, each in registration order.
//
//   GetLifecycleCallbacks().moduleStartup.Register(&StartAudioModule);
//   GetLifecycleCallbacks().moduleUnused.Register(&DoNothing);
//   GetLifecycleCallbacks().moduleShutdown.Register(&StopAudioModule);
//
// One process-wide record, a runtime static made on first use and freed by the runtime clean-up,
// so a module may ask for it before the runtime starts. Main thread, during start-up and
// shut-down; the arrays only grow before RunLifecycleCallbacksOnce.
struct LifecycleCallbacks
{
    using ModuleCallback = void (*)();
    using StartCallback = void (*)(LifecycleCallbacks& callbacks);

    CallbackArray<ModuleCallback> moduleStartup;
    // Each module's do-nothing function: registered, never run.
    CallbackArray<ModuleCallback> moduleUnused;
    CallbackArray<ModuleCallback> moduleShutdown;
    // Run once by RunLifecycleCallbacksOnce, after the registration pass.
    CallbackArray<StartCallback> onceAtStart;
    bool started = false;
};

// The record, created on first use.
LifecycleCallbacks& GetLifecycleCallbacks();

// The list that registers every engine module in a registry; registering twice must change
// nothing.
using EngineModuleRegistration = void (*)(RuntimeCallbackRegistry& registry);

// The one-time start of the engine modules: the registration pass, then the registry's initialize
// pass (it runs only what was registered since the last), then every function of onceAtStart with
// the record, functions registered meanwhile included; the record is then marked started. Once
// started it does nothing, so the engine clean-up calls it too before running the shut-down array.
void RunLifecycleCallbacksOnce(LifecycleCallbacks& callbacks, RuntimeCallbackRegistry& registry,
                               EngineModuleRegistration registerModules);

// Enters the record's runtime static in the registry (made on first use, freed by the clean-up).
void RegisterLifecycleCallbacksModule(RuntimeCallbackRegistry& registry);
