#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/Ads/AdSdkBinding.h"
#include "Game/Online/Ads/AdService.h"
#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Game/Bridge/Input/FreeBuildToggle.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Dialogs/ImguiDialogs.h"
#include "Game/Store/ImguiTestPanels.h"
#include "Game/UI/Dialogs/OnScreenKeyboardText.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"
#include "Platform/Services/ServiceJournal.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Text/Font.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Text.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Store/StoreTestFixture.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imgui_dialog_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::DialogDoneHolder;
using Game::DialogResultHolder;
using Game::ImguiMessageDialog;
using Game::ImguiWaitDialog;
using SR::Ref;

Ref<System::String> S(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// The dialogs' six texts in two languages.
class DialogLanguages final : public Game::LocalizationService
{
    MIREL_CLASS(DialogLanguages, Game::LocalizationService, "ImguiDialogTests", "DialogLanguages")
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        const std::string name = language->ToUTF8();
        if (name != "en" && name != "de")
            return nullptr;
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, language);
        table->Load(S(name == "en" ? "DialogMessage\tSave the bridge?\r\nDialogFirstButton\tYes\r\n"
                                     "DialogSecondButton\tNo\r\nWaitMessage\tConnecting\r\n"
                                     "WaitButton\tConnect\r\nWaitWaiting\tPlease wait\r\n"
                                   : "DialogMessage\tBruecke speichern?\r\nDialogFirstButton\tJa\r\n"
                                     "DialogSecondButton\tNein\r\nWaitMessage\tVerbinden\r\n"
                                     "WaitButton\tVerbinden\r\nWaitWaiting\tBitte warten\r\n"));
        return table;
    }
    MIREL_METHOD(LoadTable)
};

// Hands each change of the field's text to the keyboard text, as the scene's stored listener does.
class FieldWire final : public ME::MonoBehaviour
{
    MIREL_CLASS(FieldWire, ME::MonoBehaviour, "ImguiDialogTests", "FieldWire")
    MIREL_FIELD(Ref<Game::OnScreenKeyboardText>, keyboard);
    MIREL_FIELD(Ref<ME::UI::InputField>, field);
    void OnText(Ref<System::String>) { keyboard->OnInputChanged(field); }
    MIREL_METHOD(OnText)
};

void RegisterDialogTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<DialogLanguages>(image);
    SR::RegisterClass<FieldWire>(image);
    // A release build's game assembly holds no panel classes; the suite brings its own.
    if (!Game::GameTestPanelsRegistered())
        Game::RegisterGameTestPanelClasses(image);
}

// The framework's headless engine with the GUI module, a fixed-width text measure and a skin of
// the test's own; each GUI call runs one behaviour's OnGUI through the script begin and end.
class ImguiDialogTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ImguiDialogTests.dll", &RegisterDialogTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Resize(1136, 640);
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        SetGUIStyleMedia(&m_Media);
        ME::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
        m_Skin->Apply();
        Mirel::Services::TakeJournal();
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
        FrameworkTest::TearDown();
    }

    static void Resize(int32_t width, int32_t height)
    {
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(width, height);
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
    // A layout and a repaint: one drawn frame.
    void Draw(const std::function<void()>& body)
    {
        Pass(kEventLayout, {}, body);
        Pass(kEventRepaint, {}, body);
    }
    // A press and release at the point, each after its layout event.
    void Click(Vector2f at, const std::function<void()>& body)
    {
        Pass(kEventLayout, at, body);
        Pass(kEventMouseDown, at, body);
        Pass(kEventLayout, at, body);
        Pass(kEventMouseUp, at, body);
    }

    // A dialog of the type beside the localized texts, on an object started with English loaded.
    template <class Dialog>
    Ref<Dialog> MakeDialog()
    {
        Ref<ME::GameObject> root = MakeGameObject("Dialogs");
        root->SetActive(false);
        m_Languages = AddScript<DialogLanguages>(root);
        Ref<Dialog> dialog = AddScript<Dialog>(root);
        root->SetActive(true);
        Frames(2);
        EXPECT_TRUE(m_Languages->Load(S("en")));
        Frames(2);
        return dialog;
    }

    ScriptGUITesting::MonospaceMedia m_Media;
    ObjectGUIState m_Object;
    Ref<ME::GUISkin> m_Skin;
    Ref<DialogLanguages> m_Languages;
    bool m_OwnModule = false;
};

