#include "Kits/Gestures/Classic/Input/TouchScreenGestures.h"
#include "Kits/KitClasses.h"
#include "Platform/Host/HostScript.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/PlayerHost/ScriptingHostServices.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/Classes/EngineShellFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The whole road on the headless shell: the host plays a script of touches into the main view,
// the shell's touch table publishes them, the engine hands them to Input.touches, and the classic
// kit's touch-screen source turns them into fingers, drags and the static events.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace ClassicGestures;
using SR::Ref;

std::string g_Trace;
float g_HeldTime = -1.0f;
float g_HeldExpected = -2.0f;

std::string Point(ME::Vector2 v)
{
    char text[48];
    std::snprintf(text, sizeof(text), "(%g,%g)", static_cast<double>(v.x), static_cast<double>(v.y));
    return text;
}

void RecordEvents()
{
    ZavodeRereriva::add_OnFingerDown(FingerDownEventHandler::FromLambda(
        [](int32_t i, ME::Vector2 p) { g_Trace += "FingerDown " + std::to_string(i) + Point(p) + ";"; }));
    ZavodeRereriva::add_OnFingerUp(FingerUpEventHandler::FromLambda([](int32_t i, ME::Vector2 p, float held) {
        g_HeldTime = held;
        g_HeldExpected = ME::Time::get_time() - ZavodeRereriva::GetFinger(i)->get_StartTime();
        g_Trace += "FingerUp " + std::to_string(i) + Point(p) + ";";
    }));
    ZavodeRereriva::add_OnDragBegin(DragBeginEventHandler::FromLambda(
        [](ME::Vector2 p, ME::Vector2 s) { g_Trace += "DragBegin " + Point(p) + Point(s) + ";"; }));
    ZavodeRereriva::add_OnDragMove(DragMoveEventHandler::FromLambda(
        [](ME::Vector2 p, ME::Vector2 d) { g_Trace += "DragMove " + Point(p) + Point(d) + ";"; }));
    ZavodeRereriva::add_OnDragEnd(
        DragEndEventHandler::FromLambda([](ME::Vector2 p) { g_Trace += "DragEnd " + Point(p) + ";"; }));
    ZavodeRereriva::add_OnFingerDragBegin(FingerDragBeginEventHandler::FromLambda(
        [](int32_t i, ME::Vector2 p, ME::Vector2 s) {
            g_Trace += "FingerDragBegin " + std::to_string(i) + Point(p) + Point(s) + ";";
        }));
    ZavodeRereriva::add_OnFingerDragMove(FingerDragMoveEventHandler::FromLambda(
        [](int32_t i, ME::Vector2 p, ME::Vector2 d) {
            g_Trace += "FingerDragMove " + std::to_string(i) + Point(p) + Point(d) + ";";
        }));
    ZavodeRereriva::add_OnFingerDragEnd(FingerDragEndEventHandler::FromLambda(
        [](int32_t i, ME::Vector2 p) { g_Trace += "FingerDragEnd " + std::to_string(i) + Point(p) + ";"; }));
}

void ClearEvents()
{
    ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
#define CLASSIC_GESTURE_CLEAR_EVENT(Name, Handler, Parameters, Arguments) ZavodeRereriva::Name.m_Handlers = nullptr;
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_CLEAR_EVENT)
#undef CLASSIC_GESTURE_CLEAR_EVENT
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

// The kit's classes in an assembly of the suite's own: the player data's first scene needs none of
// the game's, so the game's start-up stays out of the run.
void RegisterKitTestAssembly(SR::AssemblyImage* image)
{
    Kits::RegisterKitClasses(image);
}

class ClassicGestureShell : public EngineShell
{
protected:
    static void SetUpTestSuite()
    {
        static const bool registered = [] {
            InstallScriptingHostServices();
            ME::RegisterScriptAPIAssembly();
            SR::RuntimeApiRegisterAssembly("ClassicGestureShellTests.dll", &RegisterKitTestAssembly);
            return true;
        }();
        (void)registered;
    }

    void TearDown() override
    {
        if (m_Gestures.Get() != nullptr)
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Gestures.Get()), false);
        m_Gestures = nullptr;
        ClearEvents();
        EngineShell::TearDown();
    }

    // Launches on the script, puts the touch-screen source in the scene, then plays the script to
    // its quit. False (the test skipped) without EGL surfaceless.
    bool Run(const std::string& text)
    {
        std::string error;
        EXPECT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), m_HostScript, error)) << error;
        m_Script = &m_HostScript;
        {
            LogCapture quiet;
            Launch();
        }
        if (!m_HostStarted)
            return false;
        EXPECT_NE(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ClassicGestureShellTests.dll"), nullptr);
        m_Gestures = SR::New<ME::GameObject>(System::String::New("Gestures"));
        EXPECT_NE(m_Gestures->AddComponent(SR::TypeOf<TouchScreenGestures>()).Get(), nullptr);
        RecordEvents();
        LaunchedApplication application(controller);
        EXPECT_EQ(Mirel::Host::ApplicationMain(application), 0);
        return true;
    }

    Mirel::Host::HostScript m_HostScript;
    Ref<ME::GameObject> m_Gestures;
};

// A touch at (100, 200) pixels (the view is 640 x 480 points from the top left) dragged to
// (160, 200): the finger goes down, both drags begin at their tolerance from the touch-down point
// and move, the finger comes up with the time it was held, and the drags end in the update after.
TEST_F(ClassicGestureShell, ATouchDragThroughTheShellRaisesTheKitsEventsInOrder)
{
    g_Trace.clear();
    g_HeldTime = -1.0f;
    g_HeldExpected = -2.0f;
    const bool ran = Run("2 touch 0 began 100 280\n4 touch 0 moved 130 280\n6 touch 0 moved 160 280\n"
                         "10 touch 0 ended 160 280\n14 quit\n");
    if (!ran)
        return;
    EXPECT_EQ(g_Trace, "FingerDown 0(100,200);"
                       "DragBegin (130,200)(100,200);FingerDragBegin 0(130,200)(100,200);"
                       "DragMove (160,200)(30,0);FingerDragMove 0(160,200)(30,0);"
                       "FingerUp 0(160,200);"
                       "DragEnd (160,200);FingerDragEnd 0(160,200);");
    // The engine's time since the finger went down, on the engine's clock.
    EXPECT_GT(g_HeldTime, 0.0f);
    EXPECT_FLOAT_EQ(g_HeldTime, g_HeldExpected);
}

} // namespace
