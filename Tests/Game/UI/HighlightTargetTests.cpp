#include "Game/Levels/Flow/HighlightTargets.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

constexpr uint16_t kMainCameraTag = 5;

Ref<System::String> S(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The tutorial's registry on a root that also holds the camera of the canvas: orthographic over
// the 1024 x 768 screen, so that a world unit on the canvas's plane is a screen pixel.
class HighlightTargetTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_Root = MakeGameObject("Tutorial");
        m_Registry = AddScript<Game::TutorialRegistry>(m_Root);
    }

    Ref<ME::Camera> AddCamera(const Ref<ME::GameObject>& holder, Vector3 position, bool orthographic)
    {
        holder->get_transform()->set_position(position);
        Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
        camera->set_orthographic(orthographic);
        camera->set_orthographicSize(384.0f);
        return camera;
    }
    // An element of the given size under a parent scaled like a canvas, centred on the screen.
    Ref<ME::GameObject> MakeElement(const char* name, float scale, Vector2 rectSize)
    {
        Ref<ME::GameObject> canvas = MakeGameObject("Canvas", m_Root);
        canvas->get_transform()->set_localScale(Vector3{scale, scale, 1.0f});
        ::GameObject& made = CreateGameObject(name, "RectTransform", nullptr);
        m_Made.push_back(made.GetInstanceID());
        Ref<ME::GameObject> element = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made));
        element->get_transform()->SetParent(canvas->get_transform(), false);
        element->GetComponent<ME::RectTransform>()->set_sizeDelta(rectSize);
        element->get_transform()->set_position(Vector3{512.0f, 384.0f, 0.0f});
        return element;
    }

    Ref<ME::GameObject> m_Root;
    Ref<Game::TutorialRegistry> m_Registry;
};

