/*
 * Sends a fake touch through the input manager and the event system into a scroll view, then
 * checks both the content's position and the drawn pixels. SetUp installs an input manager whose
 * touch source reads the list behind Touches. Each Finger call fills that list and runs one whole
 * frame, and RedRows finds the mark in the read-back. TearDown undoes the input setup before the
 * base scene stops.
 */
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/UI/Controls/DefaultControlFactory.h"
#include "ScriptAPI/UI/Controls/ScrollRect.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/UI/UICanvasGLESScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

// A scroll view made by the control factory on an overlay canvas of 400 x 400 at scale 1, drawn
// headless on the real device: a finger that has begun dragging it moves it on by 50 units, and
// the read-back shows a red mark in its content 50 pixels higher, still inside the masked view.

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using SR::Ref;

constexpr int32_t kSize = 400;

// A static list, since the touch source's lambdas capture nothing and still have to reach what
// Finger writes.
std::vector<ME::Touch>& Touches()
{
    static std::vector<ME::Touch> touches;
    return touches;
}

class ScrollViewGLESTests : public UICanvasGLESScene
{
protected:
    ScrollViewGLESTests() : UICanvasGLESScene(kSize, kSize) {}
    static void SetUpTestSuite() { StartScreenSuite(kSize, kSize); }
    static void TearDownTestSuite() { StopScreenSuite(); }

