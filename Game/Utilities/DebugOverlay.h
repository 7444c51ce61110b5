#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "ScriptAPI/Math/Rect.h"

// The scene's switch board for the developers' tools. The tools run only where a scene carries an
// overlay with forceEnabled set: an overlay that is missing, or one whose flag is clear, keeps
// every debug option off, so no build ships a live debug button by leaving the overlay out.
// Components ask IsOptionOn in their GUI pass. Main thread.
namespace Game
{

// The overlay's pen while it draws a page: rows go downwards from (x, y), each width wide.
struct DebugLayoutCursor
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
};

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
    // The size of the overlay's rows and texts against its base size.
    MIREL_FIELD(float, scaleFactor) = 1.0f;

    static constexpr float kBaseRowHeight = 20.0f * 1.5f;

    // A live overlay with forceEnabled set.
    static bool IsEnabled();
    // Enabled, and the debug-information switch is on.
    static bool IsOptionOn();
    static bool IsCloudDebugOn();
    // The rectangle of the row at the cursor, whose y moves below it. The row height follows the
    // live overlay's scale factor; without an overlay the base height.
    static MirelEngine::Rect NextRow(DebugLayoutCursor& cursor);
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
