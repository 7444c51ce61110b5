#include "Game/Utilities/DebugOverlay.h"
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/DebugTools/CheatPanel.h"
#include "Game/Levels/DebugTools/LevelStateSwitch.h"
#include "Game/Utilities/DebugTools/DebugBehaviours.h"
#include "Game/Utilities/DebugTools/DebugConsole.h"
#include "Platform/Host/HostScreen.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Touch.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace debug_console_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr const char* kTag = "Console";
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 600;

// One command with one parameter, as the game marks them.
class Winch final : public ME::MonoBehaviour
{
    MIREL_CLASS(Winch, ME::MonoBehaviour, "DebugConsoleTests", "Winch")
    int32_t Pull(int32_t turns)
    {
        pulled += turns;
        return pulled;
    }
    MIREL_METHOD_ATTRIBUTES(Pull, Game::ConsoleCommand<>)
    MIREL_PARAMETER(Pull, 0, "turns")
    MIREL_FIELD_F(int32_t, pulled, SR::kFieldPublic, Game::ConsoleWatch<>) = 0;
};

void RegisterConsoleWindowClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Winch>(image);
}

Ref<System::String> S(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The framework's headless engine with the GUI module, a fixed-width text measure, a skin of the
// test's own, a tag for the console and a screen of 235 DPI.
class DebugConsoleTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("DebugConsoleTests.dll", &RegisterConsoleWindowClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(kWidth, kHeight);
        m_Screen.userData = this;
        m_Screen.getWidth = [](void*) { return kWidth; };
        m_Screen.getHeight = [](void*) { return kHeight; };
        m_Screen.getDPI = [](void*) { return 235.0f; };
        m_Screen.isIdleTimerEnabled = [](void*) { return true; };
        m_Screen.setIdleTimerEnabled = [](void*, bool) {};
        m_Screen.requestSize = [](void*, int32_t, int32_t) {};
        m_Screen.getOrientation = [](void*) { return 3; };
        m_Screen.requestOrientation = [](void*, int32_t) {};
        m_Screen.attemptRotationToDeviceOrientation = [](void*) {};
        Mirel::Host::SetScreenCallbacks(&m_Screen);
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, kTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Quality = static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        SetGUIStyleMedia(&m_Media);
        ME::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
        m_Skin->Apply();
    }
    void TearDown() override
    {
        ME::GUIUtility::set_hotControl(0);
        if (!m_Skin.IsNull())
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Skin.Get()), false);
        GetGUIState().m_KeyboardControl = 0;
        SetGUIStyleMedia(nullptr);
        if (m_OwnModule)
            DestroyIMGUIModule();
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        SetGlobalManager(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
    }

    void Pass(int32_t type, Vector2f mouse, const std::function<void()>& body)
    {
        GUIState& state = GetGUIState();
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        state.m_Clip.Reset(event);
        BeginGUIObject(state, m_Object);
        try
        {
            ME::GUIUtility::BeginGUI(0, 7001, 1);
            ME::GUI::set_skin(m_Skin);
            body();
            ME::GUIUtility::EndGUI(1);
        }
        catch (...)
        {
            EndGUIObject(state);
            throw;
        }
        EndGUIObject(state);
    }
    void Draw(const std::function<void()>& body)
    {
        Pass(kEventLayout, {}, body);
        Pass(kEventRepaint, {}, body);
    }
    void Click(Vector2f at, const std::function<void()>& body)
    {
        Pass(kEventLayout, at, body);
        Pass(kEventMouseDown, at, body);
        Pass(kEventLayout, at, body);
        Pass(kEventMouseUp, at, body);
    }

    // A console over the tag, awake (and so hidden), and an overlay that enables the tools when
    // asked to.
    Ref<Game::DebugConsole> MakeConsole(bool overlay, bool forceEnabled)
    {
        if (overlay)
        {
            Ref<Game::DebugOverlay> made = AddScript<Game::DebugOverlay>(MakeGameObject("Overlay"));
            made->forceEnabled = forceEnabled;
        }
        Ref<ME::GameObject> host = MakeGameObject("Console");
        host->SetActive(false);
        Ref<Game::DebugConsole> console = AddScript<Game::DebugConsole>(host);
        console->tags = Game::DebugConsole::TagList::New();
        console->tags->Add(S(kTag));
        host->SetActive(true);
        Frames(2);
        return console;
    }

    Mirel::Host::ScreenCallbacks m_Screen{};
    TagManager* m_Tags = nullptr;
    QualitySettings* m_Quality = nullptr;
    ScriptGUITesting::MonospaceMedia m_Media;
    ObjectGUIState m_Object;
    Ref<ME::GUISkin> m_Skin;
    bool m_OwnModule = false;
};

