// The store's start-up on the framework's headless engine: which provider it starts, the default
// prices, and the refresh after a long absence, against a store front whose back-end operations
// the test installs.
#include "Game/Store/StoreStartUp.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Store::InAppStore;
using SR::Ref;

// A provider component that remembers the front it was started with.
class RecordingProvider final : public ME::MonoBehaviour, public Game::Store::IStoreProvider
{
    MIREL_CLASS(RecordingProvider, ME::MonoBehaviour, "StoreStartUpTests", "RecordingProvider")
    MIREL_IMPLEMENTS(Game::Store::IStoreProvider)
    MIREL_FIELD(int32_t, starts) = 0;
    MIREL_FIELD(Ref<InAppStore>, store);
    void StartProvider(Ref<InAppStore> front) override
    {
        ++starts;
        store = front;
    }
    MIREL_METHOD(StartProvider)
};

void RegisterTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<RecordingProvider>(image);
}

class StoreStartUpTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("StoreStartUpTests.dll", &RegisterTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Front = SR::New<InAppStore>();
        m_Front->state = InAppStore::kReady;
        using Operation = InAppStore::BackendOperation;
        m_Front->startOperation = Operation::FromLambda([this] { m_Calls += "start "; });
        m_Front->restoreOperation = Operation::FromLambda([this] { m_Calls += "restore "; });
        m_Front->refreshOperation = Operation::FromLambda([this] { m_Calls += "refresh "; });
        InAppStore::set_Current(m_Front);
        m_Calls.clear();
    }

    void TearDown() override
    {
        InAppStore::set_Current(nullptr);
        InAppStore::SetDefaultPrices(nullptr);
        FrameworkTest::TearDown();
    }

    Ref<InAppStore> m_Front;
    std::string m_Calls;
};

// Without the built-in provider the provider component beside it starts with the front; with it,
// the built-in provider object starts without one, and no component is asked.
TEST_F(StoreStartUpTest, StartsTheProviderComponentOrTheBuiltInOne)
{
    Ref<ME::GameObject> object = MakeGameObject("Store");
    Ref<RecordingProvider> component = AddScript<RecordingProvider>(object);
    Ref<Game::Store::StoreStartUp> startUp = AddScript<Game::Store::StoreStartUp>(object);
    Frame();
    EXPECT_EQ(component->starts, 1);
    EXPECT_EQ(component->store.Get(), m_Front.Get());
    EXPECT_TRUE(startUp->get_ProviderStarted());

    Ref<ME::GameObject> other = MakeGameObject("BuiltIn");
    Ref<RecordingProvider> unused = AddScript<RecordingProvider>(other);
    Ref<Game::Store::StoreStartUp> builtIn = AddScript<Game::Store::StoreStartUp>(other);
    builtIn->useBuiltInProvider = true;
    Frame();
    EXPECT_EQ(unused->starts, 0);
    EXPECT_FALSE(builtIn->get_ProviderStarted());
    Ref<Game::Store::BuiltInStoreProvider> provider =
        SR::RefCast<Game::Store::BuiltInStoreProvider>(Ref<System::Object>(builtIn->get_Provider().GetObject()));
    ASSERT_FALSE(provider.IsNull());
    EXPECT_TRUE(provider->started);
    EXPECT_TRUE(provider->store.IsNull());
}

// Twelve keys at 19.0 each, then the front asked to start; restore asks it to restore.
TEST_F(StoreStartUpTest, DefaultPricesThenStartAndRestore)
{
    Game::Store::StoreStartUp::ConfigureDefaultPrices();
    Ref<Game::Store::PriceTable> table = InAppStore::get_DefaultPrices();
    ASSERT_FALSE(table.IsNull());
    EXPECT_EQ(table->get_Count(), 12);
    for (const char* key : Game::Store::StoreStartUp::kPriceKeys)
    {
        float price = 0.0f;
        EXPECT_TRUE(table->TryGet(Ref<System::String>(System::String::New(key)), price)) << key;
        EXPECT_EQ(price, 19.0f) << key;
    }
    Game::Store::StoreStartUp::Restore();
    EXPECT_EQ(m_Calls, "start restore ");
}

// A resume more than 180 s after the pause refreshes a ready front, with a log line; 179 s does
// not; a resume without a pause compares against -1, so a run longer than 179 s refreshes; a
// front not ready is not refreshed.
TEST_F(StoreStartUpTest, ResumeAfterALongAbsenceRefreshesTheStore)
{
    TakeLog();
    struct Case
    {
        const char* what;
        float pausedAt; // negative: no pause before the resume
        float resumedAt;
        bool ready;
        const char* calls;
    };
    const Case cases[] = {
        {"181 s away", 10.0f, 191.0f, true, "refresh "},  {"179 s away", 10.0f, 189.0f, true, ""},
        {"no pause, 178.5 s run", -1.0f, 178.5f, true, ""},
        {"no pause, 179.5 s run", -1.0f, 179.5f, true, "refresh "},
        {"a front not ready", 10.0f, 500.0f, false, ""},
    };
    for (const Case& c : cases)
    {
        Ref<Game::Store::StoreStartUp> fresh = AddScript<Game::Store::StoreStartUp>(MakeGameObject("Fresh"));
        fresh->useBuiltInProvider = true;
        m_Front->state = c.ready ? InAppStore::kReady : 0;
        m_Calls.clear();
        if (c.pausedAt >= 0.0f)
            fresh->OnPauseAt(true, c.pausedAt);
        fresh->OnPauseAt(false, c.resumedAt);
        EXPECT_EQ(m_Calls, c.calls) << c.what;
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(Game::Store::StoreStartUp::kRefreshPrefix) != std::string::npos,
                  c.pausedAt < 0.0f ? c.resumedAt + 1.0f > 180.0f : c.resumedAt - c.pausedAt > 180.0f)
            << c.what << "\n"
            << log;
    }
}

} // namespace
