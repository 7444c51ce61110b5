#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/Host/OpenURL.h"
#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Random/RandomState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/Core/DebugBindings.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Utilities/LanguageCodes.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/StandardFolders.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace internal_call_testing;

template <class T>
T* MakeManager(ManagerSlot slot)
{
    T* manager = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(manager, nullptr);
    manager->ResetToDefaults();
    SetGlobalManager(slot, manager);
    return manager;
}

// The time and input managers and the player settings in their slots, and preferences kept in
// memory, for the life of each test.
class GlobalStateBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 10.0;
        m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&Now);
        m_Time = MakeManager<TimeManager>(kManagerTimeManager);
        m_Time->InitializeAfterLoad(0);
        m_Input = MakeManager<InputManager>(kManagerInputManager);
        m_Settings = MakeManager<PlayerSettings>(kManagerPlayerSettings);
        PlayerPrefs::SetStoreForTesting(&m_Store);
        mono_test::TakeLog();
    }
    void TearDown() override
    {
        PlayerPrefs::SetStoreForTesting(nullptr);
        SetGlobalManager(kManagerPlayerSettings, nullptr);
        SetGlobalManager(kManagerInputManager, nullptr);
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Time);
        Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock);
    }

    static double Now() { return s_Now; }
    static inline double s_Now = 0.0;

    Mirel::Host::TimeSinceStartupSource m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    PlayerSettings* m_Settings = nullptr;
    Mirel::Host::DefaultsStore m_Store {""};
};

TEST_F(GlobalStateBindings, KeysAndMouseButtonsCheckTheirCodes)
{
    auto* getKey = Call<int32_t(int32_t)>("MirelEngine.Input::GetKeyInt");
    auto* getKeyDown = Call<int32_t(int32_t)>("MirelEngine.Input::GetKeyDownInt");
    auto* getKeyDownString = Call<int32_t(ManagedString*)>("MirelEngine.Input::GetKeyDownString");
    auto* mouse = Call<int32_t(int32_t)>("MirelEngine.Input::GetMouseButton");
    auto* mouseUp = Call<int32_t(int32_t)>("MirelEngine.Input::GetMouseButtonUp");

    EXPECT_EQ(getKey(0), 0);
    for (int32_t key : {570, -1})
    {
        EXPECT_EQ(Raised([&] { getKey(key); }), Exception("ArgumentException", "Invalid KeyCode enum.")) << key;
        EXPECT_EQ(Raised([&] { getKeyDown(key); }), Exception("ArgumentException", "Invalid KeyCode enum.")) << key;
    }
    for (int32_t button : {7, -1})
    {
        EXPECT_EQ(Raised([&] { mouse(button); }), Exception("ArgumentException", "Invalid mouse button index."));
        EXPECT_EQ(Raised([&] { mouseUp(button); }), Exception("ArgumentException", "Invalid mouse button index."));
    }
    EXPECT_EQ(Raised([&] { getKeyDownString(ScriptingStringNew("")); }),
              Exception("ArgumentException", "Input Key named:  is unknown"));
    EXPECT_EQ(Raised([&] { getKeyDownString(ScriptingStringNew("A")); }),
              Exception("ArgumentException", "Input Key named: A is unknown"));

    const int a = StringToKey("a");
    m_Input->SetKeyState(a, true);
    m_Input->SetKeyState(323 + 6, true);
    EXPECT_EQ(getKey(a), 1);
    EXPECT_EQ(getKeyDown(a), 1);
    EXPECT_EQ(getKeyDownString(ScriptingStringNew("a")), 1);
    EXPECT_EQ(getKey(569), 0);
    EXPECT_EQ(mouse(6), 1);
    EXPECT_EQ(mouse(0), 0);
}

