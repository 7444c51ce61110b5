#include "Classes/UI/Keyboard.h"
#include "Platform/Host/HostScript.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/ScriptingHostServices.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/TouchScreenKeyboard.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/Classes/EngineShellFixture.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using SR::Ref;

// What the reader does in the Update of each frame, given the frame's tick of the host script.
std::function<void(uint64_t)> g_OnUpdate;

// The tick of the headless display, on which the script's lines are placed. A frame runs on the
// ticks its frame interval selects; the scripts below place their lines and checks on even ticks,
// which every interval up to 2 reaches.
uint64_t ScriptTick()
{
    return static_cast<uint64_t>(std::llround(Mirel::Host::GetEventTime() * 60.0));
}

// A script component that reads the input the way the game's input readers do: in its Update,
// within the frame whose input was fixed when the frame began.
class InputReader : public Script::MonoBehaviour
{
    MIREL_CLASS(InputReader, Script::MonoBehaviour, "InputTests", "InputReader")

public:
    void Update()
    {
        if (g_OnUpdate)
            g_OnUpdate(ScriptTick());
    }
};

void RegisterInputTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<InputReader>(image);
}

// The application after its launch: the run loop of a scripted run forwards the rest of the
// lifecycle to the shell, and its end only stops the loop (the fixture takes the engine down).
class LaunchedApplication final : public Mirel::Host::ApplicationDelegate
{
public:
    explicit LaunchedApplication(MirelAppController& controller)
        : m_Controller(controller)
    {
    }
    bool DidFinishLaunching() override { return true; }
    void DidBecomeActive() override { m_Controller.DidBecomeActive(); }
    void WillResignActive() override { m_Controller.WillResignActive(); }

private:
    MirelAppController& m_Controller;
};

// The real shell over the real engine with the script API: the headless host plays a script of
// touches, controllers, typing and keys (a frame on each tick its frame interval selects), and an
// InputReader in the scene hands each frame's Update to the test.
class ScriptInput : public EngineShell
{
protected:
    static void SetUpTestSuite()
    {
        // Before the first engine start: the script manager opens "MirelEngine.dll" from the list
        // the player data names.
        static const bool registered = [] {
            // As the player's start-up does: the touch table and the keyboard reach the script calls.
            InstallScriptingHostServices();
            Script::RegisterScriptAPIAssembly();
            SR::RuntimeApiRegisterAssembly("ScriptAPIInputTests.dll", &RegisterInputTestAssembly);
            return true;
        }();
        (void)registered;
    }

    void TearDown() override
    {
        g_OnUpdate = nullptr;
        if (m_Reader.Get() != nullptr)
            Script::Object::DestroyImmediate(m_Reader, false);
        m_Reader = nullptr;
        EngineShell::TearDown();
    }

    // Launches on the script, puts the reader in the scene, then runs the script to its quit.
    // False (the test skipped) without EGL surfaceless.
    bool Run(const std::string& text, std::function<void(uint64_t)> onUpdate,
             const std::function<void()>& beforeRun = {})
    {
        std::string error;
        EXPECT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), m_HostScript, error)) << error;
        m_Script = &m_HostScript;
        {
            // Quietly: the script manager reports every class of its table the assembly does not
            // have yet.
            LogCapture quiet;
            Launch();
        }
        if (!m_HostStarted)
            return false;
        EXPECT_NE(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIInputTests.dll"), nullptr);
        m_Reader = SR::New<Script::GameObject>(System::String::New("Input Reader"));
        EXPECT_NE(m_Reader->AddComponent(SR::TypeOf<InputReader>()).Get(), nullptr);
        if (beforeRun)
            beforeRun();
        g_OnUpdate = std::move(onUpdate);
        LaunchedApplication application(controller);
        EXPECT_EQ(Mirel::Host::ApplicationMain(application), 0);
        g_OnUpdate = nullptr;
        return true;
    }

    Mirel::Host::HostScript m_HostScript;
    Ref<Script::GameObject> m_Reader;
};

std::string Text(const Ref<System::String>& text)
{
    return text.Get() != nullptr ? SR::ToUTF8(text.Get()) : std::string("<null>");
}

