/*
 * Tests the manager base classes and the table that holds one global manager per slot. Three small
 * classes registered under real manager ids serve as instances, and their names, stored form and
 * destruction are checked through the Object interface. The table is shared by the whole process
 * and keeps two things per slot, a class id found by name and a pointer to the current manager.
 * Tests that set pointers therefore use the ManagerSlots fixture, which empties the slots before
 * and after. Slots do not own their managers, so each test destroys what it makes.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

namespace
{
// Stand-ins for concrete managers under their registered ids, so that the registry names them.
class TestTagManager : public GlobalGameManager
{
    // The registry names an object by this id, so instances report "TagManager" and not the C++
    // class name.
    MIREL_DECLARE_OBJECT_CLASS(TestTagManager, GlobalGameManager, 78)

public:
    explicit TestTagManager(MemoryLabel label) : GlobalGameManager(label) {}
};

class TestTimeManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(TestTimeManager, GlobalGameManager, 5)

public:
    explicit TestTimeManager(MemoryLabel label) : GlobalGameManager(label) {}
};

class TestRenderSettings : public LevelGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(TestRenderSettings, LevelGameManager, 104)

public:
    explicit TestRenderSettings(MemoryLabel label) : LevelGameManager(label) {}
};

// Returns a manager with an instance id but in no slot. The caller owns it and ends it with
// DestroySingleObject.
template <class T>
T* MakeManager()
{
    T* manager = MIREL_NEW(T, kMemBaseObject, kMemBaseObject);
    Object::AssignNewInstanceId(*manager);
    return manager;
}

// Leaves every slot as the process started, whatever a test set.
class ManagerSlots : public ::testing::Test
{
protected:
    // Clearing before the test as well guards against pointers set by tests that do not use this
    // fixture.
    void SetUp() override { ClearSlots(); }
    void TearDown() override { ClearSlots(); }

    // Resets the pointers only. A manager still in a slot is not destroyed by this, and the class
    // ids are left as they are.
    static void ClearSlots()
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetGlobalManager(slot, nullptr);
    }
};
}

// None of the three classes adds a field of its own, which is why their stored form is a single
// root node.
template <class TransferFunction>
void TestTagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void TestTimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void TestRenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestTagManager)
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestTimeManager)
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestRenderSettings)

TEST(GameManager, TheThreeBasesAreRegisteredAbstractUnderTheirIds)
{
    struct Case { ClassID id; const char* name; ClassID base; int32_t size; };
    const Case cases[] = {
        {9, "GameManager", 0, int32_t(sizeof(GameManager))},
        {3, "LevelGameManager", 9, int32_t(sizeof(LevelGameManager))},
        {6, "GlobalGameManager", 9, int32_t(sizeof(GlobalGameManager))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ClassRecord* record = FindClassRecord(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_EQ(GetSuperClassId(c.id), c.base);
        EXPECT_TRUE(record->isAbstract);
        // An abstract class has no factory, and so ProduceObject has nothing to call and returns
        // null.
        EXPECT_EQ(record->factory, nullptr);
        EXPECT_EQ(record->size, c.size);
        EXPECT_EQ(ProduceObject(c.id, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
    // Abstract is a property of the registry record, not of the C++ type: the bases can still be
    // constructed directly.
    EXPECT_EQ(GameManager(kMemDefault).GetDynamicClassID(), 9);
    EXPECT_EQ(LevelGameManager(kMemDefault).GetDynamicClassID(), 3);
    EXPECT_EQ(GlobalGameManager(kMemDefault).GetDynamicClassID(), 6);
}

TEST(GameManager, DefaultHooksAndFlag)
{
    GlobalGameManager manager(kMemDefault);
    // The calls go through the base reference, as they would from code that knows only
    // GameManager. The two hooks pass by returning.
    GameManager& base = manager;
    EXPECT_TRUE(base.ManagerFlagQuery());
    base.ManagerHookA();
    base.ManagerHookB();
}

TEST(GameManager, StoredFormIsARootNamedAfterTheTransferredClass)
{
    struct Case { Object* object; const char* typeName; };
    LevelGameManager level(kMemDefault);
    GlobalGameManager global(kMemDefault);
    TestTimeManager time(kMemDefault);
    const Case cases[] = {{&level, "LevelGameManager"}, {&global, "GlobalGameManager"}, {&time, "TestTimeManager"}};
    for (const Case& c : cases)
    {
        TypeTree tree;
        tree.Reset();
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, c.object, sizeof(TestTimeManager));
        c.object->TransferGenerateTypeTree(transfer);
        ASSERT_EQ(tree.GetNodeCount(), 1u);
        const TypeTreeIterator root(&tree, 0);
        EXPECT_STREQ(root.GetName(), "Base");
        // The type is the C++ name of the transferred class, so id 5 shows here as
        // "TestTimeManager", while GetName() gives the registry's "TimeManager".
        EXPECT_STREQ(root.GetType(), c.typeName);
    }
}

TEST(GameManager, ManagersAreNamedAfterTheirRegisteredClass)
{
    struct Case { Object* object; ClassID classID; const char* name; };
    Object* time = MakeManager<TestTimeManager>();
    Object* tags = MakeManager<TestTagManager>();
    Object* render = MakeManager<TestRenderSettings>();
    const Case cases[] = {{time, TestTimeManager::kClassID, "TimeManager"},
                          {tags, TestTagManager::kClassID, "TagManager"},
                          {render, TestRenderSettings::kClassID, "RenderSettings"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.object->GetClassID(), c.classID);
        EXPECT_STREQ(c.object->GetName(), c.name);
        // Not a stored name: setting one changes nothing.
        c.object->SetName("Renamed");
        EXPECT_STREQ(c.object->GetName(), c.name);
        // Destroyed inside the loop, so an entry must not be used again once its turn is over.
        DestroySingleObject(c.object);
    }
}

TEST(ManagerTable, ClassIdsAreFilledByClassName)
{
    // The ids every slot expects with the classes the engine registers; unnamed ones stay -1.
    const ClassID expected[kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5, 98, 55, 141, 47, 147, 149,
                                             155, -1, 19, -1, -1, 300, -1, -1, -1, -1, 104, 157, -1};
    ManagerTable& table = GetManagerTable();
    // Overwrites every id with a value that no slot expects. A slot that FillManagerClassIds
    // skipped would keep 12345, so slots without a registered class must be set to -1 explicitly.
    for (ClassID& classID : table.classIDs)
        classID = 12345;
    FillManagerClassIds();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SCOPED_TRACE(GetManagerSlotClassName(slot));
        EXPECT_EQ(table.classIDs[slot], expected[slot]);
        // A slot at -1 still has a class name, but no registered class carries it, so the way back
        // from id to name is checked for the others only. For example, slot 24 expects 104, which
        // must lead back to "RenderSettings".
        if (expected[slot] != -1)
        {
            EXPECT_STREQ(ClassIdToName(expected[slot]), GetManagerSlotClassName(slot));
        }
    }
    EXPECT_EQ(table.classIDs[kManagerNavMeshAreas], -1);
    EXPECT_EQ(table.classIDs[kManagerRenderSettings], 104);
    EXPECT_STREQ(GetManagerSlotClassName(kManagerNavMeshAreas), "NavMeshAreas");
    EXPECT_STREQ(GetManagerSlotClassName(kManagerAdsSettings), "MirelAdsSettings");
    // Valid slots run from 0 to kManagerCount - 1; one step outside at either end gives null.
    EXPECT_EQ(GetManagerSlotClassName(-1), nullptr);
    EXPECT_EQ(GetManagerSlotClassName(kManagerCount), nullptr);
}

TEST_F(ManagerSlots, SlotsStartNullAndAreSetAndReadBack)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        EXPECT_EQ(GetGlobalManager(slot), nullptr);
        EXPECT_FALSE(HasGlobalManager(slot));
    }
    Object* tags = MakeManager<TestTagManager>();
    SetGlobalManager(kManagerTagManager, tags);
    EXPECT_EQ(GetGlobalManager(kManagerTagManager), tags);
    // The accessor and the table must show the same pointer, since both are used to read a slot.
    EXPECT_EQ(GetManagerTable().managers[kManagerTagManager], tags);
    EXPECT_TRUE(HasGlobalManager(kManagerTagManager));
    // Setting one slot must not fill another, here the script mapper's.
    EXPECT_EQ(GetScriptMapper(), nullptr);
    // Emptying the slot leaves the manager alive, so it still has to be destroyed below.
    SetGlobalManager(kManagerTagManager, nullptr);
    EXPECT_FALSE(HasGlobalManager(kManagerTagManager));
    DestroySingleObject(tags);
}

TEST_F(ManagerSlots, DestroyingAManagerClearsEverySlotHoldingIt)
{
    Object* tags = MakeManager<TestTagManager>();
    Object* time = MakeManager<TestTimeManager>();
    // The same manager goes into three slots, so clearing cannot stop at the first match when it
    // is destroyed.
    SetGlobalManager(kManagerTagManager, tags);
    SetGlobalManager(kManagerScriptMapper, tags);
    SetGlobalManager(kManagerNavMeshSettings, tags);
    SetGlobalManager(kManagerTimeManager, time);

    DestroySingleObject(tags);
    EXPECT_EQ(GetGlobalManager(kManagerTagManager), nullptr);
    EXPECT_FALSE(HasGlobalManager(kManagerTagManager));
    EXPECT_EQ(GetGlobalManager(kManagerScriptMapper), nullptr);
    EXPECT_EQ(GetGlobalManager(kManagerNavMeshSettings), nullptr);
    // Another manager's slot is left alone.
    EXPECT_EQ(GetGlobalManager(kManagerTimeManager), time);

    // The slot was never reset by hand; destroying the manager is what empties it.
    DestroySingleObject(time);
    EXPECT_FALSE(HasGlobalManager(kManagerTimeManager));
}

// Nothing is set up first, so this reads the initial state and holds only while no earlier test in
// the process changes it.
TEST(ManagerTable, PlayModeIsActiveFromTheStart)
{
    EXPECT_TRUE(IsPlayModeActive());
}
