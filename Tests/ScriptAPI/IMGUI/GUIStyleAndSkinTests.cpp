#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/RectOffset.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Rect offsets, styles and their wrappers, skins and their name table, and the GUI utility's
// guard, begin and end, exit exception and state store.
namespace
{
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using ScriptGUITesting::ManagedMessageOf;
using ScriptGUITesting::ScriptGUITest;
namespace ME = MirelEngine;

void ExpectRect(const ME::Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.m_XMin, x);
    EXPECT_FLOAT_EQ(r.m_YMin, y);
    EXPECT_FLOAT_EQ(r.m_Width, w);
    EXPECT_FLOAT_EQ(r.m_Height, h);
}

TEST(ScriptRectOffset, AddsAndRemovesItsInsetsAndSumsThem)
{
    Ref<ME::RectOffset> offset = New<ME::RectOffset>(2, 3, 4, 5);
    const ME::Rect grown = offset->Add(ME::RectCtor(10.0f, 10.0f, 100.0f, 50.0f));
    ExpectRect(grown, 8.0f, 6.0f, 105.0f, 59.0f);
    ExpectRect(offset->Remove(grown), 10.0f, 10.0f, 100.0f, 50.0f);
    EXPECT_EQ(offset->get_horizontal(), 5);
    EXPECT_EQ(offset->get_vertical(), 9);
    EXPECT_EQ(offset->ToString()->ToUTF8(), "RectOffset(left 2, right 3, top 4, bottom 5)");
}

TEST_F(ScriptGUITest, AStylesOffsetsAndStatesAreViewsOfItsRecord)
{
    Ref<ME::GUIStyle> style = New<ME::GUIStyle>();
    auto* native = static_cast<GUIStyle*>(style->m_Ptr.value);
    // A write through the margin wrapper reaches the style at once; the wrapper is kept.
    Ref<ME::RectOffset> margin = style->get_margin();
    margin->set_left(9);
    EXPECT_EQ(native->m_Margin.m_Left, 9);
    EXPECT_EQ(style->get_margin().Get(), margin.Get());
    // Setting an offset copies values into the record; the cached wrapper stays and shows them.
    style->set_padding(New<ME::RectOffset>(1, 2, 3, 4));
    EXPECT_EQ(native->m_Padding.m_Bottom, 4);
    EXPECT_EQ(style->get_padding()->get_right(), 2);

    Ref<ME::GUIStyleState> normal = style->get_normal();
    EXPECT_EQ(style->get_normal().Get(), normal.Get());
    Ref<ME::GUIStyleState> red = New<ME::GUIStyleState>();
    red->set_textColor(ME::Color{1.0f, 0.0f, 0.0f, 1.0f});
    style->set_normal(red);
    EXPECT_EQ(style->get_normal().Get(), normal.Get());
    EXPECT_EQ(normal->get_textColor().r, 1.0f);
    EXPECT_EQ(normal->get_textColor().g, 0.0f);
    // A free-standing state starts black and opaque.
    EXPECT_EQ(New<ME::GUIStyleState>()->get_textColor().a, 1.0f);

    // The style's own state and offset views never free its record; a state of its own does.
    margin->Finalize();
    normal->Finalize();
    EXPECT_EQ(style->get_margin()->get_left(), 9);
    EXPECT_EQ(style->get_normal()->get_textColor().r, 1.0f);
    red->Finalize();
    EXPECT_EQ(red->m_Ptr.value, nullptr);
    EXPECT_EQ(ManagedMessageOf([&] { red->get_textColor(); }), "GetRef");

    // A copy has every native field of its source.
    Ref<ME::GUIStyle> copy = New<ME::GUIStyle>(style);
    EXPECT_EQ(copy->get_margin()->get_left(), 9);
    EXPECT_NE(copy->m_Ptr.value, style->m_Ptr.value);
}

TEST_F(ScriptGUITest, LineHeightRoundsHalvesToEvenAndSizesAddPaddingRoundedUp)
{
    Ref<ME::GUIStyle> style = New<ME::GUIStyle>();
    struct Case
    {
        float native;
        float rounded;
    };
    for (const Case c : {Case{14.5f, 14.0f}, Case{15.5f, 16.0f}, Case{14.6f, 15.0f}, Case{13.0f, 13.0f}})
    {
        m_Media.lineHeight = c.native;
        EXPECT_EQ(style->get_lineHeight(), c.rounded) << c.native;
    }

    style->set_padding(New<ME::RectOffset>(2, 3, 1, 1));
    const ME::Vector2 size = style->SizeForContent(ME::Vector2{10.2f, 5.0f});
    EXPECT_EQ(size.x, 16.0f);
    EXPECT_EQ(size.y, 7.0f);
    style->set_fixedWidth(40.0f);
    EXPECT_EQ(style->SizeForContent(ME::Vector2{10.2f, 5.0f}).x, 40.0f);

    // Only word-wrapped text without a fixed height or an image-only position follows its width.
    struct Wrap
    {
        bool wordWrap;
        float fixedHeight;
        int32_t imagePosition;
        bool depends;
    };
    for (const Wrap w : {Wrap{true, 0.0f, 0, true}, Wrap{false, 0.0f, 0, false}, Wrap{true, 12.0f, 0, false},
                         Wrap{true, 0.0f, 2, false}, Wrap{true, 0.0f, 3, true}})
    {
        style->set_wordWrap(w.wordWrap);
        style->set_fixedHeight(w.fixedHeight);
        style->set_imagePosition(w.imagePosition);
        EXPECT_EQ(style->DependsOnWidth(), w.depends) << w.wordWrap << " " << w.fixedHeight << " " << w.imagePosition;
    }
}