    void SetUp() override
    {
        if (!StartScene(3, kSize, kSize, kDeviceViewport))
            return;

        Touches().clear();
        m_Input =
            static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        InputTouchSource source;
        source.touchCount = [] { return static_cast<int32_t>(Touches().size()); };
        // Copies sizeof(ME::Touch) raw bytes, so the record behind the pointer must be at least
        // that large. An index outside the list writes nothing and returns false.
        source.copyTouch = [](int32_t index, void* record) {
            if (index < 0 || index >= static_cast<int32_t>(Touches().size()))
                return false;
            std::memcpy(record, &Touches()[static_cast<size_t>(index)], sizeof(ME::Touch));
            return true;
        };
        SetInputTouchSource(source);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The event system object goes first, while the input manager and the touch source
            // still exist. The source and the global pointer are cleared before m_Input is
            // destroyed, so that the manager table does not hold a destroyed object.
            if (m_SystemObject)
                ME::Object::DestroyImmediate(m_SystemObject, false);
            m_SystemObject = nullptr;
            StopCanvases();
            SetInputTouchSource({});
            SetGlobalManager(kManagerInputManager, nullptr);
            DestroySingleObject(m_Input);
            m_Input = nullptr;
            Touches().clear();
        }
        StopScene();
    }

    // One frame of 1/60 s with finger 0 in that phase at (x, y), or with no finger.
    void Finger(ME::TouchPhase phase, float x, float y)
    {
        Touches().clear();
        ME::Touch touch{};
        touch.m_FingerId = 0;
        touch.m_Phase = phase;
        touch.m_Position = ME::Vector2{x, y};
        Touches().push_back(touch);
        // Update takes in the touch before the frame runs, so the event system sees it in that
        // same frame; EndFrame then closes the input frame. Clearing the list afterwards keeps the
        // touch from lasting into a later frame.
        m_Input->Update();
        m_Frames.Frame(1.0 / 60.0);
        m_Input->EndFrame();
        Touches().clear();
    }

    // The canvases drawn and read back: the rows, from the bottom, in which column x is red.
    std::vector<int32_t> RedRows(int32_t x)
    {
        const std::vector<uint8_t> pixels = DrawCanvases(ColorRGBAf(0, 0, 0, 1));
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < kSize; ++y)
        {
            const std::array<int32_t, 4> p = PixelAt(pixels, kSize, x, y);
            // Margins rather than pure 255, 0, 0 allow for small differences in the drawn colour.
            // Rows are added in rising order, so front is the mark's lowest row and back its
            // highest.
            if (p[0] > 200 && p[1] < 60 && p[2] < 60)
                rows.push_back(y);
        }
        return rows;
    }

    Ref<ME::GameObject> m_SystemObject;
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(ScrollViewGLESTests, AScrollViewDraggedBy50UnitsShowsItsContent50PixelsHigher)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    Ref<ME::Material> material = ScriptMaterial(*shader);
    InstallWhiteTexture();

    MakeOverlayCanvas();
    auto* rootTwin = static_cast<ME::GameObject*>(ObjectToScriptingObject(m_Root));
    // Without a raycaster on the canvas a touch would find no graphic and the drag would not reach
    // the view.
    rootTwin->AddComponent(SR::TypeOf<ME::UI::GraphicRaycaster>());

    m_SystemObject = SR::New<ME::GameObject>(System::String::New("EventSystem"));
    m_SystemObject->AddComponent(SR::TypeOf<ES::EventSystem>());
    m_SystemObject->AddComponent(SR::TypeOf<ES::StandaloneInputModule>());

    // The view spans screen 100 ... 300 both ways; a red mark 120 units below the content's top.
    Ref<ME::GameObject> view =
        ME::UI::DefaultControlFactory::CreateScrollView(ME::UI::DefaultControlFactory::Resources{});
    ME::UI::DefaultControlFactory::AttachToParent(view, Ref<ME::GameObject>(rootTwin));
    Ref<ME::UI::ScrollRect> scroll = view->GetComponent<ME::UI::ScrollRect>();
    // With inertia off the content stays just where the finger put it, so an exact distance can be
    // expected.
    scroll->set_inertia(false);
    Ref<ME::GameObject> mark = ME::UI::DefaultControlFactory::CreateImage();
    ME::UI::DefaultControlFactory::AttachToParent(mark, scroll->get_content()->get_gameObject());
    Ref<ME::RectTransform> markRect = mark->GetComponent<ME::RectTransform>();
    markRect->set_anchorMin(ME::Vector2{0.5f, 1.0f});
    markRect->set_anchorMax(ME::Vector2{0.5f, 1.0f});
    markRect->set_pivot(ME::Vector2{0.5f, 1.0f});
    markRect->set_anchoredPosition(ME::Vector2{0.0f, -120.0f});
    markRect->set_sizeDelta(ME::Vector2{40.0f, 20.0f});
    mark->GetComponent<ME::UI::Image>()->set_color(ME::Color{1.0f, 0.0f, 0.0f, 1.0f});
    // This runs after the mark is attached, so the mark gets the loaded shader's material along
    // with the view's own graphics.
    auto graphics = view->GetComponentsInChildren<ME::UI::Graphic>(true);
    for (int32_t i = 0; i < graphics->GetLength(); ++i)
        (*graphics)[i]->set_material(material);

    m_Frames.Frame(1.0 / 60.0);
    // Column 190 crosses the 40 wide mark. The rows at rest serve as the reference, so the test
    // does not depend on where exactly the mark lies.
    const std::vector<int32_t> before = RedRows(190);
    ASSERT_FALSE(before.empty()) << "the mark shows";

    // The drag begins 10 units up, then the finger goes on 50 units further and stays down.
    Finger(ME::TouchPhase::Began, 190, 150);
    Finger(ME::TouchPhase::Moved, 190, 160);
    Finger(ME::TouchPhase::Moved, 190, 185);
    Finger(ME::TouchPhase::Moved, 190, 210);
    Finger(ME::TouchPhase::Stationary, 190, 210);
    // The drag counts from y 160, where it began, not from the touch down at 150: 210 - 160 = 50.
    EXPECT_NEAR(scroll->get_content()->get_anchoredPosition().y, 50.0f, 1e-3f);

    const std::vector<int32_t> after = RedRows(190);
    ASSERT_FALSE(after.empty()) << "the mark still shows";
    // Both ends move by 50 and the row count stays equal, so the whole mark shifted and the mask
    // cut nothing off.
    EXPECT_EQ(after.front() - before.front(), 50);
    EXPECT_EQ(after.back() - before.back(), 50);
    EXPECT_EQ(after.size(), before.size());
}
