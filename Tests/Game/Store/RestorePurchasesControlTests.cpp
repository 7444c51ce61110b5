// The shop's restore control over the store's state and its back end's capabilities: its button
// shows only while a ready store leaves restoring to the player, and a click restores.
#include "Game/Store/GameInAppStore.h"
#include "Game/Store/StoreBackends.h"
#include "Game/Store/RestorePurchasesControl.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Store/StoreTestFixture.h"
#include "Tests/TestSupport/PointerClicks.h"

namespace
{
using namespace store_test;
using Game::Store::RestorePurchasesControl;
using Lines = std::vector<std::string>;

class RestorePurchasesControlTest : public StoreTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // The control's view with its button as the one child of its content.
    Ref<RestorePurchasesControl> MakeControl()
    {
        Ref<ME::GameObject> root = MakeGameObject("Restore");
        root->SetActive(false);
        m_ButtonObject = MakeGameObject("Button", root);
        m_Button = AddScript<ME::UI::Button>(m_ButtonObject);
        Ref<RestorePurchasesControl> control = AddScript<RestorePurchasesControl>(root);
        control->button = m_Button;
        root->SetActive(true);
        return control;
    }

    bool ButtonShown() { return m_ButtonObject->get_activeSelf(); }

    Ref<ME::GameObject> m_ButtonObject;
    Ref<ME::UI::Button> m_Button;
};

// The payment plugin leaves restoring to the player: hidden until the store is ready, then shown,
// and a click reaches the back end, which reports the restore's end.
TEST_F(RestorePurchasesControlTest, ShowsOnceAReadyStoreLeavesRestoringToThePlayer)
{
    MakeControl();
    Frames(2);
    EXPECT_FALSE(ButtonShown());

    Ref<StoreProduct> unlock = MakeProduct("removeads", false);
    unlock->PlatformIds->Add(Text(Game::Store::AndroidPaymentPluginBackend::kPlatformKey),
                             Ref<System::Object>(Text("svc-1 secret")));
    Ref<Game::Store::GameInAppStore> store = MakeStore({unlock}, false);
    AddScript<Game::Store::AndroidPaymentPluginBackend>(store->get_gameObject());
    InAppStore::StartInitialization();
    m_Events.Subscribe();
    Frames(2);
    ASSERT_TRUE(ButtonShown());
    ClickWith(m_Button);
    EXPECT_EQ(m_Events.Take(), (Lines{"restore finished"}));
    TakeLog();
}

// A store that restores by itself keeps the control hidden even when ready, as does a store that
// failed to start.
TEST_F(RestorePurchasesControlTest, StaysHiddenWhereTheStoreRestoresByItselfOrIsNotReady)
{
    for (const bool failing : {false, true})
    {
        SCOPED_TRACE(failing ? "failed start" : "restores by itself");
        Ref<Game::Store::GameInAppStore> store = MakeStore({MakeProduct("coins500", true)});
        m_Simulated->SimulateInitializationFailure = failing;
        m_Simulated->Capabilities->RestoresAutomatically = !failing;
        MakeControl();
        InAppStore::StartInitialization();
        Frames(3);
        EXPECT_EQ(InAppStore::GetState(),
                  failing ? Game::Store::StoreState::Failed : Game::Store::StoreState::Ready);
        EXPECT_FALSE(ButtonShown());
        EXPECT_FALSE(RestorePurchasesControl::IsOffered());
        InAppStore::Shutdown();
        ME::Object::DestroyImmediate(Ref<ME::Object>(store->get_gameObject().Get()), false);
        TakeLog();
    }
}

} // namespace
