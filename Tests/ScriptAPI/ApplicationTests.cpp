/*
 * Checks the static script classes for time, application, quality, screen, system information and
 * displays against the engine state they read or change. The fixture puts fresh managers in the
 * global slots before each test and takes them out again afterwards, so a test can set a value
 * through the script class and look for it in the manager, the preferences or the log. The display
 * test needs no managers and works on the display list, which is static state.
 */
#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/Host/OpenURL.h"
#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Display.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::Box;
using Mirel::ScriptRuntime::ManagedArray;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;
namespace Script = MirelEngine;

// Creates a manager, resets it to its defaults and registers it in the global slot. T has to be
// the type that belongs to the slot, because the cast is not checked. The slot does not own the
// manager: the caller keeps the pointer and destroys it.
template <class T>
T* MakeManager(ManagerSlot slot)
{
    T* manager = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(manager, nullptr);
    manager->ResetToDefaults();
    SetGlobalManager(slot, manager);
    return manager;
}

std::string Text(const Ref<System::String>& text)
{
    return Mirel::ScriptRuntime::ToUTF8(text.Get());
}

// The global managers the static classes read, a headless screen and preferences in memory, for
// the life of each test.
class ScriptGlobalsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = MakeManager<TimeManager>(kManagerTimeManager);
        m_Time->InitializeAfterLoad(0);
        m_Input = MakeManager<InputManager>(kManagerInputManager);
        m_Settings = MakeManager<PlayerSettings>(kManagerPlayerSettings);
        // Sends preferences to the fixture's own store, so the quality level a test saves does not
        // reach the real ones.
        PlayerPrefs::SetStoreForTesting(&m_Store);
        // The callbacks are cleared before the screen manager is created, so that it starts out on
        // the headless screen.
        Mirel::Host::SetScreenCallbacks(nullptr);
        CreateScreenManager();
        m_Quality = MakeManager<::QualitySettings>(kManagerQualitySettings);
    }
    void TearDown() override
    {
        // All four slots are emptied before any manager is destroyed, so nothing can reach a dead
        // manager through the global table.
        SetGlobalManager(kManagerQualitySettings, nullptr);
        SetGlobalManager(kManagerPlayerSettings, nullptr);
        SetGlobalManager(kManagerInputManager, nullptr);
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(m_Quality);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Time);
        ReleaseScreenManager();
        DestroyLODGroupManager();
        // PlayerPrefs holds only a pointer to m_Store, which is a member of the fixture, so the
        // pointer has to be dropped before the fixture goes.
        PlayerPrefs::SetStoreForTesting(nullptr);
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    PlayerSettings* m_Settings = nullptr;
    ::QualitySettings* m_Quality = nullptr;
    Mirel::Host::DefaultsStore m_Store{""};
};

TEST_F(ScriptGlobalsTest, TimeScaleOutsideItsRangeIsLoggedAndRefused)
{
    const char* kMessage = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    // Both ends of the range count as valid: 0 and 100 are kept without a message, while 101 and
    // -0.5 leave the earlier 0.5 in place.
    const struct
    {
        float given;
        float kept;
        bool logged;
    } cases[] = {{101.0f, 0.5f, true}, {-0.5f, 0.5f, true}, {0.0f, 0.0f, false}, {100.0f, 100.0f, false}};
    for (const auto& c : cases)
    {
        // Starts every case from the same valid scale, set before the capture begins, so that a
        // refused value shows up as 0.5 and the log belongs to the tested call alone.
        Script::Time::set_timeScale(0.5f);
        LogCapture log;
        Script::Time::set_timeScale(c.given);
        EXPECT_EQ(Script::Time::get_timeScale(), c.kept) << c.given;
        EXPECT_EQ(Contains(log.Text(), kMessage), c.logged) << c.given;
    }
    EXPECT_EQ(Script::Time::get_fixedDeltaTime(), m_Time->GetFixedDeltaTime());
    EXPECT_EQ(Script::Time::get_frameCount(), m_Time->GetFrameCount());
}

TEST_F(ScriptGlobalsTest, ApplicationFacts)
{
    EXPECT_EQ(Script::Application::get_platform(), Script::RuntimePlatform::IPhonePlayer);
    // Pins the number behind the enumerator as well, since scripts may store or compare it as an
    // integer.
    EXPECT_EQ(int32_t(Script::Application::get_platform()), 8);
    EXPECT_FALSE(Script::Application::get_isEditor());
    EXPECT_EQ(Text(Script::Application::get_mirelVersion()), "5.3.7f1");
    Script::Application::set_targetFrameRate(30);
    EXPECT_EQ(Script::Application::get_targetFrameRate(), 30);
    // Quit only leaves a request with the input manager; the process goes on, so the flag can be
    // checked.
    Script::Application::Quit();
    EXPECT_TRUE(m_Input->GetQuitRequested());
}