// Codes and buttons outside their ranges raise before any state is read; the first touch is
// mouse button 0, key code 323.
TEST_F(ScriptInput, KeysAndButtonsCheckTheirCodes)
{
    const std::pair<std::string, std::string> kBadKey = Exception("ArgumentException", "Invalid KeyCode enum.");
    const std::pair<std::string, std::string> kBadButton = Exception("ArgumentException", "Invalid mouse button index.");
    int checked = 0;
    const bool ran = Run("2 touch 0 began 100 100\n6 touch 0 ended 100 100\n8 quit\n", [&](uint64_t tick) {
        if (tick == 0)
        {
            for (int32_t code : {570, -1})
            {
                EXPECT_EQ(Raised([&] { Script::Input::GetKey(code); }), kBadKey) << code;
                EXPECT_EQ(Raised([&] { Script::Input::GetKeyDown(code); }), kBadKey) << code;
            }
            EXPECT_FALSE(Script::Input::GetKey(0));
            EXPECT_FALSE(Script::Input::GetKey(Script::KeyCode::Joystick11Button19));
            for (int32_t button : {7, -1})
            {
                EXPECT_EQ(Raised([&] { Script::Input::GetMouseButton(button); }), kBadButton) << button;
                EXPECT_EQ(Raised([&] { Script::Input::GetMouseButtonDown(button); }), kBadButton) << button;
                EXPECT_EQ(Raised([&] { Script::Input::GetMouseButtonUp(button); }), kBadButton) << button;
            }
            EXPECT_EQ(Raised([] { Script::Input::GetKeyDown(System::String::New("")); }),
                      Exception("ArgumentException", "Input Key named:  is unknown"));
            EXPECT_EQ(Raised([] { Script::Input::GetKeyDown(System::String::New("Space")); }),
                      Exception("ArgumentException", "Input Key named: Space is unknown"));
            EXPECT_FALSE(Script::Input::GetKeyDown(System::String::New("space")));
            EXPECT_FALSE(Script::Input::get_mousePresent());
            EXPECT_TRUE(Script::Input::InputTouchSupported());
            EXPECT_FALSE(Script::Input::GetMouseButton(0));
            // The two composition settings are stored in the input manager for the platform.
            Script::Input::set_imeCompositionMode(Script::IMECompositionMode::On);
            Script::Input::set_compositionCursorPos(Script::Vector2{5.0f, 6.0f});
            EXPECT_EQ(GetInputManager()->GetIMECompositionMode(), 1);
            EXPECT_EQ(GetInputManager()->GetCompositionCursorPosition().x, 5.0f);
            EXPECT_EQ(GetInputManager()->GetCompositionCursorPosition().y, 6.0f);
            EXPECT_EQ(Script::Input::get_mouseScrollDelta().y, 0.0f);
        }
        if (tick == 2)
        {
            ++checked;
            EXPECT_TRUE(Script::Input::GetMouseButtonDown(0));
            EXPECT_TRUE(Script::Input::GetMouseButton(0));
            EXPECT_TRUE(Script::Input::GetKey(Script::KeyCode::Mouse0));
            EXPECT_TRUE(Script::Input::GetKeyDown(System::String::New("mouse 0")));
            EXPECT_FALSE(Script::Input::GetMouseButton(1));
            // A view of 640 x 480 points: pixels from the bottom left, z 0.
            const Script::Vector3 mouse = Script::Input::get_mousePosition();
            EXPECT_EQ(mouse.x, 100.0f);
            EXPECT_EQ(mouse.y, 380.0f);
            EXPECT_EQ(mouse.z, 0.0f);
        }
        if (tick == 4)
        {
            ++checked;
            EXPECT_TRUE(Script::Input::GetMouseButton(0));
            EXPECT_FALSE(Script::Input::GetMouseButtonDown(0));
        }
        if (tick == 6)
        {
            ++checked;
            EXPECT_TRUE(Script::Input::GetMouseButtonUp(0));
            EXPECT_FALSE(Script::Input::GetMouseButton(0));
        }
    });
    if (!ran)
        return;
    EXPECT_EQ(checked, 3);
}

