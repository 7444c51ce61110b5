// One GUI callback of 500 buttons laid out automatically (GUILayout: the layout event builds the
// tree and lays it out, the repaint replays it) against the same 500 buttons at fixed rectangles
// (GUI.Button, in the same two events). The text measure is a fixed-width stand-in that draws
// nothing, so both sides measure the GUI's own work, not the rasteriser's.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUILayout.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

// Each timed round sends a layout event and then a repaint event through RunEvent, with a body
// that issues all the buttons. Only the body and the useLayout flag differ between the two sides;
// the skin, label, GUI object and text measure come from one shared fixture. The fixture is built
// on first use and sets up the screen, the GUI module and the media before any event runs.
constexpr int32_t kButtons = 500;

// Answers every measuring call with a constant or simple arithmetic and ignores the draw calls.
// The width passed to GetTextSize is not used, so text never wraps: "Button" measures 6 * 7 = 42
// by 14.
class SilentMedia final : public IGUIStyleMedia
{
public:
    Vector2f GetTextSize(const GUIStyle&, const std::u16string& text, float) override
    {
        return Vector2f(7.0f * float(text.size()), 14.0f);
    }
    bool GetTextureSize(InstanceID, Vector2f&) override { return false; }
    float GetLineHeight(const GUIStyle&) override { return 14.0f; }
    void DrawTexture(InstanceID, const Rectf&, const RectOffset&, const ColorRGBAf&, const Rectf&) override {}
    void DrawText(const GUIStyle&, const std::u16string&, float, const Rectf&, const ColorRGBAf&, const Rectf&) override
    {
    }
    void DrawRect(const Rectf&, const ColorRGBAf&, const Rectf&) override {}
    Vector2f GetCaretPosition(const GUIStyle&, const std::u16string&, const Rectf& r, int32_t) override
    {
        return Vector2f(r.x, r.y);
    }
    int32_t GetCaretIndex(const GUIStyle&, const std::u16string&, const Rectf&, const Vector2f&) override { return 0; }
    int32_t GetCharactersFitting(const GUIStyle&, const std::u16string& text, float) override
    {
        return int32_t(text.size());
    }
};

struct Fixture
{
    SilentMedia media;
    ObjectGUIState object;
    Ref<ME::GUISkin> skin;
    Ref<System::String> label;
};

// SetGUIStyleMedia receives a pointer into the fixture, so the fixture lives on the heap at a
// fixed address and is never deleted.
Fixture& GetFixture()
{
    static Fixture* fixture = [] {
        StartScriptAPIBenchmarkProcess("GUI Layout Benchmarks");
        CreateScreenManager();
        // The cast relies on CreateScreenManager having made the Linux screen manager.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1280, 720);
        CreateIMGUIModule();
        auto* f = new Fixture();
        SetGUIStyleMedia(&f->media);
        ME::Event::Internal_MakeMasterEventCurrent(0);
        f->skin = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
        f->skin->Apply();
        f->label = System::String::New("Button");
        return f;
    }();
    return *fixture;
}

// One event of the behaviour's GUI, begun and ended as the native pass does.
void RunEvent(Fixture& f, int32_t type, bool useLayout, const std::function<void()>& body)
{
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetEvent();
    event.SetType(type);
    // Outside every button on either side, so no button is drawn as hovered.
    event.mousePosition = Vector2f(-50.0f, -50.0f);
    state.m_Clip.Reset(event);
    BeginGUIObject(state, f.object);
    // useLayout must have the same value here and in EndGUI, and the skin is set only once the GUI
    // has begun.
    ME::GUIUtility::BeginGUI(0, 4242, useLayout ? 1 : 0);
    ME::GUI::set_skin(f.skin);
    body();
    ME::GUIUtility::EndGUI(useLayout ? 1 : 0);
    EndGUIObject(state);
}

void LaidOutButtonsAgainstFixedRectangles(benchmark::State& state)
{
    Fixture& f = GetFixture();
    // The same lambda serves both events, because the repaint has to issue the same controls in
    // the same order as the layout event did.
    auto laidOut = [&] {
        for (int32_t i = 0; i < kButtons; ++i)
            benchmark::DoNotOptimize(ME::GUILayout::Button(f.label));
    };
    // Button i starts at y = 10 + 2i and is 20 high, so neighbours overlap; the last one starts at
    // 1008.
    auto fixed = [&] {
        for (int32_t i = 0; i < kButtons; ++i)
            benchmark::DoNotOptimize(
                ME::GUI::Button(ME::RectCtor(10.0f, 10.0f + 2.0f * float(i), 80.0f, 20.0f), f.label));
    };
    CompareWithReference(
        state,
        {.ours = "guilayout", .reference = "fixed_rects", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds},
        [&] {
            // Layout has to come before repaint. With unitsPerRound at 1, the figure is the cost
            // of both events together, not of one button.
            RunEvent(f, kEventLayout, true, laidOut);
            RunEvent(f, kEventRepaint, true, laidOut);
        },
        [&] {
            RunEvent(f, kEventLayout, false, fixed);
            RunEvent(f, kEventRepaint, false, fixed);
        });
}
BENCHMARK(LaidOutButtonsAgainstFixedRectangles)->Unit(benchmark::kMicrosecond);
} // namespace
