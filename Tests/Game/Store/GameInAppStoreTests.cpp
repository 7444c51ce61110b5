// The game's store component on the framework's headless engine: the back end it starts, its
// set-up with the tax table, and the refresh after a long absence, against a back end that
// records what it is asked.
#include "Tests/Game/Store/StoreTestFixture.h"

#include <string>

namespace
{
using namespace store_test;
using Game::Store::GameInAppStore;
using Game::Store::StoreState;

// A back end that answers at once and remembers its calls.
class RecordingBackend final : public ME::MonoBehaviour, public Game::Store::StoreBackend
{
    MIREL_CLASS(RecordingBackend, ME::MonoBehaviour, "GameInAppStoreTests", "RecordingBackend")
    MIREL_IMPLEMENTS(Game::Store::StoreBackend)
    MIREL_FIELD(Ref<InAppStore>, store);
    MIREL_FIELD(Ref<Game::Store::StoreCapabilities>, flags) = SR::New<Game::Store::StoreCapabilities>();
    static inline std::string calls;
    void Initialize(Ref<InAppStore> front) override
    {
        calls += "initialize ";
        store = front;
        InAppStore::OnInitialized.Raise();
    }
    void Shutdown() override { calls += "shutdown "; }
    void Purchase(Ref<StoreProduct>) override { calls += "purchase "; }
    void RestorePurchases() override { calls += "restore "; }
    void RefreshProducts() override { calls += "refresh "; }
    void OpenStorePage() override { calls += "page "; }
    Ref<Game::Store::StoreCapabilities> GetCapabilities() override { return flags; }
    Ref<System::String> PlatformKey() override { return Text("recording"); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)
};

void RegisterTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<RecordingBackend>(image);
}

class GameInAppStoreTest : public StoreTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("GameInAppStoreTests.dll", &RegisterTestClasses); }

    Ref<GameInAppStore> MakeRecordingStore()
    {
        Ref<GameInAppStore> store = MakeStore({MakeProduct("coins500", true)}, false);
        m_Backend = AddScript<RecordingBackend>(store->get_gameObject());
        RecordingBackend::calls.clear();
        return store;
    }

    Ref<RecordingBackend> m_Backend;
};

// The set-up installs a tax table of 19 per cent and starts the store on the back-end component
// beside it; the ready store hands its requests to that back end, and a destroyed one shuts it.
TEST_F(GameInAppStoreTest, SetUpStartsTheBackendComponentWithTheTaxTable)
{
    Ref<GameInAppStore> store = MakeRecordingStore();
    GameInAppStore::SetUp();
    EXPECT_EQ(m_Backend->store.Get(), static_cast<InAppStore*>(store.Get()));
    EXPECT_EQ(InAppStore::GetState(), StoreState::Ready);
    ASSERT_FALSE(InAppStore::GetTaxTable().IsNull());
    EXPECT_FLOAT_EQ(InAppStore::GetTaxTable()->GetRate(Text("EUR")), GameInAppStore::kTaxRate);
    EXPECT_DOUBLE_EQ(InAppStore::GetNetRevenue(Text("EUR"), 1.99), 1.17);

    EXPECT_TRUE(InAppStore::RestorePurchases());
    EXPECT_TRUE(InAppStore::RefreshProducts());
    EXPECT_TRUE(InAppStore::OpenStorePage());
    EXPECT_TRUE(InAppStore::Purchase(Text("coins500")));
    EXPECT_EQ(InAppStore::GetBackend().GetObject(), static_cast<System::Object*>(m_Backend.Get()));
    GameInAppStore::ShutDown();
    EXPECT_EQ(RecordingBackend::calls, "initialize restore refresh page purchase shutdown ");
    EXPECT_EQ(InAppStore::GetState(), StoreState::NotStarted);
}

// Without a back-end component the start logs and stays Initializing; with the null flag the
// component beside it is not asked.
TEST_F(GameInAppStoreTest, TheNullFlagOrAMissingComponent)
{
    Ref<GameInAppStore> store = MakeRecordingStore();
    store->UseNullBackend = true;
    InAppStore::StartInitialization();
    EXPECT_EQ(RecordingBackend::calls, "");
    EXPECT_EQ(InAppStore::GetState(), StoreState::Initializing);
    ME::Object::DestroyImmediate(Ref<ME::Object>(store->get_gameObject().Get()), false);

    MakeStore({}, false);
    InAppStore::StartInitialization();
    EXPECT_NE(TakeLog().find(GameInAppStore::kNoBackend), std::string::npos);
    EXPECT_EQ(InAppStore::GetState(), StoreState::Initializing);
    TakeLog();
    EXPECT_TRUE(InAppStore::GetCapabilities().IsNull());
    EXPECT_NE(TakeLog().find(InAppStore::kNoBackendError), std::string::npos);
}

// A resume more than 180 s after the pause (or, without one, the start) refreshes a ready store.
TEST_F(GameInAppStoreTest, ResumeAfterALongAbsenceRefreshesTheStore)
{
    Ref<GameInAppStore> store = MakeRecordingStore();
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
        {"a store not ready", 10.0f, 500.0f, false, ""},
    };
    for (const Case& c : cases)
    {
        Ref<GameInAppStore> fresh = AddScript<GameInAppStore>(MakeGameObject("Fresh"));
        store->State = int32_t(c.ready ? StoreState::Ready : StoreState::Initializing);
        store->Backend = Ref<Game::Store::StoreBackend>::FromObject(m_Backend.Get());
        RecordingBackend::calls.clear();
        if (c.pausedAt >= 0.0f)
            fresh->OnPauseAt(true, c.pausedAt);
        fresh->OnPauseAt(false, c.resumedAt);
        EXPECT_EQ(RecordingBackend::calls, c.calls) << c.what;
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(GameInAppStore::kRefreshPrefix) != std::string::npos,
                  c.pausedAt < 0.0f ? c.resumedAt + 1.0f > 180.0f : c.resumedAt - c.pausedAt > 180.0f)
            << c.what << "\n"
            << log;
        ME::Object::DestroyImmediate(Ref<ME::Object>(fresh->get_gameObject().Get()), false);
    }
}

} // namespace
