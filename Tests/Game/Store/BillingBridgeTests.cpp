// The billing plug-in's bridge over hand-driven frames: its neutral answers off the billing
// platform, the pending purchase list in the preferences, the host's waits on the billing
// platform (the plug-in's answers written into the slots by the test), and the sample window's
// result handler.
#include "Game/Store/Billing/BillingBridge.h"
#include "Game/Store/Billing/BillingSampleWindows.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace billing_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Store::Billing::BillingBridge;
using Game::Store::Billing::BillingHost;
using Game::Store::Billing::BillingSampleWindow;
using Game::Store::Billing::BillingSampleWindowLite;
using Game::Store::Billing::PurchaseListCallback;
using Game::Store::Billing::PurchaseRequest;
using Game::Store::Billing::PurchaseResult;
using Game::Store::Billing::PurchaseResultCallback;
using Game::Store::Billing::PurchaseResultList;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Null becomes a visible marker, so a comparison can tell an absent string from an empty one.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// The quantity is passed as text because the record stores it that way and parses it when read, so
// a test can also supply one that is no number, such as "many".
Ref<PurchaseResult> Result(int32_t status, const char* productId, const char* quantity = "1")
{
    Ref<PurchaseResult> result = SR::New<PurchaseResult>();
    result->status = status;
    result->productId = Text(productId);
    result->quantityText = Text(quantity);
    return result;
}

class BillingBridgeTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        BillingBridge::Initialize();
    }

    void TearDown() override
    {
        // The platform is a static value that tests switch, so it goes back to 8, the value the
        // first test expects to find. Left switched, it would send later tests down the billing
        // path.
        BillingBridge::platform = 8;
        // Hosts are made on demand by the bridge, outside the fixture's own helpers, so they are
        // looked up by name until none is left. The destruction has to be immediate: a deferred
        // one could let Find return the same object again and keep the loop going.
        for (Ref<ME::GameObject> made = ME::GameObject::Find(Text(BillingHost::kObjectName)); !made.IsNull();
             made = ME::GameObject::Find(Text(BillingHost::kObjectName)))
            ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(made.Get()));
        FrameworkTest::TearDown();
    }

    static void SetPending(const char* list) { ME::PlayerPrefs::SetString(Text(BillingHost::kPendingKey), Text(list)); }
    static std::string Pending()
    {
        // The default text tells a missing key from a stored empty string, a difference the pop
        // test checks.
        return Utf8(ME::PlayerPrefs::GetString(Text(BillingHost::kPendingKey), Text("<unset>")));
    }
};

TEST_F(BillingBridgeTest, OffTheBillingPlatformEveryCallAnswersAtOnceAndStartsNothing)
{
    EXPECT_EQ(BillingBridge::platform, 8);
    EXPECT_TRUE(BillingBridge::IsUnavailable());
    EXPECT_EQ(BillingBridge::GetState(), 2);
    // On the billing platform this list would yield 4. Here the call gives -1 and must leave the
    // stored text as it is, so the purchases remain for later.
    SetPending("4,5");
    EXPECT_EQ(BillingBridge::NextPendingPurchase(), -1);
    EXPECT_EQ(Pending(), "4,5");

    int detailCalls = 0;
    bool detailWasNull = false;
    // The count is compared right after the call with no frame in between, so the callback has to
    // run inside Deliver.
    BillingBridge::Deliver(4, PurchaseResultCallback::FromLambda([&detailCalls, &detailWasNull](Ref<PurchaseResult> r) {
        ++detailCalls;
        detailWasNull = r.IsNull();
    }));
    EXPECT_EQ(detailCalls, 1);
    EXPECT_TRUE(detailWasNull);

    int listCalls = 0;
    // Starts at -1, and a null list also gives -1, so a result of 0 proves that a real, empty list
    // was passed.
    int listCount = -1;
    BillingBridge::RequestList(PurchaseListCallback::FromLambda([&listCalls, &listCount](Ref<PurchaseResultList> l) {
        ++listCalls;
        listCount = l.IsNull() ? -1 : l->Count();
    }));
    EXPECT_EQ(listCalls, 1);
    EXPECT_EQ(listCount, 0);

    BillingBridge::Purchase(SR::New<PurchaseRequest>());
    EXPECT_TRUE(ME::GameObject::Find(Text(BillingHost::kObjectName)).IsNull()) << "no host is made";
    TakeLog();
}

