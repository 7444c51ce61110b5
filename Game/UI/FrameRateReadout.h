#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"

// The frames-per-second label of the developers' tools: a small immediate-mode label in one of six
// screen corners, shown only while the debug overlay's option is on. The figure is refreshed at
// most every updateInterval seconds, so that it can be read. One per scene; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class FrameRateReadout : public Tarnwell::SingletonComponent<FrameRateReadout>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FrameRateReadout, Tarnwell::SingletonComponent<FrameRateReadout>, "Game",
                                    "FrameRateReadout")
    // The base is default-initialised, not value-initialised: zeroing it would clear the engine
    // binding the twin already holds.
    FrameRateReadout() { style = Mirel::ScriptRuntime::New<MirelEngine::GUIStyle>(); }

    static constexpr float kLabelWidth = 70.0f;
    static constexpr float kLabelHeight = 20.0f;
    static constexpr const char* kFormat = "{0:F1} FPS";

    // 1 to 3 along the top (left, right, centre), 4 to 6 along the bottom; anything else hides it.
    MIREL_FIELD(int32_t, corner) = 1;
    MIREL_FIELD(MirelEngine::Color, textColour) = MirelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, useSmoothDeltaTime) = true;
    // Seconds between refreshes of the figure; 0 or less refreshes it every pass.
    MIREL_FIELD(float, updateInterval) = 0.2f;
    MIREL_FIELD(float, lastUpdate) = 0.0f;
    MIREL_FIELD_F(Ref<MirelEngine::GUIStyle>, style, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, framesPerSecond, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    float get_FramesPerSecond() { return framesPerSecond; }
    void set_FramesPerSecond(float value) { framesPerSecond = value; }
    MIREL_METHOD(get_FramesPerSecond)
    MIREL_METHOD(set_FramesPerSecond)

    // The label's rectangle on a screen of the size, in pixels; false for a corner outside 1 to 6.
    static bool LabelRect(int32_t corner, int32_t screenWidth, int32_t screenHeight, MirelEngine::Rect& rect);

    // The singleton's registration, then the style takes the text colour.
    void Awake();
    void OnGUI();
};

} // namespace Game
