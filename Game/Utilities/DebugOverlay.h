#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"

// The scene's switch board for the developers' tools. The tools run only where a scene carries an
// overlay with forceEnabled set: an overlay that is missing, or one whose flag is clear, keeps
// every debug option off, so no build ships a live debug button by leaving the overlay out.
// Components ask IsOptionOn in their GUI pass. Main thread.
namespace Game
{

class DebugOverlay : public Tarnwell::SingletonBehaviour<DebugOverlay>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DebugOverlay, Tarnwell::SingletonBehaviour<DebugOverlay>, "Game", "DebugOverlay")
    // The base is default-initialised, not value-initialised: zeroing it would clear the engine
    // binding the twin already holds.
    DebugOverlay() {}

    // The one switch that enables the debug tools.
    MIREL_FIELD(bool, forceEnabled) = false;
    // The debug-information switch the components read; off after every awake.
    MIREL_FIELD(bool, debugInfoOn) = false;
    MIREL_FIELD(bool, cloudDebugOn) = false;

    // A live overlay with forceEnabled set.
    static bool IsEnabled();
    // Enabled, and the debug-information switch is on.
    static bool IsOptionOn();
    static bool IsCloudDebugOn();
    void ToggleDebugInfo() { debugInfoOn = !debugInfoOn; }
    void ToggleCloudDebug() { cloudDebugOn = !cloudDebugOn; }
    MIREL_METHOD(IsEnabled)
    MIREL_METHOD(IsOptionOn)
    MIREL_METHOD(IsCloudDebugOn)
    MIREL_METHOD(ToggleDebugInfo)
    MIREL_METHOD(ToggleCloudDebug)

    void Awake();

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