// Each case: the stored list, then the pops with the list left after each.
TEST_F(BillingBridgeTest, PendingListPopsTheFirstPositiveIdAndDropsWhatCameBefore)
{
    struct Pop
    {
        int32_t id;
        const char* left;
    };
    struct Case
    {
        const char* stored;
        std::vector<Pop> pops;
    };
    // Take "3,x,5": the first pop returns 3 and leaves "x,5"; the second skips x, returns 5 and
    // drops both, leaving an empty text; the third finds nothing and returns -1. In "0,7" the zero
    // is not positive, so 7 is returned and the zero goes with it.
    const Case cases[] = {
        {"3,x,5", {{3, "x,5"}, {5, ""}, {-1, ""}}},
        {"0,7", {{7, ""}, {-1, ""}}},
        // Nothing qualifies: nothing is written.
        {"x,0,-2", {{-1, "x,0,-2"}}},
        {"", {{-1, ""}}},
        {"12", {{12, ""}}},
    };
    BillingBridge::platform = BillingBridge::kBillingPlatform;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SetPending(c.stored);
        // The pops of a case share one stored list, so each one starts from what the previous one
        // left.
        for (const Pop& pop : c.pops)
        {
            EXPECT_EQ(BillingBridge::NextPendingPurchase(), pop.id);
            EXPECT_EQ(Pending(), pop.left);
        }
    }
    // With the key deleted, a pop must not write an empty list in its place. The marker default in
    // Pending would otherwise give way to an empty text.
    ME::PlayerPrefs::DeleteKey(Text(BillingHost::kPendingKey));
    EXPECT_EQ(BillingHost::PendingPurchasesPop(), -1);
    EXPECT_EQ(Pending(), "<unset>") << "an absent list stays absent";
}

// Follows one wait through its life: the slot is cleared at the start, polled over the frames, and
// emptied again once the answer is handed over.
TEST_F(BillingBridgeTest, OnTheBillingPlatformADeliveryWaitsForThePluginsAnswer)
{
    BillingBridge::platform = BillingBridge::kBillingPlatform;
    EXPECT_FALSE(BillingBridge::IsUnavailable());
    EXPECT_EQ(BillingBridge::GetState(), 0);
    Ref<BillingHost> host = BillingHost::get_Instance();
    ASSERT_FALSE(host.IsNull());
    EXPECT_EQ(BillingHost::get_Instance().Get(), host.Get()) << "cached";
    // Left in the slot before the wait begins. Without the clearing at the start, this old answer
    // would be delivered as the new one.
    host->detailAnswer = Result(2, "stale");

    std::vector<std::string> delivered;
    BillingBridge::Deliver(9, PurchaseResultCallback::FromLambda([&delivered](Ref<PurchaseResult> r) {
        delivered.push_back(r.IsNull() ? "<null>" : Utf8(r->productId));
    }));
    EXPECT_TRUE(host->detailAnswer.IsNull()) << "the wait clears the slot first";
    // Frames without an answer must not call back, not even with null.
    Frames(3);
    EXPECT_TRUE(delivered.empty());
    host->detailAnswer = Result(2, "coins");
    Frames(1);
    EXPECT_EQ(delivered, std::vector<std::string>{"coins"});
    EXPECT_TRUE(host->detailAnswer.IsNull());
    // Nobody is waiting any more, so an answer that arrives now must not reach the finished
    // callback.
    host->detailAnswer = Result(2, "again");
    Frames(2);
    EXPECT_EQ(delivered.size(), 1u) << "the wait ended";

    // A purchase wait has no callback: it only clears its slot.
    host->purchaseAnswer = Text("old");
    BillingBridge::Purchase(SR::New<PurchaseRequest>());
    EXPECT_TRUE(host->purchaseAnswer.IsNull());
    TakeLog();
}