void ExpectArea(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// A canvas target answers its screen position plus offset and its rectangle in screen pixels, the
// canvas's scale included; a size left at (0, 0) is taken on the first query and kept through a
// later resize, a size that was set is kept as set.
TEST_F(HighlightTargetTest, ACanvasTargetReportsItsRectangleInScreenPixels)
{
    AddCamera(m_Root, Vector3{512.0f, 384.0f, -10.0f}, true);
    struct Case
    {
        const char* name;
        float scale;
        Vector2 offset;
        Vector2 setSize;
        Vector2 expectedSize;
    };
    const Case cases[] = {
        {"plain", 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, {200.0f, 80.0f}},
        {"scaled canvas", 2.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, {400.0f, 160.0f}},
        {"half canvas with offset", 0.5f, {15.0f, -20.0f}, {0.0f, 0.0f}, {100.0f, 40.0f}},
        {"set size", 2.0f, {0.0f, 0.0f}, {50.0f, 30.0f}, {50.0f, 30.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> element = MakeElement("Play", c.scale, Vector2{200.0f, 80.0f});
        element->SetActive(false);
        Ref<Game::UiHighlightTarget> target = AddScript<Game::UiHighlightTarget>(element);
        target->offset = c.offset;
        target->size = c.setSize;
        element->SetActive(true);
        Frame();
        ASSERT_TRUE(target->get_Ready());
        Vector2 position{}, size{}, pointer{};
        target->GetScreenArea(position, size, pointer);
        ExpectArea(position, Vector2{512.0f + c.offset.x, 384.0f + c.offset.y}, "position");
        ExpectArea(size, c.expectedSize, "size");
        ExpectArea(pointer, Vector2{0.0f, 0.0f}, "pointer");

        element->GetComponent<ME::RectTransform>()->set_sizeDelta(Vector2{300.0f, 300.0f});
        target->GetScreenArea(position, size, pointer);
        ExpectArea(size, c.expectedSize, "after the resize");
        element->SetActive(false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// On an overlay canvas the element's world point is its screen point already: the target answers
// it as it stands, not through the scene's camera, wherever that looks.
TEST_F(HighlightTargetTest, AnOverlayCanvasTargetIsNotSeenThroughTheSceneCamera)
{
    AddCamera(m_Root, Vector3{-40.0f, 25.0f, -10.0f}, false);
    Ref<ME::GameObject> element = MakeElement("Drive", 1.0f, Vector2{170.0f, 72.0f});
    Ref<ME::GameObject> canvas = element->get_transform()->get_parent()->get_gameObject();
    Ref<ME::Canvas> overlay = SR::RefCast<ME::Canvas>(canvas->AddComponent(SR::TypeOf<ME::Canvas>()));
    static_cast<::UI::Canvas*>(ScriptingObjectGetNativePointer(overlay.GetObject()))
        ->SetRenderMode(int32_t(ME::RenderMode::ScreenSpaceOverlay));
    element->get_transform()->set_position(Vector3{860.0f, 40.0f, 0.0f});
    element->SetActive(false);
    Ref<Game::UiHighlightTarget> target = AddScript<Game::UiHighlightTarget>(element);
    element->SetActive(true);
    Frame();
    ASSERT_TRUE(target->get_Ready());
    Vector2 position{}, size{}, pointer{};
    target->GetScreenArea(position, size, pointer);
    ExpectArea(position, Vector2{860.0f, 40.0f}, "position");
    ExpectArea(size, Vector2{170.0f, 72.0f}, "size");
}

// An unnamed target registers under its object's name, a named one under its name; a disabled one
// is unregistered.
TEST_F(HighlightTargetTest, TargetsRegisterUnderTheirNameWhileEnabled)
{
    AddCamera(m_Root, Vector3{512.0f, 384.0f, -10.0f}, true);
    Ref<ME::GameObject> element = MakeElement("PlayButton", 1.0f, Vector2{10.0f, 10.0f});
    Ref<Game::UiHighlightTarget> unnamed = AddScript<Game::UiHighlightTarget>(element);
    Ref<ME::GameObject> other = MakeGameObject("Goal", m_Root);
    other->SetActive(false);
    Ref<Game::WorldHighlightTarget> named = AddScript<Game::WorldHighlightTarget>(other);
    named->targetName = S("flag");
    other->SetActive(true);
    Frame();
    EXPECT_EQ(m_Registry->Find(S("PlayButton")).Get(), static_cast<Game::TutorialTarget*>(unnamed.Get()));
    EXPECT_EQ(m_Registry->Find(S("flag")).Get(), static_cast<Game::TutorialTarget*>(named.Get()));
    EXPECT_TRUE(m_Registry->Find(S(Game::kHighlightTargetUnnamed)).IsNull());

    unnamed->Rename(S("Start"));
    EXPECT_TRUE(m_Registry->Find(S("PlayButton")).IsNull());
    EXPECT_EQ(m_Registry->Find(S("Start")).Get(), static_cast<Game::TutorialTarget*>(unnamed.Get()));
    other->SetActive(false);
    EXPECT_TRUE(m_Registry->Find(S("flag")).IsNull());
    EXPECT_FALSE(named->get_IsRegistered());
}

// A world target projects through the main camera plus the offset taken at declaration. A point
// behind the camera, whose projection is mirrored through the camera onto the screen, reports the
// off-screen position instead.
TEST_F(HighlightTargetTest, AWorldTargetBehindTheCameraIsOffScreen)
{
    Ref<ME::GameObject> rig = MakeGameObject("Main Camera");
    static_cast<::GameObject*>(FindObjectInInstanceIDMap(rig->EngineObjectGetInstanceID()))->SetTag(kMainCameraTag);
    Ref<ME::Camera> camera = AddCamera(rig, Vector3{0.0f, 0.0f, -10.0f}, false);
    Ref<ME::GameObject> thing = MakeGameObject("Thing", m_Root);
    thing->SetActive(false);
    Ref<Game::WorldHighlightTarget> target = AddScript<Game::WorldHighlightTarget>(thing);
    target->offset = Vector2{5.0f, 6.0f};
    target->size = Vector2{40.0f, 30.0f};
    thing->SetActive(true);
    Frame();
    target->offset = Vector2{100.0f, 100.0f};

    Vector2 position{}, size{}, pointer{};
    target->GetScreenArea(position, size, pointer);
    ExpectArea(position, Vector2{517.0f, 390.0f}, "in front, with the offset taken at declaration");
    ExpectArea(size, Vector2{40.0f, 30.0f}, "size");
    ExpectArea(pointer, Vector2{40.0f, 30.0f}, "the pointer is the size without a pointer offset");
    target->pointerOffset = Vector2{1.0f, 2.0f};

    const Vector3 behind{0.5f, 0.5f, -20.0f};
    const Vector3 mirrored = camera->WorldToScreenPoint(behind);
    ASSERT_LT(mirrored.z, 0.0f);
    ASSERT_TRUE(mirrored.x >= 0.0f && mirrored.x <= 1024.0f && mirrored.y >= 0.0f && mirrored.y <= 768.0f)
        << "the mirrored projection falls on the screen";
    thing->get_transform()->set_position(behind);
    target->GetScreenArea(position, size, pointer);
    const float off = Game::WorldHighlightTarget::kOffScreen;
    ExpectArea(position, Vector2{off, off}, "behind");
    ExpectArea(pointer, Vector2{1.0f, 2.0f}, "pointer offset");
}

} // namespace