// --- Message dialog ---

// The dialog answers 0 for the left half of the bottom quarter and 1 for the right, hides, and sets
// the done flag; a press in the message area or before Show answers nothing.
TEST_F(ImguiDialogTest, TheMessageDialogReportsWhichButtonWasPressed)
{
    struct Case
    {
        Vector2f at;
        bool pressed;
        int32_t result;
    } cases[] = {
        {{284.0f, 560.0f}, true, 0}, {{567.0f, 481.0f}, true, 0},  {{569.0f, 639.0f}, true, 1},
        {{852.0f, 560.0f}, true, 1}, {{568.0f, 470.0f}, false, 0},
    };
    Ref<ImguiMessageDialog> dialog = MakeDialog<ImguiMessageDialog>();
    EXPECT_EQ(Utf8(dialog->messageText), "Save the bridge?");
    EXPECT_EQ(Utf8(dialog->firstButtonText), "Yes");
    EXPECT_EQ(Utf8(dialog->secondButtonText), "No");

    Ref<DialogDoneHolder> unshownDone = SR::New<DialogDoneHolder>();
    Click({284.0f, 560.0f}, [&] { dialog->OnGUI(); });
    EXPECT_FALSE(dialog->visible);

    for (const Case& c : cases)
    {
        Ref<DialogResultHolder> result = SR::New<DialogResultHolder>();
        result->value = -1;
        Ref<DialogDoneHolder> done = SR::New<DialogDoneHolder>();
        dialog->Show(result, done);
        ASSERT_TRUE(dialog->visible);
        Click(c.at, [&] { dialog->OnGUI(); });
        EXPECT_EQ(done->value, c.pressed) << c.at.x << "," << c.at.y;
        EXPECT_EQ(dialog->visible, !c.pressed) << c.at.x << "," << c.at.y;
        EXPECT_EQ(result->value, c.pressed ? c.result : -1) << c.at.x << "," << c.at.y;
    }
    EXPECT_FALSE(unshownDone->value);
}

// A newly loaded language reaches the dialog's texts without further wiring.
TEST_F(ImguiDialogTest, ANewLanguageReachesBothDialogs)
{
    Ref<ImguiMessageDialog> message = MakeDialog<ImguiMessageDialog>();
    Ref<ImguiWaitDialog> wait = AddScript<ImguiWaitDialog>(message->get_gameObject());
    Frames(2);
    EXPECT_EQ(Utf8(wait->buttonText), "Connect");
    ASSERT_TRUE(m_Languages->Load(S("de")));
    Frames(2);
    EXPECT_EQ(Utf8(message->messageText), "Bruecke speichern?");
    EXPECT_EQ(Utf8(message->firstButtonText), "Ja");
    EXPECT_EQ(Utf8(message->secondButtonText), "Nein");
    EXPECT_EQ(Utf8(wait->messageText), "Verbinden");
    EXPECT_EQ(Utf8(wait->waitingText), "Bitte warten");
}

// Both styles copy the skin's, centred and wrapped, with the screen height / 20 (integer division)
// as their font size, whatever the width.
TEST_F(ImguiDialogTest, TheFontSizeFollowsTheScreenHeight)
{
    struct Case
    {
        int32_t width, height, fontSize;
    } cases[] = {{1136, 640, 32}, {960, 640, 32}, {480, 320, 16}, {1024, 639, 31}, {2048, 1536, 76}};
    Ref<ImguiMessageDialog> dialog = MakeDialog<ImguiMessageDialog>();
    for (const Case& c : cases)
    {
        Resize(c.width, c.height);
        dialog->messageStyle = nullptr;
        dialog->buttonStyle = nullptr;
        Draw([&] { dialog->OnGUI(); });
        ASSERT_FALSE(dialog->messageStyle.IsNull());
        EXPECT_EQ(dialog->messageStyle->get_fontSize(), c.fontSize) << c.width << "x" << c.height;
        EXPECT_EQ(dialog->buttonStyle->get_fontSize(), c.fontSize) << c.width << "x" << c.height;
        EXPECT_EQ(dialog->messageStyle->get_alignment(), 4);
        EXPECT_TRUE(dialog->buttonStyle->get_wordWrap());
    }
    EXPECT_EQ(Game::ImguiDialogLayout::MessageHeight(640.0f), 480.0f);
    EXPECT_EQ(Game::ImguiDialogLayout::RowHeight(640.0f), 160.0f);
}