// The touches the shell delivered for the frame, the same within the frame, and the index checks.
TEST_F(ScriptInput, TouchesAreTheFramesList)
{
    int checked = 0;
    const bool ran = Run("4 touch 0 began 10 20\n8 touch 0 moved 30 50\n10 touch 0 ended 30 50\n14 quit\n", [&](uint64_t tick) {
        const int32_t count = Script::Input::get_touchCount();
        const Ref<Script::Input::TouchArray> all = Script::Input::InputGetAllTouches();
        ASSERT_NE(all.Get(), nullptr);
        EXPECT_EQ(all->GetLength(), count) << tick;
        EXPECT_EQ(Raised([&] { Script::Input::GetTouch(count); }), Exception("ArgumentException", "Index out of bounds."))
            << tick;
        EXPECT_EQ(Raised([] { Script::Input::GetTouch(-1); }), Exception("ArgumentException", "Index out of bounds."));
        if (tick < 4 || tick > 10)
        {
            EXPECT_EQ(count, 0) << tick;
            return;
        }
        ASSERT_EQ(count, 1) << tick;
        const Script::Touch touch = Script::Input::GetTouch(0);
        EXPECT_EQ(std::memcmp(&touch, &(*all)[0], sizeof(touch)), 0) << tick;
        EXPECT_EQ(touch.TouchGetFingerId(), 0);
        EXPECT_EQ(Script::Input::get_multiTouchEnabled(), controller.mirelView()->multipleTouchEnabled);
        EXPECT_EQ(touch.TouchGetType(), Script::TouchType::Direct);
        if (tick == 4)
        {
            ++checked;
            EXPECT_EQ(touch.TouchGetPhase(), Script::TouchPhase::Began);
            EXPECT_EQ(touch.TouchGetPosition().x, 10.0f);
            EXPECT_EQ(touch.TouchGetPosition().y, 460.0f);
            EXPECT_EQ(touch.TouchGetDeltaPosition().x, 0.0f);
            EXPECT_EQ(touch.TouchGetDeltaPosition().y, 0.0f);
            EXPECT_EQ(touch.TouchGetDeltaTime(), 0.0f);
            EXPECT_EQ(touch.m_Pressure, 1.0f);
            EXPECT_EQ(touch.m_maximumPossiblePressure, 1.0f);
        }
        if (tick == 6)
        {
            ++checked;
            EXPECT_EQ(touch.TouchGetPhase(), Script::TouchPhase::Stationary);
        }
        if (tick == 8)
        {
            ++checked;
            EXPECT_EQ(touch.TouchGetPhase(), Script::TouchPhase::Moved);
            EXPECT_EQ(touch.TouchGetDeltaPosition().x, 20.0f);
            EXPECT_EQ(touch.TouchGetDeltaPosition().y, -30.0f);
            EXPECT_GT(touch.TouchGetDeltaTime(), 0.0f);
        }
        if (tick == 10)
        {
            ++checked;
            EXPECT_EQ(touch.TouchGetPhase(), Script::TouchPhase::Ended);
        }
    });
    if (!ran)
        return;
    EXPECT_EQ(checked, 4);
}

// Axes that share a name answer with the value of largest magnitude, the first on a tie; the
// values come from two game controllers.
TEST_F(ScriptInput, AxesOfOneNameAnswerTheStrongest)
{
    const char* script = "2 pad 0 connect\n2 pad 1 connect\n"
                         "4 pad 0 axis leftx 0.5\n4 pad 1 axis leftx -0.8\n"
                         "4 pad 0 axis rightx 0.5\n4 pad 1 axis rightx -0.5\n"
                         "10 quit\n";
    const InputAxis* steer[2] = {};
    const InputAxis* tie[2] = {};
    bool checked = false;
    const auto addAxes = [&] {
        InputManager* input = GetInputManager();
        ASSERT_NE(input, nullptr);
        // Joystick j is controller j - 1; no dead zone, so the controllers' values pass as they are.
        for (int32_t joystick : {1, 2})
        {
            for (auto [name, axis] : {std::pair<const char*, int32_t>{"Steer", 0}, {"Tie", 2}})
            {
                InputAxis entry = InputAxis::MakeJoystickAxis(name, axis);
                entry.joyNum = joystick;
                entry.dead = 0.0f;
                input->GetAxes().push_back(entry);
            }
        }
    };
    const bool ran = Run(script, [&](uint64_t tick) {
        if (tick != 6)
            return;
        checked = true;
        const std::vector<InputAxis>& axes = GetInputManager()->GetAxes();
        const size_t first = axes.size() - 4;
        steer[0] = &axes[first];
        tie[0] = &axes[first + 1];
        steer[1] = &axes[first + 2];
        tie[1] = &axes[first + 3];
        EXPECT_NEAR(steer[0]->GetValue(), 0.5f, 1e-3f);
        EXPECT_NEAR(steer[1]->GetValue(), -0.8f, 1e-3f);
        EXPECT_EQ(Script::Input::GetAxis(System::String::New("Steer")), steer[1]->GetValue());
        EXPECT_EQ(Script::Input::GetAxisRaw(System::String::New("Steer")), steer[1]->GetValue());
        EXPECT_NEAR(tie[1]->GetValue(), -tie[0]->GetValue(), 1e-6f);
        EXPECT_EQ(Script::Input::GetAxis(System::String::New("Tie")), tie[0]->GetValue());
        EXPECT_EQ(Script::Input::GetAxis(System::String::New("No Such Axis")), 0.0f);
        EXPECT_EQ(Script::Input::GetAxisRaw(System::String::New("")), 0.0f);
        EXPECT_FALSE(Script::Input::GetButtonDown(System::String::New("No Such Axis")));
    }, addAxes);
    if (!ran)
        return;
    EXPECT_TRUE(checked);
}

