/*
 * Checks the touch marker overlay by driving its OnGUI by hand and reading back what it draws. The
 * fixture installs a recording style media, so a repaint leaves the drawn texts in a list the
 * tests can count. Contacts come from the static state of TouchInputBridge, which the tests write
 * directly and the fixture clears before and after each test. A frame is a layout pass followed by
 * a repaint pass, and a click is a mouse down and a mouse up, both preceded by a layout. The
 * marker geometry is checked apart from this, through the static MarkerRect.
 */
#include "Game/UI/Input/TouchMarkerOverlay.h"
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The touch marker overlay under scripted GUI events, over the external contact source's slots and
// pointer as the test sets them.
namespace touch_marker_overlay_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::TouchInputBridge;
using Game::TouchMarkerOverlay;
using Mirel::ScriptRuntime::Ref;

// The fixed-width measure, recording every text drawn.
class RecordingMedia final : public IGUIStyleMedia
{
public:
    Vector2f GetTextSize(const GUIStyle& style, const std::u16string& text, float wrap) override
    {
        // Measuring goes to the fixed-width media, so layout does not depend on a real font; only
        // the drawing calls differ here.
        return m_Measure.GetTextSize(style, text, wrap);
    }
    bool GetTextureSize(InstanceID texture, Vector2f& size) override { return m_Measure.GetTextureSize(texture, size); }
    float GetLineHeight(const GUIStyle& style) override { return m_Measure.GetLineHeight(style); }
    void DrawTexture(InstanceID, const Rectf&, const RectOffset&, const ColorRGBAf&, const Rectf&) override {}
    void DrawText(const GUIStyle&, const std::u16string& text, float, const Rectf&, const ColorRGBAf&,
                  const Rectf&) override
    {
        // Each UTF-16 unit becomes one char. That is exact for ASCII, which covers the digit
        // labels the test compares.
        texts.emplace_back(text.begin(), text.end());
    }
    void DrawRect(const Rectf&, const ColorRGBAf&, const Rectf&) override {}
    Vector2f GetCaretPosition(const GUIStyle& style, const std::u16string& text, const Rectf& rect,
                              int32_t index) override
    {
        return m_Measure.GetCaretPosition(style, text, rect, index);
    }
    int32_t GetCaretIndex(const GUIStyle& style, const std::u16string& text, const Rectf& rect,
                          const Vector2f& point) override
    {
        return m_Measure.GetCaretIndex(style, text, rect, point);
    }
    int32_t GetCharactersFitting(const GUIStyle& style, const std::u16string& text, float width) override
    {
        return m_Measure.GetCharactersFitting(style, text, width);
    }

    // Grows with each text drawn until a caller clears it; Draw does so between its two passes.
    std::vector<std::string> texts;

private:
    ScriptGUITesting::MonospaceMedia m_Measure;
};

class TouchMarkerOverlayTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The GUI module may already exist in this process. Only the test that creates it may
        // destroy it, so the answer is kept for TearDown.
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        // The GUI state holds a pointer to a member of this fixture, so TearDown has to take it
        // back before the fixture goes.
        SetGUIStyleMedia(&m_Media);
        ME::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
        m_Skin->Apply();
        TouchInputBridge::EnsureInitialised();
        ClearBridge();
    }
    void TearDown() override
    {
        // The slots and the pointer flag are static and outlive the test; left set, they would
        // show up as extra markers in the next one.
        ClearBridge();
        ME::GUIUtility::set_hotControl(0);
        // SetUp may have stopped before the skin was made. The skin is destroyed while the GUI
        // module still stands.
        if (!m_Skin.IsNull())
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Skin.Get()), false);
        GetGUIState().m_KeyboardControl = 0;
        SetGUIStyleMedia(nullptr);
        if (m_OwnModule)
            DestroyIMGUIModule();
        FrameworkTest::TearDown();
    }
    static void ClearBridge()
    {
        for (int32_t i = 0; i < TouchInputBridge::kFingerSlots; ++i)
            (*TouchInputBridge::fingerDown)[i] = false;
        TouchInputBridge::pointerPresent = false;
    }

    // Runs the body as one GUI event of the given type, with the mouse at the given point. The
    // begin and end calls are nested and must stay paired: the object is opened first and closed
    // last. The same m_Object and id go into each pass, so what a layout pass stores is there for
    // the event that follows.
    void Pass(int32_t type, Vector2f mouse, const std::function<void()>& body)
    {
        GUIState& state = GetGUIState();
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        // The clip is reset from the event, so the type and mouse position have to be set before
        // this.
        state.m_Clip.Reset(event);
        BeginGUIObject(state, m_Object);
        ME::GUIUtility::BeginGUI(0, 7001, 1);
        ME::GUI::set_skin(m_Skin);
        body();
        ME::GUIUtility::EndGUI(1);
        EndGUIObject(state);
    }
    // The texts of one drawn frame.
    std::vector<std::string> Draw(const Ref<TouchMarkerOverlay>& overlay)
    {
        Pass(kEventLayout, {}, [&] { overlay->OnGUI(); });
        // Dropping whatever the layout pass recorded makes the result the texts of the repaint
        // alone.
        m_Media.texts.clear();
        Pass(kEventRepaint, {}, [&] { overlay->OnGUI(); });
        return m_Media.texts;
    }
    // Compares whole texts, so looking for "0" does not also count a label such as "10".
    static int Count(const std::vector<std::string>& texts, const std::string& text)
    {
        int count = 0;
        for (const std::string& drawn : texts)
            count += drawn == text ? 1 : 0;
        return count;
    }

    RecordingMedia m_Media;
    ObjectGUIState m_Object;
    Ref<ME::GUISkin> m_Skin;
    bool m_OwnModule = false;
};

