// The scene utility components: the graphic that only catches raycasts (no triangles, white, a
// raycast target, taking the taps meant for what lies under it) and the marker whose presence
// switches the cloud sync on.
#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Levels/Scene/RaycastOnlyGraphic.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using SR::Ref;

class SceneUtilityTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// Whatever the builder held, the graphic leaves it empty, and it still answers raycasts.
TEST_F(SceneUtilityTest, TheRaycastOnlyGraphicDrawsNothingAndIsARaycastTarget)
{
    Ref<Game::RaycastOnlyGraphic> graphic = AddScript<Game::RaycastOnlyGraphic>(MakeGameObject("Catcher"));
    ASSERT_FALSE(graphic.IsNull());
    EXPECT_TRUE(graphic->get_raycastTarget());
    const ME::Color white = graphic->get_color();
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
    Ref<ME::UI::VertexHelper> builder = SR::New<ME::UI::VertexHelper>();
    for (int i = 0; i < 3; ++i)
        builder->AddVert(ME::Vector3{float(i), 0.0f, 0.0f}, ME::Color32{255, 255, 255, 255}, ME::Vector2{0.0f, 0.0f});
    builder->AddTriangle(0, 1, 2);
    graphic->OnPopulateMesh(builder);
    EXPECT_EQ(builder->get_currentVertCount(), 0);
    EXPECT_EQ(builder->get_currentIndexCount(), 0);
    TakeLog();
}

TEST_F(SceneUtilityTest, TheCloudSwitchIsPresentWhileItsObjectLives)
{
    EXPECT_FALSE(Game::CloudSyncSwitch::IsPresent());
    Ref<ME::GameObject> holder = MakeGameObject("CloudSwitch");
    AddScript<Game::CloudSyncSwitch>(holder);
    EXPECT_TRUE(Game::CloudSyncSwitch::IsPresent());
    ME::Object::DestroyImmediate(Ref<ME::Object>(holder.Get()), false);
    EXPECT_FALSE(Game::CloudSyncSwitch::IsPresent());
    TakeLog();
}
// A tap through the event system on an overlay canvas (1024 x 768, its graphic raycaster, drawn
// once so that the graphics have their depths): a button of 200 x 200 in the middle, and over it
// a full-screen raycast-only graphic, which takes the press, so the button never hears it. With the
// catcher no raycast target, or inactive, the same tap clicks the button.
class RaycastOnlyCanvasTest : public SceneUtilityTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        SceneUtilityTest::SetUp();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        InputTouchSource source;
        source.touchCount = [] { return static_cast<int32_t>(s_Touches.size()); };
        source.copyTouch = [](int32_t index, void* record) {
            if (index < 0 || index >= static_cast<int32_t>(s_Touches.size()))
                return false;
            std::memcpy(record, &s_Touches[static_cast<size_t>(index)], sizeof(ME::Touch));
            return true;
        };
        SetInputTouchSource(source);
        Ref<ME::GameObject> events = MakeGameObject("EventSystem");
        AddScript<ES::EventSystem>(events);
        AddScript<ES::StandaloneInputModule>(events);
        Ref<ME::RectTransform> canvas = MakeRect("Canvas");
        Ref<ME::Component> overlay = canvas->get_gameObject()->AddComponent(SR::TypeOf<ME::Canvas>());
        static_cast<UI::Canvas*>(FindObjectInInstanceIDMap(overlay->EngineObjectGetInstanceID()))
            ->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        AddScript<ME::UI::GraphicRaycaster>(canvas->get_gameObject());
        Ref<ME::RectTransform> button = MakeRect("Button", canvas, ME::Vector2{200.0f, 200.0f});
        AddScript<ME::UI::Image>(button->get_gameObject());
        m_Button = AddScript<ME::UI::Button>(button->get_gameObject());
        m_Button->get_onClick()->AddRuntimeListener(ME::EventAction::FromLambda([this] { ++m_Clicks; }));
        Ref<ME::RectTransform> catcher = MakeRect("Catcher", canvas, ME::Vector2{1024.0f, 768.0f});
        m_Catcher = AddScript<Game::RaycastOnlyGraphic>(catcher->get_gameObject());
        Step();
        TakeLog();
    }
    void TearDown() override
    {
        s_Touches.clear();
        SetInputTouchSource({});
        SceneUtilityTest::TearDown();
        ME::Canvas::SendWillRenderCanvases();
        // The graphics' shared worker mesh goes with the suite's device.
        if (ME::UI::Graphic::s_Mesh != nullptr)
            ME::Object::DestroyImmediate(ME::UI::Graphic::s_Mesh, false);
        ME::UI::Graphic::s_Mesh = nullptr;
        SetGfxDevice(nullptr);
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    // A rect under the parent when given, of the size and centred on it, with a canvas renderer.
    Ref<ME::RectTransform> MakeRect(const char* name, const Ref<ME::RectTransform>& parent = nullptr,
                                    ME::Vector2 size = ME::Vector2{0.0f, 0.0f})
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        m_Made.push_back(object.GetInstanceID());
        Ref<ME::RectTransform> rect =
            Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
        if (!parent.IsNull())
        {
            rect->SetParent(Ref<ME::Transform>(parent.Get()), false);
            rect->set_sizeDelta(size);
            rect->get_gameObject()->AddComponent(SR::TypeOf<ME::CanvasRenderer>());
        }
        return rect;
    }
    // One frame with this frame's touches, the canvases drawn after it.
    void Step()
    {
        m_Input->Update();
        Frame();
        m_Input->EndFrame();
        ME::Canvas::SendWillRenderCanvases();
        UI::PlaceRootCanvases();
        UI::UpdateCanvases();
    }
    void Tap(float x, float y)
    {
        for (const ME::TouchPhase phase : {ME::TouchPhase::Began, ME::TouchPhase::Ended})
        {
            ME::Touch touch{};
            touch.m_Phase = phase;
            touch.m_Position = ME::Vector2{x, y};
            s_Touches = {touch};
            Step();
        }
        s_Touches.clear();
        Step();
    }

    static inline std::vector<ME::Touch> s_Touches;
    RecordingGfxDevice m_Device;
    InputManager* m_Input = nullptr;
    Ref<ME::UI::Button> m_Button;
    Ref<Game::RaycastOnlyGraphic> m_Catcher;
    int m_Clicks = 0;
};

TEST_F(RaycastOnlyCanvasTest, TheCatcherTakesTheTapMeantForTheButtonUnderIt)
{
    Tap(512.0f, 384.0f);
    EXPECT_EQ(m_Clicks, 0) << "the catcher lies over the button";
    m_Catcher->set_raycastTarget(false);
    Step();
    Tap(512.0f, 384.0f);
    EXPECT_EQ(m_Clicks, 1) << "without the catcher's raycasts the button hears the tap";
    m_Catcher->set_raycastTarget(true);
    Step();
    Tap(512.0f, 384.0f);
    EXPECT_EQ(m_Clicks, 1);
    m_Catcher->get_gameObject()->SetActive(false);
    Step();
    Tap(512.0f, 384.0f);
    EXPECT_EQ(m_Clicks, 2) << "an inactive catcher takes nothing";
    TakeLog();
}
} // namespace
