// The object group switcher: showing, hiding and locking groups of game objects, their order, and
// the pruning of destroyed objects and empty groups.
#include "Game/Store/ObjectGroupSwitcher.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace group_switcher_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Store::ObjectGroup;
using Game::Store::ObjectGroupSwitcher;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class ObjectGroupSwitcherTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    Ref<ObjectGroup::ObjectArray> Objects(int count)
    {
        Ref<ObjectGroup::ObjectArray> objects(ObjectGroup::ObjectArray::New(count));
        for (int i = 0; i < count; ++i)
            (*objects)[i] = MakeGameObject(("Member" + std::to_string(i)).c_str());
        return objects;
    }

    // "<active><editable>" for each object of the group.
    static std::string States(const Ref<ObjectGroup>& group)
    {
        std::string states;
        for (int32_t i = 0; i < group->Objects->GetLength(); ++i)
        {
            Ref<ME::GameObject> object = (*group->Objects)[i];
            states += object->get_activeSelf() ? "A" : "-";
            states += object->get_hideFlags() == ME::HideFlags::None ? "E" : "-";
            states += " ";
        }
        return states;
    }

    static std::vector<std::string> Names(const Ref<ObjectGroupSwitcher>& switcher)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < switcher->Groups->GetLength(); ++i)
            names.push_back((*switcher->Groups)[i]->Name->ToUTF8());
        return names;
    }
};

// Hidden objects are inactive and not editable; a locked group shows its objects but keeps them
// not editable, and unlocking a hidden group leaves them so until it is shown.
TEST_F(ObjectGroupSwitcherTest, ShowingHidingAndLockingAGroup)
{
    Ref<ObjectGroup> group(SR::New<ObjectGroup>(Text("Deck"), Objects(2), false, false));
    struct Step
    {
        void (ObjectGroup::*operation)();
        const char* states;
        bool locked, hidden;
    };
    const Step steps[] = {
        {&ObjectGroup::Hide, "-- -- ", false, true},
        {&ObjectGroup::ToggleLock, "-- -- ", true, true},
        {&ObjectGroup::Show, "A- A- ", true, false},
        {&ObjectGroup::Hide, "-- -- ", true, true},
        {&ObjectGroup::ToggleLock, "-- -- ", false, true},
        {&ObjectGroup::ToggleVisibility, "AE AE ", false, false},
        {&ObjectGroup::ToggleLock, "A- A- ", true, false},
        {&ObjectGroup::ToggleLock, "AE AE ", false, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        (group.Get()->*steps[i].operation)();
        EXPECT_EQ(States(group), steps[i].states);
        EXPECT_EQ(group->Locked, steps[i].locked);
        EXPECT_EQ(group->Hidden, steps[i].hidden);
    }
    // Replacing leaves the old objects active and editable and takes the new ones unlocked, shown.
    Ref<ObjectGroup::ObjectArray> old = group->Objects;
    group->ToggleLock();
    group->Hide();
    group->ReplaceObjects(Objects(1));
    EXPECT_TRUE((*old)[0]->get_activeSelf());
    EXPECT_EQ((*old)[1]->get_hideFlags(), ME::HideFlags::None);
    EXPECT_FALSE(group->Locked);
    EXPECT_FALSE(group->Hidden);
    EXPECT_EQ(group->Objects->GetLength(), 1);
}

// ShowOnly hides the others and shows one; an index past the groups fails after hiding them all.
TEST_F(ObjectGroupSwitcherTest, ShowOnlyHidesTheOthers)
{
    Ref<ObjectGroupSwitcher> switcher = AddScript<ObjectGroupSwitcher>(MakeGameObject("Switcher"));
    for (const char* name : {"A", "B", "C"})
        switcher->AddGroup(Text(name), Objects(1));
    switcher->ShowOnly(1);
    std::string shown;
    for (int32_t i = 0; i < 3; ++i)
        shown += States((*switcher->Groups)[i]);
    EXPECT_EQ(shown, "-- AE -- ");
    bool raised = false;
    try
    {
        switcher->ShowOnly(3);
    }
    catch (const SR::ManagedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE((*switcher->Groups)[1]->Hidden);
}

// MoveUp and MoveDown swap with the neighbour and do nothing at the ends or outside.
TEST_F(ObjectGroupSwitcherTest, MovingGroupsStopsAtTheEnds)
{
    Ref<ObjectGroupSwitcher> switcher = AddScript<ObjectGroupSwitcher>(MakeGameObject("Switcher"));
    for (const char* name : {"A", "B", "C"})
        switcher->AddGroup(Text(name), Objects(1));
    struct Case
    {
        bool up;
        int32_t index;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {true, 0, {"A", "B", "C"}},  {false, 2, {"A", "B", "C"}}, {true, 3, {"A", "B", "C"}},
        {false, -1, {"A", "B", "C"}}, {true, 1, {"B", "A", "C"}},  {false, 1, {"B", "C", "A"}},
        {true, 2, {"B", "A", "C"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.up ? "up " : "down ") + std::to_string(c.index));
        if (c.up)
            switcher->MoveUp(c.index);
        else
            switcher->MoveDown(c.index);
        EXPECT_EQ(Names(switcher), c.order);
    }
}

// A group whose objects were all destroyed still counts until its objects are pruned; removing a
// group leaves its objects active and editable.
TEST_F(ObjectGroupSwitcherTest, PruningDropsDestroyedObjectsThenEmptyGroups)
{
    Ref<ObjectGroupSwitcher> switcher = AddScript<ObjectGroupSwitcher>(MakeGameObject("Switcher"));
    switcher->AddGroup(Text("Gone"), Objects(2));
    switcher->AddGroup(Text("Kept"), Objects(1));
    switcher->AddGroup(Text("Removed"), Objects(1));
    Ref<ObjectGroup> removed = (*switcher->Groups)[2];
    removed->ToggleLock();
    removed->Hide();
    Ref<ME::GameObject> member = (*removed->Objects)[0];
    switcher->RemoveGroup(2);
    EXPECT_TRUE(member->get_activeSelf());
    EXPECT_EQ(member->get_hideFlags(), ME::HideFlags::None);

    Ref<ObjectGroup> gone = (*switcher->Groups)[0];
    for (int32_t i = 0; i < 2; ++i)
        ME::Object::DestroyImmediate(Ref<ME::Object>((*gone->Objects)[i].Get()), false);
    switcher->PruneGroups();
    EXPECT_EQ(Names(switcher), (std::vector<std::string>{"Gone", "Kept"}));
    switcher->PruneAllObjects();
    EXPECT_EQ(gone->Objects->GetLength(), 0);
    switcher->PruneGroups();
    EXPECT_EQ(Names(switcher), std::vector<std::string>{"Kept"});
}

} // namespace group_switcher_test
