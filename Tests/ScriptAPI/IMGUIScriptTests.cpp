/*
 * Checks the script side of the immediate-mode GUI against the native state under it, partly
 * through the script classes and partly through call sites looked up by signature text. Events,
 * styles and contents are managed objects over native records, so several tests release a record
 * by hand and then expect a managed exception from the next read. The clip, matrix and master
 * event tests need the per-display GUI states, so they run on a fixture that creates the GUI
 * module when none exists. The copy buffer, shared contents and event queue outlive a single call,
 * so order within a test matters.
 */
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUIClip.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Runtime/Mono/ScriptingBindings.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace Script = MirelEngine;

TEST(ScriptGUIEvent, KeyStringsBuildKeyDownEvents)
{
    // One key string and the four values read back from the event built from it.
    struct Case
    {
        const char* key;
        int32_t modifiers;
        int32_t keyCode;
        char16_t character;
    };
    // Prefix characters each add one modifier bit: all four together give 15. A modified key
    // carries no character, so "#a" has character 0 where "a" has u'a'. "A" gives the same code
    // and character as "a", so case does not imply shift. "up" gets the function-key bit without a
    // prefix, and "return" pairs key code 13 with character 10.
    const Case cases[] = {
        {"#a", Script::Event::kShift, 97, 0},
        {"a", 0, 97, u'a'},
        {"A", 0, 97, u'a'},
        {"^&%#a", 15, 97, 0},
        {"up", Script::Event::kFunctionKey, 273, 0},
        {"return", 0, 13, 10},
    };
    for (const Case& c : cases)
    {
        Ref<Script::Event> event = Script::Event::FromKeyName(System::String::New(c.key));
        EXPECT_EQ(event->get_rawType(), Script::Event::kKeyDown) << c.key;
        EXPECT_EQ(event->get_modifiers(), c.modifiers) << c.key;
        EXPECT_EQ(int32_t(event->get_keyCode()), c.keyCode) << c.key;
        EXPECT_EQ(event->get_character(), c.character) << c.key;
    }
    // Modifiers alone name no key: logged, key code 0.
    Ref<Script::Event> bare = Script::Event::FromKeyName(System::String::New("#^"));
    EXPECT_EQ(int32_t(bare->get_keyCode()), 0);
    // The prefixes are still applied when no key follows: '#' and '^' fill the two lowest bits, 1
    // + 2 = 3, which leaves 12 of the 15 above for '&' and '%'.
    EXPECT_EQ(bare->get_modifiers(), 3);
}

TEST(ScriptGUIEvent, AReleasedEventRaisesAndAnEmptyCommandNameIsEmpty)
{
    Ref<Script::Event> event = Mirel::ScriptRuntime::New<Script::Event>();
    EXPECT_EQ(event->get_commandName()->ToUTF8(), "");
    event->Use();
    EXPECT_EQ(event->get_rawType(), Script::Event::kUsed);
    // Finalising by hand releases the native record at a known point, while the managed object
    // stays reachable through the reference.
    event->Finalize();
    try
    {
        event->get_type();
        // Reached only when the getter returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        EXPECT_EQ(e.GetException()->get_Message()->ToUTF8(), "GetRef");
    }
}

TEST(ScriptGUIUtility, TheCopyBufferReadsBackWhatWasSet)
{
    Script::GUIUtility::set_systemCopyBuffer(System::String::New("copied"));
    EXPECT_EQ(Script::GUIUtility::get_systemCopyBuffer()->ToUTF8(), "copied");
    // A null string is accepted and reads back as an empty string, not as null.
    Script::GUIUtility::set_systemCopyBuffer(nullptr);
    EXPECT_EQ(Script::GUIUtility::get_systemCopyBuffer()->ToUTF8(), "");
}

TEST(ScriptGUI, StyleStateIndicesOutsideTheStyleRaise)
{
    Ref<Script::GUIStyle> style = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    // Index 7 is the last valid one, so -1 and 8 below are the nearest values outside the range on
    // either side.
    EXPECT_NE(Script::GUIStyle::s_GetStyleStatePtr(style.Get(), 7), nullptr);
    for (int32_t index : {-1, 8})
    {
        try
        {
            Script::GUIStyle::s_GetStyleStatePtr(style.Get(), index);
            ADD_FAILURE() << "no exception for " << index;
        }
        catch (const Mirel::ScriptRuntime::ManagedException& e)
        {
            EXPECT_EQ(e.GetException()->get_Message()->ToUTF8(), "Index was outside the bounds of the array.");
            EXPECT_STREQ(e.GetException()->GetRuntimeClass()->name, "IndexOutOfRangeException");
        }
    }
    style->Finalize();
}
} // namespace

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace Script = MirelEngine;

