/*
 * Registers callbacks on one widget, fires events at it and compares the calls received, in order,
 * with an expected list; a separate test covers colour conversion. Record appends to the shared
 * s_Calls, and small integers passed as user data tell the registrations apart. Pool blocks are
 * counted against a baseline taken in the fixture, which shows whether nodes are given back.
 */
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// One received callback. The defaulted comparison covers all the fields, so comparing two vectors
// checks user data, object, kind, registration and order at once.
struct EventCall
{
    intptr_t userData;
    Object* object;
    uint32_t kind;
    // Whether the object was still registered under its id when told.
    bool registered;

    friend bool operator==(const EventCall&, const EventCall&) = default;
};
std::vector<EventCall> s_Calls;
// Kept apart from the object so that Record can look it up by id without reading the object, which
// may be in the middle of destruction.
InstanceID s_ObjectID = 0;

void Record(void* userData, Object* object, uint32_t kind)
{
    s_Calls.push_back({reinterpret_cast<intptr_t>(userData), object, kind,
                       FindObjectInInstanceIDMap(s_ObjectID) == object});
}

// Removes the node that is being run, so the walk in InvokeEvent cannot depend on that node after
// the callback returns.
void RecordAndRemoveSelf(void* userData, Object* object, uint32_t kind)
{
    Record(userData, object, kind);
    RemoveEvent(*object, &RecordAndRemoveSelf, userData);
}

// Packs a number into the pointer-sized user data. It is never dereferenced; Record casts it back.
void* Data(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

class EventTest : public testing::Test
{
protected:
    // The id has to be assigned before it is read. The calls are cleared because the list is
    // static and outlives each test, and the baseline is taken last so that creating the widget
    // does not count.
    EventTest()
    {
        m_Object = MIREL_NEW(TestWidget, kMemBaseObject, kMemBaseObject);
        Object::AssignNewInstanceId(*m_Object);
        s_ObjectID = m_Object->GetInstanceID();
        s_Calls.clear();
        m_BlocksBefore = GetEventPoolBlocksInUse();
    }
    ~EventTest() override { DestroySingleObject(m_Object); }

    TestWidget* m_Object;
    size_t m_BlocksBefore;
};

TEST_F(EventTest, CallbacksRunMostRecentFirst)
{
    for (intptr_t i = 1; i <= 3; ++i)
        AddEvent(*m_Object, &Record, Data(i));
    // Each registration takes one block from the pool.
    EXPECT_EQ(GetEventPoolBlocksInUse(), m_BlocksBefore + 3);
    InvokeEvent(*m_Object, kObjectEventBecameVisible);
    const std::vector<EventCall> expected = {{3, m_Object, 0, true}, {2, m_Object, 0, true}, {1, m_Object, 0, true}};
    EXPECT_EQ(s_Calls, expected);
    ReleaseAllEvents(*m_Object);
    EXPECT_EQ(m_Object->GetEventIndex(), nullptr);
    EXPECT_EQ(GetEventPoolBlocksInUse(), m_BlocksBefore);
}

TEST_F(EventTest, DuplicatesAreKeptAndRemovedOneAtATime)
{
    AddEvent(*m_Object, &Record, Data(7));
    AddEvent(*m_Object, &Record, Data(7));
    AddEvent(*m_Object, &Record, Data(8));
    EXPECT_TRUE(HasEvent(*m_Object, &Record, Data(7)));
    EXPECT_FALSE(HasEvent(*m_Object, &RecordAndRemoveSelf, Data(7)));

    // Removal needs both the callback and the user data to match. These two calls match on one of
    // them only, so all three nodes remain.
    RemoveEvent(*m_Object, &Record, Data(9));
    RemoveEvent(*m_Object, &RecordAndRemoveSelf, Data(7));
    EXPECT_EQ(GetEventPoolBlocksInUse(), m_BlocksBefore + 3);
    // Two identical nodes exist; each call removes one, so the pair is gone only after the second.
    RemoveEvent(*m_Object, &Record, Data(7));
    EXPECT_TRUE(HasEvent(*m_Object, &Record, Data(7)));
    RemoveEvent(*m_Object, &Record, Data(7));
    EXPECT_FALSE(HasEvent(*m_Object, &Record, Data(7)));
    EXPECT_TRUE(HasEvent(*m_Object, &Record, Data(8)));

    InvokeEvent(*m_Object, kObjectEventAnimatorClearing);
    EXPECT_EQ(s_Calls, (std::vector<EventCall>{{8, m_Object, 3, true}}));
    ReleaseAllEvents(*m_Object);
}

// Nodes 3 and 1 remove themselves and node 2 stays, so the walk must get past a removal both at
// its start and at its end.
TEST_F(EventTest, ACallbackMayRemoveItsOwnNode)
{
    AddEvent(*m_Object, &RecordAndRemoveSelf, Data(1));
    AddEvent(*m_Object, &Record, Data(2));
    AddEvent(*m_Object, &RecordAndRemoveSelf, Data(3));
    InvokeEvent(*m_Object, kObjectEventBecameInvisible);
    EXPECT_EQ(s_Calls, (std::vector<EventCall>{{3, m_Object, 1, true}, {2, m_Object, 1, true}, {1, m_Object, 1, true}}));
    EXPECT_FALSE(HasEvent(*m_Object, &RecordAndRemoveSelf, Data(1)));
    EXPECT_FALSE(HasEvent(*m_Object, &RecordAndRemoveSelf, Data(3)));
    EXPECT_TRUE(HasEvent(*m_Object, &Record, Data(2)));
    EXPECT_EQ(GetEventPoolBlocksInUse(), m_BlocksBefore + 1);
    ReleaseAllEvents(*m_Object);
}

TEST_F(EventTest, DestroyingAnObjectTellsEveryListenerWhileItIsStillRegistered)
{
    for (intptr_t i = 1; i <= 3; ++i)
        AddEvent(*m_Object, &Record, Data(i));
    // Kept for comparing addresses only. The member is cleared after the destruction so that the
    // fixture does not destroy the widget a second time.
    TestWidget* object = m_Object;
    DestroySingleObject(m_Object);
    m_Object = nullptr;
    const std::vector<EventCall> expected = {{3, object, 2, true}, {2, object, 2, true}, {1, object, 2, true}};
    EXPECT_EQ(s_Calls, expected);
    EXPECT_EQ(GetEventPoolBlocksInUse(), m_BlocksBefore);
}

// Channels are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives
// 63.75 and so 64, and 0.002 gives 0.51 and so 1, while 0.001 gives 0.255 and so 0.
TEST(ColorConversion, ClampsAndRoundsEachChannel)
{
    struct Case { float r, g, b, a; ColorRGBA32 expected; };
    const Case cases[] = {
        {1.5f, -0.2f, 0.5f, 1.0f, {255, 0, 128, 255}},
        {0.0f, 1.0f, 0.25f, 0.999f, {0, 255, 64, 255}},
        {0.001f, 0.002f, 1.0001f, -0.0f, {0, 1, 255, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorRGBAfToColorRGBA32(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b;
}
}