TEST_F(GlobalStateBindings, MouseAxesAndTouchesWithoutAShell)
{
    auto* position = Call<void(ScriptingVector3*)>("MirelEngine.Input::INTERNAL_get_mousePosition");
    auto* axis = Call<float(ManagedString*)>("MirelEngine.Input::GetAxis");
    auto* button = Call<int32_t(ManagedString*)>("MirelEngine.Input::GetButtonDown");
    auto* touchCount = Call<int32_t()>("MirelEngine.Input::get_touchCount");
    auto* getTouch = Call<void(int32_t, Mirel::ScriptRuntime::BindingTouch*)>("MirelEngine.Input::INTERNAL_CALL_GetTouch");
    auto* cursor = Call<void(const ScriptingVector2*)>("MirelEngine.Input::INTERNAL_set_compositionCursorPos");

    m_Input->SetMousePosition({3.0f, 4.0f});
    ScriptingVector3 result = {9.0f, 9.0f, 9.0f};
    position(&result);
    EXPECT_EQ((std::vector<float>{result.x, result.y, result.z}), (std::vector<float>{3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(axis(ScriptingStringNew("No Such Axis")), 0.0f);
    EXPECT_EQ(button(ScriptingStringNew("No Such Axis")), 0);

    const ScriptingVector2 cursorPosition = {5.0f, 6.0f};
    cursor(&cursorPosition);
    EXPECT_EQ(m_Input->GetCompositionCursorPosition().y, 6.0f);

    EXPECT_EQ(touchCount(), 0);
    Mirel::ScriptRuntime::BindingTouch record = {};
    EXPECT_EQ(Raised([&] { getTouch(0, &record); }), Exception("ArgumentException", "Index out of bounds."));

    // A touch the table counts but cannot copy.
    InputTouchSource source;
    source.touchCount = [] { return int32_t(1); };
    source.copyTouch = [](int32_t, void*) { return false; };
    SetInputTouchSource(source);
    EXPECT_EQ(Raised([&] { getTouch(-1, &record); }), Exception("ArgumentException", "Index out of bounds."));
    // This process has no engine assembly to find MirelException in, so only the raise is seen.
    EXPECT_NE(Raised([&] { getTouch(0, &record); }).first, "<nothing raised>");
    SetInputTouchSource({});
}

TEST_F(GlobalStateBindings, RandomNumbersFollowTheSeed)
{
    auto* setSeed = Call<void(int32_t)>("MirelEngine.Random::set_seed");
    auto* getSeed = Call<int32_t()>("MirelEngine.Random::get_seed");
    auto* rangeInt = Call<int32_t(int32_t, int32_t)>("MirelEngine.Random::RandomRangeInt");
    auto* value = Call<float()>("MirelEngine.Random::get_value");
    auto* sphere = Call<void(ScriptingVector3*)>("MirelEngine.Random::INTERNAL_get_insideUnitSphere");

    setSeed(42);
    EXPECT_EQ(getSeed(), 42);
    EXPECT_EQ(rangeInt(0, 100), 83);

    // Range blends min and max by one drawn float t: t * min + (1 - t) * max.
    auto* range = Call<float(float, float)>("MirelEngine.Random::Range");
    setSeed(7);
    const float t = value();
    setSeed(7);
    EXPECT_FLOAT_EQ(range(0.0f, 1.0f), 1.0f - t);
    setSeed(42);

    const RandomState before = *GetGlobalRandom();
    EXPECT_EQ(rangeInt(5, 5), 5);
    EXPECT_EQ(std::memcmp(&before, GetGlobalRandom(), sizeof(before)), 0);

    bool sawTen = false;
    for (int i = 0; i < 200; ++i)
    {
        const int32_t r = rangeInt(10, 0);
        EXPECT_TRUE(r >= 1 && r <= 10) << r;
        sawTen = sawTen || r == 10;
        const int32_t wide = rangeInt(INT32_MIN, INT32_MAX);
        EXPECT_NE(wide, INT32_MAX);
        const float f = value();
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
        ScriptingVector3 p;
        sphere(&p);
        EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0001f);
    }
    EXPECT_TRUE(sawTen);
}

TEST_F(GlobalStateBindings, TimeScaleLimitsAndTheFixedStepClock)
{
    auto* setScale = Call<void(float)>("MirelEngine.Time::set_timeScale");
    auto* getScale = Call<float()>("MirelEngine.Time::get_timeScale");
    auto* time = Call<float()>("MirelEngine.Time::get_time");
    auto* delta = Call<float()>("MirelEngine.Time::get_deltaTime");
    auto* fixedDelta = Call<float()>("MirelEngine.Time::get_fixedDeltaTime");
    auto* fixedTime = Call<float()>("MirelEngine.Time::get_fixedTime");

    setScale(100.0f);
    EXPECT_EQ(getScale(), 100.0f);
    for (float refused : {100.5f, -1.0f})
    {
        setScale(refused);
        EXPECT_EQ(getScale(), 100.0f) << refused;
        EXPECT_NE(mono_test::TakeLog().find("Time.timeScale is out of range. Needs to be between 0 and 100."),
                  std::string::npos)
            << refused;
    }
    setScale(1.0f);

    // The skipped frame, then frames of 0.1 s with their fixed steps.
    m_Time->Update();
    int fixedSteps = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        s_Now += 0.1;
        m_Time->Update();
        while (m_Time->StepFixedTime())
        {
            ++fixedSteps;
            EXPECT_FLOAT_EQ(time(), float(m_Time->GetFixedTime().time));
            EXPECT_FLOAT_EQ(time(), fixedTime());
            EXPECT_FLOAT_EQ(delta(), fixedDelta());
        }
        EXPECT_FLOAT_EQ(time(), float(m_Time->GetDynamicTime().time));
        EXPECT_FLOAT_EQ(delta(), m_Time->GetDynamicTime().deltaTime);
    }
    EXPECT_GT(fixedSteps, 0);
}

TEST_F(GlobalStateBindings, PreferencesFoldAtSignsAndReadOnlyTheirKind)
{
    auto* setInt = Call<int32_t(ManagedString*, int32_t)>("MirelEngine.PlayerPrefs::TrySetInt");
    auto* setFloat = Call<int32_t(ManagedString*, float)>("MirelEngine.PlayerPrefs::TrySetFloat");
    auto* setString = Call<int32_t(ManagedString*, ManagedString*)>("MirelEngine.PlayerPrefs::TrySetSetString");
    auto* getInt = Call<int32_t(ManagedString*, int32_t)>("MirelEngine.PlayerPrefs::GetInt");
    auto* getFloat = Call<float(ManagedString*, float)>("MirelEngine.PlayerPrefs::GetFloat");
    auto* getString = Call<ManagedString*(ManagedString*, ManagedString*)>("MirelEngine.PlayerPrefs::GetString");
    auto* hasKey = Call<int32_t(ManagedString*)>("MirelEngine.PlayerPrefs::HasKey");
    auto* deleteKey = Call<void(ManagedString*)>("MirelEngine.PlayerPrefs::DeleteKey");
    auto* deleteAll = Call<void()>("MirelEngine.PlayerPrefs::DeleteAll");

    EXPECT_EQ(setInt(ScriptingStringNew("best@level"), 7), 1);
    EXPECT_EQ(getInt(ScriptingStringNew("best_level"), -1), 7);
    EXPECT_EQ(getFloat(ScriptingStringNew("best@level"), 2.5f), 2.5f);

    EXPECT_EQ(setFloat(ScriptingStringNew("volume"), 0.75f), 1);
    EXPECT_EQ(getInt(ScriptingStringNew("volume"), -1), -1);
    EXPECT_EQ(getFloat(ScriptingStringNew("volume"), 0.0f), 0.75f);

    EXPECT_EQ(setString(ScriptingStringNew("name"), ScriptingStringNew("Brücke")), 1);
    EXPECT_EQ(Text(getString(ScriptingStringNew("name"), ScriptingStringNew("none"))), "Brücke");
    EXPECT_EQ(Text(getString(ScriptingStringNew("volume"), ScriptingStringNew("none"))), "none");
    EXPECT_EQ(Text(getString(ScriptingStringNew("missing"), nullptr)), "");

    deleteKey(ScriptingStringNew("best@level"));
    EXPECT_EQ(hasKey(ScriptingStringNew("best_level")), 0);
    EXPECT_EQ(hasKey(ScriptingStringNew("name")), 1);
    deleteAll();
    EXPECT_EQ(hasKey(ScriptingStringNew("name")), 0);
}

TEST_F(GlobalStateBindings, ScriptLogTypesPickTheirModes)
{
    const std::pair<int32_t, uint32_t> modes[] = {{0, 0x4100},   {1, 0x204000}, {2, 0x4200},   {3, 0x4400},
                                                  {4, 0x24000},  {5, 0x204000}, {-1, 0x204000}};
    for (const auto& [type, mode] : modes)
        EXPECT_EQ(LogModeForScriptLogType(type), mode) << type;

    auto* log = Call<void(int32_t, ManagedString*, ManagedObject*)>("MirelEngine.DebugLogHandler::Internal_Log");
    log(3, ScriptingStringNew("hello from a script"), nullptr);
    EXPECT_NE(mono_test::TakeLog().find("hello from a script"), std::string::npos);

    auto* logException = Call<void(ManagedObject*, ManagedObject*)>("MirelEngine.DebugLogHandler::Internal_LogException");
    try
    {
        RaiseArgumentException("thrown by a script");
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        logException(e.GetException(), nullptr);
    }
    const std::string logged = mono_test::TakeLog();
    EXPECT_NE(logged.find("thrown by a script"), std::string::npos) << logged;
}

std::vector<std::string> s_Opened;

TEST_F(GlobalStateBindings, ApplicationFactsAndRequests)
{
    EXPECT_EQ(Call<int32_t()>("MirelEngine.Application::get_platform")(), 8);
    EXPECT_EQ(Call<int32_t()>("MirelEngine.Application::get_isEditor")(), 0);
    EXPECT_EQ(Text(Call<ManagedString*()>("MirelEngine.Application::get_mirelVersion")()), "5.3.7f1");
    EXPECT_EQ(Text(Call<ManagedString*()>("MirelEngine.Application::get_absoluteURL")()), "");
    EXPECT_EQ(Text(Call<ManagedString*()>("MirelEngine.Application::get_dataPath")()), GetApplicationDataPath().c_str());
    EXPECT_EQ(Call<int32_t()>("MirelEngine.Application::get_isPlaying")(), IsPlayModeActive() ? 1 : 0);
    const int32_t reachability = Call<int32_t()>("MirelEngine.Application::get_internetReachability")();
    EXPECT_TRUE(reachability == 0 || reachability == 2) << reachability;

    Call<void()>("MirelEngine.Application::Quit")();
    EXPECT_TRUE(m_Input->GetQuitRequested());

    Call<void(int32_t)>("MirelEngine.Application::set_runInBackground")(1);
    EXPECT_TRUE(m_Settings->GetRunInBackground());

    auto* setRate = Call<void(int32_t)>("MirelEngine.Application::set_targetFrameRate");
    auto* getRate = Call<int32_t()>("MirelEngine.Application::get_targetFrameRate");
    setRate(45);
    EXPECT_EQ(getRate(), 45);

    Call<void(ManagedString*)>("MirelEngine.Application::Internal_ExternalCall")(ScriptingStringNew("go()"));
    EXPECT_NE(mono_test::TakeLog().find("External Call: go()"), std::string::npos);

    // Script text reaches the desktop's opener only as an http(s) URL.
    Mirel::Host::SetURLLauncherForTesting([](const char* const* argv) { s_Opened.push_back(argv[1]); });
    auto* open = Call<void(ManagedString*)>("MirelEngine.Application::OpenURL");
    open(ScriptingStringNew("https://example.org/bridge"));
    open(ScriptingStringNew("file:///etc/passwd"));
    open(ScriptingStringNew("; xdg-open evil"));
    Mirel::Host::SetURLLauncherForTesting(nullptr);
    EXPECT_EQ(s_Opened, (std::vector<std::string> {"https://example.org/bridge"}));
}

TEST(SystemLanguage, TagsMatchExactlyThenByTheirFirstTwoLetters)
{
    const std::pair<const char*, int> cases[] = {
        {"en", 10},    {"en-GB", 10}, {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-CN", 6},  {"hr", 31},
        {"sr", 31},    {"iw", 17},    {"nb-NO", 26},   {"pt-BR", 28},   {"xx", 42},    {"e", 42},     {"", 42},
        {nullptr, 42},
    };
    for (const auto& [tag, language] : cases)
        EXPECT_EQ(SystemLanguageFromTag(tag), language) << (tag ? tag : "(null)");
}

// --- The log forwarder -------------------------------------------------------------------------

uint32_t ForwarderCount()
{
    return GetGlobalCallbacks().logMessage.GetCount();
}

TEST(LogForwarder, RegistersOnceAndReachesTheCallbackFromAnyThread)
{
    auto* define = Call<void(int32_t)>("MirelEngine.Application::SetLogCallbackDefined");
    const uint32_t before = ForwarderCount();
    define(1);
    define(1);
    EXPECT_EQ(ForwarderCount(), before + 1);
    MonoTestEngine::Application::TakeLogged();

    LogMessage("logged on the main thread", 0, "", 0, kLogLog, 0, 0, 0);
    std::thread worker([] { LogMessage("logged on a worker", 0, "", 0, kLogScriptingWarning, 0, 0, 0); });
    worker.join();

    const auto logged = MonoTestEngine::Application::TakeLogged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "logged on the main thread");
    EXPECT_EQ(logged[0].type, int32_t(kLogTypeLog));
    EXPECT_TRUE(logged[0].isMainThread);
    EXPECT_EQ(logged[1].message, "logged on a worker");
    EXPECT_EQ(logged[1].type, int32_t(kLogTypeWarning));
    EXPECT_FALSE(logged[1].isMainThread);

    // Without the script manager there is nobody to call.
    MonoManager* manager = GetMonoManager();
    SetGlobalManager(kManagerMonoManager, nullptr);
    LogMessage("no script manager", 0, "", 0, kLogLog, 0, 0, 0);
    SetGlobalManager(kManagerMonoManager, manager);
    EXPECT_TRUE(MonoTestEngine::Application::TakeLogged().empty());

    // A thread that finds the counted attach table full runs no managed code: its message is not
    // forwarded, and the holders' entries stay as they were.
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
    {
        holders.emplace_back([&] {
            ASSERT_NE(ScriptingThreadAttachCounted(ScriptingGetDomain()), nullptr);
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            EXPECT_TRUE(ScriptingThreadDetachCounted());
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding == 4; });
    }
    std::thread fifth([] { LogMessage("logged with the table full", 0, "", 0, kLogLog, 0, 0, 0); });
    fifth.join();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_TRUE(MonoTestEngine::Application::TakeLogged().empty());

    define(0);
    EXPECT_EQ(ForwarderCount(), before);
    LogMessage("after the switch-off", 0, "", 0, kLogLog, 0, 0, 0);
    EXPECT_TRUE(MonoTestEngine::Application::TakeLogged().empty());
    mono_test::TakeLog();
}
} // namespace
