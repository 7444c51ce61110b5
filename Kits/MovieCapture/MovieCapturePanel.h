#pragma once

#include "Kits/MovieCapture/MovieCaptureBase.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <string>
#include <utility>
#include <vector>

// The settings and status window of one movie capture, over the immediate-mode GUI: before a
// capture the size, frame rate, real-time mode, codecs, sound input and file name with a start
// button; during one what is recorded, the live statistics and pause, resume and stop. Ctrl+F5
// stops a running capture. The option rows write the capture's `downScale` and `frameRate` on every
// pass; a custom size typed as text is clamped to 0..4096. One chooser list (video codecs, sound
// inputs, sound codecs) is open at a time; entry 0 of each stands for none. Main thread.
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
    static constexpr int32_t kNoList = -1;
    static constexpr int32_t kVideoCodecList = 0;
    static constexpr int32_t kAudioDeviceList = 1;
    static constexpr int32_t kAudioCodecList = 2;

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
    MIREL_FIELD_F(MirelEngine::Vector2, videoCodecScroll, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector2, audioDeviceScroll, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(MirelEngine::Vector2, audioCodecScroll, Mirel::ScriptRuntime::kFieldPrivate);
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
    // Opens the chooser list, or closes it when it is the open one.
    void ToggleList(int32_t list);
    // A click on entry k of a chooser list: the capture's index becomes k - 1 and its name the
    // entry's (entry 0 is the none label); the list closes.
    void ChooseListEntry(int32_t list, int32_t entry);
    // The status view's sound lines as caption and value: none unless sound is on and the capture
    // is real-time; the sample rate and channels only for the game's own sound.
    std::vector<std::pair<std::string, std::string>> AudioStatusRows();

private:
    void DrawWindow(int32_t id);
    void DrawSettings();
    void DrawStatus();
    void DrawCaptureButtons();
    void DrawChooser(int32_t list);
    void DrawRateLine();
};

} // namespace Kits::MovieCapture
