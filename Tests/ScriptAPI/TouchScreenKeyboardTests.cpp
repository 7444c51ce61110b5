/*
 * Checks that script keyboard handles pass their requests to the native keyboard services and
 * still answer when they have no native keyboard. The fixture installs a table of recording
 * callbacks before each test and an empty one after it, so a handle opened in between holds a
 * RecordedKeyboard in its m_Ptr. The tests drive the handle, read the record through Native and
 * count deletions in g_Destroyed. A handle must be destroyed while the recording table is
 * installed, because its destroy callback does the deleting.
 */
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;
namespace Script = MirelEngine;

// A native keyboard that records what the handle asks of it, in place of the player's.
struct RecordedKeyboard
{
    // Copied at opening, then overwritten by the setText callback.
    std::string text;
    std::string placeholder;
    TouchScreenKeyboardRequest request;
    // Not among the values the open callback supplies, so a new record starts active.
    bool active = true;
};

// Outlives the fixture, so SetUp puts it back to zero before each test counts.
int g_Destroyed = 0;

TouchScreenKeyboardServices RecordingServices()
{
    TouchScreenKeyboardServices services;
    // The record lives until the destroy callback deletes it. A std::string cannot be built from a
    // null pointer, so a null script placeholder has to arrive here as "" already.
    services.open = [](const char* text, const TouchScreenKeyboardRequest& request, const char* placeholder) -> void* {
        return new RecordedKeyboard{text, placeholder, request};
    };
    services.destroy = [](void* keyboard) {
        ++g_Destroyed;
        delete static_cast<RecordedKeyboard*>(keyboard);
    };
    services.getText = [](void* keyboard) {
        const std::string& text = static_cast<RecordedKeyboard*>(keyboard)->text;
        return core::string(text.data(), text.size());
    };
    services.setText = [](void* keyboard, const char* text) { static_cast<RecordedKeyboard*>(keyboard)->text = text; };
    services.isActive = [](void* keyboard) { return static_cast<RecordedKeyboard*>(keyboard)->active; };
    services.setActive = [](void* keyboard, bool active) { static_cast<RecordedKeyboard*>(keyboard)->active = active; };
    // This and wasCanceled answer true whatever the state, so a false from get_done or
    // get_wasCanceled must come from a handle that has no native keyboard to ask.
    services.isDone = [](void*) { return true; };
    services.wasCanceled = [](void*) { return true; };
    return services;
}

RecordedKeyboard* Native(const Ref<Script::TouchScreenKeyboard>& keyboard)
{
    // Null once the handle is destroyed or when nothing could be opened. The pointer is good only
    // until the handle's Destroy or Finalize.
    return static_cast<RecordedKeyboard*>(keyboard->m_Ptr.value);
}

class ScriptKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Destroyed = 0;
        SetTouchScreenKeyboardServices(RecordingServices());
    }
    void TearDown() override { SetTouchScreenKeyboardServices({}); }
};

// Each open form reaches the native side with its flags; the shorter ones fill in false and the
// empty placeholder.
TEST_F(ScriptKeyboardTest, OpenFormsPassTheirRequest)
{
    using Type = Script::TouchScreenKeyboardType;
    auto text = [](const char* s) { return System::String::New(s); };
    struct Case
    {
        Ref<Script::TouchScreenKeyboard> keyboard;
        int32_t type;
        bool autocorrection, multiline, secure, alert;
        const char* placeholder;
    };
    // The whole array is built before the loop starts, so five keyboards are open at once and each
    // record must have kept its own request.
    const Case cases[] = {
        {Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(text("a"), Type::URL, true, true, true, true, text("hint")),
         3, true, true, true, true, "hint"},
        {Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(text("a"), Type::EmailAddress, false, true, true), 7,
         false, true, true, false, ""},
        {Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(text("a"), Type::NumberPad, false, true), 4, false, true,
         false, false, ""},
        // The full form's defaults.
        {Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(text("a")), 0, true, false, false, false, ""},
        // A kind past the list passes as its value.
        {Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(text("a"), Type(42), false, false, false, false, nullptr),
         42, false, false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        const RecordedKeyboard* native = Native(c.keyboard);
        // Fatal, since the checks below dereference the pointer.
        ASSERT_NE(native, nullptr) << c.type;
        EXPECT_EQ(native->text, "a");
        EXPECT_EQ(native->request.keyboardType, c.type);
        EXPECT_EQ(native->request.autocorrection, c.autocorrection) << c.type;
        EXPECT_EQ(native->request.multiline, c.multiline) << c.type;
        EXPECT_EQ(native->request.secure, c.secure) << c.type;
        EXPECT_EQ(native->request.alert, c.alert) << c.type;
        EXPECT_EQ(native->placeholder, c.placeholder) << c.type;
        // Destroyed by hand, so that the count after the loop is exactly one per case and does not
        // wait for finalisers.
        c.keyboard->Destroy();
    }
    EXPECT_EQ(g_Destroyed, 5);
}

// The finaliser destroys the native keyboard once; a destroyed handle, or one opened where no
// keyboard can be made, answers neutrally and never raises.
TEST_F(ScriptKeyboardTest, DestroyedAndUnmadeKeyboardsAnswerNeutrally)
{
    Ref<Script::TouchScreenKeyboard> keyboard =
        Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(System::String::New("text"));
    keyboard->set_text(System::String::New("changed"));
    EXPECT_EQ(Native(keyboard)->text, "changed");
    keyboard->set_active(false);
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_TRUE(keyboard->get_done());
    // Called directly, so the test does not depend on when a collection would run it.
    keyboard->Finalize();
    EXPECT_EQ(g_Destroyed, 1);
    // The cleared pointer is what lets the Destroy below do nothing and the count stay at 1.
    EXPECT_EQ(Native(keyboard), nullptr);
    keyboard->Destroy();
    EXPECT_EQ(g_Destroyed, 1);

    // No open callback is left from here on, so the next handle is made without a native keyboard.
    SetTouchScreenKeyboardServices({});
    Ref<Script::TouchScreenKeyboard> unmade =
        Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(System::String::New("text"));
    EXPECT_EQ(Native(unmade), nullptr);
    for (const Ref<Script::TouchScreenKeyboard>& handle : {keyboard, unmade})
    {
        // The first half of the pair names the exception raised, so a failure here shows which one
        // escaped.
        EXPECT_EQ(Raised([&] {
                      EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8(handle->get_text().Get()), "");
                      EXPECT_FALSE(handle->get_active());
                      EXPECT_FALSE(handle->get_done());
                      EXPECT_FALSE(handle->get_wasCanceled());
                      handle->set_active(true);
                      handle->set_text(nullptr);
                      Script::TouchScreenKeyboard::set_hideInput(true);
                      handle->Destroy();
                  }).first,
                  "<nothing raised>");
    }
    EXPECT_EQ(g_Destroyed, 1);
}

} // namespace