// Without an overlay that forces the tools on, the window draws nothing and builds nothing.
TEST_F(DebugConsoleTest, NothingDrawsUnlessAnOverlayEnablesTheTools)
{
    for (bool overlay : {false, true})
    {
        Ref<Game::DebugConsole> console = MakeConsole(overlay, false);
        EXPECT_FALSE(console->get_enabled()); // hidden after its awake
        m_Media.textsDrawn = 0;
        Draw([&] { console->OnGUI(); });
        EXPECT_EQ(m_Media.textsDrawn, 0) << overlay;
        EXPECT_FALSE(console->stylesBuilt) << overlay;
        ME::Object::DestroyImmediate(Ref<ME::Object>(console->get_gameObject().Get()), false);
    }
}

// At 235 DPI the sizes double; the window's styles take them, and see-through gives backgrounds
// alpha 0.3 and texts about 0.632, opaque 1 to both.
TEST_F(DebugConsoleTest, StylesFollowTheScaleAndTheSeeThroughToggle)
{
    Ref<Game::DebugConsole> console = MakeConsole(true, true);
    EXPECT_FLOAT_EQ(Game::GuiScale::RowHeight(), 40.0f);
    EXPECT_FLOAT_EQ(Game::GuiScale::ButtonHeight(), 60.0f);
    Draw([&] { console->OnGUI(); });
    ASSERT_TRUE(console->stylesBuilt);
    EXPECT_GT(m_Media.textsDrawn, 0);
    EXPECT_EQ(Game::DebugConsole::buttonStyle.Get()->get_fontSize(), 24);
    EXPECT_EQ(console->headerStyle->get_fontSize(), 30);
    EXPECT_EQ(console->screenWidth, kWidth);

    struct Case
    {
        float opacity;
        float textAlpha;
    };
    for (const Case& c : {Case{0.3f, 0.632f}, Case{1.0f, 1.0f}})
    {
        console->opacity = c.opacity;
        // Styles come from the skin, which only a GUI pass may ask for.
        Pass(kEventLayout, {}, [&] { console->BuildStyles(); });
        EXPECT_NEAR(console->headerStyle->get_normal()->get_textColor().a, c.textAlpha, 1e-3f) << c.opacity;
        EXPECT_NEAR(Game::DebugConsole::messageStyle.Get()->get_normal()->get_textColor().a, c.textAlpha, 1e-3f);
        EXPECT_NEAR(console->panelBackStyle->get_normal()->get_background()->GetPixel(0, 0).a, c.opacity, 1e-2f);
    }
    EXPECT_EQ(Game::DebugConsole::TextAlpha(0.0f), 0.0f);

    // The see-through button of the right-hand column: 0.1 W wide, at y (h + 2) + 20.
    const float w = 0.1f * kWidth;
    const float h = 0.1f * kHeight;
    Click(Vector2f(kWidth - w / 2.0f, h + 2.0f + 20.0f + h / 2.0f), [&] { console->OnGUI(); });
    EXPECT_FLOAT_EQ(console->opacity, 0.3f);
    EXPECT_NEAR(console->headerStyle->get_normal()->get_textColor().a, 0.632f, 1e-3f);
}

