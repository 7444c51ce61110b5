/*
 * Tests a registry of named text values in a live object tree, together with the views and setters
 * that depend on it. MakeRegistry builds the registry on a root object, and the other scripts are
 * then created on or under that same root, so they must come after it. Changes go in through
 * SetValue or a setter and are observed through Matches, the shown state of views, the log, or the
 * shared notice counter. Settle runs between a change and a check wherever a script has to react
 * first.
 */
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Online/Ads/AdResultHooks.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/UIBindTestScripts.h"
#include "Game/Framework/Components/ClipNamePair.h"
#include "Game/LevelState/ViewProviders.h"
#include "ScriptAPI/UI/Controls/Button.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace uibind_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using Tarnwell::KeyedValueEntry;
using Tarnwell::KeyedValues;

// Counts the registry's change notices.
int g_Notices = 0;
// A plain function bound as the handler, so it has no state of its own and counts into the
// file-wide counter. MakeRegistry resets that counter, which keeps tests and loop passes apart.
void CountNotice(Ref<Tarnwell::IObservableSource>)
{
    ++g_Notices;
}

class KeyedValuesTest : public UIBindTest
{
protected:
    // One registry entry. The initial text is what the entry holds once the registry has started,
    // whatever value was given.
    struct Row
    {
        const char* key;
        const char* value;
        const char* initial;
    };
    // A registry with the entries, woken on the root.
    Ref<KeyedValues> MakeRegistry(const Ref<GameObject>& root, std::vector<Row> rows)
    {
        // The root is inactive while the script is added and filled, so that it does not wake
        // before its entries exist.
        root->SetActive(false);
        Ref<KeyedValues> registry = AddScript<KeyedValues>(root);
        registry->entries = KeyedValues::EntryArray::New(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
        {
            Ref<KeyedValueEntry> entry = SR::New<KeyedValueEntry>();
            entry->key = S(rows[i].key);
            entry->value = S(rows[i].value);
            entry->initialValue = S(rows[i].initial);
            (*registry->entries)[int32_t(i)] = entry;
        }
        // Activation lets the registry start with the complete array; Settle then lets the start
        // finish before a test reads anything.
        root->SetActive(true);
        Settle();
        // Cleared, and the listener added, only after the start, so that a test counts just the
        // changes it makes itself.
        g_Notices = 0;
        registry->AddChangeListener(Tarnwell::SourceChangedHandler::Bind<&CountNotice>());
        return registry;
    }
};

TEST_F(KeyedValuesTest, ValuesStartAtTheirInitialValuesAndNotifyOnlyOnChange)
{
    Ref<GameObject> root = MakeGameObject("Root");
    // "tab" is given the value "b" but starts as "a", which shows that the initial value replaces
    // the stored one.
    Ref<KeyedValues> registry = MakeRegistry(root, {{"tab", "b", "a"}, {"page", "x", ""}});
    EXPECT_TRUE(registry->Matches(S("tab"), S("a")));
    EXPECT_TRUE(registry->Matches(S("page"), S("")));
    EXPECT_FALSE(registry->Matches(S("page"), nullptr)) << "an empty text is not a missing one";

    registry->SetValue(S("tab"), S("c"));
    registry->SetValue(S("tab"), S("c"));
    // Two calls, one notice: the second writes the "c" that is already there.
    EXPECT_EQ(g_Notices, 1);
    EXPECT_TRUE(registry->Matches(S("tab"), S("c")));
    EXPECT_FALSE(registry->Matches(S("tab"), S("C"))) << "ordinal";
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(KeyedValuesTest, AnUnknownKeyWarnsWithTheQuotedKeyAndChangesNothing)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<KeyedValues> registry = MakeRegistry(root, {{"tab", "", "a"}});
    registry->SetValue(S("mode"), S("x"));
    std::string log = TakeLog();
    EXPECT_NE(log.find("no such key \"mode\""), std::string::npos) << log;
    // Searches again from one character past the first hit; finding nothing means that the warning
    // was logged once.
    EXPECT_EQ(log.find("no such key", log.find("no such key") + 1), std::string::npos) << "one warning";
    EXPECT_EQ(g_Notices, 0);
    EXPECT_FALSE(registry->Matches(S("mode"), S("x")));
    // The Matches call just above logs the unknown key too, so a read warns as well as a write.
    EXPECT_NE(TakeLog().find("\"mode\""), std::string::npos);
}

TEST_F(KeyedValuesTest, ASecondEntryOfAKeyIsReportedAndTheFirstServes)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<KeyedValues> registry = MakeRegistry(root, {{"tab", "", "first"}, {"tab", "", "second"}, {"page", "", "p"}});
    const std::string log = TakeLog();
    EXPECT_NE(log.find("second entry for the key \"tab\""), std::string::npos) << log;
    EXPECT_TRUE(registry->Matches(S("tab"), S("first")));
    registry->SetValue(S("tab"), S("next"));
    EXPECT_TRUE(registry->Matches(S("tab"), S("next")));
    // The array entry changes along with the lookup, so both refer to one object and not to a
    // copy.
    EXPECT_EQ((*registry->entries)[0]->value->ToUTF8(), "next") << "the lookup holds the stored entry";
    // "page" comes after the duplicate, so the repeated key did not stop the remaining entries
    // from being registered.
    EXPECT_TRUE(registry->Matches(S("page"), S("p")));
}

