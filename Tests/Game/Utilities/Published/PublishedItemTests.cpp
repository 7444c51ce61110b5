// Published prefab properties on the framework's headless engine: item order, neighbours and
// hiding, groups' expanded states, inheritance through a base prefab and its links, member paths
// read and written by reflection (value types written back), and the prefab root script's hooks.
#include "Game/Utilities/Published/MemberPath.h"
#include "Game/Utilities/Published/PrefabBaseScript.h"
#include "Game/Utilities/Published/PublishedItems.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace published_item_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Published::MemberPath;
using Game::Published::ObjectLink;
using Game::Published::ObjectLinkTable;
using Game::Published::PrefabBaseScript;
using Game::Published::PrefabBaseState;
using Game::Published::PublishedGroup;
using Game::Published::PublishedItem;
using Game::Published::PublishedItemOrder;
using Game::Published::PublishedItemSet;
using Game::Published::PublishedProperty;
using SR::Ref;

// A component with the members paths reach: a field, a vector, a list, a declared property and one
// that can only be read.
class Tunable final : public ME::MonoBehaviour
{
    MIREL_CLASS(Tunable, ME::MonoBehaviour, "PublishedItemTests", "Tunable")
    using Values = System::Collections::Generic::List<float>;
    // The starting values of these fields are the ones the path tests expect to read, so changing
    // one means changing the tables too.
    MIREL_FIELD(float, speed) = 1.5f;
    MIREL_FIELD(ME::Vector3, offset) = ME::Vector3{1.0f, 2.0f, 3.0f};
    MIREL_FIELD(Ref<Values>, values);
    // No field is called "power", so the paths "Power" and "m_power" have to reach this value
    // through the property's getter and setter.
    MIREL_FIELD_F(float, powerLevel, SR::kFieldPrivate) = 4.0f;

    float get_power() { return powerLevel; }
    void set_power(float value) { powerLevel = value; }
    MIREL_PROPERTY(power)
    float get_fixedValue() { return 9.0f; }
    // Without a setter the property fails a path's validation, so a path to it gives no value even
    // for reading.
    MIREL_PROPERTY(fixedValue)
};

// An item that is neither a property nor a group.
class OddItem final : public PublishedItem
{
    // It derives straight from PublishedItem, so a set has no list to put it in and Add answers
    // with an ArgumentException.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(OddItem, PublishedItem, "PublishedItemTests", "OddItem")
    OddItem() : PublishedItem() {}
    Ref<PublishedItem> Clone() override { return Ref<PublishedItem>(SR::New<OddItem>()); }
    MIREL_METHOD(Clone)
};

// Handed to OpenAssemblies as the callback that puts both test classes into the image of the test
// assembly.
void RegisterPublishedTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Tunable>(image);
    SR::RegisterClass<OddItem>(image);
}

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Runs the action and gives the class name of the managed exception it raised, or "nothing" if it
// returned. Only ManagedException is caught; another C++ exception passes through to gtest and
// fails the test.
std::string RaisedClass(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const SR::ManagedException& raised)
    {
        return raised.GetException()->GetType()->get_Name()->ToUTF8();
    }
    return "nothing";
}