// A press on a command's button runs it with the text of its parameter field, and the result's
// text is kept; the watch shows the value read from the component.
TEST_F(DebugConsoleTest, AClickOnACommandsButtonInvokesItWithItsParameter)
{
    Ref<ME::GameObject> crane = MakeGameObject("Crane");
    crane->set_tag(S(kTag));
    Ref<Winch> winch = AddScript<Winch>(crane);
    Ref<Game::DebugConsole> console = MakeConsole(true, true);
    console->RebuildCommands();
    ASSERT_EQ(console->sources->get_Count(), 1);
    Ref<Game::ComponentCommands> entry = console->sources->get_Item(0);
    Draw([&] { console->OnGUI(); });
    ASSERT_EQ(console->foldouts->get_Count(), 1); // a new key starts closed
    console->foldouts->Set(S("Crane/Winch"), true);
    Draw([&] { console->OnGUI(); });
    EXPECT_EQ(entry->watchFields->get_Item(0)->valueText->ToUTF8(), "0");

    Ref<Game::CommandEntry> pull = entry->commands->get_Item(0);
    pull->parameters->get_Item(0)->text = S("7");
    // The button follows the header, the watch row and a gap.
    const float header = console->headerStyle->CalcHeight(ME::GUIContent::Temp(S("- Winch")), 1.0f);
    const float y = Game::GuiScale::HalfStep() + header + (Game::GuiScale::RowHeight() - 3.0f) +
                    Game::GuiScale::Spacing() + Game::GuiScale::ButtonHeight() / 2.0f;
    Click(Vector2f(40.0f, y), [&] { console->OnGUI(); });
    EXPECT_EQ(winch->pulled, 7);
    EXPECT_EQ(pull->resultText->ToUTF8(), "7");
    Click(Vector2f(40.0f, y), [&] { console->OnGUI(); });
    EXPECT_EQ(winch->pulled, 14);
    // A press beside the button runs nothing.
    Click(Vector2f(40.0f, y + Game::GuiScale::ButtonHeight()), [&] { console->OnGUI(); });
    EXPECT_EQ(winch->pulled, 14);
}

// One finger drags the main view: the first that begins inside it (y counted from the top) is
// tracked until it ends; its movement, scaled to the frame's time, moves the scroll by 0.3 of it
// against x and with y. A finger beginning outside, or a second finger, moves nothing.
std::vector<ME::Touch>& ConsoleTouches()
{
    static std::vector<ME::Touch> touches;
    return touches;
}

ME::Touch MakeTouch(int32_t finger, ME::TouchPhase phase, float x, float y, float dx, float dy, float dt)
{
    ME::Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Phase = phase;
    touch.m_Position = ME::Vector2{x, y};
    touch.m_PositionDelta = ME::Vector2{dx, dy};
    touch.m_TimeDelta = dt;
    return touch;
}

TEST_F(DebugConsoleTest, OneFingerDragsTheMainViewUntilItLifts)
{
    InputTouchSource source;
    source.touchCount = [] { return static_cast<int32_t>(ConsoleTouches().size()); };
    source.copyTouch = [](int32_t index, void* record) {
        if (index < 0 || index >= static_cast<int32_t>(ConsoleTouches().size()))
            return false;
        std::memcpy(record, &ConsoleTouches()[static_cast<size_t>(index)], sizeof(ME::Touch));
        return true;
    };
    SetInputTouchSource(source);
    Ref<Game::DebugConsole> console = MakeConsole(true, true);
    const float frameTime = ME::Time::get_deltaTime();
    const auto pass = [&](std::vector<ME::Touch> touches) {
        ConsoleTouches() = std::move(touches);
        console->scroll = ME::Vector2{0.0f, 0.0f};
        Pass(kEventRepaint, {}, [&] { console->OnGUI(); });
        return console->scroll;
    };
    using Phase = ME::TouchPhase;
    // Begins in the button column (the right tenth of the screen): not tracked.
    EXPECT_EQ(pass({MakeTouch(4, Phase::Began, 950.0f, 300.0f, 10.0f, 20.0f, 0.0f)}).x, 0.0f);
    EXPECT_EQ(console->trackedFinger, -1);
    // Begins inside: tracked; a touch time of 0 scales by 1.
    ME::Vector2 moved = pass({MakeTouch(2, Phase::Began, 100.0f, 500.0f, 10.0f, 20.0f, 0.0f),
                              MakeTouch(5, Phase::Began, 200.0f, 400.0f, 50.0f, 50.0f, 0.0f)});
    EXPECT_EQ(console->trackedFinger, 2);
    EXPECT_FLOAT_EQ(moved.x, -3.0f);
    EXPECT_FLOAT_EQ(moved.y, 6.0f);
    if (frameTime > 0.0f)
    {
        // A touch reported over twice the frame's time moves half as far.
        moved = pass({MakeTouch(2, Phase::Moved, 100.0f, 500.0f, 10.0f, 20.0f, 2.0f * frameTime)});
        EXPECT_FLOAT_EQ(moved.x, -1.5f);
        EXPECT_FLOAT_EQ(moved.y, 3.0f);
    }
    // Lifting ends the tracking; a later move of that finger moves nothing.
    pass({MakeTouch(2, Phase::Ended, 100.0f, 500.0f, 0.0f, 0.0f, 0.0f)});
    EXPECT_EQ(console->trackedFinger, -1);
    EXPECT_EQ(pass({MakeTouch(2, Phase::Moved, 100.0f, 500.0f, 10.0f, 20.0f, 0.0f)}).y, 0.0f);
    ConsoleTouches().clear();
    SetInputTouchSource(InputTouchSource{});
}

