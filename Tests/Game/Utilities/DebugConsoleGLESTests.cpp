#include "Game/Utilities/DebugOverlay.h"
#include "Game/Utilities/DebugTools/DebugConsole.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Text/Font.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/IMGUIGLESScene.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The console window drawn on the real OpenGL ES device with the player data's default skin and
// read back: with an overlay that enables the tools, the main view's panel covers its rectangle
// and the column of buttons stands at the right, the gaps between the buttons keeping the clear
// colour; without one the frame stays clear.
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

class DebugConsoleGLES : public IMGUIGLESScene
{
protected:
    DebugConsoleGLES() : IMGUIGLESScene(kWidth, kHeight) {}
    static void SetUpTestSuite()
    {
        StartScreenSuite(kWidth, kHeight);
        camera_effect_gles::StartSuite();
    }
    static void TearDownTestSuite()
    {
        camera_effect_gles::StopSuite();
        StopScreenSuite();
    }
    // The console's awake reads the time, the tags and the quality levels.
    void StartSceneManagers() override
    {
        m_Frames.Start();
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
    }
    void StopSceneManagers() override
    {
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        m_Frames.Stop();
    }
    void TearDown() override
    {
        for (int32_t id : m_Objects)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        IMGUIGLESScene::TearDown();
    }

    Ref<ME::GameObject> MakeObject(const char* name)
    {
        Ref<ME::GameObject> made(SR::New<ME::GameObject>(System::String::New(name)));
        m_Objects.push_back(made->EngineObjectGetInstanceID());
        return made;
    }
    template <class Script>
    Ref<Script> Add(const Ref<ME::GameObject>& gameObject)
    {
        return SR::RefCast<Script>(gameObject->AddComponent(SR::TypeOf<Script>()));
    }

    // A console over no tags, awake, beside an overlay that enables the tools when given.
    Ref<Game::DebugConsole> MakeConsole(bool overlay)
    {
        if (overlay)
            Add<Game::DebugOverlay>(MakeObject("Overlay"))->forceEnabled = true;
        Ref<ME::GameObject> host = MakeObject("Console");
        host->SetActive(false);
        Ref<Game::DebugConsole> console = Add<Game::DebugConsole>(host);
        console->tags = Game::DebugConsole::TagList::New();
        host->SetActive(true);
        m_Frames.Frame(1.0 / 60.0);
        m_Frames.Frame(1.0 / 60.0);
        return console;
    }

    // A layout and a repaint of the console's GUI over a cleared frame; the frame read back.
    std::vector<uint8_t> DrawFrame(const Ref<Game::DebugConsole>& console)
    {
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        for (const int32_t type : {kEventLayout, kEventRepaint})
        {
            ME::Event::Internal_MakeMasterEventCurrent(0);
            GUIState& state = GetGUIStateForDisplay(0);
            InputEvent& event = state.GetEvent();
            InitInputEvent(event, 0);
            event.SetType(type);
            event.mousePosition = Vector2f(-100.0f, -100.0f);
            state.m_Clip.Reset(event);
            BeginGUIObject(state, m_Object);
            ME::GUIUtility::BeginGUI(1, 4242, 1);
            console->OnGUI();
            ME::GUIUtility::EndGUI(1);
            EndGUIObject(state);
        }
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    }

    HandDrivenFrames m_Frames;
    TagManager* m_Tags = nullptr;
    QualitySettings* m_Quality = nullptr;
    ObjectGUIState m_Object;
    std::vector<int32_t> m_Objects;
};

TEST_F(DebugConsoleGLES, TheWindowCoversItsRectangleAndLeavesTheRestClear)
{
    if (m_Device == nullptr)
        return;
    Ref<ME::GUISkin> skin = ME::TypedResults::CastTo<ME::GUISkin>(ME::GUIUtility::Internal_GetDefaultSkin(1));
    ASSERT_FALSE(skin.IsNull());
    ASSERT_FALSE(skin->get_font().IsNull());
    SetDefaultGUIStyleFont(skin->get_font()->EngineObjectGetInstanceID());

    for (const bool overlay : {true, false})
    {
        SCOPED_TRACE(overlay ? "overlay" : "no overlay");
        Ref<Game::DebugConsole> console = MakeConsole(overlay);
        const std::vector<uint8_t> pixels = DrawFrame(console);
        ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight * 4));
        const auto lit = [&](int32_t x, int32_t y) {
            const std::array<int32_t, 4> p = PixelAt(pixels, kWidth, x, kHeight - 1 - y);
            return std::max({p[0], p[1], p[2]}) > 0;
        };
        // The main view, 0.9 of the width: the panel's grey under every pixel, text or not.
        const int32_t mainWidth = kWidth * 9 / 10;
        int32_t clearInMain = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < mainWidth; ++x)
                clearInMain += lit(x, y) ? 0 : 1;
        EXPECT_EQ(clearInMain, overlay ? 0 : mainWidth * kHeight);
        // The right-hand column, h = 0.1 H high a button: the close button at y 0, the see-through
        // toggle at (h + 2) + 20, to top at 2 (h + 2) + 60, to end at 3 (h + 2) + 60.
        const int32_t h = kHeight / 10;
        const int32_t x = mainWidth + (kWidth - mainWidth) / 2;
        for (const int32_t buttonTop : {0, (h + 2) + 20, 2 * (h + 2) + 60, 3 * (h + 2) + 60})
            EXPECT_EQ(lit(x, buttonTop + h / 2), overlay) << "button at " << buttonTop;
        for (const int32_t gap : {h + 6, (h + 2) + 20 + h + 10, 3 * (h + 2) + 60 + h + 3})
            EXPECT_FALSE(lit(x, gap)) << "gap at " << gap;
        for (int32_t id : m_Objects)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        m_Objects.clear();
    }
}
} // namespace