TEST_F(KeyedValuesTest, ANullKeyIsRefusedAndARegistryWithoutItsLookupFails)
{
    // Created outside any object and never woken, so its lookup was not built.
    Ref<KeyedValues> unstarted = SR::New<KeyedValues>();
    // Runs the call and returns the class name of the managed exception it raises, or "none" when
    // it returns normally, so a missing failure shows up as a plain mismatch.
    auto failure = [](auto call) -> std::string {
        try
        {
            call();
        }
        catch (const SR::ManagedException& raised)
        {
            return Ref<System::Exception>(raised.GetException())->GetType()->get_Name()->ToUTF8();
        }
        return "none";
    };
    EXPECT_EQ(failure([&] { unstarted->Matches(S("a"), S("b")); }), "NullReferenceException");
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<KeyedValues> registry = MakeRegistry(root, {{"tab", "", ""}});
    EXPECT_EQ(failure([&] { registry->SetValue(nullptr, S("b")); }), "ArgumentNullException");
}

TEST_F(KeyedValuesTest, AViewNamedLikeAValueShowsExactlyWhileItsKeyHoldsIt)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<KeyedValues> registry = MakeRegistry(root, {{"screen", "", "Settings"}});
    // Makes a view under the root with the given object name. Only its key is set, before it
    // wakes; the value it waits for is left to come from the name.
    auto makeView = [&](const char* name) {
        return Wake<Tarnwell::KeyedValueView>(
            root,
            [&](const Ref<GameObject>& holder, Tarnwell::KeyedValueView& view) {
                MakeGameObject("Content", holder);
                view.key = S("screen");
            },
            name);
    };
    Ref<Tarnwell::KeyedValueView> settings = makeView("Settings");
    Ref<Tarnwell::KeyedValueView> shop = makeView("Shop");
    // The setup never assigned this, so the view took it from its object name.
    EXPECT_EQ(settings->expectedValue->ToUTF8(), "Settings");
    EXPECT_TRUE(settings->get_IsShown());
    EXPECT_FALSE(shop->get_IsShown());

    registry->SetValue(S("screen"), S("Shop"));
    // The views react to the change notice, so their state is read only after things have settled.
    Settle();
    EXPECT_FALSE(settings->get_IsShown());
    EXPECT_TRUE(shop->get_IsShown());
    // Going back to the first value shows that a hidden view still follows the registry.
    registry->SetValue(S("screen"), S("Settings"));
    Settle();
    EXPECT_TRUE(settings->get_IsShown());
    EXPECT_FALSE(shop->get_IsShown());
}

TEST_F(KeyedValuesTest, SettersWriteTheirValuesOnlyWhileEnabled)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<KeyedValues> registry = MakeRegistry(root, {{"tab", "", "a"}});
    Ref<Tarnwell::ClipNamePair> pair = Service<Tarnwell::ClipNamePair>(root);
    Ref<MirelEngine::UI::Button> button;
    Ref<Tarnwell::KeyedValueSetter> setter =
        Wake<Tarnwell::KeyedValueSetter>(root, [&](const Ref<GameObject>& holder, Tarnwell::KeyedValueSetter& s) {
            // The button sits on the same object as the setter, and the click below reaches the
            // setter through it.
            button = AddScript<MirelEngine::UI::Button>(holder);
            s.key = S("tab");
            s.value = S("b");
        });
    Ref<Tarnwell::ClipNamePairSetter> names =
        Wake<Tarnwell::ClipNamePairSetter>(root, [&](const Ref<GameObject>& holder, Tarnwell::ClipNamePairSetter& s) {
            AddScript<MirelEngine::UI::Button>(holder);
            s.hideName = S("x");
            s.showName = S("y");
        });
    setter->set_enabled(false);
    // Called directly while disabled, so the refusal lies in Apply itself and not just in the
    // button; "tab" stays "a".
    setter->Apply();
    EXPECT_TRUE(registry->Matches(S("tab"), S("a")));
    setter->set_enabled(true);
    // The click takes the whole route from the button to the registry, with no direct call to
    // Apply.
    ClickWith(button);
    EXPECT_TRUE(registry->Matches(S("tab"), S("b")));

    names->Apply();
    EXPECT_EQ(pair->showName->ToUTF8(), "y");
    EXPECT_EQ(pair->hideName->ToUTF8(), "x");
}