TEST_F(TouchMarkerOverlayTest, EverySlotThatIsDownAndThePointerOfTheSourceGetAMarker)
{
    Ref<TouchMarkerOverlay> overlay = AddScript<TouchMarkerOverlay>(MakeGameObject("Overlay"));
    Frame();
    EXPECT_TRUE(TouchInputBridge::GetSourceEnabled(1)) << "the second input option is switched on at start";
    // The overlay draws texts of its own even with no contact, so later counts are measured
    // against this idle frame.
    const std::vector<std::string> idle = Draw(overlay);

    (*TouchInputBridge::fingerDown)[0] = true;
    (*TouchInputBridge::fingerDown)[TouchInputBridge::kFingerSlots - 1] = true;
    TouchInputBridge::pointerPresent = true;
    const std::vector<std::string> held = Draw(overlay);
    // Three more texts than idle: the first slot, the last slot and the pointer. Using both ends
    // of the slot range catches a loop that stops one short.
    EXPECT_EQ(held.size(), idle.size() + 3);
    EXPECT_EQ(Count(held, "0"), 1);
    EXPECT_EQ(Count(held, std::to_string(TouchInputBridge::kFingerSlots - 1)), 1);
    EXPECT_EQ(Count(held, std::to_string(TouchMarkerOverlay::kPointerLabel)), 1) << "the pointer is a contact too";

    // Switched off, the toggle shows the engine's touches, of which there are none.
    EXPECT_FALSE(overlay->showEngineTouches);
    const Vector2f onToggle(10.0f, 40.0f);
    // The press and the release land on the same point, each after its own layout pass, which is
    // what makes them one click on the toggle.
    Pass(kEventLayout, onToggle, [&] { overlay->OnGUI(); });
    Pass(kEventMouseDown, onToggle, [&] { overlay->OnGUI(); });
    Pass(kEventLayout, onToggle, [&] { overlay->OnGUI(); });
    Pass(kEventMouseUp, onToggle, [&] { overlay->OnGUI(); });
    EXPECT_TRUE(overlay->showEngineTouches);
    // The two slots and the pointer are still set here, so the idle count shows that their markers
    // are gone while the engine's touches are shown.
    EXPECT_EQ(Draw(overlay).size(), idle.size());
}

TEST_F(TouchMarkerOverlayTest, AMarkerIsCentredOnItsTouchWithTheScreensYTurnedDown)
{
    // The marker is 30 wide and high, so its corner lies 15 before the centre, and the row is
    // counted from the top as height - 1 - y. For (40, 10) on a height of 240 that gives x = 40 -
    // 15 = 25 and y = 240 - 1 - 10 - 15 = 214. Touches at the screen's edge give negative corners,
    // which are not clamped.
    const struct
    {
        ME::Vector2 position;
        int32_t height;
        float x, y;
    } cases[] = {{{0.0f, 0.0f}, 768, -15.0f, 752.0f}, {{100.0f, 767.0f}, 768, 85.0f, -15.0f}, {{40.0f, 10.0f}, 240, 25.0f, 214.0f}};
    for (const auto& c : cases)
    {
        const ME::Rect rect = TouchMarkerOverlay::MarkerRect(c.position, c.height);
        EXPECT_FLOAT_EQ(rect.m_XMin, c.x);
        EXPECT_FLOAT_EQ(rect.m_YMin, c.y);
        EXPECT_FLOAT_EQ(rect.m_Width, 30.0f);
        EXPECT_FLOAT_EQ(rect.m_Height, 30.0f);
    }
}
} // namespace
} // namespace touch_marker_overlay_test