// The product list is a comma-separated text, and its entries are asked about one after another
// through the single detail slot. The callback gets the whole list at the end.
TEST_F(BillingBridgeTest, TheListWaitCollectsOneDetailPerListedProductInOrder)
{
    BillingBridge::platform = BillingBridge::kBillingPlatform;
    Ref<BillingHost> host = BillingHost::get_Instance();

    std::vector<std::vector<std::string>> lists;
    // Each call appends one list of ids, so the size of lists counts the callbacks and the entries
    // show their content.
    Ref<PurchaseListCallback> collect = PurchaseListCallback::FromLambda([&lists](Ref<PurchaseResultList> list) {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < list->Count(); ++i)
            ids.push_back(Utf8((*list)[i]->productId));
        lists.push_back(ids);
    });
    // No text from the plug-in: an empty list at once.
    BillingBridge::RequestList(collect);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].empty());

    host->productListText = Text("a,b,c");
    BillingBridge::RequestList(collect);
    for (const char* id : {"a", "b", "c"})
    {
        // These frames let the wait reach the current product before its answer is written. A
        // starting wait clears the slot, as the delivery test shows, so an answer written too
        // early could be lost.
        Frames(2);
        // Still just the empty list from the first request: products answered so far are not
        // passed on in part.
        EXPECT_EQ(lists.size(), 1u);
        host->detailAnswer = Result(2, id);
        Frames(2);
    }
    Frames(2);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1], (std::vector<std::string>{"a", "b", "c"}));
    TakeLog();
}

TEST_F(BillingBridgeTest, TheHostIsFoundBeforeOneIsMade)
{
    Ref<ME::GameObject> holder = MakeGameObject("Placed");
    Ref<BillingHost> placed = AddScript<BillingHost>(holder);
    // Clears the cached host, so the lookup has to search the scene and cannot simply return a
    // remembered one.
    BillingHost::instance = nullptr;
    EXPECT_EQ(BillingHost::get_Instance().Get(), placed.Get());
    // The cached host dies with its object. The next lookup must notice this and make a new host
    // instead of returning the dead one, which placed still refers to for the comparison.
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(holder.Get()));
    Ref<BillingHost> made = BillingHost::get_Instance();
    ASSERT_FALSE(made.IsNull());
    EXPECT_NE(made.Get(), placed.Get());
    EXPECT_EQ(Utf8(made->get_gameObject()->get_name()), BillingHost::kObjectName);
    TakeLog();
}

TEST_F(BillingBridgeTest, RecordsFormatAbsentOptionalValuesAsEmptyPlaces)
{
    Ref<PurchaseRequest> request = SR::New<PurchaseRequest>();
    // Boxed because the flag is optional and may be absent; a present one prints as "True". The
    // order, quantity, payload and category are left unset, and each keeps its label with nothing
    // after it.
    request->consumable = SR::Box(true);
    request->requestText = Text("coins");
    request->productId = Text("coins");
    request->name = Text("Coins");
    request->description = Text("bag");
    EXPECT_EQ(Utf8(request->ToText()), "PurchaseRequest(consumable: True, order: , request: coins, quantity: , "
                                       "payload: , category: , product: coins, name: Coins, description: bag)");
    Ref<PurchaseResult> result = Result(2, "coins", "25");
    // Parsed from the text "25". In the formatted record below, the time prints as 0 where unset
    // texts print as nothing.
    EXPECT_EQ(result->get_Quantity(), 25);
    EXPECT_EQ(Utf8(result->ToText()), "PurchaseResult(status: 2, quantity: 25, order: , time: 0, token: , "
                                      "signature: , package: , product: coins, payload: , state: )");
}