TEST_F(ScriptGUITest, TheCursorBlinksOnlyInRepaintAndADrawWithoutContentLogs)
{
    Ref<ME::GUIStyle> style = New<ME::GUIStyle>();
    Ref<ME::GUIContent> content = New<ME::GUIContent>(Ref<System::String>(System::String::New("abc")));
    // Outside repaint nothing is drawn at all.
    m_Media.lastRectColour = ColorRGBAf(0.3f, 0.3f, 0.3f, 0.3f);
    Pass(
        kEventLayout, {}, [&] { style->DrawCursor(ME::RectCtor(0, 0, 50, 20), content, 1, 1); }, 0);
    EXPECT_EQ(m_Media.lastRectColour.r, 0.3f);

    // In repaint the cursor shows the settings' colour in the first half of each period and is
    // transparent in the second; a period of 0 never blinks. The period is chosen from the time
    // since the blink began, so that now falls at 0.1 or at 0.75 of it.
    // The blink reads the time since start-up from the engine's clock.
    const bool ownTime = GetTimeManager() == nullptr;
    TimeManager* time = GetTimeManager();
    if (ownTime)
    {
        time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(time, nullptr);
        time->ResetToDefaults();
        time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, time);
    }
    Ref<ME::GUISettings> settings = m_Skin->get_settings();
    settings->m_CursorColor = ME::Color{0.0f, 1.0f, 0.0f, 1.0f};
    // A fresh clock has hardly started: let it pass 0.6 s, so that the time between here and the
    // draw (long under a collection at every allocation) stays well within a quarter period.
    while (ME::Time::get_realtimeSinceStartup() - ME::GUIStyle::s_GetCursorFlashOffset() < 0.6f)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const float elapsed = ME::Time::get_realtimeSinceStartup() - ME::GUIStyle::s_GetCursorFlashOffset();
    ASSERT_GT(elapsed, 0.0f);
    // Now at 0.1 of a period, then at 0.75 of one.
    struct Blink
    {
        float period;
        float alpha;
    };
    for (const Blink b : {Blink{elapsed / 0.1f, 1.0f}, Blink{elapsed / 0.75f, 0.0f}, Blink{0.0f, 1.0f}})
    {
        settings->m_CursorFlashSpeed = b.period;
        m_Media.lastRectColour = ColorRGBAf(0.3f, 0.3f, 0.3f, 0.3f);
        Pass(
            kEventRepaint, {}, [&] { style->DrawCursor(ME::RectCtor(0, 0, 50, 20), content, 1, 1); }, 0);
        EXPECT_EQ(m_Media.lastRectColour.a, b.alpha) << b.period;
    }
    if (ownTime)
    {
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(time);
    }

    LogCapture log;
    Pass(
        kEventRepaint, {}, [&] { style->Draw(ME::RectCtor(0, 0, 10, 10), Ref<ME::GUIContent>(), 3, false); }, 0);
    EXPECT_NE(log.Text().find("null content"), std::string::npos);
}

