#include "Runtime/BaseClasses/IDCollectorFunctor.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr const char* kReadError = "Error while reading serialized data.";
constexpr const char* kTypeMismatch = "Source and Destination Types do not match";

// Ten stored bytes and an alignment; a read may be told to consume four bytes more.
class TenBytesObject : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(TenBytesObject, Object, 323)

public:
    explicit TenBytesObject(MemoryLabel label) : Object(label) {}

    int32_t m_First = 0;
    int32_t m_Second = 0;
    uint8_t m_Third = 0;
    uint8_t m_Fourth = 0;
    int32_t m_Extra = 0;
    static inline bool s_ReadExtra = false;
};

template <class TransferFunction>
void TenBytesObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_First);
    TRANSFER(m_Second);
    TRANSFER(m_Third);
    TRANSFER(m_Fourth);
    transfer.Align();
    if constexpr (requires { TransferFunction::IsReading(); })
    {
        if (s_ReadExtra)
            TRANSFER(m_Extra);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TenBytesObject)

// A layout that depends on the instance, as a script component's depends on its script.
class ScriptedObject : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(ScriptedObject, Object, 322)

public:
    explicit ScriptedObject(MemoryLabel label) : Object(label) {}
    bool HasPerObjectTypeTree() const override { return true; }
    void InitializeAfterLoad(int awakeMode) override { m_AwakeModes.push_back(awakeMode); }

    int32_t m_Script = 0;
    int32_t m_Health = 0;
    float m_Speed = 0;
    std::vector<int> m_AwakeModes;
};

template <class TransferFunction>
void ScriptedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Script);
    if (m_Script == 1)
        TRANSFER(m_Health);
    else
        TRANSFER(m_Speed);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ScriptedObject)

// One followed reference, one that is not followed, and a followed list.
class LinkObject : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(LinkObject, Object, 321)

public:
    explicit LinkObject(MemoryLabel label) : Object(label) {}

    PPtr<Object> m_Next;
    PPtr<Object> m_Weak;
    dynamic_array<PPtr<Object>> m_Children;
};

template <class TransferFunction>
void LinkObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER_WITH_FLAGS(m_Next, kFollowReferenceMetaFlag);
    TRANSFER(m_Weak);
    TRANSFER_WITH_FLAGS(m_Children, kFollowReferenceMetaFlag);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(LinkObject)

// A widget that records how it was set up after a copy.
class AwakeWidget : public TestWidget
{
public:
    explicit AwakeWidget(MemoryLabel label) : TestWidget(label) {}
    void InitializeAfterLoad(int awakeMode) override { m_AwakeModes.push_back(awakeMode); }
    std::vector<int> m_AwakeModes;
};

// Objects of the test with ids in the map, destroyed through the object system at the end.
class ObjectCopyTest : public testing::Test
{
protected:
    ~ObjectCopyTest() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    template <class T>
    T* Make()
    {
        T* object = MIREL_NEW(T, kMemBaseObject, kMemBaseObject);
        Object::AssignNewInstanceId(*object);
        // The copy compares these class bits.
        EXPECT_EQ(object->GetClassID(), T::kClassID);
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};

TEST_F(ObjectCopyTest, WritesAlignedBytesAndReadsThemBack)
{
    TenBytesObject* source = Make<TenBytesObject>();
    source->m_First = 0x04030201;
    source->m_Second = -2;
    source->m_Third = 0xAB;
    source->m_Fourth = 0xCD;

    LogCapture log;
    dynamic_array<uint8_t> bytes;
    bytes.push_back(0x77); // replaced, not appended to
    ASSERT_TRUE(WriteObjectToBytes(*source, bytes, kNoTransferOptions));
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    TenBytesObject* target = Make<TenBytesObject>();
    EXPECT_TRUE(ReadObjectFromBytes(*target, bytes, kNoTransferOptions));
    EXPECT_EQ(target->m_First, 0x04030201);
    EXPECT_EQ(target->m_Second, -2);
    EXPECT_EQ(target->m_Third, 0xAB);
    EXPECT_EQ(target->m_Fourth, 0xCD);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ObjectCopyTest, WritesObjectsLargerThanOneBlock)
{
    TestWidget* source = Make<TestWidget>();
    source->m_Count = 99;
    source->m_Name = core::string(std::string(1000, 'x').c_str());
    LogCapture log;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(*source, bytes, kNoTransferOptions));
    EXPECT_EQ(bytes.size(), 4u + 4u + 1000u);