TEST_F(BillingBridgeTest, TheSampleWindowRaisesItsValuesForCompletedPurchasesOfItsProducts)
{
    Ref<BillingSampleWindow> window = AddScript<BillingSampleWindow>(MakeGameObject("Window"));
    // Stored before Start, which loads them. The ownership key is not written, so the window
    // starts as not owned.
    ME::PlayerPrefs::SetInt(window->counterKey, 4);
    ME::PlayerPrefs::SetInt(window->creditKey, 10);
    window->Start();
    EXPECT_EQ(window->count, 4);
    EXPECT_FALSE(window->owned);
    EXPECT_EQ(window->credits, 10);

    // Three results that must change nothing: null, a known product with a status other than
    // completed, and a completed purchase of an unknown product.
    window->OnPurchaseResult(nullptr);
    window->OnPurchaseResult(Result(1, "sample.coins"));
    window->OnPurchaseResult(Result(2, "other"));
    EXPECT_EQ(window->count, 4);
    // The three products act differently: coins raise the count by one, from 4 to 5; the unlock
    // sets a flag; credits add the purchased quantity, 10 + 15 = 25. The new values are also
    // written to the preferences, as checked below.
    window->OnPurchaseResult(Result(2, "sample.coins"));
    window->OnPurchaseResult(Result(2, "sample.unlock"));
    window->OnPurchaseResult(Result(2, "sample.credits", "15"));
    EXPECT_EQ(window->count, 5);
    EXPECT_TRUE(window->owned);
    EXPECT_EQ(window->credits, 25);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(window->counterKey), 5);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(window->ownedKey), 1);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(window->creditKey), 25);
    // The quantity is parsed before the credits change, so a text that is no number throws and
    // leaves 25 in place.
    EXPECT_THROW(window->OnPurchaseResult(Result(2, "sample.credits", "many")), SR::ManagedException);
    EXPECT_EQ(window->credits, 25);

    Ref<BillingSampleWindowLite> lite = AddScript<BillingSampleWindowLite>(MakeGameObject("Lite"));
    // Loads the values the full window stored, which shows that the two windows share their
    // preference keys.
    lite->Start();
    EXPECT_EQ(lite->count, 5);
    EXPECT_TRUE(lite->owned);
    // The same unreadable quantity does not throw here: this window does not handle the credits
    // product, so the text is not parsed.
    lite->OnPurchaseResult(Result(2, "sample.credits", "many"));
    EXPECT_EQ(ME::PlayerPrefs::GetInt(window->creditKey), 25) << "the lite window has no third product";
    TakeLog();
}

