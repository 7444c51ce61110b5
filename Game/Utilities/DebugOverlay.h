#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>

// The scene's switch board for the developers' tools. The tools run only where a scene carries an
// overlay with forceEnabled set: an overlay that is missing, or one whose flag is clear, keeps
// every debug option off, so no build ships a live debug button by leaving the overlay out.
// Components ask IsOptionOn in their GUI pass. Beside it, the debug screens' DPI-scaled sizes
// (GuiScale) and their vertical layout cursor (LayoutCursor). Main thread.
namespace MirelEngine
{
class GUIContent;
class GUIStyle;
} // namespace MirelEngine

namespace Game
{

// The debug screens' pen: rows go downwards from (x, y), each width wide.
struct LayoutCursor
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;

    // The row (x, y, width, height); y moves below it.
    MirelEngine::Rect TakeRow(float height);
    // A row as high as the content (null: the empty content) in the style at this width.
    MirelEngine::Rect Label(Mirel::ScriptRuntime::Ref<MirelEngine::GUIStyle> style,
                            Mirel::ScriptRuntime::Ref<MirelEngine::GUIContent> content);
    MirelEngine::Rect Text(Mirel::ScriptRuntime::Ref<MirelEngine::GUIStyle> style,
                           Mirel::ScriptRuntime::Ref<System::String> text);
    // The rectangle from y down to the given y; the cursor stays.
    MirelEngine::Rect RectTo(float bottom) const;
    void Indent(float amount)
    {
        x += amount;
        width -= amount;
    }
};

// Sizes of the debug screens, scaled by the screen's DPI against 117.5 (1 when it reports none).
class GuiScale final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GuiScale, System::Object, "Game", "GuiScale")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract | Mirel::ScriptRuntime::kTypeSealed)
    static constexpr float kBaseDpi = 117.5f;

    static float Factor();
    static float RowHeight() { return 20.0f * Factor(); }
    static float ButtonHeight() { return 20.0f * Factor() * 1.5f; }
    static float WideRow() { return 40.0f * Factor(); }
    static float Spacing() { return 3.0f * Factor(); }
    static float HalfStep() { return (RowHeight() + Spacing()) * 0.5f; }
    static float Step() { return RowHeight() + Spacing(); }
    static int32_t TitleFontSize();
    // One value for the text, label and field styles.
    static int32_t FontSize();
    static int32_t SpacingPixels();
    static float Tenth();
    static float MainWidth();
    static float HeightUnit();
    MIREL_METHOD(Factor)
    MIREL_METHOD(RowHeight)
    MIREL_METHOD(ButtonHeight)
    MIREL_METHOD(TitleFontSize)
    MIREL_METHOD(FontSize)

private:
    GuiScale() = delete;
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
    static MirelEngine::Rect NextRow(LayoutCursor& cursor);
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
