#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/IMGUIGLESScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// A behaviour's GUI laid out automatically and drawn headless with the player data's default
// skin: a label, a button and a text field in a column inside an area at (20, 20). The read-back
// shows the skin's button background inside the button's laid-out rectangle and lit text pixels
// inside each of the three controls, and nowhere else.
namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 140;

class GUILayoutGLESTests : public IMGUIGLESScene
{
protected:
    GUILayoutGLESTests() : IMGUIGLESScene(kWidth, kHeight) {}
    static void SetUpTestSuite() { StartScreenSuite(kWidth, kHeight); }
    static void TearDownTestSuite() { StopScreenSuite(); }

    // One event of the behaviour's GUI, begun and ended by the script side as the native pass does.
    void RunGUI(int32_t type)
    {
        // The master event becomes the display's record first; the pass's event is set in it.
        ME::Event::Internal_MakeMasterEventCurrent(0);
        GUIState& state = GetGUIStateForDisplay(0);
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = Vector2f(-100.0f, -100.0f);
        state.m_Clip.Reset(event);
        BeginGUIObject(state, m_Object);
        ME::GUIUtility::BeginGUI(1, 31337, 1);
        ME::GUILayout::BeginArea(ME::RectCtor(20.0f, 20.0f, 160.0f, 110.0f));
        ME::GUILayout::BeginColumn();
        ME::GUILayout::Label(System::String::New("Hello"));
        ME::GUILayout::Button(System::String::New("OK"));
        ME::GUILayout::TextField(System::String::New("abc"), 10);
        ME::GUILayout::EndColumn();
        ME::GUILayout::EndArea();
        ME::GUIUtility::EndGUI(1);
        EndGUIObject(state);
    }

    ObjectGUIState m_Object;
};

bool Inside(const ME::Rect& r, int32_t x, int32_t y)
{
    return float(x) >= r.m_XMin && float(x) < r.RectGetXMax() && float(y) >= r.m_YMin && float(y) < r.RectGetYMax();
}

TEST_F(GUILayoutGLESTests, ALaidOutColumnDrawsTheSkinsButtonAndTextInsideEachControl)
{
    if (m_Device == nullptr)
        return;
    ASSERT_NE(GetDefaultGUISkin(), nullptr);
    ASSERT_FALSE(ME::GUIUtility::Internal_GetDefaultSkin(1).IsNull());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    try
    {
        RunGUI(kEventLayout);
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        FAIL() << e.GetException()->GetRuntimeClass()->name << ": " << e.GetException()->get_Message()->ToUTF8() << "\n"
               << (e.GetException()->get_StackTrace().IsNull() ? "" : e.GetException()->get_StackTrace()->ToUTF8());
    }

    // The area is the record's one free box; its column holds the three controls, placed in the
    // area's own coordinates.
    Ref<ME::LayoutRecord> record = ME::GUILayoutUtility::Current();
    ASSERT_EQ(record->freeBoxes->items->Count(), 1);
    Ref<ME::LayoutBox> area(static_cast<ME::LayoutBox*>((*record->freeBoxes->items)[0].Get()));
    EXPECT_EQ(area->rect.m_XMin, 20.0f);
    EXPECT_EQ(area->rect.m_YMin, 20.0f);
    Ref<ME::LayoutBox> column(static_cast<ME::LayoutBox*>((*area->items)[0].Get()));
    ASSERT_EQ(column->items->Count(), 3);
    std::array<ME::Rect, 3> controls{};
    for (int32_t i = 0; i < 3; ++i)
    {
        const ME::Rect local = (*column->items)[i]->rect;
        controls[size_t(i)] = ME::RectCtor(local.m_XMin + 20.0f, local.m_YMin + 20.0f, local.m_Width, local.m_Height);
        EXPECT_GT(local.m_Width, 4.0f) << i;
        EXPECT_GT(local.m_Height, 4.0f) << i;
        if (i > 0)
        {
            EXPECT_GE(controls[size_t(i)].m_YMin, controls[size_t(i - 1)].RectGetYMax()) << "stacked " << i;
        }
    }

    RunGUI(kEventRepaint);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, kWidth, kHeight));
    const auto at = [&](int32_t x, int32_t y) { return PixelAt(pixels, kWidth, x, kHeight - 1 - y); };

    // The button's normal background, the same texels as the skin's plain button shows, at its
    // left end beside the centred text.
    const ME::Rect& button = controls[1];
    const std::array<int32_t, 4> background = at(int32_t(button.m_XMin) + 10, int32_t(button.RectGetYMax()) - 8);
    for (int32_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(background[size_t(channel)], 72, 3) << "button background channel " << channel;

    // Lit text pixels: some inside each control, none outside them all.
    std::array<int32_t, 3> lit{};
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const std::array<int32_t, 4> p = at(x, y);
            if (std::min({p[0], p[1], p[2]}) <= 180)
                continue;
            bool placed = false;
            for (size_t i = 0; i < controls.size(); ++i)
            {
                if (Inside(controls[i], x, y))
                {
                    ++lit[i];
                    placed = true;
                }
            }
            EXPECT_TRUE(placed) << "lit pixel outside the controls at " << x << "," << y;
        }
    }
    EXPECT_GT(lit[0], 5) << "label";
    EXPECT_GT(lit[1], 5) << "button";
    EXPECT_GT(lit[2], 5) << "text field";
    // Outside the area the clear colour stays.
    const std::array<int32_t, 4> outside = at(10, 10);
    EXPECT_EQ(std::max({outside[0], outside[1], outside[2]}), 0);
}
} // namespace