// Log messages reach the list through the log hook; each type shows its own form.
TEST_F(DebugConsoleTest, CapturedMessagesShowByType)
{
    Ref<Game::DebugConsole> console = MakeConsole(true, true);
    const int32_t before = console->messages->get_Count();
    ASSERT_GE(before, 1);
    EXPECT_NE(console->messages->get_Item(0)->text->ToUTF8().find(Game::DebugConsole::kStartedText), std::string::npos);
    struct Case
    {
        ME::LogType type;
        const char* shown;
    };
    const Case cases[] = {
        {ME::LogType::Error, "Error: lost\ntrace"},
        {ME::LogType::Assert, "Assertion: lost"},
        {ME::LogType::Warning, "Warning: lost\ntrace"},
        {ME::LogType::Log, "lost"},
        {ME::LogType::Exception, "Exception: lost\ntrace"},
    };
    for (const Case& c : cases)
    {
        console->AddMessage(S("lost"), S("trace"), c.type);
        EXPECT_EQ(console->messages->get_Item(console->messages->get_Count() - 1)->GetDisplay()->ToUTF8(), c.shown);
    }
}

// --- Cheat panel ---

// While the level builds, one button a row per preset; otherwise one notice row. A preset whose
// bytes do not decode logs the reader's error and loads nothing.
TEST_F(DebugConsoleTest, TheCheatPanelOffersPresetsOnlyWhileBuilding)
{
    Ref<ME::GameObject> host = MakeGameObject("Cheats");
    host->SetActive(false);
    Ref<Game::CheatPanel> panel = AddScript<Game::CheatPanel>(host);
    Ref<Game::LevelStateMachine> level = AddScript<Game::LevelStateMachine>(host);
    Ref<Game::BridgePresetList> list = AddScript<Game::BridgePresetList>(host);
    list->presets = Game::BridgePresetList::PresetList::New();
    for (const char* caption : {"Arch", "Truss"})
    {
        Ref<Game::BridgePresetList::BridgePreset> preset = SR::New<Game::BridgePresetList::BridgePreset>();
        preset->caption = S(caption);
        preset->data = Game::ModelBytesHelper::ByteArray::New(0);
        list->presets->Add(preset);
    }
    panel->presetSource = list;
    panel->level = level;

    struct Case
    {
        int32_t state;
        float rows;
        int32_t texts;
    };
    const Case cases[] = {{2, 2.0f, 2}, {4, 1.0f, 1}, {0, 1.0f, 1}, {6, 1.0f, 1}};
    for (const Case& c : cases)
    {
        level->state = c.state;
        Game::LayoutCursor after{};
        m_Media.textsDrawn = 0;
        Pass(kEventRepaint, {}, [&] { after = panel->DrawSection(Game::LayoutCursor{0.0f, 5.0f, 300.0f}); });
        EXPECT_FLOAT_EQ(after.y, 5.0f + c.rows * Game::GuiScale::ButtonHeight()) << c.state;
        EXPECT_EQ(m_Media.textsDrawn, c.texts) << c.state;
    }
    level->state = 2;
    TakeLog();
    Click(Vector2f(100.0f, 5.0f + Game::GuiScale::ButtonHeight() * 1.5f),
          [&] { panel->DrawSection(Game::LayoutCursor{0.0f, 5.0f, 300.0f}); });
    EXPECT_NE(TakeLog().find(Game::ModelBytesHelper::kMissingBytes), std::string::npos);
}

// --- Level state switch ---