// Only http and https URLs reach the opener, as one argument.
TEST_F(ScriptGlobalsTest, OpenURLPassesWebAddressesOnly)
{
    // Static so that the launcher lambda can reach it without a capture. It outlives the test,
    // hence the clear before use.
    static std::vector<std::string> s_Opened;
    s_Opened.clear();
    Mirel::Host::SetURLLauncherForTesting([](const char* const* argv) { s_Opened.push_back(argv[1]); });
    LogCapture quiet;
    for (const char* url : {"https://example.org/bridge", "file:///etc/passwd", "; xdg-open evil", ""})
        Script::Application::OpenURL(System::String::New(url));
    Mirel::Host::SetURLLauncherForTesting(nullptr);
    // Of the four addresses only the first may arrive, whole and in a single argument; the file
    // path, the shell text and the empty string must not start the launcher.
    EXPECT_EQ(s_Opened, std::vector<std::string>{"https://example.org/bridge"});
}

TEST_F(ScriptGlobalsTest, ExternalCallTexts)
{
    const auto called = [](auto call) {
        LogCapture log;
        call();
        const std::string text = log.Text();
        const size_t at = text.find("External Call: ");
        return at == std::string::npos ? std::string("<none>") : text.substr(at + 15, text.find('\n', at) - at - 15);
    };
    // A semicolon is added only where the script lacks one, and an empty script stays empty.
    const std::pair<const char*, const char*> evals[] = {{"a()", "a();"}, {"b();", "b();"}, {"", ""}};
    // The init-capture copies script under a new name, because C++17 does not let a lambda capture
    // a structured binding directly.
    for (const auto& [script, sent] : evals)
        EXPECT_EQ(called([text = script] { Script::Application::ApplicationExternalEval(System::String::New(text)); }), sent)
            << script;
    EXPECT_EQ(Raised([] { Script::Application::ApplicationExternalEval(nullptr); }).first, "NullReferenceException");

    auto* args = ManagedArray<Ref<System::Object>>::New(3);
    (*args)[0] = Box(int32_t(1));
    (*args)[1] = Box(2.5f);
    (*args)[2] = System::String::New("x");
    // Arguments are joined with commas and without spaces; numbers appear bare and strings in
    // quotes.
    EXPECT_EQ(called([&] { Script::Application::ApplicationExternalCall(System::String::New("f"), args); }),
              "f(1,2.5,\"x\");");
    // A null argument array raises an exception; it does not stand for a call without arguments.
    EXPECT_EQ(Raised([] { Script::Application::ApplicationExternalCall(System::String::New("g"), nullptr); }).first,
              "NullReferenceException");
}

TEST_F(ScriptGlobalsTest, ScriptLiteralForms)
{
    // The array sits inside the list so that the conversion has to call itself for an element.
    auto* inner = ManagedArray<int32_t>::New(2);
    (*inner)[0] = 7;
    (*inner)[1] = -8;
    auto* list = System::Collections::ArrayList::New();
    list->Add(System::String::New("a"));
    list->Add(Ref<System::Object>(inner));
    // Quotes, backslashes and line breaks are escaped, while a zero character and the separators
    // U+2028 and U+2029 are dropped. Integers of up to 32 bits and floating-point numbers are
    // written bare, but bool and the 64-bit integer come out as quoted text. Both an ArrayList and
    // an array become "new Array(...)".
    const std::pair<Ref<System::Object>, std::string> cases[] = {
        {nullptr, "null"},
        {System::String::New("say \"hi\"\\\n\r"), R"("say \"hi\"\\\n\r")"},
        {System::String::New(std::string("a\0b", 3).c_str(), 3), R"("ab")"},
        {System::String::New("\xE2\x80\xA8line\xE2\x80\xA9"), R"("line")"},
        {Box(int16_t(-3)), "-3"},
        {Box(uint32_t(4000000000u)), "4000000000"},
        {Box(uint8_t(255)), "255"},
        {Box(0.1f), "0.1"},
        {Box(1e-5f), "1E-05"},
        {Box(0.25), "0.25"},
        {Box(char16_t(u'"')), R"("\"")"},
        {Box(char16_t(u'q')), R"("q")"},
        {Box(true), R"("True")"},
        {Box(int64_t(9)), R"("9")"},
        {Ref<System::Object>(list), R"(new Array("a",new Array(7,-8)))"},
    };
    for (const auto& [value, literal] : cases)
        EXPECT_EQ(Text(Script::Application::ApplicationObjectToLiteral(value)), literal) << literal;
}