// --- Wait dialog ---

// One, two, three dots by the seconds component of the elapsed time, not its total.
TEST_F(ImguiDialogTest, TheWaitingLineCountsDotsBySecondsComponent)
{
    const int64_t second = System::DateTime::kTicksPerSecond;
    struct Case
    {
        int64_t elapsed;
        const char* line;
    } cases[] = {
        {0, "Please wait ."},           {second, "Please wait .."},        {2 * second + 1, "Please wait ..."},
        {3 * second, "Please wait ."},  {59 * second, "Please wait ..."},  {60 * second, "Please wait ."},
        {61 * second, "Please wait .."}, {-5 * second, "Please wait ."},
    };
    Ref<ImguiWaitDialog> dialog = MakeDialog<ImguiWaitDialog>();
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(dialog->WaitingLine(c.elapsed)), c.line) << c.elapsed;
}

// The press starts a 10 second wait; the dialog stays until the first draw after the deadline,
// then hides itself and sets the done flag.
TEST_F(ImguiDialogTest, TheWaitDialogClosesOnTheFirstDrawAfterItsWait)
{
    Ref<ImguiWaitDialog> dialog = MakeDialog<ImguiWaitDialog>();
    EXPECT_EQ(dialog->waitDuration, 10 * System::DateTime::kTicksPerSecond);
    Ref<DialogDoneHolder> done = SR::New<DialogDoneHolder>();
    dialog->Show(done);
    Click({568.0f, 470.0f}, [&] { dialog->OnGUI(); });
    EXPECT_FALSE(dialog->waiting) << "the message area is no button";

    const int64_t before = System::DateTime::get_UtcNow().get_Ticks();
    Click({568.0f, 560.0f}, [&] { dialog->OnGUI(); });
    ASSERT_TRUE(dialog->waiting);
    EXPECT_GE(dialog->waitStart, before);
    EXPECT_EQ(dialog->deadline, dialog->waitStart + dialog->waitDuration);

    Draw([&] { dialog->OnGUI(); });
    EXPECT_TRUE(dialog->visible);
    // Nine and a half seconds later: still waiting.
    const int64_t shift = 95 * System::DateTime::kTicksPerSecond / 10;
    dialog->waitStart -= shift;
    dialog->deadline -= shift;
    Draw([&] { dialog->OnGUI(); });
    EXPECT_TRUE(dialog->visible);
    EXPECT_FALSE(done->value);
    // Past ten seconds: the next draw closes it.
    dialog->waitStart -= System::DateTime::kTicksPerSecond;
    dialog->deadline -= System::DateTime::kTicksPerSecond;
    EXPECT_TRUE(dialog->visible);
    Draw([&] { dialog->OnGUI(); });
    EXPECT_FALSE(dialog->visible);
    EXPECT_FALSE(dialog->waiting);
    EXPECT_TRUE(done->value);
}

// --- Keyboard text ---

// The phone's on-screen keyboard as the test plays it: the text typed so far.
struct ScriptedKeyboard
{
    std::string text;
    bool active = true;
    bool done = false;
};

std::unique_ptr<ScriptedKeyboard> g_Keyboard;
int g_KeyboardsOpened = 0;
constexpr int32_t kPhonePlatform = 8;