// The short open form opens the shell's keyboard plain (not secure, no alert, no placeholder);
// text typed into it reaches the handle, and a destroyed handle answers neutrally and changes
// nothing.
TEST_F(ScriptInput, KeyboardOpensTakesTypedTextAndIsInertOnceDestroyed)
{
    Ref<Script::TouchScreenKeyboard> keyboard;
    std::string seenText;
    bool destroyedChecked = false;
    const char* script = "6 text  more\n12 key return\n18 quit\n";
    const bool ran = Run(script, [&](uint64_t tick) {
        if (tick == 2)
        {
            keyboard = Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(
                System::String::New("start"), Script::TouchScreenKeyboardType::Default, false, false);
            KeyboardDelegate* shell = KeyboardDelegate::ExistingInstance();
            ASSERT_NE(shell, nullptr);
            EXPECT_FALSE(shell->field()->traits.secureTextEntry);
            EXPECT_EQ(shell->field()->traits.keyboardAppearance, 0);
            EXPECT_EQ(shell->field()->placeholder, "");
            EXPECT_EQ(Text(keyboard->get_text()), "start");
        }
        if (tick == 8)
        {
            EXPECT_TRUE(keyboard->get_active());
            EXPECT_FALSE(keyboard->get_done());
            seenText = Text(keyboard->get_text());
            keyboard->Destroy();
            EXPECT_EQ(Text(keyboard->get_text()), "");
            EXPECT_FALSE(keyboard->get_active());
            EXPECT_FALSE(keyboard->get_done());
            EXPECT_FALSE(keyboard->get_wasCanceled());
            keyboard->set_active(false);
            keyboard->set_text(System::String::New("ignored"));
            keyboard->Destroy();
        }
        if (tick == 10)
        {
            // The shell's keyboard is still up with the typed text.
            EXPECT_TRUE(KeyboardBridgeIsActive());
            EXPECT_EQ(KeyboardBridgeGetText(), "start more");
        }
        if (tick == 14)
        {
            destroyedChecked = true;
            EXPECT_TRUE(KeyboardBridgeIsDone());
            EXPECT_FALSE(keyboard->get_done());
            keyboard->set_active(true);
            EXPECT_FALSE(keyboard->get_active());
        }
        if (tick == 16)
        {
            EXPECT_FALSE(KeyboardBridgeIsActive());
        }
    });
    if (!ran)
        return;
    EXPECT_EQ(seenText, "start more");
    EXPECT_TRUE(destroyedChecked);
}

// The long form passes every flag and the placeholder on; the handle follows the shell's keyboard
// until its user cancels.
TEST_F(ScriptInput, KeyboardFlagsReachTheShellAndCancelIsSeen)
{
    Ref<Script::TouchScreenKeyboard> keyboard;
    bool cancelSeen = false;
    const bool ran = Run("8 quit\n", [&](uint64_t tick) {
        if (tick == 2)
        {
            keyboard = Script::TouchScreenKeyboard::TouchScreenKeyboardOpen(
                System::String::New("a"), Script::TouchScreenKeyboardType::NumberPad, false, false, true, true,
                System::String::New("hint"));
            KeyboardDelegate* shell = KeyboardDelegate::ExistingInstance();
            ASSERT_NE(shell, nullptr);
            EXPECT_TRUE(shell->field()->traits.secureTextEntry);
            EXPECT_EQ(shell->field()->traits.keyboardAppearance, 1);
            EXPECT_EQ(shell->field()->traits.keyboardType, 4);
            EXPECT_EQ(shell->field()->placeholder, "hint");
            EXPECT_TRUE(Script::TouchScreenKeyboard::TouchScreenKeyboardIsSupported());
        }
        if (tick == 4)
        {
            EXPECT_TRUE(keyboard->get_active());
            keyboard->set_text(System::String::New("typed by script"));
            EXPECT_EQ(KeyboardBridgeGetText(), "typed by script");
            // The user taps Cancel on the keyboard's toolbar.
            ASSERT_TRUE(KeyboardDelegate::ExistingInstance()->toolbarOfField()->TapItem(Mirel::Host::ToolbarItem::Cancel));
        }
        if (tick == 6)
        {
            cancelSeen = true;
            EXPECT_TRUE(keyboard->get_done());
            EXPECT_TRUE(keyboard->get_wasCanceled());
            EXPECT_FALSE(keyboard->get_active());
            EXPECT_EQ(Text(keyboard->get_text()), "a");
            keyboard->Destroy();
        }
    });
    if (!ran)
        return;
    EXPECT_TRUE(cancelSeen);
}

} // namespace