    TestWidget* target = Make<TestWidget>();
    EXPECT_TRUE(ReadObjectFromBytes(*target, bytes, kNoTransferOptions));
    EXPECT_EQ(target->m_Count, 99);
    EXPECT_EQ(std::string(target->m_Name.c_str()), std::string(1000, 'x'));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ObjectCopyTest, ReportsReadsPastTheEndButNotShortReads)
{
    TenBytesObject* source = Make<TenBytesObject>();
    dynamic_array<uint8_t> twelve;
    ASSERT_TRUE(WriteObjectToBytes(*source, twelve, kNoTransferOptions));
    ASSERT_EQ(twelve.size(), 12u);
    dynamic_array<uint8_t> padded = twelve;
    for (int i = 0; i < 8; ++i)
        padded.push_back(0);

    TestWidget* widget = Make<TestWidget>();
    widget->m_Count = 5;
    widget->m_Name = "a long enough name";
    dynamic_array<uint8_t> widgetBytes;
    ASSERT_TRUE(WriteObjectToBytes(*widget, widgetBytes, kNoTransferOptions));
    dynamic_array<uint8_t> truncated = widgetBytes;
    truncated.resize(widgetBytes.size() - 3);

    struct Case
    {
        const char* name;
        Object* target;
        const dynamic_array<uint8_t>* bytes;
        bool readExtra;
        bool succeeds;
    };
    TenBytesObject* tenBytes = Make<TenBytesObject>();
    TestWidget* widgetTarget = Make<TestWidget>();
    const Case cases[] = {
        {"exact", tenBytes, &twelve, false, true},
        {"fewer bytes consumed", tenBytes, &padded, false, true},
        {"routine consumes 16 of 12", tenBytes, &twelve, true, false},
        {"truncated string", widgetTarget, &truncated, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TenBytesObject::s_ReadExtra = c.readExtra;
        LogCapture log;
        EXPECT_EQ(ReadObjectFromBytes(*c.target, *c.bytes, kNoTransferOptions), c.succeeds);
        EXPECT_EQ(Contains(log.Text(), kReadError), !c.succeeds);
        if (c.succeeds)
        {
            EXPECT_EQ(log.Text(), "");
        }
    }
    TenBytesObject::s_ReadExtra = false;
}

TEST_F(ObjectCopyTest, CopiesBetweenObjectsOfTheSameClass)
{
    AwakeWidget* source = Make<AwakeWidget>();
    source->m_Count = 42;
    source->m_Name = "copied name";
    AwakeWidget* destination = Make<AwakeWidget>();
    destination->m_Count = 7;

    LogCapture log;
    EXPECT_TRUE(CopyObjectData(*source, *destination));
    EXPECT_EQ(destination->m_Count, 42);
    EXPECT_STREQ(destination->m_Name.c_str(), "copied name");
    EXPECT_EQ(destination->m_AwakeModes, std::vector<int>{4});
    EXPECT_TRUE(source->m_AwakeModes.empty());
    EXPECT_NE(source->GetInstanceID(), destination->GetInstanceID());
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ObjectCopyTest, RefusesCopiesBetweenDifferentClasses)
{
    AwakeWidget* widget = Make<AwakeWidget>();
    widget->m_Count = 3;
    TenBytesObject* other = Make<TenBytesObject>();
    other->m_First = 11;

    for (bool widgetIsSource : {true, false})
    {
        LogCapture log;
        EXPECT_FALSE(widgetIsSource ? CopyObjectData(*widget, *other) : CopyObjectData(*other, *widget));
        EXPECT_TRUE(Contains(log.Text(), kTypeMismatch));
    }
    EXPECT_EQ(widget->m_Count, 3);
    EXPECT_EQ(other->m_First, 11);
    EXPECT_TRUE(widget->m_AwakeModes.empty());
}

TEST_F(ObjectCopyTest, ComparesPerObjectLayoutsBeforeCopying)
{
    struct Case
    {
        int32_t sourceScript;
        int32_t destinationScript;
        bool copied;
    };
    const Case cases[] = {{1, 1, true}, {2, 2, true}, {1, 2, false}, {2, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sourceScript) + " into " + std::to_string(c.destinationScript));
        ScriptedObject* source = Make<ScriptedObject>();
        source->m_Script = c.sourceScript;
        source->m_Health = 80;
        source->m_Speed = 2.5f;
        ScriptedObject* destination = Make<ScriptedObject>();
        destination->m_Script = c.destinationScript;

        LogCapture log;
        EXPECT_EQ(CopyObjectData(*source, *destination), c.copied);
        EXPECT_EQ(Contains(log.Text(), kTypeMismatch), !c.copied);
        if (c.copied)
        {
            EXPECT_EQ(destination->m_Health, c.sourceScript == 1 ? 80 : 0);
            EXPECT_EQ(destination->m_Speed, c.sourceScript == 1 ? 0.0f : 2.5f);
            EXPECT_EQ(destination->m_AwakeModes, std::vector<int>{4});
        }
        else
        {
            EXPECT_EQ(destination->m_Health, 0);
            EXPECT_EQ(destination->m_Speed, 0.0f);
            EXPECT_TRUE(destination->m_AwakeModes.empty());
        }
    }
}

