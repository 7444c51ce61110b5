// The shop's wait and question over a store that is not ready yet: the wait dialog when the shop
// opens, the question when the wait ends, its two answers, and both closed by a ready store or by
// leaving the shop. The dialogs' own drawing and presses are the dialog suite's; here their ends
// are set as their presses set them.
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Store/GameInAppStore.h"
#include "Game/Store/ShopConnectionPrompt.h"
#include "Game/Store/StoreBackends.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Store/StoreTestFixture.h"

namespace
{
using namespace store_test;
using Game::ImguiMessageDialog;
using Game::ImguiWaitDialog;
using Game::Store::ShopConnectionPrompt;

class ShopConnectionPromptTest : public StoreTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        StoreTest::SetUp();
        m_Menu = MakeGameObject("Menu");
        m_Menu->SetActive(false);
        m_Screens = AddScript<Tarnwell::KeyedValues>(m_Menu);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(ShopConnectionPrompt::kScreenKey);
        entry->value = Text("Shop");
        entry->initialValue = Text("Shop");
        m_Screens->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        m_Screens->entries->Data()[0] = entry;
        m_Menu->SetActive(true);
    }

    // The simulated store, ready as soon as it starts.
    void StartStore()
    {
        MakeStore({MakeProduct("coins500", true)});
        InAppStore::StartInitialization();
        ASSERT_EQ(InAppStore::GetState(), Game::Store::StoreState::Ready);
    }

    void OpenShop()
    {
        m_Shop = MakeGameObject("Connection", m_Menu);
        m_Shop->SetActive(false);
        m_Wait = AddScript<ImguiWaitDialog>(m_Shop);
        m_Question = AddScript<ImguiMessageDialog>(m_Shop);
        m_Prompt = AddScript<ShopConnectionPrompt>(m_Shop);
        m_Prompt->waitDialog = m_Wait;
        m_Prompt->messageDialog = m_Question;
        m_Prompt->backScreen = Text("Worlds");
        m_Shop->SetActive(true);
        Frame();
    }

    // What the wait dialog does once its deadline has passed.
    void EndWait()
    {
        ASSERT_FALSE(m_Wait->doneHolder.IsNull());
        m_Wait->visible = false;
        m_Wait->doneHolder->value = true;
        Frame();
    }

    // What a press on one of the question's buttons does.
    void Answer(int32_t which)
    {
        ASSERT_FALSE(m_Question->resultHolder.IsNull());
        m_Question->resultHolder->value = which;
        m_Question->visible = false;
        m_Question->doneHolder->value = true;
        Frame();
    }

    std::string Screen()
    {
        return m_Screens->Matches(Text("Screen"), Text("Shop")) ? "Shop"
               : m_Screens->Matches(Text("Screen"), Text("Worlds")) ? "Worlds"
                                                                     : "other";
    }

    Ref<ME::GameObject> m_Menu, m_Shop;
    Ref<Tarnwell::KeyedValues> m_Screens;
    Ref<ImguiWaitDialog> m_Wait;
    Ref<ImguiMessageDialog> m_Question;
    Ref<ShopConnectionPrompt> m_Prompt;
};

// Opened before the store has started: wait, the question, wait again, the question, back; and a
// store that becomes ready during a wait closes it.
TEST_F(ShopConnectionPromptTest, WaitsAsksAndGoesBackUntilTheStoreIsReady)
{
    OpenShop();
    EXPECT_TRUE(m_Wait->visible);
    EXPECT_FALSE(m_Question->visible);

    EndWait();
    EXPECT_TRUE(m_Question->visible);
    Answer(ShopConnectionPrompt::kWaitAgain);
    EXPECT_TRUE(m_Wait->visible);
    EXPECT_FALSE(m_Question->visible);
    EXPECT_EQ(Screen(), "Shop");

    EndWait();
    Answer(1);
    EXPECT_FALSE(m_Wait->visible);
    EXPECT_FALSE(m_Question->visible);
    EXPECT_EQ(Screen(), "Worlds");

    // Back in the shop, the store answers during the wait.
    m_Shop->SetActive(false);
    m_Shop->SetActive(true);
    EXPECT_TRUE(m_Wait->visible);
    m_Wait->waiting = true;
    Frame();
    EXPECT_TRUE(m_Wait->visible);
    StartStore();
    Frame();
    EXPECT_FALSE(m_Wait->visible);
    EXPECT_FALSE(m_Wait->waiting);
    EXPECT_FALSE(m_Question->visible);
    TakeLog();
}

// A ready store opens the shop with no dialog; leaving the shop mid-wait closes the wait.
TEST_F(ShopConnectionPromptTest, NoDialogForAReadyStoreAndNoneLeftAfterTheShop)
{
    OpenShop();
    ASSERT_TRUE(m_Wait->visible);
    m_Wait->waiting = true;
    m_Shop->SetActive(false);
    EXPECT_FALSE(m_Wait->visible);
    EXPECT_FALSE(m_Wait->waiting);

    StartStore();
    m_Shop->SetActive(true);
    Frame();
    EXPECT_FALSE(m_Wait->visible);
    EXPECT_FALSE(m_Question->visible);
    TakeLog();
}

} // namespace
