/*
 * Exercises script base classes through small derived scripts: a behaviour bound to a button, a
 * trigger that resets a service, a list that keeps one instance per key, and a check for required
 * references. Tests build objects under a root, wake the script with a callback that prepares its
 * holder object, then click, add keys or run a frame and read the outcome from the scripts or the
 * log. The list tests need more set-up than the others, because copying an item requires a script
 * manager that knows the item's class.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/UIBindTestScripts.h"
#include "ScriptAPI/UI/Controls/Button.h"

#include <gtest/gtest.h>

#include <string>

namespace uibind_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;

class DerivedBaseTest : public UIBindTest
{
};

TEST_F(DerivedBaseTest, AButtonBehaviourHearsClicksOnlyWhileEnabled)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<MirelEngine::UI::Button> button;
    Ref<ClickCounter> counter = Wake<ClickCounter>(root, [&](const Ref<GameObject>& holder, ClickCounter&) {
        // The button goes on the same object as the counter, where the behaviour has to find it by
        // itself.
        button = AddScript<MirelEngine::UI::Button>(holder);
    });
    ASSERT_EQ(counter->get_CachedComponent().GetObject(), static_cast<System::Object*>(button.Get()));
    ClickWith(button);
    EXPECT_EQ(counter->clicks, 1);
    counter->set_enabled(false);
    // The click still reaches the button, but the disabled behaviour must have stopped listening,
    // so the count stays at 1.
    ClickWith(button);
    EXPECT_EQ(counter->clicks, 1);
    counter->set_enabled(true);
    ClickWith(button);
    EXPECT_EQ(counter->clicks, 2) << "enabled again, it listens once";
}

TEST_F(DerivedBaseTest, AButtonBehaviourWithoutAButtonFailsWhenEnabled)
{
    Ref<GameObject> root = MakeGameObject("Root");
    // The callback adds no button. The failure is expected in the log and does not escape from
    // Wake.
    Ref<ClickCounter> counter = Wake<ClickCounter>(root, [](const Ref<GameObject>&, ClickCounter&) {});
    EXPECT_TRUE(counter->get_CachedComponent().IsNull());
    const std::string log = TakeLog();
    EXPECT_TRUE(HasScriptFailure(log)) << log;
}

TEST_F(DerivedBaseTest, AResetTriggerResetsItsServiceOnAClick)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<CounterService> service = Service<CounterService>(root);
    service->counter = 5;
    Ref<MirelEngine::UI::Button> button;
    // The trigger is handed no reference to the service; the drop from 5 to 0 shows that it found
    // it.
    Wake<CounterReset>(root, [&](const Ref<GameObject>& holder, CounterReset&) {
        button = AddScript<MirelEngine::UI::Button>(holder);
    });
    ClickWith(button);
    EXPECT_EQ(service->counter, 0);
}

// The rewarded-advertisement flow's switch and counter: each change tells its listeners, and the
// reset button sets the counter back to 0.
TEST_F(DerivedBaseTest, TheRewardFlowTogglesAndResetsThroughItsButton)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Tarnwell::AdResultReceiver> service = Service<Tarnwell::AdResultReceiver>(root);
    static int notified;
    // The static counter lets the listener work without a capture, but it keeps its value when the
    // test is repeated in one process, so it is set to 0 each time.
    notified = 0;
    service->AddChangeListener(
        Tarnwell::SourceChangedHandler::FromLambda([](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    EXPECT_TRUE(service->autoTrigger);
    service->ToggleAutoTrigger();
    EXPECT_FALSE(service->autoTrigger);
    service->ToggleAutoTrigger();
    EXPECT_TRUE(service->autoTrigger);
    EXPECT_EQ(notified, 2);

    service->set_GrantedTotal(7);
    Ref<MirelEngine::UI::Button> button;
    Wake<RewardReset>(root, [&](const Ref<GameObject>& holder, RewardReset&) {
        button = AddScript<MirelEngine::UI::Button>(holder);
    });
    ClickWith(button);
    EXPECT_EQ(service->get_GrantedTotal(), 0);
    // The two toggles account for 2. Setting the total to 7 and resetting it by the click add 1
    // between them.
    EXPECT_EQ(notified, 3);
}

// Prepares a list that makes its entries by copying a template item. The fixture creates a script
// manager only if there is none, and then also has to remove it.
class KeyedInstanceListTest : public UIBindTest
{
protected:
    void SetUp() override
    {
        UIBindTest::SetUp();
        // Copies bind their scripts through the scripts' assets, which the script manager keeps:
        // the manager is not started here, so the item's script is linked to its class by hand.
        if (GetMonoManager() == nullptr)
        {
            // A non-null m_ScriptManager also records that this fixture created the manager;
            // TearDown relies on that.
            m_ScriptManager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            SetGlobalManager(kManagerMonoManager, m_ScriptManager);
            CreateMonoScriptForClass(KeyedItem::StaticClass())->Rebuild(KeyedItem::StaticClass());
        }
        m_Root = MakeGameObject("Root");
        Ref<GameObject> item = MakeGameObject("Item");
        AddScript<KeyedItem>(item);
        // The template is stored in its service before the list wakes, so the list can find it
        // from the start.
        Service<TemplateSource>(m_Root)->item = item;
        // The header takes sibling index 0 under the list, which is why the first item is expected
        // at index 1.
        m_List =
            Wake<ItemList>(m_Root, [&](const Ref<GameObject>& holder, ItemList&) { MakeGameObject("Header", holder); });
    }
    // "name:key@index" per entry, in entry order.
    std::string Items()
    {
        std::string out;
        Ref<ItemList::EntryList> entries = m_List->get_Entries();
        for (int32_t i = 0; i < entries->Count(); ++i)
        {
            Ref<GameObject> instance = (*entries)[i]->instance;
            // Every entry ends with a space, the last one included, so expected strings need the
            // trailing space.
            out += instance->get_name()->ToUTF8() + ":" + instance->GetComponent<KeyedItem>()->key->ToUTF8() + "@" +
                   std::to_string(instance->get_transform()->GetSiblingIndex()) + " ";
        }
        return out;
    }
    Ref<System::Collections::Generic::List<Text>> Keys(std::initializer_list<const char*> keys)
    {
        auto list = System::Collections::Generic::List<Text>::New();
        for (const char* key : keys)
            list->Add(S(key));
        return Ref<System::Collections::Generic::List<Text>>(list);
    }
    void TearDown() override
    {
        // The game objects go first, while the scripts and the manager they depend on still exist.
        UIBindTest::TearDown();
        if (m_ScriptManager == nullptr)
            return;
        // The ids come from the manager, so the scripts are destroyed before it. An id whose
        // object is already gone is skipped.
        for (InstanceID id : static_cast<MonoManager*>(m_ScriptManager)->GetRegisteredScriptIDs())
            if (::Object* script = FindObjectInInstanceIDMap(id))
                DestroySingleObject(script);
        // The global entry is cleared before the object is destroyed, so it never points to a dead
        // manager and the next SetUp sees that it must create one.
        SetGlobalManager(kManagerMonoManager, nullptr);
        DestroySingleObject(m_ScriptManager);
        m_ScriptManager = nullptr;
    }
    Ref<GameObject> m_Root;
    Ref<ItemList> m_List;
    ::Object* m_ScriptManager = nullptr;
};

TEST_F(KeyedInstanceListTest, ItemsAreNumberedSetUpAndMadeOncePerKey)
{
    ASSERT_FALSE(m_List->Add(S("a")).IsNull());
    ASSERT_FALSE(m_List->Add(S("b")).IsNull());
    EXPECT_TRUE(m_List->Add(S("a")).IsNull()) << "a present key makes nothing";
    EXPECT_EQ(Items(), "Item_1:a@1 Item_2:b@2 ");
    // The refused duplicate does not raise the count, which stays at 2.
    EXPECT_EQ(m_List->get_CreatedCount(), 2);

    m_List->Clear();
    Frame();
    // The one child left is the header.
    EXPECT_EQ(m_List->get_transform()->get_childCount(), 1) << "removed items are gone by the next frame";
    m_List->Add(S("c"));
    // Clear restarts the numbering, so the new item is Item_1 again and not Item_3.
    EXPECT_EQ(Items(), "Item_1:c@1 ");
}

TEST_F(KeyedInstanceListTest, SyncRemovesThenAddsEachMissingKeyOnce)
{
    m_List->Sync(Keys({"a", "b"}));
    EXPECT_EQ(Items(), "Item_1:a@1 Item_2:b@2 ");
    m_List->Sync(Keys({"a", "b"}));
    EXPECT_EQ(Items(), "Item_1:a@1 Item_2:b@2 ") << "the current keys change nothing";
    // Key a is missing from the new list and goes. Key b keeps its instance and its name Item_2,
    // but moves up to index 1. Key c is listed twice yet added once, as Item_3, because Sync
    // continues the numbering where Clear would restart it.
    m_List->Sync(Keys({"c", "b", "c"}));
    // A removed item remains a child until the frame has run, and would still shift the sibling
    // indices of the others.
    Frame();
    EXPECT_EQ(Items(), "Item_2:b@1 Item_3:c@2 ");
    try
    {
        // The last Sync removed a, so the key is unknown here. Removing it raises a managed
        // exception instead of being ignored.
        m_List->RemoveKey(S("a"));
        FAIL() << "no failure";
    }
    catch (const SR::ManagedException& failure)
    {
        EXPECT_NE(failure.As<System::KeyNotFoundException>(), nullptr);
    }
}

TEST_F(DerivedBaseTest, AMissingRequiredReferenceIsWarnedAtStart)
{
    Ref<GameObject> root = MakeGameObject("Root");
    // The last argument names the object, and the warning ends with that name, so the log shows
    // which of the two checks complained.
    Wake<ReferenceCheck>(
        root, [](const Ref<GameObject>&, ReferenceCheck&) {}, "Unset");
    Wake<ReferenceCheck>(
        root, [&](const Ref<GameObject>&, ReferenceCheck& check) { check.required = root; }, "Set");
    // The check happens at start, not on waking, so a frame has to pass before the log is read.
    Frame();
    const std::string log = TakeLog();
    EXPECT_NE(log.find("Required reference is missing: Unset"), std::string::npos) << log;
    // The search includes "missing: " because "Set" on its own could match other text; the warning
    // for Unset does not contain this sequence.
    EXPECT_EQ(log.find("missing: Set"), std::string::npos) << log;
}

} // namespace
} // namespace uibind_test