TouchScreenKeyboardServices ScriptedKeyboardServices()
{
    TouchScreenKeyboardServices services;
    services.open = [](const char* text, const TouchScreenKeyboardRequest&, const char*) -> void* {
        ++g_KeyboardsOpened;
        g_Keyboard = std::make_unique<ScriptedKeyboard>();
        g_Keyboard->text = text;
        return g_Keyboard.get();
    };
    services.destroy = [](void*) {};
    services.getText = [](void* k) {
        const std::string& text = static_cast<ScriptedKeyboard*>(k)->text;
        return core::string(text.data(), text.size());
    };
    services.setText = [](void* k, const char* text) { static_cast<ScriptedKeyboard*>(k)->text = text; };
    services.isActive = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->active; };
    services.setActive = [](void* k, bool active) { static_cast<ScriptedKeyboard*>(k)->active = active; };
    services.isDone = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->done; };
    services.wasCanceled = [](void*) { return false; };
    return services;
}

int g_Notices = 0;
void CountNotice(Ref<Tarnwell::IObservableSource>)
{
    ++g_Notices;
}

// A text source on a form and, below it, a text field with the keyboard text beside it, whose
// change event is wired to the binding; on a phone with the scripted keyboard.
class KeyboardTextTest : public ImguiDialogTest
{
protected:
    void SetUp() override
    {
        ImguiDialogTest::SetUp();
        ApplicationPlayerServices application;
        application.getPlatform = [] { return kPhonePlatform; };
        SetApplicationPlayerServices(application);
        SetTouchScreenKeyboardServices(ScriptedKeyboardServices());
        // The field asks the input manager whether touches work.
        if (GetInputManager() == nullptr)
        {
            m_Input = static_cast<InputManager*>(
                ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            SetGlobalManager(kManagerInputManager, m_Input);
        }
        g_Keyboard.reset();
        g_KeyboardsOpened = 0;
    }
    void TearDown() override
    {
        if (m_Font != nullptr)
            DestroySingleObject(m_Font);
        if (m_Input != nullptr)
        {
            SetGlobalManager(kManagerInputManager, nullptr);
            DestroySingleObject(m_Input);
        }
        SetTouchScreenKeyboardServices({});
        SetApplicationPlayerServices({});
        g_Keyboard.reset();
        ImguiDialogTest::TearDown();
    }

    void MakeBinding()
    {
        Ref<ME::GameObject> root = MakeGameObject("Form");
        root->SetActive(false);
        m_Source = AddScript<Game::KeyboardTextSource>(root);
        Ref<ME::GameObject> fieldObject = MakeGameObject("Name", root);
        m_Field = AddScript<ME::UI::InputField>(fieldObject);
        // The field edits only with a label that has a font; the keyboard owns the glyphs here.
        m_Font = static_cast<TextRenderingPrivate::Font*>(
            ProduceObject(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->ResetToDefaults();
        ::GameObject& labelNative = CreateGameObject("Label", "RectTransform", "CanvasRenderer", nullptr);
        Ref<ME::Transform> labelTransform =
            Ref<ME::Transform>::FromObject(ObjectToScriptingObject(&labelNative.GetTransform()));
        labelTransform->SetParent(fieldObject->get_transform(), false);
        Ref<ME::UI::Text> label = AddScript<ME::UI::Text>(labelTransform->get_gameObject());
        label->set_font(Ref<ME::Font>::FromObject(ObjectToScriptingObject(m_Font)));
        m_Field->set_textComponent(label);
        AddScript<ME::EventSystems::EventSystem>(MakeGameObject("Events"));
        m_Field->set_text(S("preset"));
        m_Keyboard = AddScript<Game::OnScreenKeyboardText>(fieldObject);
        Ref<FieldWire> wire = AddScript<FieldWire>(fieldObject);
        wire->keyboard = m_Keyboard;
        wire->field = m_Field;
        m_Field->get_onValueChanged()->AddRuntimeListener(
            ME::EventActionT<Ref<System::String>>::Bind<&FieldWire::OnText>(wire));
        root->SetActive(true);
        Frames(2);
    }

    Ref<Game::KeyboardTextSource> m_Source;
    Ref<ME::UI::InputField> m_Field;
    Ref<Game::OnScreenKeyboardText> m_Keyboard;
    TextRenderingPrivate::Font* m_Font = nullptr;
    InputManager* m_Input = nullptr;
};

// Both ways: a null value leaves the field as it was; a value set elsewhere shows in the field;
// what is typed on the opened keyboard becomes the value, once per change, and is not written
// back over the field.
TEST_F(KeyboardTextTest, TheFieldAndTheValueFollowEachOther)
{
    MakeBinding();
    EXPECT_EQ(Utf8(m_Field->get_text()), "preset") << "a null value changes nothing";
    EXPECT_EQ(m_Keyboard->get_InputField().Get(), m_Field.Get());

    m_Source->SetText(S("Bridge one"));
    Frames(2);
    EXPECT_EQ(Utf8(m_Field->get_text()), "Bridge one");

    m_Keyboard->Activate();
    Frames(1);
    ASSERT_NE(g_Keyboard, nullptr) << "activating opens the on-screen keyboard";
    EXPECT_EQ(g_Keyboard->text, "Bridge one");

    g_Notices = 0;
    Ref<Tarnwell::SourceChangedHandler> counter = Tarnwell::SourceChangedHandler::Bind<&CountNotice>();
    m_Source->GetTextValue()->Subscribe(counter);
    g_Keyboard->text = "Bridge two";
    Frames(1);
    EXPECT_EQ(Utf8(m_Source->GetText()), "Bridge two");
    EXPECT_EQ(g_Notices, 1);
    g_Keyboard->text = "Bridge 2";
    Frames(2);
    EXPECT_EQ(Utf8(m_Source->GetText()), "Bridge 2");
    EXPECT_EQ(Utf8(m_Field->get_text()), "Bridge 2");
    EXPECT_EQ(g_Notices, 2) << "one notice per change";
    m_Source->GetTextValue()->Unsubscribe(counter);

    // A value changed elsewhere while the keyboard is closed shows again.
    g_Keyboard->done = true;
    Frames(1);
    m_Source->SetText(S("Elsewhere"));
    Frames(2);
    EXPECT_EQ(Utf8(m_Field->get_text()), "Elsewhere");
    EXPECT_EQ(g_KeyboardsOpened, 1);
}

// The focus event reaches its subscribers with the sender and the direction; none without one.
TEST_F(KeyboardTextTest, FocusChangesReachTheSubscribers)
{
    MakeBinding();
    m_Keyboard->RaiseFocusGained();
    std::vector<bool> seen;
    Ref<Game::OnScreenKeyboardText::FocusHandler> handler =
        Game::OnScreenKeyboardText::FocusHandler::FromLambda([&](Ref<System::Object> sender, bool focused) {
            EXPECT_EQ(sender.Get(), static_cast<System::Object*>(m_Keyboard.Get()));
            seen.push_back(focused);
        });
    m_Keyboard->add_FocusChanged(handler);
    m_Keyboard->RaiseFocusGained();
    m_Keyboard->RaiseFocusLost();
    m_Keyboard->remove_FocusChanged(handler);
    m_Keyboard->RaiseFocusGained();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// --- Free-build toggle ---

// The toggle sits a quarter from the right edge at the top (on 1136 x 640: x 852, width 125, height
// 40) and flips the joints' free-building switch, only while the debug option is on and the level
// is building; otherwise it draws nothing and a click there changes nothing.
TEST_F(ImguiDialogTest, TheFreeBuildToggleFlipsTheJointsSwitchOnlyWhileDebuggingABuildingLevel)
{
    const ME::Rect rect = Game::FreeBuildToggle::ToggleRect(1136, 640);
    EXPECT_EQ(rect.RectGetX(), 852.0f);
    EXPECT_EQ(rect.RectGetY(), 0.0f);
    EXPECT_EQ(rect.RectGetWidth(), 125.0f);
    EXPECT_EQ(rect.RectGetHeight(), 40.0f);

    // Off-line objects: the test sets the state and calls the GUI pass itself.
    Ref<ME::GameObject> level = MakeGameObject("Level");
    level->SetActive(false);
    Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(level);
    Ref<Game::FreeBuildToggle> toggle = AddScript<Game::FreeBuildToggle>(level);
    toggle->levelStateMachine = machine;
    Ref<Game::DebugOverlay> debug = AddScript<Game::DebugOverlay>(MakeGameObject("Debug"));
    debug->forceEnabled = true;
    Frames(1);
    const Vector2f inside{900.0f, 20.0f};
    const Vector2f outside{840.0f, 20.0f};
    const auto body = [&] { toggle->OnGUI(); };

    struct Case
    {
        const char* name;
        bool debugOn;
        Game::LevelState state;
        Vector2f at;
        bool flips;
    };
    const Case cases[] = {
        {"building, debugging", true, Game::LevelState::Building, inside, true},
        {"beside the toggle", true, Game::LevelState::Building, outside, false},
        {"debug option off", false, Game::LevelState::Building, inside, false},
        {"driving", true, Game::LevelState::Driving, inside, false},
        {"paused", true, Game::LevelState::Paused, inside, false},
    };
    for (const Case& c : cases)
    {
        for (bool before : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (before ? ", switch on" : ", switch off"));
            debug->debugInfoOn = c.debugOn;
            machine->state = int32_t(c.state);
            Game::BridgeJoint::freeBuild = before;
            m_Media.textsDrawn = 0;
            Draw(body);
            EXPECT_EQ(m_Media.textsDrawn > 0, c.debugOn && c.state == Game::LevelState::Building);
            Click(c.at, body);
            EXPECT_EQ(Game::BridgeJoint::freeBuild, c.flips ? !before : before);
        }
    }
    Game::BridgeJoint::freeBuild = false;
}

// --- Test panels ---

// The game's assembly of a release build registers none of the panels.
TEST_F(ImguiDialogTest, OnlyADebugBuildRegistersThePanels)
{
    const SR::AssemblyImage* game = SR::RuntimeApiClassGetImage(Game::ImguiMessageDialog::StaticClass());
    ASSERT_NE(game, nullptr);
    for (const char* name : {"AdTestPanel", "StoreTestOverlay", "StoreTestPanel"})
        EXPECT_EQ(SR::RuntimeApiFindClass(game, "Game", name) != nullptr, Game::GameTestPanelsRegistered()) << name;
    EXPECT_NE(SR::RuntimeApiFindClass(game, "Game", "ImguiMessageDialog"), nullptr);
}

// Without the debug overlay, or with its option off, the store overlay draws nothing and buys
// nothing.
TEST_F(ImguiDialogTest, TheStoreOverlayNeedsTheDebugOption)
{
    Ref<Game::StoreTestOverlay> overlay = AddScript<Game::StoreTestOverlay>(MakeGameObject("Overlay"));
    m_Media.textsDrawn = 0;
    Draw([&] { overlay->OnGUI(); });
    Click({100.0f, 80.0f}, [&] { overlay->OnGUI(); });
    EXPECT_EQ(m_Media.textsDrawn, 0);

    Ref<Game::DebugOverlay> debug = AddScript<Game::DebugOverlay>(MakeGameObject("Debug"));
    debug->forceEnabled = true;
    Frames(1);
    Draw([&] { overlay->OnGUI(); });
    EXPECT_EQ(m_Media.textsDrawn, 0) << "option off";
    debug->debugInfoOn = true;
    Draw([&] { overlay->OnGUI(); });
    EXPECT_GT(m_Media.textsDrawn, 0);
}

// The store panels over the store suites' store with the simulated back end.
class StorePanelTest : public store_test::StoreTestOn<ImguiDialogTest>
{
protected:
    // Clicks down the column at x, every 3 pixels over the panels' top 170, and names the first
    // journal line each click wrote; runs of the same line are one entry, in order from the top.
    // A frame follows each click: the simulated store answers a frame later.
    std::vector<std::string> ScanColumn(float x, const std::function<void()>& body, std::vector<float>* tops = nullptr)
    {
        std::vector<std::string> runs;
        Mirel::Services::TakeJournal();
        for (float y = 1.0f; y < 170.0f; y += 3.0f)
        {
            Click({x, y}, body);
            Frames(1);
            const std::vector<std::string> lines = Mirel::Services::TakeJournal();
            if (lines.empty())
                continue;
            if (runs.empty() || runs.back() != lines.front())
            {
                runs.push_back(lines.front());
                if (tops != nullptr)
                    tops->push_back(y);
            }
        }
        return runs;
    }
};

// Each of the store panel's buttons, top to bottom, forwards to its one operation, each three
// times its laid-out size on the screen; a delivered purchase logs one line however many frames
// and panels have drawn.
TEST_F(StorePanelTest, EachStorePanelButtonForwardsToItsOperation)
{
    MakeStore({store_test::MakeProduct("removeads", false), store_test::MakeProduct("coins500", true)});
    Frames(2);
    // The store started itself with its scene; shut down, the panel's first button starts it.
    Game::Store::GameInAppStore::ShutDown();
    Frames(1);
    TakeLog();
    Ref<Game::StoreTestPanel> panel = AddScript<Game::StoreTestPanel>(MakeGameObject("Panel"));
    Ref<Game::StoreTestPanel> second = AddScript<Game::StoreTestPanel>(MakeGameObject("Second"));
    Draw([&] { second->OnGUI(); });
    std::vector<float> tops;
    const std::vector<std::string> runs = ScanColumn(6.0f, [&] { panel->OnGUI(); }, &tops);
    ASSERT_EQ(runs, (std::vector<std::string>{"Store.Initialize(backend=\"Simulated\", product=\"\")",
                                              "Store.Purchase(backend=\"Simulated\", product=\"removeads\")",
                                              "Store.Purchase(backend=\"Simulated\", product=\"coins500\")"}));
    ASSERT_EQ(tops.size(), 3u);
    // The test skin's buttons are one line high with no spacing: tripled on the screen.
    EXPECT_EQ(tops[2] - tops[1], 3.0f * m_Media.lineHeight);

    // The scan bought both products many times; each delivery logged one line.
    const std::string log = TakeLog();
    size_t lines = 0;
    for (size_t at = log.find(Game::StoreTestPanel::kPurchaseLogPrefix); at != std::string::npos;
         at = log.find(Game::StoreTestPanel::kPurchaseLogPrefix, at + 1))
        ++lines;
    EXPECT_GT(lines, 0u);
    Game::Store::InAppStore::Purchase(S("coins500"));
    Frames(2);
    Draw([&] { panel->OnGUI(); });
    const std::string one = TakeLog();
    EXPECT_NE(one.find(std::string(Game::StoreTestPanel::kPurchaseLogPrefix) + "coins500"), std::string::npos) << one;
    EXPECT_EQ(one.find(Game::StoreTestPanel::kPurchaseLogPrefix), one.rfind(Game::StoreTestPanel::kPurchaseLogPrefix))
        << one;
}

// With the debug option on, the overlay's two fixed rectangles buy the two products; the statics
// ask the store to initialise and restore.
TEST_F(StorePanelTest, TheStoreOverlayButtonsBuyTheirProducts)
{
    MakeStore({store_test::MakeProduct("removeads", false), store_test::MakeProduct("coins500", true)});
    Frames(2);
    Game::StoreTestOverlay::InitializeStore();
    Frames(2);
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (std::vector<std::string>{"Store.Initialize(backend=\"Simulated\", product=\"\")"}));
    Ref<Game::DebugOverlay> debug = AddScript<Game::DebugOverlay>(MakeGameObject("Debug"));
    debug->forceEnabled = true;
    Frames(1);
    debug->debugInfoOn = true;
    Ref<Game::StoreTestOverlay> overlay = AddScript<Game::StoreTestOverlay>(MakeGameObject("Overlay"));
    struct Case
    {
        Vector2f at;
        const char* line;
    } cases[] = {
        {{100.0f, 80.0f}, "Store.Purchase(backend=\"Simulated\", product=\"removeads\")"},
        {{275.0f, 80.0f}, "Store.Purchase(backend=\"Simulated\", product=\"coins500\")"},
        {{190.0f, 80.0f}, nullptr},
    };
    for (const Case& c : cases)
    {
        Click(c.at, [&] { overlay->OnGUI(); });
        const std::vector<std::string> lines = Mirel::Services::TakeJournal();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty()) << c.at.x;
        else
            EXPECT_EQ(lines, (std::vector<std::string>{c.line})) << c.at.x;
        Frames(2);
        Mirel::Services::TakeJournal();
    }
    Game::StoreTestOverlay::RestorePurchases();
    Frames(2);
    // The product rows follow each product's status flag.
    Ref<Game::Store::StoreProduct> product = Game::Store::InAppStore::FindProduct(S("coins500"));
    for (bool owned : {true, false})
    {
        product->set_IsPurchased(owned);
        EXPECT_EQ(Utf8(Game::StoreTestOverlay::ProductLine(product)), owned ? "coins500: owned" : "coins500: not owned");
    }
}

// The ad panel's untyped request, its four show buttons and its four typed requests, each
// reaching the advertising service's stand-in once per press under the doubled matrix.
TEST_F(StorePanelTest, EachAdPanelButtonForwardsToItsOperation)
{
    Mirel::Services::ResetAdSdkStandIn();
    Mirel::Services::DiscardWaitingAnswers();
    Ref<ME::GameObject> ads = MakeGameObject("Ads");
    ads->SetActive(false);
    Ref<Game::Online::AdScheduler> scheduler = AddScript<Game::Online::AdScheduler>(ads);
    ads->SetActive(true);
    Ref<Game::Online::AdService> service = AddScript<Game::Online::AdService>(MakeGameObject("Sdk"));
    for (int32_t type = 0; type < 4; ++type)
    {
        service->GetConfig(type)->placement = S(("T" + std::to_string(type)).c_str());
        scheduler->RegisterProvider(type, Ref<ME::Component>(service.Get()));
    }
    scheduler->RegisterProvider(11, Ref<ME::Component>(service.Get()));
    service->OnSchedulerEnabled();
    Frames(1);
    Ref<Game::AdTestPanel> panel = AddScript<Game::AdTestPanel>(MakeGameObject("Panel"));
    const auto body = [&] { panel->OnGUI(); };
    // Under the doubled matrix with the test skin (buttons one 14 pixel line high, no margins):
    // the untyped request from y 20 (the doubled space), each column's buttons from y 40 (both
    // spaces) at 28 pixel steps. Type 1 at the first launch is the start-up ad the scheduler skips;
    // a typed request has the type's providers cache what they show.
    const float line = 2.0f * m_Media.lineHeight;
    struct Case
    {
        Vector2f at;
        std::vector<std::string> lines;
    } cases[] = {
        {{30.0f, 18.0f}, {}},
        {{30.0f, 20.0f + 0.5f * line}, {"AdSdk.CacheMoreApps(location=\"MoreApps\")"}},
        {{140.0f, 40.0f + 0.5f * line}, {"AdSdk.ShowInterstitial(location=\"T0\")", "AdSdk.CacheInterstitial(location=\"T0\")"}},
        {{140.0f, 40.0f + 1.5f * line}, {}},
        {{140.0f, 40.0f + 2.5f * line}, {"AdSdk.ShowInterstitial(location=\"T2\")", "AdSdk.CacheInterstitial(location=\"T2\")"}},
        {{140.0f, 40.0f + 3.5f * line}, {"AdSdk.ShowInterstitial(location=\"T3\")", "AdSdk.CacheInterstitial(location=\"T3\")"}},
        {{140.0f, 40.0f + 4.5f * line}, {}},
        {{245.0f, 40.0f + 0.5f * line},
         {"AdSdk.CacheInterstitial(location=\"T0\")", "AdSdk.CacheInterstitial(location=\"T1\")",
          "AdSdk.CacheInterstitial(location=\"T2\")", "AdSdk.CacheInterstitial(location=\"T3\")"}},
    };
    Mirel::Services::TakeJournal();
    for (const Case& c : cases)
    {
        Click(c.at, body);
        EXPECT_EQ(Mirel::Services::TakeJournal(), c.lines) << c.at.x << "," << c.at.y;
    }
    // The SDK's event object outlives scenes; this run made it and takes it away.
    Ref<ME::GameObject> events =
        ME::GameObject::Find(Ref<System::String>(System::String::New(Game::Online::AdSdkBinding::kEventObjectName)));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(events.Get())))
        ME::Object::DestroyImmediate(Ref<ME::Object>(events.Get()), false);
}

} // namespace imgui_dialog_test