TEST_F(KeyedValuesTest, TheKindSetterWritesTheValueOfTheKindWhileTheGateIsOpen)
{
    struct Case
    {
        bool open;
        int32_t kind;
        bool levelPasses;
        // "unset" is the initial value of the entry, so expecting it means that nothing was
        // written. This covers the closed gate and kind 4, which has no value of its own.
        const char* written;
    };
    // Kind 0 with a failing level check writes the value of kind 2.
    const Case cases[] = {{true, 0, true, "Standard"},   {true, 0, false, "Restricted"}, {true, 1, false, "Compact"},
                          {true, 2, true, "Restricted"}, {true, 3, false, "Wide"},       {true, 4, true, "unset"},
                          {false, 1, true, "unset"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "open " << c.open << " kind " << c.kind << " passes " << c.levelPasses);
        // Every case gets a new root with its own registry and services, so a value written by one
        // case cannot satisfy the next.
        Ref<GameObject> root = MakeGameObject("Root");
        Ref<KeyedValues> registry = MakeRegistry(root, {{"InterfaceKind", "", "unset"}});
        // The gate, the level check and the kind are in place before the setter wakes, because
        // nothing calls it afterwards and the result is read at once.
        Service<FlowGate>(root)->active = c.open;
        Service<LevelCheck>(root)->passes = c.levelPasses;
        Service<Tarnwell::InterfaceKindSource>(root)->kind = c.kind;
        Wake<KindSetter>(root, [](const Ref<GameObject>&, KindSetter&) {});
        EXPECT_TRUE(registry->Matches(S("InterfaceKind"), S(c.written)));
        EXPECT_EQ(TakeLog(), "");
    }
}

// The rewarded offer is marked ready once the tutorial is over, while it is not marked yet and the
// flow's flag is set; every other case leaves it.
TEST_F(KeyedValuesTest, TheKeyedStateSetterMarksTheOfferOnceTheTutorialIsOverAndTheFlagIsSet)
{
    using Game::Online::KeyedStateSetter;
    struct Case
    {
        const char* state;
        const char* offer;
        bool flag;
        // The text the offer must hold at the end; where it equals the offer given, the setter
        // must leave it alone.
        const char* expected;
    };
    // The first two rows are the ones that mark the offer. Each of the others breaks one
    // condition: the state is still "Running", the flag is false, or the offer already reads
    // "Shown", which must not be overwritten.
    const Case cases[] = {{"Finished", "", true, "Ready"},
                          {"Skipped", "", true, "Ready"},
                          {"Running", "", true, ""},
                          {"Finished", "", false, ""},
                          {"Finished", "Shown", true, "Shown"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << " / \"" << c.offer << "\" / " << c.flag);
        Ref<GameObject> root = MakeGameObject("Root");
        // The text is given both as value and as initial value, so the entry holds it before and
        // after the registry starts.
        Ref<KeyedValues> registry = MakeRegistry(root, {{KeyedStateSetter::kStateKey, c.state, c.state},
                                                        {KeyedStateSetter::kOfferKey, c.offer, c.offer}});
        Ref<Game::LevelFlagProvider> flag = AddScript<Game::LevelFlagProvider>(root);
        flag->set_Flag(c.flag);
        Ref<GameObject> holder = MakeGameObject("Setter", root);
        // Added last, when the registry has started and the flag is set, so that the setter finds
        // both ready; Settle then gives it time to act.
        AddScript<KeyedStateSetter>(holder);
        Settle();
        EXPECT_TRUE(registry->Matches(S(KeyedStateSetter::kOfferKey), S(c.expected)));
    }
}

} // namespace
} // namespace uibind_test
