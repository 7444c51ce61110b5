#pragma once

#include "Kits/MovieCapture/MovieCaptureBase.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/Math/Color.h"

// The settings and status window of one movie capture, over the immediate-mode GUI: before a
// capture the size, frame rate, real-time mode, sound and file name with a start button; during
// one what is recorded, the live statistics and pause, resume and stop. Ctrl+F5 stops a running
// capture. The option rows write the capture's `downScale` and `frameRate` on every pass; a custom
// size typed as text is clamped to 0..4096. Main thread.
namespace Kits::MovieCapture
{

class MovieCapturePanel : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MovieCapturePanel, MirelEngine::MonoBehaviour, "Kits.MovieCapture", "MovieCapturePanel")

    using TextArray = MirelEngine::GUI::TextArray;
    using FlagArray = Mirel::ScriptRuntime::ManagedArray<bool>;

    static constexpr int32_t kDownScales[6] = {1, 2, 4, 8, 16, MovieCaptureBase::kCustomDownScale};
    static constexpr int32_t kFrameRates[6] = {15, 24, 25, 30, 50, 60};
    static constexpr int32_t kMaxCustomSize = 4096;
    static constexpr int32_t kWindowId = 4;
    static constexpr int32_t kStopModifierKey = 306;
    static constexpr int32_t kStopKey = 286;

    MIREL_FIELD(Ref<MovieCaptureBase>, capture);
    MIREL_FIELD(bool, visible) = true;
    MIREL_FIELD(bool, hideWhileCapturing) = true;
    MIREL_FIELD(Ref<MirelEngine::GUISkin>, skin);
    MIREL_FIELD_F(int32_t, openList, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<TextArray>, videoCodecNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextArray>, audioCodecNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextArray>, audioDeviceNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FlagArray>, videoCodecConfigurable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FlagArray>, audioCodecConfigurable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextArray>, downScaleLabels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextArray>, frameRateLabels, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, downScaleSelection, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, frameRateSelection, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int64_t, fileSize, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, lengthMinutes, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, lengthSeconds, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<MirelEngine::WindowFunction>, windowFunction, Mirel::ScriptRuntime::kFieldPrivate);

    // The option index of a down-scale or frame-rate value; 0 for any value not offered.
    static int32_t DownScaleOption(int32_t downScale);
    static int32_t FrameRateOption(int32_t frameRate);
    // The capture rate line's colour at a measured rate for the capture's frame rate.
    static MirelEngine::Color RateColour(float fps, int32_t frameRate);

    void Start();
    void Update();
    void OnGUI();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
    MIREL_METHOD(OnGUI)

    // What every settings pass writes back: the two chosen options.
    void ApplySelections();
    // A typed custom width or height: a whole number is clamped to 0..4096 and stored; any other
    // text leaves the size as it was.
    void SetCustomWidthText(Ref<System::String> text);
    void SetCustomHeightText(Ref<System::String> text);

private:
    void DrawWindow(int32_t id);
    void DrawSettings();
    void DrawStatus();
    void DrawCaptureButtons();
    void DrawRateLine();
};

} // namespace Kits::MovieCapture