// The first switch of the level flow's service follows the requests, and every change the level
// tells of while it is not driving puts it off; the second switch is another component's.
TEST_F(DebugConsoleTest, TheLevelStateSwitchStaysOnOnlyWhileTheLevelDrives)
{
    Ref<ME::GameObject> host = MakeGameObject("Level");
    host->SetActive(false);
    Ref<Game::LevelSwitchService> service = AddScript<Game::LevelSwitchService>(host);
    Ref<Game::LevelStateMachine> level = AddScript<Game::LevelStateMachine>(host);
    Ref<Game::LevelStateSwitch> levelSwitch = AddScript<Game::LevelStateSwitch>(MakeGameObject("Switch", host));
    host->SetActive(true);
    Frames(2);
    ASSERT_EQ(levelSwitch->service.Get(), service.Get());
    ASSERT_EQ(levelSwitch->level.Get(), level.Get());
    ASSERT_EQ(level->GetState(), static_cast<int32_t>(Game::LevelState::Building));
    service->secondSwitch->isOn = true;

    struct Step
    {
        int32_t state; // the level's next state
        bool on;       // the first switch after a request to switch on and a frame
    };
    const Step steps[] = {{4, true}, {4, true}, {5, false}, {4, true}, {6, false}, {2, false}, {4, true}, {5, false}};
    for (const Step& step : steps)
    {
        levelSwitch->SwitchOn();
        level->SetState(step.state);
        Frames(1);
        EXPECT_EQ(service->firstSwitch->isOn, step.on) << step.state;
        EXPECT_TRUE(service->secondSwitch->isOn) << step.state;
    }
    // Switched on outside driving, it stays on until the next check.
    levelSwitch->SwitchOn();
    EXPECT_TRUE(service->firstSwitch->isOn);
    levelSwitch->CheckLevelState();
    EXPECT_FALSE(service->firstSwitch->isOn);
    levelSwitch->SwitchOn();
    levelSwitch->SwitchOff();
    EXPECT_FALSE(service->firstSwitch->isOn);

    // A level that is gone is not ready: the switch stays as set.
    levelSwitch->SwitchOn();
    ME::Object::DestroyImmediate(Ref<ME::Object>(level.Get()), false);
    levelSwitch->CheckLevelState();
    EXPECT_TRUE(service->firstSwitch->isOn);
}

// --- Prefab spawn panel ---

class PrefabSpawnPanelTest : public DebugConsoleTest
{
protected:
    Ref<Game::PrefabSpawnPanel> MakePanel(int32_t count)
    {
        Ref<Game::PrefabSpawnPanel> panel = AddScript<Game::PrefabSpawnPanel>(MakeGameObject("Panel"));
        panel->prefabs = Game::PrefabSpawnPanel::PrefabArray::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const std::string name = "Crate" + std::to_string(i);
            Ref<ME::GameObject> prefab = MakeGameObject(name.c_str());
            prefab->set_tag(S(kTag));
            (*panel->prefabs)[i] = prefab;
        }
        m_Prefabs = count;
        return panel;
    }
    // The copies made since MakePanel: the tagged objects beyond the prefabs.
    int32_t Copies()
    {
        return ME::GameObject::FindGameObjectsWithTag(S(kTag))->GetLength() - m_Prefabs;
    }
    void TearDown() override
    {
        for (const Ref<ME::GameObject>& tagged : *ME::GameObject::FindGameObjectsWithTag(S(kTag)))
            ME::Object::DestroyImmediate(Ref<ME::Object>(tagged.Get()), false);
        DebugConsoleTest::TearDown();
    }
    int32_t m_Prefabs = 0;
};