TEST_F(ScriptGUITest, SkinsFindStylesIgnoringCaseAndCustomStylesShadowBuiltInOnes)
{
    EXPECT_EQ(m_Skin->GetStyle(System::String::New("BUTTON")).Get(), m_Skin->get_button().Get());
    EXPECT_EQ(m_Skin->get_textField()->get_name()->ToUTF8(), "textfield");

    // A new skin's one empty extra style is skipped; later custom styles shadow earlier entries.
    Ref<ME::GUIStyle> first = New<ME::GUIStyle>();
    first->set_name(System::String::New("Fancy"));
    Ref<ME::GUIStyle> second = New<ME::GUIStyle>();
    second->set_name(System::String::New("fancy"));
    Ref<ME::GUIStyle> button = New<ME::GUIStyle>();
    button->set_name(System::String::New("Button"));
    Ref<ME::GUISkin::StyleArray> custom = ME::GUISkin::StyleArray::New(4);
    (*custom)[0] = first;
    (*custom)[1] = second;
    (*custom)[2] = button;
    m_Skin->set_customStyles(custom);
    EXPECT_EQ(m_Skin->FindStyle(System::String::New("FANCY")).Get(), second.Get());
    EXPECT_EQ(m_Skin->GetStyle(System::String::New("button")).Get(), button.Get());
    EXPECT_TRUE(m_Skin->FindStyle(System::String::New("missing")).IsNull());

    // An unknown name warns with the name and the event type and gets the red, stretching style.
    LogCapture log;
    Pass(
        kEventRepaint, {},
        [&] {
            Ref<ME::GUIStyle> error = m_Skin->GetStyle(System::String::New("nosuchstyle"));
            EXPECT_EQ(error.Get(), ME::GUISkin::ErrorStyle().Get());
            EXPECT_TRUE(error->get_stretchHeight());
            EXPECT_EQ(error->get_normal()->get_textColor().r, 1.0f);
            EXPECT_EQ(error->get_normal()->get_textColor().g, 0.0f);
        },
        0);
    EXPECT_NE(log.Text().find("nosuchstyle"), std::string::npos);
    EXPECT_NE(log.Text().find("event type 7"), std::string::npos);

    // Without a custom styles array the table holds the built-in styles and a message is logged.
    m_Skin->set_customStyles(nullptr);
    EXPECT_NE(log.Text().find("no custom styles"), std::string::npos);
    EXPECT_EQ(m_Skin->GetStyle(System::String::New("button")).Get(), m_Skin->get_button().Get());

    // A fresh settings record answers the platform's flash speed, never its stored -1.
    Ref<ME::GUISettings> settings = New<ME::GUISettings>();
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_TRUE(settings->get_doubleClickSelectsWord());
}

TEST_F(ScriptGUITest, OnlyTheCurrentSkinsFontBecomesTheDefaultFont)
{
    Ref<ME::GUISkin> other = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
    other->Apply();
    m_Skin->MakeCurrent();
    SetDefaultGUIStyleFont(0);
    // No font object is needed to see the rule: a null font on another skin changes nothing,
    // while making the skin current sets the default (to none) again.
    SetDefaultGUIStyleFont(12345);
    other->set_font(nullptr);
    EXPECT_EQ(GetDefaultGUIStyleFont(), 12345);
    m_Skin->set_font(nullptr);
    EXPECT_EQ(GetDefaultGUIStyleFont(), 0);
    EXPECT_EQ(ME::GUISkin::s_Current.Get(), m_Skin.Get());
    ME::Object::DestroyImmediate(Ref<ME::Object>(other.Get()), false);
}

TEST_F(ScriptGUITest, ControlsOutsideAPassRaiseTheGuardsArgumentException)
{
    std::string className;
    const std::string message = ManagedMessageOf([] { ME::GUI::get_skin(); }, &className);
    EXPECT_EQ(className, "ArgumentException");
    EXPECT_NE(message.find("inside OnGUI"), std::string::npos);
    EXPECT_EQ(ManagedMessageOf([] { ME::GUI::Box(ME::RectCtor(0, 0, 10, 10), System::String::New("x")); }), message);
    EXPECT_EQ(ManagedMessageOf([] { ME::GUI::Label(ME::RectCtor(0, 0, 10, 10), System::String::New("x")); }), message);
    // Inside a pass the same calls work; a null or destroyed skin gives the default skin.
    Pass(
        kEventRepaint, {},
        [&] {
            EXPECT_EQ(ME::GUI::get_skin().Get(), m_Skin.Get());
            ME::GUI::set_skin(nullptr);
            EXPECT_EQ(ME::GUI::get_skin().Get(), ME::GUIUtility::GetDefaultSkin().Get());
            ME::GUI::set_skin(m_Skin);
            ME::GUI::Box(ME::RectCtor(0, 0, 10, 10), System::String::New("x"));
        },
        0);
}

class SubclassOfExit : public ME::GUIExitException
{
    MIREL_CLASS(SubclassOfExit, ME::GUIExitException, "Tests", "SubclassOfExit")
};

void RegisterExitTestAssembly(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<SubclassOfExit>(image);
}