TEST_F(ObjectCopyTest, CollectsFollowedReferencesOnceEach)
{
    LinkObject* a = Make<LinkObject>();
    LinkObject* b = Make<LinkObject>();
    LinkObject* c = Make<LinkObject>();
    LinkObject* notFollowed = Make<LinkObject>();
    LinkObject* child = Make<LinkObject>();
    LinkObject* unrelated = Make<LinkObject>();
    a->m_Next.SetInstanceID(b->GetInstanceID());
    b->m_Next.SetInstanceID(c->GetInstanceID());
    c->m_Next.SetInstanceID(a->GetInstanceID()); // the cycle
    a->m_Weak.SetInstanceID(notFollowed->GetInstanceID());
    notFollowed->m_Next.SetInstanceID(unrelated->GetInstanceID());
    b->m_Children.push_back(PPtr<Object>(child->GetInstanceID()));
    b->m_Children.push_back(PPtr<Object>(a->GetInstanceID()));
    b->m_Children.push_back(PPtr<Object>(0));
    // An id no object answers to: skipped.
    child->m_Next.SetInstanceID(b->GetInstanceID() - 100000);
    const InstanceID danglingID = child->m_Next.GetInstanceID();

    InstanceIDSet collected;
    CollectReferencedObjects(*a, collected);
    EXPECT_EQ(collected, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID(),
                                        child->GetInstanceID()}));
    // The walk reads references, never rewrites them.
    EXPECT_EQ(child->m_Next.GetInstanceID(), danglingID);
    EXPECT_EQ(a->m_Weak.GetInstanceID(), notFollowed->GetInstanceID());

    // Ids already in the set are not walked again.
    InstanceIDSet seeded{b->GetInstanceID()};
    CollectReferencedObjects(*a, seeded);
    EXPECT_EQ(seeded, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID()}));
}

TEST_F(ObjectCopyTest, CollectsAnObjectThatRefersToItselfOnce)
{
    LinkObject* self = Make<LinkObject>();
    self->m_Next.SetInstanceID(self->GetInstanceID());
    self->m_Children.push_back(PPtr<Object>(self->GetInstanceID()));
    InstanceIDSet collected;
    CollectReferencedObjects(*self, collected);
    EXPECT_EQ(collected, InstanceIDSet{self->GetInstanceID()});
}

TEST_F(ObjectCopyTest, CollectsLongChainsWithoutDeepRecursion)
{
    constexpr int kLength = 50000;
    std::vector<LinkObject*> chain;
    for (int i = 0; i < kLength; ++i)
        chain.push_back(Make<LinkObject>());
    for (int i = 0; i + 1 < kLength; ++i)
        chain[size_t(i)]->m_Next.SetInstanceID(chain[size_t(i) + 1]->GetInstanceID());
    InstanceIDSet collected;
    CollectReferencedObjects(*chain.front(), collected);
    EXPECT_EQ(collected.size(), size_t(kLength));
    EXPECT_EQ(collected.count(chain.back()->GetInstanceID()), 1u);
}
}
