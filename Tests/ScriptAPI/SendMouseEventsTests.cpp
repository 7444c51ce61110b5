/*
 * Runs the script-side mouse event pass against real cameras, box colliders and a GUI element, and
 * compares the exact sequence of messages it sends. Each test places objects carrying a probe
 * script, whose handlers append the object's name and the message to one shared list. The pass
 * helpers set up one frame of input, run the sender once and return what was heard. The sender
 * remembers hovered and pressed objects in static fields, so passes in a test build on one another
 * and their order is part of the test. Tear-down resets those fields before the objects they refer
 * to are destroyed.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Input/SendMouseEvents.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace send_mouse_events_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// Every mouse message a probe heard, as "object:message".
std::vector<std::string>& Heard()
{
    // One list for all probes, so messages to different objects keep their relative order. It is
    // returned by reference because callers also clear it.
    static std::vector<std::string> heard;
    return heard;
}
// Run after a message is noted, with the probe and the message.
std::function<void(ME::MonoBehaviour&, const std::string&)>& OnHeard()
{
    // Empty by default, which means no action; a test sets it to step in while a message is being
    // delivered.
    static std::function<void(ME::MonoBehaviour&, const std::string&)> action;
    return action;
}

// Each handler does nothing but pass its short name to Note, so a test's expected list reads as a
// plain record of the calls.
class MouseProbe : public ME::MonoBehaviour
{
    MIREL_CLASS(MouseProbe, ME::MonoBehaviour, "MouseTests", "MouseProbe")

public:
    void OnMouseDown() { Note("Down"); }
    void OnMouseDrag() { Note("Drag"); }
    void OnMouseUpAsButton() { Note("UpAsButton"); }
    void OnMouseUp() { Note("Up"); }
    void OnMouseEnter() { Note("Enter"); }
    void OnMouseOver() { Note("Over"); }
    void OnMouseExit() { Note("Exit"); }
    MIREL_METHOD(OnMouseDown)
    MIREL_METHOD(OnMouseDrag)
    MIREL_METHOD(OnMouseUpAsButton)
    MIREL_METHOD(OnMouseUp)
    MIREL_METHOD(OnMouseEnter)
    MIREL_METHOD(OnMouseOver)
    MIREL_METHOD(OnMouseExit)

private:
    // The message is recorded before the action runs, because reading the name needs a live game
    // object and the action may destroy it.
    void Note(const char* message)
    {
        Heard().push_back(get_gameObject()->get_name()->ToUTF8() + ":" + message);
        // Stays the last step: after an action that destroys the object, nothing more of this
        // probe is touched.
        if (OnHeard())
            OnHeard()(*this, message);
    }
};

// Called by the runtime with the image to fill, once it has been registered under the assembly's
// name in the suite's set-up.
void RegisterMouseTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<MouseProbe>(image);
}

// A screen element with a fixed rectangle, for the GUI slot.
class MouseTestElement : public GUIElement
{
    MIREL_DECLARE_OBJECT_CLASS(MouseTestElement, GUIElement, 325)

public:
    explicit MouseTestElement(MemoryLabel label) : GUIElement(label) {}
    // Draws nothing; the element matters only for the rectangle it reports.
    void RenderGUIElement(const Rectf&) override {}
    // The argument is ignored: the rectangle is taken as set, in the same pixels as the mouse
    // position.
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    Rectf rect{0.0f, 0.0f, 100.0f, 100.0f};
};

// Passes on only what the base class has. The rectangle is left out, so it is plain test state and
// no part of the element's serialized data.
template <class TransferFunction>
void MouseTestElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(MouseTestElement)

Object* ProduceElement(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(MouseTestElement, label, label);
}

// The physics manager and module, an 800 x 600 screen, an input manager the tests drive, a script
// manager that knows the probe, and cameras and boxes with probes placed by the tests.
class SendMouseEventsTest : public dynamicstest::PhysicsManagerFixture
{
protected:
    // The key state that stands for button 0; the helpers press the mouse through the same call
    // that sets keys.
    static constexpr int kMouse0 = 323;

    static void SetUpTestSuite()
    {
        // A static initialised by a lambda runs once per process, so repeating the suite does not
        // register the class and the assembly twice.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIMouseTests.dll", &RegisterMouseTestAssembly);
            AddClassRegistration(
                    MouseTestElement::kClassID,
                    [] {
                        AddClassRecord(MouseTestElement::kClassID, GUIElement::kClassID, "MouseTestElement",
                                       int32_t(sizeof(MouseTestElement)), &ProduceElement, false);
                    },
                    nullptr, nullptr, nullptr);
            // The environment has already built the registry and the message tables, but before
            // this element class was added. Both are built again here, the registry first, so that
            // the new class is included.
            InitializeClassRegistry();
            GetMessageHandler()->BuildTables();
            // The name has to match the one registered above, or there is nothing to open.
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIMouseTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }

    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // Remembers who installed the physics module, so that TearDown removes it only when this
        // set-up put it there.
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        CreateScreenManager();
        // Fixes the pixel positions used in the tests: with 800 x 600 the centre is (400, 300).
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        m_Scripts = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerMonoManager, m_Scripts);
        // Run once the manager is in its slot, so that it knows the probe class by the time
        // components are added.
        m_Scripts->RebuildClassIdTable();
        Heard().clear();
        OnHeard() = nullptr;
    }
    void TearDown() override
    {
        // Dropped before any object is destroyed, so a message sent during the tear-down cannot
        // run a test's action.
        OnHeard() = nullptr;
        // The passes' state goes with the objects it names.
        ME::SendMouseEvents::m_LastHit = nullptr;
        ME::SendMouseEvents::m_MouseDownHit = nullptr;
        ME::SendMouseEvents::m_CurrentHit = nullptr;
        ME::SendMouseEvents::m_Cameras = nullptr;
        PhysicsManagerFixture::TearDown();
        // Runs after the base fixture has destroyed the objects, to settle the changes this left
        // waiting in the registry.
        if (GUIElementRegistry* elements = GetGUIElementRegistry())
            elements->ApplyPendingChanges();
        // Script assets are not among the objects the tests place, so they are looked up by type.
        // They go while the script manager is still installed.
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(MonoScript::kClassID, made, false);
        for (Object* script : made)
            DestroySingleObject(script);
        // Both managers leave their global slot before being destroyed, so nothing can reach a
        // dead manager through it.
        SetGlobalManager(kManagerMonoManager, nullptr);
        DestroySingleObject(m_Scripts);
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        ReleaseScreenManager();
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
        Heard().clear();
    }

    static Ref<ME::GameObject> Twin(GameObject& gameObject)
    {
        return Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    }
    // A camera at (x, 0, 0) looking along +z.
    ::Camera& Eye(const char* name, float x, float depth)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransform().SetPosition(Vector3f(x, 0.0f, 0.0f));
        ::Camera& camera = *static_cast<::Camera*>(AddComponent(gameObject, ::Camera::kClassID));
        // Among cameras covering the same pixel, the one with the greater depth counts as the
        // topmost.
        camera.SetDepth(depth);
        return camera;
    }
    // A unit box with a probe at (x, y, 5).
    GameObject& Box(const char* name, float x, float y = 0.0f)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransform().SetPosition(Vector3f(x, y, 5.0f));
        // With size 1 the box reaches half a unit each way: one placed at x = -1 covers -1.5 to
        // -0.5, leaving a gap to its neighbour at x = 1.
        static_cast<BoxCollider&>(*AddComponent(gameObject, BoxCollider::kClassID)).SetSize(Vector3f(1, 1, 1));
        Probe(gameObject);
        return gameObject;
    }
    void Probe(GameObject& gameObject)
    {
        ASSERT_FALSE(SR::RefCast<MouseProbe>(Twin(gameObject)->AddComponent(SR::TypeOf<MouseProbe>())).IsNull());
        // The probe was added after the object was made, so the object has to work out anew which
        // messages it handles.
        gameObject.UpdateSupportedMessages();
    }
    // One pass with the pointer at the screen point of a world position (or a pixel) and button 0
    // as given; what the probes heard in it.
    std::vector<std::string> Pass(const ::Camera& camera, const Vector3f& world, bool button)
    {
        // The camera only turns the world position into a pixel; the pass itself still considers
        // every camera.
        const Vector3f screen = camera.WorldToScreenPoint(world);
        return PassAt(screen.x, screen.y, button);
    }
    // The order of the input calls is what makes presses work. Ending the last frame first clears
    // its press and release edges, so the button held over two passes counts as pressed in the
    // first and merely held in the second: Down, then Drag.
    std::vector<std::string> PassAt(float x, float y, bool button)
    {
        m_Input->EndFrame();
        m_Input->SetMousePosition(InputVector2{x, y});
        m_Input->SetKeyState(kMouse0, button);
        m_Input->Update();
        // Cleared right before the sender runs, so the result holds this pass alone. It is
        // returned as a copy and later passes do not alter it.
        Heard().clear();
        ME::SendMouseEvents::DoSendMouseEvents(1);
        return Heard();
    }
    using Heard_t = std::vector<std::string>;

    bool m_InstalledModule = false;
    InputManager* m_Input = nullptr;
    MonoManager* m_Scripts = nullptr;
};

TEST_F(SendMouseEventsTest, MessagesArriveInOrderOnTheObjectUnderThePointer)
{
    ::Camera& eye = Eye("Eye", 0.0f, 0.0f);
    Box("A", -1.0f);
    Box("B", 1.0f);
    // The third point is 2 units up, well above boxes that end at 0.5, so a pass there hits
    // nothing.
    const Vector3f a(-1.0f, 0.0f, 5.0f), b(1.0f, 0.0f, 5.0f), nowhere(0.0f, 2.0f, 5.0f);

    // Press and release over the same object.
    EXPECT_EQ(Pass(eye, a, false), (Heard_t{"A:Enter", "A:Over"}));
    // Button messages come before hover messages within a pass, and Enter is not repeated while
    // the pointer stays on the object.
    EXPECT_EQ(Pass(eye, a, true), (Heard_t{"A:Down", "A:Over"}));
    EXPECT_EQ(Pass(eye, a, true), (Heard_t{"A:Drag", "A:Over"}));
    EXPECT_EQ(Pass(eye, a, false), (Heard_t{"A:UpAsButton", "A:Up", "A:Over"}));
    EXPECT_EQ(Pass(eye, nowhere, false), (Heard_t{"A:Exit"}));
    // Exit is sent once, on leaving; a second pass over nothing is silent.
    EXPECT_EQ(Pass(eye, nowhere, false), Heard_t{});

    // Press over A, drag onto B, release over B: no up-as-button, and B is hovered meanwhile.
    Pass(eye, a, false);
    EXPECT_EQ(Pass(eye, a, true), (Heard_t{"A:Down", "A:Over"}));
    // The drag stays with A, which took the press, while hovering moves on to B; leaving the old
    // object is reported before entering the new one.
    EXPECT_EQ(Pass(eye, b, true), (Heard_t{"A:Drag", "A:Exit", "B:Enter", "B:Over"}));
    EXPECT_EQ(Pass(eye, b, true), (Heard_t{"A:Drag", "B:Over"}));
    EXPECT_EQ(Pass(eye, b, false), (Heard_t{"A:Up", "B:Over"}));

    // The GUI took the mouse: hovering ends, a press in progress goes on without its button.
    EXPECT_EQ(Pass(eye, a, true), (Heard_t{"A:Down", "B:Exit", "A:Enter", "A:Over"}));
    // Holds for one pass only, which is why it is called again before the next one; the pass after
    // that finds A again.
    ME::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Pass(eye, a, true), (Heard_t{"A:Drag", "A:Exit"}));
    ME::SendMouseEvents::SetMouseMoved();
    // The release ends the press with Up alone, since no object counts as under the pointer in
    // this pass.
    EXPECT_EQ(Pass(eye, a, false), (Heard_t{"A:Up"}));
    EXPECT_EQ(Pass(eye, a, false), (Heard_t{"A:Enter", "A:Over"}));

    // The rectangle's left and bottom edges are inside, its right and top edges outside.
    Pass(eye, nowhere, false);
    Box("Corner", 0.0f);
    EXPECT_EQ(PassAt(400.0f, 300.0f, false), (Heard_t{"Corner:Enter", "Corner:Over"}));
    eye.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    // The halved viewport covers x from 0 to 400 and y from 0 to 300. The point (400, 150) is
    // halfway up but exactly on the right edge, so the camera no longer takes it.
    EXPECT_EQ(PassAt(400.0f, 150.0f, false), (Heard_t{"Corner:Exit"}));
}

TEST_F(SendMouseEventsTest, TheTopmostCameraTakesTheHitAndAClearingCameraHidesWhatItMisses)
{
    ::Camera& low = Eye("Low", 0.0f, 0.0f);
    ::Camera& high = Eye("High", 100.0f, 1.0f);
    // The cameras stand 100 units apart, each with a box straight ahead. One pixel therefore lies
    // over both boxes, and only camera order decides which is hit.
    Box("Seen by low", 0.0f);
    Box("Seen by high", 100.0f);
    const Vector3f centre(0.0f, 0.0f, 5.0f);
    EXPECT_EQ(Pass(low, centre, false), (Heard_t{"Seen by high:Enter", "Seen by high:Over"}));

    // The higher camera sees nothing now: clearing only depth, it leaves the lower hit.
    high.SetCullingMask(0);
    high.SetClearFlags(3);
    EXPECT_EQ(Pass(low, centre, false), (Heard_t{"Seen by high:Exit", "Seen by low:Enter", "Seen by low:Over"}));
    // Clearing colour, it hides it.
    high.SetClearFlags(2);
    EXPECT_EQ(Pass(low, centre, false), (Heard_t{"Seen by low:Exit"}));
}

TEST_F(SendMouseEventsTest, AGUIElementInFrontTakesItsOwnSlotBesideThePhysicsHit)
{
    ::Camera& eye = Eye("Eye", 0.0f, 0.0f);
    // The layer on the camera is what lets it find GUI elements; the box is found through physics.
    AddComponent(eye.GetGameObject(), GUILayer::kClassID);
    Box("Box", 0.0f);
    GameObject& label = NewGameObject("Label");
    MouseTestElement& element = *static_cast<MouseTestElement*>(AddComponent(label, MouseTestElement::kClassID));
    element.rect = Rectf(350.0f, 250.0f, 100.0f, 100.0f);
    Probe(label);
    // New elements wait in the registry until changes are applied, and no frame loop runs here to
    // do it.
    GetGUIElementRegistry()->ApplyPendingChanges();
    // The pixel lies inside the rectangle, which spans 350 to 450 by 250 to 350, and also over the
    // box. Each slot runs its whole sequence in turn, so all of the label's messages precede the
    // box's.
    EXPECT_EQ(PassAt(400.0f, 300.0f, true), (Heard_t{"Label:Down", "Label:Enter", "Label:Over", "Box:Down", "Box:Enter", "Box:Over"}));
    // Off the element, on the box still.
    EXPECT_EQ(PassAt(401.0f, 301.0f, false), (Heard_t{"Label:UpAsButton", "Label:Up", "Label:Over", "Box:UpAsButton", "Box:Up", "Box:Over"}));
    element.rect = Rectf(0.0f, 0.0f, 10.0f, 10.0f);
    // The moved rectangle ends at 10 in both directions, so the label is left while the box stays
    // hovered; neither slot disturbs the other.
    EXPECT_EQ(PassAt(400.0f, 300.0f, false), (Heard_t{"Label:Exit", "Box:Over"}));
}

TEST_F(SendMouseEventsTest, AnObjectDestroyedInItsMouseDownHearsNothingMore)
{
    ::Camera& eye = Eye("Eye", 0.0f, 0.0f);
    GameObject& doomed = Box("Doomed", 0.0f);
    // Taken off the fixture's list because the handler destroys the object in the middle of the
    // test, and the pointer would dangle there.
    gameObjects.erase(std::find(gameObjects.begin(), gameObjects.end(), &doomed));
    OnHeard() = [](ME::MonoBehaviour& probe, const std::string& message) {
        // Only the press triggers the destruction; the Enter and Over of the first pass must leave
        // the object alive so that it can be pressed.
        if (message == "Down")
            ME::Object::DestroyImmediate(Ref<ME::Object>(probe.get_gameObject()), false);
    };
    const Vector3f centre(0.0f, 0.0f, 5.0f);
    EXPECT_EQ(Pass(eye, centre, false), (Heard_t{"Doomed:Enter", "Doomed:Over"}));
    // No over after the down, no exception, and nothing later: no drag, up or exit.
    EXPECT_EQ(Pass(eye, centre, true), (Heard_t{"Doomed:Down"}));
    EXPECT_EQ(Pass(eye, centre, true), Heard_t{});
    EXPECT_EQ(Pass(eye, centre, false), Heard_t{});
}
} // namespace
} // namespace send_mouse_events_test