TEST(ScriptGUIUtility, OnlyTheExitExceptionItselfOrAsInnerEndsTheGUIQuietly)
{
    static const bool opened = [] {
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("ScriptGUIExitTests.dll", &RegisterExitTestAssembly);
        return Mirel::ScriptRuntime::RuntimeApiOpenAssembly(Mirel::ScriptRuntime::RuntimeApiGetDomain(),
                                                            "ScriptGUIExitTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
    Ref<System::Exception> exit(New<ME::GUIExitException>());
    Ref<System::Exception> other(New<System::ArgumentException>());
    Ref<System::Exception> wrapping(New<System::Exception>(System::String::New("outer"), exit));
    Ref<System::Exception> sub(New<SubclassOfExit>());
    struct Case
    {
        Ref<System::Exception> exception;
        bool ends;
    };
    const Case cases[] = {{nullptr, false}, {exit, true}, {wrapping, true}, {other, false}, {sub, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ME::GUIUtility::EndGUIFromException(c.exception), c.ends)
            << (c.exception.IsNull() ? "null" : c.exception->GetRuntimeClass()->name);
}

TEST_F(ScriptGUITest, WithoutLayoutTheBeginLeavesTheTreeAndTheEndStillReselectsAndResets)
{
    // A laid-out pass builds the owner's tree; a pass of the same owner without layout leaves it.
    Pass(
        kEventLayout, {}, [] { ME::GUILayoutUtility::GetRect(10, 10, ME::GUIStyle::get_none(), nullptr); }, 1, 8100);
    Ref<ME::LayoutBox> root = ME::GUILayoutUtility::SelectRecord(8100, false)->currentBox;
    ASSERT_EQ(root->items->Count(), 1);
    Ref<ME::GUIContent> temporary;
    Pass(
        kEventLayout, {},
        [&] {
            temporary = ME::GUIContent::Temp(System::String::New("shown"));
            // A window's record is selected inside; the end goes back to the owner's.
            ME::GUILayoutUtility::SelectRecord(77, true);
        },
        0, 8100);
    EXPECT_EQ(ME::GUILayoutUtility::SelectRecord(8100, false)->currentBox.Get(), root.Get());
    EXPECT_EQ(root->items->Count(), 1);
    EXPECT_EQ(ME::GUILayoutUtility::Current()->currentBox.Get(), root.Get());
    EXPECT_TRUE(temporary->get_text().IsNull());
}

TEST_F(ScriptGUITest, TheStateStoreKeepsObjectsByIdAndClassAndForgetsDestroyedOwners)
{
    // Entries made outside any behaviour's GUI (owner 0) are never swept.
    ME::GUIUtility::s_OwnerID = 0;
    Ref<ME::SliderState> a = ME::GUIUtility::GetStateObject<ME::SliderState>(7);
    EXPECT_EQ(ME::GUIUtility::GetStateObject<ME::SliderState>(7).Get(), a.Get());
    // Another class under the same id replaces the object (callers rely on it), and back again.
    Ref<ME::ScrollRegionState> b = ME::GUIUtility::GetStateObject<ME::ScrollRegionState>(7);
    EXPECT_NE(static_cast<System::Object*>(b.Get()), static_cast<System::Object*>(a.Get()));
    Ref<ME::SliderState> again = ME::GUIUtility::GetStateObject<ME::SliderState>(7);
    EXPECT_NE(again.Get(), a.Get());

    // Entries made under an owner that no longer exists are dropped; a live owner's stay.
    Ref<ME::GUISkin> liveOwner = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
    const int32_t live = liveOwner->EngineObjectGetInstanceID();
    ASSERT_NE(live, 0);
    ME::GUIUtility::s_OwnerID = live;
    Ref<ME::SliderState> kept = ME::GUIUtility::GetStateObject<ME::SliderState>(900001);
    ME::GUIUtility::s_OwnerID = 2000000001;
    for (int32_t id = 900002; id < 900010; ++id)
        ME::GUIUtility::GetStateObject<ME::SliderState>(id);
    const int32_t before = ME::GUIStateStore::Count();
    EXPECT_EQ(ME::GUIStateStore::ForgetDestroyedOwners(), 8);
    EXPECT_EQ(ME::GUIStateStore::Count(), before - 8);
    EXPECT_EQ(ME::GUIUtility::GetStateObject<ME::SliderState>(900001).Get(), kept.Get());
    ME::GUIUtility::s_OwnerID = 0;
    ME::Object::DestroyImmediate(Ref<ME::Object>(liveOwner.Get()), false);
}

TEST_F(ScriptGUITest, ALongRunOfDestroyedOwnersKeepsTheStoreBounded)
{
    // Every pass of a new, then destroyed, behaviour takes fresh ids; the begin sweeps them out.
    for (int32_t pass = 0; pass < 160; ++pass)
    {
        Pass(
            kEventRepaint, {},
            [&] {
                for (int32_t i = 0; i < 4; ++i)
                    ME::GUIUtility::GetStateObject<ME::SliderState>(
                        ME::GUIUtility::GetControlID(0, ME::FocusType::kPassive));
            },
            0, 1900000000 + pass);
    }
    // 640 entries were made; without the sweeps all would still be there.
    EXPECT_LT(ME::GUIStateStore::Count(), 300);
}
} // namespace