TEST_F(ScriptGlobalsTest, QualityLevelsAreClampedAndRemembered)
{
    ASSERT_EQ(Script::QualitySettings::get_names()->GetLength(), 6);
    EXPECT_EQ(Text((*Script::QualitySettings::get_names())[5]), "Fantastic");
    // With six levels the valid indices run from 0 to 5, so 99 becomes 5 and -3 becomes 0.
    const std::pair<int32_t, int32_t> cases[] = {{99, 5}, {-3, 0}, {2, 2}};
    for (const auto& [index, selected] : cases)
    {
        Script::QualitySettings::QualitySettingsSetQualityLevel(index);
        EXPECT_EQ(Script::QualitySettings::GetQualityLevel(), selected) << index;
        // The saved number is the clamped one, not the one asked for. The default of -1 is no
        // valid level, so a missing entry cannot pass for level 0.
        EXPECT_EQ(PlayerPrefs::GetInt("MirelGraphicsQuality", -1), selected) << index;
    }
    Script::QualitySettings::set_anisotropicFiltering(Script::AnisotropicFiltering::ForceEnable);
    EXPECT_EQ(Script::QualitySettings::get_anisotropicFiltering(), Script::AnisotropicFiltering::ForceEnable);
}

TEST_F(ScriptGlobalsTest, ScreenAndSystemInfo)
{
    const Script::Resolution current = Script::Screen::get_currentResolution();
    EXPECT_EQ(current.get_width(), 1024);
    EXPECT_EQ(current.get_height(), 768);
    EXPECT_EQ(current.get_refreshRate(), 60);
    EXPECT_EQ(Script::Screen::get_width(), 1024);
    Script::Screen::set_sleepTimeout(-1);
    EXPECT_EQ(Script::Screen::get_sleepTimeout(), -1);

    // Format 21 is the last one accepted and 22 the first one refused. Only the exception is
    // checked, not whether the format is supported.
    EXPECT_EQ(Raised([] { Script::SystemInfo::SupportsRenderTextureFormat(Script::RenderTextureFormat(21)); }).first,
              "<nothing raised>");
    EXPECT_EQ(Raised([] { Script::SystemInfo::SupportsRenderTextureFormat(Script::RenderTextureFormat(22)); }),
              std::make_pair(std::string("ArgumentException"),
                             std::string("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat")));
}

int s_DisplaysUpdated = 0;
// A plain function, because Bind takes its target as a template argument; it therefore counts in a
// variable outside the test.
void CountDisplaysUpdated()
{
    ++s_DisplaysUpdated;
}

TEST(ScriptDisplay, ListStartsWithOneDisplayAndFollowsTheEngine)
{
    using Script::Display;
    // These first checks hold only while nothing has replaced the static list yet.
    ASSERT_EQ(Display::get_displays()->GetLength(), 1);
    EXPECT_EQ(Display::get_main()->nativeDisplay.value, nullptr);
    EXPECT_TRUE(Display::get_main() == (*Display::get_displays())[0]);

    // Only the addresses of these two variables matter: they serve as distinct native handles.
    int a = 0;
    int b = 0;
    auto* handles = ManagedArray<System::IntPtr>::New(2);
    (*handles)[0].value = &a;
    (*handles)[1].value = &b;
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(Display::get_displays()->GetLength(), 2);
    EXPECT_EQ((*Display::get_displays())[1]->nativeDisplay.value, &b);
    EXPECT_EQ(Display::get_main()->nativeDisplay.value, &a);

    // An empty list is stored before the main display's read fails.
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(ManagedArray<System::IntPtr>::New(0)); }).first,
              "IndexOutOfRangeException");
    // The exception does not restore the former list of two displays.
    EXPECT_EQ(Display::get_displays()->GetLength(), 0);

    s_DisplaysUpdated = 0;
    // Firing without a handler must do nothing. Of the three calls only the one between add and
    // remove may count, so the total is 1.
    Display::FireDisplaysUpdated();
    Ref<Display::DisplaysUpdatedDelegate> handler = Display::DisplaysUpdatedDelegate::Bind<&CountDisplaysUpdated>();
    Display::add_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    Display::remove_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(s_DisplaysUpdated, 1);
}
} // namespace