// The search goes on one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". The tests use it to demand exactly one message, where a plain find would let
// repeats pass.
int Count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class PublishedItemTest : public framework_test::FrameworkTest
{
protected:
    // Runs once for the whole suite, not before each test.
    static void SetUpTestSuite() { OpenAssemblies("PublishedItemTests.dll", &RegisterPublishedTestClasses); }

    void TearDown() override
    {
        // The hooks are static and outlive a test, and some of them capture its objects or local
        // variables. They are cleared before the base teardown so that neither it nor a later test
        // can call into something that is gone.
        PrefabBaseScript::idToObject = nullptr;
        PrefabBaseScript::objectToId = nullptr;
        PrefabBaseScript::instantiatedHook = nullptr;
        FrameworkTest::TearDown();
    }

    static Ref<PublishedItemSet> Set()
    {
        Ref<PublishedItemSet> set = SR::New<PublishedItemSet>();
        return set;
    }

    // Gives the item its order and parent before adding it. A parent of 0 puts it at the top
    // level, and a null set leaves the item loose, which some tests need.
    static Ref<PublishedProperty> Property(const Ref<PublishedItemSet>& set, float order, int32_t parent = 0)
    {
        Ref<PublishedProperty> property = SR::New<PublishedProperty>();
        property->order = order;
        property->parentId = parent;
        if (!set.IsNull())
            set->Add(Ref<PublishedItem>(property.Get()));
        return property;
    }

    // The property belongs to no set, as target and path are all that resolving and using a member
    // path takes here.
    Ref<PublishedProperty> PathOn(const Ref<ME::Object>& target, const char* path)
    {
        Ref<PublishedProperty> property = SR::New<PublishedProperty>();
        property->target = target;
        property->path = Text(path);
        return property;
    }

    // Tests that write through several paths make a new one for each, so that one write cannot
    // alter the next starting value. With three values in the list, position 2 is the last valid
    // one.
    Ref<Tunable> MakeTunable()
    {
        Ref<Tunable> tunable = AddScript<Tunable>(MakeGameObject("Tunable"));
        tunable->values = Tunable::Values::New();
        for (float value : {10.0f, 20.0f, 30.0f})
            tunable->values->Add(value);
        return tunable;
    }
};