// The sample window's GUI passes on a skin of the test's own with a fixed-width text measure.
class BillingBridgeSampleWindowTest : public BillingBridgeTest
{
protected:
    void SetUp() override
    {
        BillingBridgeTest::SetUp();
        // The module is created just when no GUI state exists yet, and the flag makes TearDown
        // destroy it in that case alone, so a module owned by someone else survives the test.
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        // The style code keeps a pointer to this fixture's member, so TearDown has to detach it
        // before the fixture is destroyed.
        SetGUIStyleMedia(&m_Media);
        ME::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = ME::ScriptableObject::CreateInstance<ME::GUISkin>();
        m_Skin->Apply();
    }
    void TearDown() override
    {
        // A press can leave a control holding the mouse. This is released while the GUI state
        // still exists, before the module may be destroyed.
        ME::GUIUtility::set_hotControl(0);
        if (!m_Skin.IsNull())
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Skin.Get()), false);
        SetGUIStyleMedia(nullptr);
        if (m_OwnModule)
            DestroyIMGUIModule();
        BillingBridgeTest::TearDown();
    }

    // Runs the body as one GUI event. The clip is reset from the event, so type and mouse position
    // must be set first; the skin is set inside the BeginGUI and EndGUI pair, ahead of the body.
    // The closing calls mirror the opening ones in reverse order.
    void Pass(int32_t type, Vector2f mouse, const std::function<void()>& body)
    {
        GUIState& state = GetGUIState();
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        state.m_Clip.Reset(event);
        BeginGUIObject(state, m_Object);
        ME::GUIUtility::BeginGUI(0, 7002, 1);
        ME::GUI::set_skin(m_Skin);
        body();
        ME::GUIUtility::EndGUI(1);
        EndGUIObject(state);
    }
    // A button reports its click on release over the control that took the press, so both mouse
    // events are sent at the same point. Each follows a layout pass, as immediate-mode GUI
    // expects.
    void Click(Vector2f at, const std::function<void()>& body)
    {
        for (const int32_t type : {kEventLayout, kEventMouseDown, kEventLayout, kEventMouseUp})
            Pass(type, at, body);
    }

    ScriptGUITesting::MonospaceMedia m_Media;
    // Kept across passes, so the state of one GUI object carries over from a layout pass to the
    // event after it and from press to release.
    ObjectGUIState m_Object;
    Ref<ME::GUISkin> m_Skin;
    bool m_OwnModule = false;
};

// On the billing platform a pass draws the window's box, three buy buttons and their values, takes
// the first pending purchase and waits for its details, whose completed answer raises the count; a
// press on a buy button starts a purchase.
TEST_F(BillingBridgeSampleWindowTest, TheWindowsPassDeliversAPendingPurchaseAndItsButtonsBuy)
{
    BillingBridge::platform = BillingBridge::kBillingPlatform;
    Ref<BillingSampleWindow> window = AddScript<BillingSampleWindow>(MakeGameObject("Window"));
    window->Start();
    Ref<BillingHost> host = BillingHost::get_Instance();
    ASSERT_FALSE(host.IsNull());
    SetPending("3");
    m_Media.textsDrawn = 0;
    // The mouse is far outside the window, so no button is hovered or pressed and the pass does
    // nothing but draw and take the pending purchase.
    Pass(kEventRepaint, {-100.0f, -100.0f}, [&] { window->OnGUI(); });
    // Ten texts here and seven for the lite window below: three belong to each product and one is
    // shared, 1 + 3 * 3 and 1 + 2 * 3.
    EXPECT_EQ(m_Media.textsDrawn, 10);
    EXPECT_EQ(Pending(), "");
    // The pass above began the wait and cleared this slot, so the answer has to be written after
    // it. One frame later it is delivered to the window.
    host->detailAnswer = Result(PurchaseResult::kCompleted, "sample.coins");
    Frames(1);
    EXPECT_EQ(window->count, 1);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(window->counterKey), 1);

    struct Case
    {
        float y;     // inside a button or between two
        bool starts; // a purchase wait
    };
    for (const Case& c : {Case{70.0f, true}, Case{170.0f, true}, Case{340.0f, true}, Case{120.0f, false}})
    {
        // Refilled before each click as a probe: a purchase wait clears the slot when it starts,
        // so "old" is still there exactly when the click missed the buttons, as at y = 120.
        host->purchaseAnswer = Text("old");
        Click({100.0f, c.y}, [&] { window->OnGUI(); });
        EXPECT_EQ(host->purchaseAnswer.IsNull(), c.starts) << c.y;
    }

    // The lite window draws the first two products only.
    Ref<BillingSampleWindowLite> lite = AddScript<BillingSampleWindowLite>(MakeGameObject("Lite"));
    m_Media.textsDrawn = 0;
    Pass(kEventRepaint, {-100.0f, -100.0f}, [&] { lite->OnGUI(); });
    EXPECT_EQ(m_Media.textsDrawn, 7);
    TakeLog();
}
} // namespace billing_test