TEST(ScriptGUIContent, TemporariesAreSharedAndResetToNull)
{
    Ref<Script::GUIContent> first = Script::GUIContent::Temp(System::String::New("one"));
    Ref<Script::GUIContent> second = Script::GUIContent::Temp(System::String::New("two"));
    // Both calls hand out one object, so the second overwrites the first's text: a caller must use
    // a temporary before asking for the next.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->get_text()->ToUTF8(), "two");

    Ref<Script::GUIContent> image = Script::GUIContent::TempImage(nullptr);
    image->set_tooltip(System::String::New("tip"));
    // Asking for the image temporary again clears the tooltip set through the earlier reference.
    EXPECT_EQ(Script::GUIContent::TempImage(nullptr)->get_tooltip()->ToUTF8(), "");

    Script::GUIContent::ResetTemporaries();
    // The reset leaves the text null, unlike the empty strings of the none content below.
    EXPECT_TRUE(first->get_text().IsNull());

    Ref<Script::GUIContent> none = Script::GUIContent::get_none();
    EXPECT_EQ(none->get_text()->ToUTF8(), "");
    EXPECT_EQ(none->get_tooltip()->ToUTF8(), "");
    EXPECT_TRUE(none->get_image().IsNull());
    EXPECT_EQ(none.Get(), Script::GUIContent::get_none().Get());
}

// This suite's engine starts no modules: the GUI module, with its states, lives for each test.
class ScriptGUIModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // States that already exist are used as they are and left alone in TearDown; only a module
        // made here is destroyed here.
        m_Own = !HaveGUIStates();
        if (m_Own)
            CreateIMGUIModule();
    }
    void TearDown() override
    {
        if (m_Own)
            DestroyIMGUIModule();
    }

    bool m_Own = false;
};

TEST_F(ScriptGUIModuleTest, APushMapsTheEventAndAMatrixWithoutInverseIsRefused)
{
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetEvent();
    event.SetType(kEventMouseDown);
    event.mousePosition = Vector2f(15, 25);
    state.m_Clip.Reset(event);
    Script::GUIClip::Push(Script::Rect{10, 20, 100, 50}, Script::Vector2{}, Script::Vector2{}, false);
    // The pushed rectangle's origin is subtracted from the pointer: (15 - 10, 25 - 20) = (5, 5).
    // The pop must put the original position back.
    EXPECT_EQ(event.mousePosition, Vector2f(5, 5));
    Script::GUIClip::Pop();
    EXPECT_EQ(event.mousePosition, Vector2f(15, 25));

    Script::Matrix4x4 scale = Script::GUIClip::GetMatrix();
    EXPECT_EQ(scale.m00, 1.0f);
    scale.m00 = 2.0f;
    Script::GUI::set_matrix(scale);
    Script::Matrix4x4 flat = scale;
    // A zero on the diagonal of this scale matrix makes its determinant 0, so it has no inverse.
    // The refused call must keep the earlier matrix, which is why m00 still reads 2 and m22 reads
    // 1 afterwards.
    flat.m22 = 0.0f;
    LogCapture log;
    Script::GUI::set_matrix(flat);
    EXPECT_NE(log.Text().find("Ignoring invalid matrix"), std::string::npos);
    EXPECT_EQ(Script::GUI::get_matrix().m00, 2.0f);
    EXPECT_EQ(Script::GUI::get_matrix().m22, 1.0f);
    // The GUI state can outlive this test when the fixture did not create the module, so the clip
    // stack is reset and cleared before leaving.
    state.m_Clip.Reset(event);
    state.m_Clip.Clear();
}