TEST_F(PublishedItemTest, NeighbourOrdersLieBetweenSiblingsOrOneBeyond)
{
    Ref<PublishedItemSet> set = Set();
    Ref<PublishedGroup> group = SR::New<PublishedGroup>();
    set->Add(Ref<PublishedItem>(group.Get()));
    // The children are added with the orders 4, 1 and 2, so the middle one's index of 1 can come
    // only from sorting: by insertion it would be 2.
    Ref<PublishedProperty> last = Property(set, 4.0f, group->id);
    Ref<PublishedProperty> first = Property(set, 1.0f, group->id);
    Ref<PublishedProperty> middle = Property(set, 2.0f, group->id);
    Ref<PublishedProperty> elsewhere = Property(set, 7.0f);
    EXPECT_EQ(middle->GetSiblingIndex(), 1);
    EXPECT_EQ(group->GetChildren()->Count(), 3);
    EXPECT_EQ(first->GetParent().Get(), group.Get());
    struct Case
    {
        Ref<PublishedProperty> item;
        bool after;
        float expected;
    };
    // Between two siblings the result is their mean: 2 and 4 give 3, 1 and 2 give 1.5. At either
    // end it is one beyond: 1 - 1 = 0 and 4 + 1 = 5. The last item is outside the group and has
    // the group itself as its neighbour, so 3.5 is the mean of 7 and the group's order of 0.
    const Case cases[] = {{middle, true, 3.0f}, {first, false, 0.0f}, {last, true, 5.0f},
                          {middle, false, 1.5f}, {elsewhere, false, 3.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.item->GetNeighbourOrder(c.after), c.expected) << c.item->order << " " << c.after;
    // Outside any set an item has no siblings.
    Ref<PublishedProperty> loose = Property(nullptr, 2.0f);
    // The index -1 stands for no siblings. The neighbour orders then lie one to either side of the
    // item's own 2, giving 3 and 1.
    EXPECT_EQ(loose->GetSiblingIndex(), -1);
    EXPECT_FLOAT_EQ(loose->GetNeighbourOrder(true), 3.0f);
    EXPECT_FLOAT_EQ(loose->GetNeighbourOrder(false), 1.0f);
}

TEST_F(PublishedItemTest, EqualOrdersBothCompareAsGreater)
{
    Ref<PublishedProperty> a = Property(nullptr, 2.0f);
    Ref<PublishedProperty> b = Property(nullptr, 2.0f);
    Ref<PublishedProperty> c = Property(nullptr, 1.0f);
    // With equal orders each item compares as greater than the other, so sorting promises no
    // sequence between a and b. The check on the sorted list therefore fixes only c, whose order
    // of 1 is the smallest.
    EXPECT_EQ(PublishedItemOrder{}.Compare(a, b), 1);
    EXPECT_EQ(PublishedItemOrder{}.Compare(b, a), 1);
    EXPECT_EQ(PublishedItemOrder{}.Compare(c, a), -1);
    Ref<PublishedItemSet> set = Set();
    for (const Ref<PublishedProperty>& item : {a, b, c})
        set->Add(Ref<PublishedItem>(item.Get()));
    Ref<PublishedItemSet::ItemList> sorted = set->GetAllSorted();
    ASSERT_EQ(sorted->Count(), 3);
    EXPECT_EQ((*sorted)[0].Get(), c.Get());
    EXPECT_EQ(set->GetAll()->Count(), 3) << "the set's own lists stay unsorted";
}

TEST_F(PublishedItemTest, AddingRemovingAndHidingKeepTheListsTidy)
{
    Ref<PublishedItemSet> set = Set();
    Ref<PublishedProperty> a = Property(set, 1.0f);
    set->Add(Ref<PublishedItem>(a.Get()));
    EXPECT_EQ(set->properties->Count(), 1) << "added once";
    EXPECT_EQ(RaisedClass([&] { set->Add(Ref<PublishedItem>(SR::New<OddItem>())); }), "ArgumentException");
    Ref<PublishedProperty> b = Property(set, 2.0f);
    Ref<PublishedProperty> c = Property(set, 3.0f);
    // The sequence hides c twice and shows b before it was ever hidden. Neither the repeat nor the
    // needless removal may leave a trace: each id ends up in hiddenIds exactly once.
    for (const auto& [item, hide] : std::vector<std::pair<Ref<PublishedProperty>, bool>>{
             {c, true}, {a, true}, {c, true}, {b, false}, {b, true}})
        item->SetHidden(hide);
    std::vector<int32_t> hidden;
    for (int32_t i = 0; i < set->hiddenIds->Count(); ++i)
        hidden.push_back((*set->hiddenIds)[i]);
    std::vector<int32_t> expected = {a->id, b->id, c->id};
    // Only the expected ids are sorted, not the ones read from the set, so the comparison also
    // demands that hiddenIds is kept in ascending order although the items were hidden as c, a, b.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
    // Showing a again must take out its own id alone, so c stays hidden.
    a->SetHidden(false);
    EXPECT_FALSE(a->IsHidden());
    EXPECT_TRUE(c->IsHidden());
    set->Remove(b->id);
    EXPECT_TRUE(set->FindById(b->id).IsNull());
    EXPECT_EQ(set->FindPropertyById(c->id).Get(), c.Get());
    c->label = Text("Grip");
    EXPECT_EQ(set->FindByLabel(Text("Grip")).Get(), c.Get());
    EXPECT_EQ(set->FindPropertyByLabel(Text("grip")).Get(), nullptr) << "labels compare ordinally";
}

TEST_F(PublishedItemTest, ANewGroupReadsCollapsedUntilItsStateIsStored)
{
    Ref<PublishedGroup> group = SR::New<PublishedGroup>();
    // The field and GetExpanded answer from different places. A new group's field is true, while
    // no state is stored under its id yet, and that reads as collapsed.
    EXPECT_TRUE(group->expanded);
    EXPECT_FALSE(group->GetExpanded());
    group->SetExpanded(true);
    Ref<PublishedItem> copy = group->Clone();
    // Clone returns the base type, so the cast is needed to reach the group's methods. It gives
    // null if the clone were of another class, which the next check rules out.
    Ref<PublishedGroup> twin = SR::RefCast<PublishedGroup>(Ref<System::Object>(copy.Get()));
    ASSERT_FALSE(twin.IsNull());
    // The clone keeps the id and so shares the stored state with the original. A newly made group
    // has an id with nothing stored, which is why the last check reads collapsed.
    EXPECT_EQ(twin->id, group->id);
    EXPECT_TRUE(twin->GetExpanded()) << "the state lives per id for the process";
    twin->SetExpanded(false);
    EXPECT_FALSE(SR::New<PublishedGroup>()->GetExpanded());
}

// The base publishes a linked property, an unlinked one, a group and a hidden item; the derived
// prefab links the first target, redeclares one id and hides one.
TEST_F(PublishedItemTest, ADerivedPrefabInheritsTheVisibleItemsOntoItsLinkedObjects)
{
    Ref<ME::GameObject> baseRoot = MakeGameObject("Base");
    Ref<ME::GameObject> baseWheel = MakeGameObject("Wheel", baseRoot);
    Ref<ME::GameObject> baseLamp = MakeGameObject("Lamp", baseRoot);
    Ref<PrefabBaseScript> baseScript = AddScript<PrefabBaseScript>(baseRoot);
    baseScript->published = Set();
    baseScript->links = SR::New<ObjectLinkTable>();
    baseScript->links->links = ObjectLinkTable::LinkList::New();
    Ref<ObjectLink> wheelLink = SR::New<ObjectLink>();
    // The derived prefab's table uses the same id 7, and that pairs the two wheels. The lamp gets
    // no link, so its property has no counterpart to move to.
    wheelLink->id = 7;
    wheelLink->target = Ref<ME::Object>(baseWheel.Get());
    baseScript->links->links->Add(wheelLink);
    Ref<PublishedProperty> linked = Property(baseScript->published, 1.0f);
    linked->target = Ref<ME::Object>(baseWheel.Get());
    linked->path = Text("m_IsActive");
    Ref<PublishedProperty> unlinked = Property(baseScript->published, 2.0f);
    unlinked->target = Ref<ME::Object>(baseLamp.Get());
    unlinked->path = Text("lampPath");
    Ref<PublishedGroup> group = SR::New<PublishedGroup>();
    baseScript->published->Add(Ref<PublishedItem>(group.Get()));
    Ref<PublishedProperty> hidden = Property(baseScript->published, 3.0f);
    // An item hidden in the base itself is not handed down, so only three of the base's four items
    // are inherited.
    hidden->SetHidden(true);

    Ref<ME::GameObject> derivedRoot = MakeGameObject("Derived");
    Ref<ME::GameObject> derivedWheel = MakeGameObject("Wheel", derivedRoot);
    Ref<PrefabBaseScript> derived = AddScript<PrefabBaseScript>(derivedRoot);
    derived->baseId = Text("base");
    derived->links = SR::New<ObjectLinkTable>();
    derived->links->links = ObjectLinkTable::LinkList::New();
    Ref<ObjectLink> ownLink = SR::New<ObjectLink>();
    ownLink->id = 7;
    ownLink->target = Ref<ME::Object>(derivedWheel.Get());
    derived->links->links->Add(ownLink);
    Ref<PublishedItemSet> set = Set();
    // The owner is the set's way to its base: the owner's baseId goes through the idToObject hook
    // to the base's root object, and the script there holds the items to inherit.
    set->owner = derived;
    derived->published = set;
    Ref<PublishedProperty> redeclared = Property(set, 9.0f);
    // Sharing the id makes this a second declaration of an inherited item. The set drops it in
    // favour of the clone from the base, which is why only the other own property is left below.
    redeclared->id = linked->id;
    Ref<PublishedProperty> own = Property(set, 5.0f);
    set->hiddenIds = PublishedItemSet::IdList::New();
    // Hiding an inherited item does not keep it out of the inherited list; its id stays here
    // because an item with that id exists. No item has the id 12345, so that one is cleared away.
    set->hiddenIds->Add(unlinked->id);
    set->hiddenIds->Add(12345);

    PrefabBaseScript::idToObject = PrefabBaseScript::IdToObjectHook::FromLambda(
        [baseRoot](Ref<System::String> id) { return id->ToUTF8() == "base" ? baseRoot : Ref<ME::GameObject>(); });
    TakeLog();
    // The hook must be in place before this call, as the inherited list is built from the base on
    // the first request and the same list is returned afterwards.
    Ref<PublishedItemSet::ItemList> inherited = set->GetInherited();
    ASSERT_EQ(inherited->Count(), 3);
    EXPECT_EQ((*inherited)[0]->id, linked->id);
    EXPECT_EQ((*inherited)[1]->id, unlinked->id);
    EXPECT_EQ((*inherited)[2]->id, group->id);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE((*inherited)[i]->IsInherited());
    Ref<PublishedProperty> mapped = set->FindPropertyById(linked->id);
    EXPECT_NE(mapped.Get(), linked.Get()) << "a clone";
    EXPECT_EQ(mapped->target.Get(), derivedWheel.Get());
    // Without a link the clone loses its target instead of pointing into the base prefab, and a
    // single message names its path.
    EXPECT_TRUE(set->FindPropertyById(unlinked->id)->target.IsNull());
    EXPECT_EQ(set->properties->Count(), 1) << "the redeclared id went";
    EXPECT_EQ((*set->properties)[0].Get(), own.Get());
    ASSERT_EQ(set->hiddenIds->Count(), 1) << "the unused hidden id went";
    EXPECT_EQ((*set->hiddenIds)[0], unlinked->id);
    const std::string log = TakeLog();
    EXPECT_EQ(Count(log, std::string(PublishedItemSet::kNoLinkedTarget) + "lampPath"), 1) << log;
    EXPECT_EQ(set->GetInherited().Get(), inherited.Get()) << "built once";

    // The inherited path works on the derived prefab's object.
    mapped->SetValue(SR::Box(false));
    EXPECT_FALSE(derivedWheel->get_activeSelf());
    EXPECT_TRUE(baseWheel->get_activeSelf());

    // A base without the script: one message and nothing inherited.
    Ref<PrefabBaseScript> orphan = AddScript<PrefabBaseScript>(MakeGameObject("Orphan"));
    orphan->baseId = Text("bare");
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    PrefabBaseScript::idToObject =
        PrefabBaseScript::IdToObjectHook::FromLambda([bare](Ref<System::String>) { return bare; });
    Ref<PublishedItemSet> orphanSet = Set();
    orphanSet->owner = orphan;
    // GetAll takes in the inherited items too, so it is enough to start the resolving that logs
    // the message.
    EXPECT_EQ(orphanSet->GetAll()->Count(), 0);
    EXPECT_EQ(Count(TakeLog(), PublishedItemSet::kNoBaseScript), 1);
    // Without the identifier hook resolving the base raises.
    PrefabBaseScript::idToObject = nullptr;
    // A new set holds no inherited list yet, so GetAll has to resolve the base again and runs into
    // the cleared hook.
    Ref<PublishedItemSet> unhooked = Set();
    unhooked->owner = orphan;
    EXPECT_EQ(RaisedClass([&] { unhooked->GetAll(); }), "NullReferenceException");
}

// Each path on the tunable: whether it resolves, the value read, and after writing `write` the
// value read back.
TEST_F(PublishedItemTest, PathsReadAndWriteMembersThroughValueTypesAndLists)
{
    struct Case
    {
        const char* path;
        float before;
        float write;
    };
    // Besides plain fields the table covers names matched without regard to case, a field inside a
    // vector, a list position in the short form and in the "Array.data" form, and a leading "m_"
    // that is passed over to find the property.
    const Case cases[] = {
        {"speed", 1.5f, 2.5f},           {"SPEED", 1.5f, 3.0f},          {"offset.y", 2.0f, -7.0f},
        {"values[1]", 20.0f, 21.0f},     {"values.Array.data[2]", 30.0f, 31.0f}, {"Power", 4.0f, 8.0f},
        {"m_power", 4.0f, 6.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Ref<Tunable> tunable = MakeTunable();
        Ref<PublishedProperty> property = PathOn(Ref<ME::Object>(tunable.Get()), c.path);
        ASSERT_TRUE(property->IsValid());
        EXPECT_FLOAT_EQ(SR::Unbox<float>(property->GetValue()), c.before);
        property->SetValue(SR::Box(c.write));
        EXPECT_FLOAT_EQ(SR::Unbox<float>(property->GetValue()), c.write);
        EXPECT_EQ(TakeLog(), "");
    }
    Ref<Tunable> tunable = MakeTunable();
    // The vector is a value type, so the path works on a copy of it and must store the changed
    // copy back into the component. The unchanged x shows that the rest of the vector came back
    // with it.
    PathOn(Ref<ME::Object>(tunable.Get()), "offset.z")->SetValue(SR::Box(5.0f));
    EXPECT_FLOAT_EQ(tunable->offset.z, 5.0f) << "written back into the component";
    EXPECT_FLOAT_EQ(tunable->offset.x, 1.0f);
    // Reading the list directly, and not through the path again, shows that the write reached the
    // component's own list.
    PathOn(Ref<ME::Object>(tunable.Get()), "values[0]")->SetValue(SR::Box(11.0f));
    EXPECT_FLOAT_EQ((*tunable->values)[0], 11.0f);
}

// Paths that do not resolve: a broken text logs its parse error once, then each use one warning;
// a failing validation (a position past the list, a read-only property) logs the error.
TEST_F(PublishedItemTest, PathsThatDoNotResolveWarnAtEveryUseAndChangeNothing)
{
    struct Case
    {
        const char* path;
        const char* error;
    };
    // The first two texts already fail in parsing. The others parse but fail against the object:
    // position 5 lies past a list of three, and the property has no setter.
    const Case cases[] = {{"values[", "FormatException"},
                          {"values[x]", "FormatException"},
                          {"values[5]", "ArgumentOutOfRangeException"},
                          {"fixedValue", "ArgumentException"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Ref<Tunable> tunable = MakeTunable();
        Ref<PublishedProperty> property = PathOn(Ref<ME::Object>(tunable.Get()), c.path);
        // IsValid sets off the resolving, so the error is logged here. Taking the log right after
        // it keeps that error apart from the warnings of the uses below.
        EXPECT_FALSE(property->IsValid());
        const std::string resolving = TakeLog();
        EXPECT_EQ(Count(resolving, c.error), 1) << resolving;
        // Using an unresolved path raises nothing: a read gives null, a write is dropped, and each
        // logs a warning of its own kind.
        EXPECT_TRUE(property->GetValue().IsNull());
        property->SetValue(SR::Box(1.0f));
        const std::string uses = TakeLog();
        EXPECT_EQ(Count(uses, PublishedProperty::kReadWarningStart), 1) << uses;
        EXPECT_EQ(Count(uses, PublishedProperty::kWriteWarningStart), 1) << uses;
        EXPECT_EQ((*tunable->values)[2], 30.0f);
        // A changed path resolves anew after the reset.
        property->path = Text("speed");
        property->ResetAccessor();
        EXPECT_TRUE(property->IsValid());
    }
    // A name that is not found leaves the path resolved: reads give none, a write below it raises.
    Ref<Tunable> tunable = MakeTunable();
    Ref<MemberPath> path = MemberPath::Build(Ref<System::Object>(tunable.Get()), Text("nothing.deeper"));
    ASSERT_TRUE(path->IsResolved());
    EXPECT_TRUE(path->Read().IsNull());
    // A read can stop at the missing member and give null. A write has to reach the object that
    // would hold "deeper", and as that is null it raises.
    EXPECT_EQ(RaisedClass([&] { path->Write(SR::Box(1.0f)); }), "NullReferenceException");
    Ref<MemberPath> empty = SR::New<MemberPath>();
    empty->steps = MemberPath::StepArray::New(0);
    // With no steps there is no last member to write to, so the write fails on the array index.
    EXPECT_EQ(RaisedClass([&] { empty->Write(nullptr); }), "IndexOutOfRangeException");
    TakeLog();
}

TEST_F(PublishedItemTest, TheRootScriptsHooksAndState)
{
    Ref<ME::GameObject> root = MakeGameObject("Root");
    Ref<PrefabBaseScript> script = AddScript<PrefabBaseScript>(root);
    // A null object gives the empty string, which is how SetBasePrefab comes to see an empty
    // identifier below.
    PrefabBaseScript::objectToId = PrefabBaseScript::ObjectToIdHook::FromLambda([](Ref<ME::Object> object) {
        return object.IsNull() ? Ref<System::String>(System::String::New("")) : object->get_name();
    });
    EXPECT_TRUE(script->SetBasePrefab(nullptr)) << "an empty identifier stores nothing";
    EXPECT_TRUE(script->baseId.IsNull());
    // The result tells the two outcomes apart: true when the identifier was empty and nothing was
    // stored, false when one was stored.
    EXPECT_FALSE(script->SetBasePrefab(Ref<ME::Object>(root.Get())));
    EXPECT_EQ(script->baseId->ToUTF8(), "Root");
    EXPECT_FALSE(script->SetPrefab(Ref<ME::Object>(root.Get())));
    EXPECT_EQ(script->prefabId->ToUTF8(), "Root");

    std::vector<std::string> made;
    // The hook keeps a reference to the local vector and stays set until TearDown, so it must not
    // be called once this test's body has ended.
    PrefabBaseScript::instantiatedHook = PrefabBaseScript::ObjectHook::FromLambda(
        [&made](Ref<ME::Object> object) { made.push_back(object->get_name()->ToUTF8()); });
    PrefabBaseScript::OnInstantiated(Ref<ME::Object>(root.Get()));
    EXPECT_EQ(made, std::vector<std::string>{"Root"});
    // Masking checks just the bits of this constant and leaves other hide flags free to be set.
    EXPECT_EQ(static_cast<int32_t>(root->get_hideFlags()) & PrefabBaseScript::kKeepWhenUnused,
              PrefabBaseScript::kKeepWhenUnused);

    int raised = 0;
    Ref<PrefabBaseScript::ChangedHandler> handler =
        PrefabBaseScript::ChangedHandler::FromLambda([&raised]() { ++raised; });
    // The event is raised without a handler, with one, and after its removal. Raising it with none
    // must do no harm, and only the second call may count, which gives 1.
    script->RaiseChanged();
    script->add_changed(Ref<System::Delegate>(handler.Get()));
    script->RaiseChanged();
    script->remove_changed(Ref<System::Delegate>(handler.Get()));
    script->RaiseChanged();
    EXPECT_EQ(raised, 1);
    Ref<PrefabBaseScript::ObjectHook> other = PrefabBaseScript::ObjectHook::FromLambda([](Ref<ME::Object>) {});
    // add_changed accepts any delegate and casts it to the handler type, so a delegate of another
    // type is refused when it is added and not when the event is raised.
    EXPECT_EQ(RaisedClass([&] { script->add_changed(Ref<System::Delegate>(other.Get())); }), "InvalidCastException");

    script->published = Set();
    // The state has to be taken before ResetFields. Taken afterwards it would have only the reset
    // values to give back.
    Ref<PrefabBaseState> state = SR::New<PrefabBaseState>(script);
    script->ResetFields();
    EXPECT_TRUE(script->published.IsNull());
    EXPECT_TRUE(script->baseId.IsNull());
    // The prefab's identifier goes back to a default text, unlike the base identifier, which
    // becomes null.
    EXPECT_EQ(script->prefabId->ToUTF8(), PrefabBaseScript::kDefaultPrefabId);
    state->ApplyTo(script);
    EXPECT_EQ(script->baseId->ToUTF8(), "Root");
    EXPECT_FALSE(script->published.IsNull());
    EXPECT_FALSE(state->HasPendingChanges());
}
} // namespace published_item_test