// Half the buttons (rounded down) stand on the left, the rest on the right, 30 apart from y 10;
// each press places one copy of its prefab at (0, 2, 0).
TEST_F(PrefabSpawnPanelTest, EachButtonPlacesACopyOfItsPrefab)
{
    const float right = float(kWidth) - 120.0f + 50.0f;
    struct Case
    {
        int32_t count;
        Vector2f at;
        const char* copied; // the prefab's name, "" when the press hits no button
    };
    const Case cases[] = {
        {5, {60.0f, 20.0f}, "Crate0"},
        {5, {60.0f, 50.0f}, "Crate1"},
        {5, {60.0f, 80.0f}, ""},
        {5, {right, 20.0f}, "Crate2"},
        {5, {right, 80.0f}, "Crate4"},
        {1, {right, 20.0f}, "Crate0"},
        {1, {60.0f, 20.0f}, ""},
        {0, {60.0f, 20.0f}, ""},
    };
    for (const Case& c : cases)
    {
        for (const Ref<ME::GameObject>& tagged : *ME::GameObject::FindGameObjectsWithTag(S(kTag)))
            ME::Object::DestroyImmediate(Ref<ME::Object>(tagged.Get()), false);
        Ref<Game::PrefabSpawnPanel> panel = MakePanel(c.count);
        Click(c.at, [&] { panel->OnGUI(); });
        const bool expected = c.copied[0] != '\0';
        ASSERT_EQ(Copies(), expected ? 1 : 0) << c.count << " at " << c.at.x << "," << c.at.y;
        if (!expected)
            continue;
        Ref<ME::GameObject> copy = ME::GameObject::Find(S((std::string(c.copied) + "(Clone)").c_str()));
        ASSERT_FALSE(copy.IsNull()) << c.copied;
        const ME::Vector3 at = copy->get_transform()->get_position();
        EXPECT_EQ(at.y, 2.0f);
        EXPECT_EQ(at.x, 0.0f);
    }
    // A second press makes a second copy at the same point; the tint stays in force.
    for (const Ref<ME::GameObject>& tagged : *ME::GameObject::FindGameObjectsWithTag(S(kTag)))
        ME::Object::DestroyImmediate(Ref<ME::Object>(tagged.Get()), false);
    Ref<Game::PrefabSpawnPanel> panel = MakePanel(2);
    Click({60.0f, 20.0f}, [&] { panel->OnGUI(); });
    Click({60.0f, 20.0f}, [&] { panel->OnGUI(); });
    EXPECT_EQ(Copies(), 2);
    Pass(kEventRepaint, {}, [&] {
        panel->OnGUI();
        EXPECT_EQ(ME::GUI::get_color().g, 0.75f);
    });
}

// --- The cloud sync's buttons ---

// Two buttons at the bottom left, 250 / 1024 of the screen's height wide and 40 high, drawn only
// while the overlay's cloud option is on: the first resolves a conflict, the second updates from
// the cloud, each only while the sync is Ready. Without a cloud in the scene no answer's transfer
// goes through, so the conflict stays flagged whichever was pressed.
class CloudSyncButtonsTest : public DebugConsoleTest
{
};

TEST_F(CloudSyncButtonsTest, APressRunsItsRoutineOnlyWhileTheOverlayOptionIsOnAndTheSyncReady)
{
    namespace State = Game::Persistence::CloudSyncState;
    using Game::Persistence::CloudConflictFlag;
    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(MakeGameObject("Overlay"));
    overlay->forceEnabled = true;
    Ref<Game::Persistence::CloudSync> sync = AddScript<Game::Persistence::CloudSync>(MakeGameObject("Cloud"));
    Frames(3);
    ASSERT_TRUE(sync->IsReady()) << TakeLog();
    const float first = kHeight - 60.0f;
    const float second = kHeight - 20.0f;
    const float beside = 250.0f * kHeight / 1024.0f + 5.0f;
    struct Case
    {
        bool cloudOption;
        int32_t state;
        Vector2f at;
        bool resolves, updates;
    };
    const Case cases[] = {
        {true, State::kReady, {10.0f, first}, true, false},
        {true, State::kReady, {10.0f, second}, false, true},
        {true, State::kReady, {beside, first}, false, false},
        {true, State::kReady, {10.0f, first - 25.0f}, false, false},
        {true, State::kTransferring, {10.0f, first}, false, false},
        {true, State::kUpdating, {10.0f, second}, false, false},
        {false, State::kReady, {10.0f, first}, false, false},
        {false, State::kReady, {10.0f, second}, false, false},
    };
    for (const Case& c : cases)
    {
        overlay->cloudDebugOn = c.cloudOption;
        CloudConflictFlag::SetConflictFlag(1);
        sync->SetState(c.state);
        TakeLog();
        Click(c.at, [&] { sync->OnGUI(); });
        Frames(3);
        const std::string log = TakeLog();
        const std::string where = std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " state " +
                                  std::to_string(c.state) + (c.cloudOption ? " option on" : " option off");
        EXPECT_EQ(log.find("Cloud sync resolves a conflict") != std::string::npos, c.resolves) << where << log;
        EXPECT_TRUE(CloudConflictFlag::GetConflictFlag()) << where;
        EXPECT_EQ(log.find("Cloud sync updates") != std::string::npos, c.updates) << where << log;
        if (c.resolves || c.updates)
        {
            EXPECT_TRUE(sync->IsReady()) << where << log;
        }
    }
}

} // namespace debug_console_test