TEST_F(ScriptGUIModuleTest, TheMasterEventIsWhatTheDisplaysStateReads)
{
    Script::Event::Internal_MakeMasterEventCurrent(2);
    Ref<Script::Event> current = Script::Event::get_current();
    ASSERT_FALSE(current.IsNull());
    // The native pass copies its event into the display's current record: the master sees it.
    InputEvent& record = GetGUIStateForDisplay(2).GetEvent();
    // The addresses are compared because the master event refers to the display's own record
    // instead of a copy; that is how the key code written natively below shows up in the script
    // getter.
    EXPECT_EQ(&record, current->m_Ptr.value);
    record.SetType(kEventKeyDown);
    record.keyCode = 97;
    EXPECT_EQ(int32_t(current->get_keyCode()), 97);
    Script::Event::Internal_MakeMasterEventCurrent(3);
    // Changing display keeps the same managed object, so references scripts already hold stay
    // current.
    EXPECT_EQ(Script::Event::get_current().Get(), current.Get());
    EXPECT_EQ(GetGUIStateForDisplay(3).GetEvent().displayIndex, 3);

    // After a shut-down released the master's record, the next pass makes a new master.
    ReleaseUncollectedPointerHolderNatives();
    Script::Event::Internal_MakeMasterEventCurrent(0);
    ASSERT_NE(Script::Event::get_current()->m_Ptr.value, nullptr);
    EXPECT_EQ(GetGUIStateForDisplay(0).GetEvent().displayIndex, 0);

    // Key events compare by key code and ignore modifier bit 32; repaints only equal themselves.
    Ref<Script::Event> a = Script::Event::FromKeyName(System::String::New("a"));
    Ref<Script::Event> b = Script::Event::FromKeyName(System::String::New("a"));
    b->set_modifiers(32);
    EXPECT_TRUE(a->Equals(b.Get()));
    // With no modifiers set, the hash is the key code times 37: 97 * 37 = 3589.
    EXPECT_EQ(a->GetHashCode(), 97 * 37);
    a->set_type(7);
    b->set_type(7);
    EXPECT_FALSE(a->Equals(b.Get()));
    EXPECT_TRUE(a->Equals(a.Get()));
}
} // namespace

namespace
{
using Mirel::ScriptRuntime::InternalCallSite;
using Mirel::ScriptRuntime::Ref;
namespace Script = MirelEngine;

TEST(ScriptGUIInternalCalls, FixedAnswersAndReleasedOrNullReferences)
{
    // A call site is found by its signature text and called through the template's function type,
    // so the two have to agree; for instance methods the object comes first.
    EXPECT_EQ(InternalCallSite<float()>("MirelEngine.GUISettings::Internal_GetCursorFlashSpeed()")(), 2.0f);
    EXPECT_EQ(InternalCallSite<int32_t()>("MirelEngine.GUI::get_usePageScrollbars()")(), 1);

    // A style whose native was released raises the holder's message.
    Ref<Script::GUIStyle> style = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    InternalCallSite<float(System::Object*)> fixedWidth("MirelEngine.GUIStyle::get_fixedWidth()");
    EXPECT_EQ(fixedWidth(style.Get()), 0.0f);
    InternalCallSite<void(System::Object*, int32_t, void*)> assignOffset(
        "MirelEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)");
    // The style is still live here, so this throw comes from the arguments and not from a released
    // record.
    EXPECT_ANY_THROW(assignOffset(style.Get(), 4, nullptr));
    style->Finalize();
    try
    {
        // The same call site answered 0 before the release, so only the style's lost record can
        // explain the exception.
        fixedWidth(style.Get());
        ADD_FAILURE() << "no exception";
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        EXPECT_EQ(e.GetException()->get_Message()->ToUTF8(), "GetRef");
    }

    // A state of its own: a null background reads back as null.
    Ref<Script::GUIStyleState> state = Mirel::ScriptRuntime::New<Script::GUIStyleState>();
    InternalCallSite<void(System::Object*, System::Object*)>("MirelEngine.GUIStyleState::SetBackgroundInternal(MirelEngine.Texture2D)")(
        state.Get(), nullptr);
    EXPECT_EQ(InternalCallSite<System::Object*(System::Object*)>("MirelEngine.GUIStyleState::GetBackgroundInternal()")(state.Get()),
              nullptr);
    InternalCallSite<void(System::Object*)>("MirelEngine.GUIStyleState::Cleanup()")(state.Get());
}

TEST(ScriptGUIEvent, PopEventOnAnEmptyQueueLeavesTheEvent)
{
    // The queue is shared by the process, and an event left in it would make the first pop
    // succeed.
    GetGUIEventManager()->Clear();
    Ref<Script::Event> event = Script::Event::FromKeyName(System::String::New("x"));
    EXPECT_FALSE(Script::Event::PopEvent(event));
    EXPECT_EQ(int32_t(event->get_keyCode()), 'x');

    InputEvent queued(0);
    queued.SetType(Script::Event::kExecuteCommand);
    queued.SetCommandName("Copy");
    GetGUIEventManager()->QueueEvent(queued);
    // The pop fills the event passed in, so the object built from "x" now carries the queued
    // command; the count of 0 below shows that the entry was consumed.
    EXPECT_TRUE(Script::Event::PopEvent(event));
    EXPECT_EQ(event->get_commandName()->ToUTF8(), "Copy");
    EXPECT_EQ(GetGUIEventManager()->GetEventCount(), 0u);
}
} // namespace
