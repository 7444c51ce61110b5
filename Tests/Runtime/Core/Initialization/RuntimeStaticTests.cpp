/*
 * Checks when a RuntimeStatic creates and destroys its object, and which names, memory label and
 * alignment it reports. Tests declare statics locally, register them with the fixture's registry
 * and run the initialize and clean-up passes over them. Tracked counts its constructions and
 * destructions in static members that outlive a test, so the fixture resets them before each one.
 * Objects that a test creates are destroyed again by the clean-up pass or by a direct Destroy.
 */
#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct Tracked
{
    static inline int constructed = 0;
    static inline int destroyed = 0;
    // Holds the sequence numbers in the order of destruction, since the objects themselves are
    // gone by the time a test looks.
    static inline std::vector<int> destroyedSequences;
    // The count is raised before it is copied, so the first object after a reset has sequence 1.
    Tracked() : sequence(++constructed) {}
    ~Tracked()
    {
        ++destroyed;
        destroyedSequences.push_back(sequence);
    }
    int sequence;
    int value = 42;
};

struct alignas(64) Wide
{
    char bytes[64];
};

// Throws from its constructor while `fail` is set.
struct Refusing
{
    static inline bool fail = true;
    Refusing()
    {
        if (fail)
            throw std::runtime_error("refused");
    }
};

class RuntimeStatics : public testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::constructed = Tracked::destroyed = 0;
        Tracked::destroyedSequences.clear();
    }
    RuntimeCallbackRegistry m_Registry;
};

TEST_F(RuntimeStatics, ModesCreateAtTheirTimeAndCleanUpDestroysEvery)
{
    RuntimeStatic<Tracked> now(kMemDefault, "Area", "Now", kRuntimeStaticCreateNow);
    RuntimeStatic<Tracked> onInitialize(kMemDefault, "Area", "OnInitialize", kRuntimeStaticCreateOnInitialize);
    RuntimeStatic<Tracked> onFirstUse(kMemDefault, "Area", "OnFirstUse", kRuntimeStaticCreateOnFirstUse);
    RuntimeStatic<Tracked> neverUsed(kMemDefault, "Area", "NeverUsed", kRuntimeStaticCreateOnFirstUse);
    // Construction registers nothing; only the create-now static exists already.
    EXPECT_EQ(m_Registry.GetCount(), 0);
    EXPECT_TRUE(now.IsCreated());
    for (RuntimeStatic<Tracked>* s : {&now, &onInitialize, &onFirstUse, &neverUsed})
        s->Register(m_Registry, 0);
    EXPECT_EQ(m_Registry.GetCount(), 4);
    EXPECT_TRUE(now.IsCreated());
    EXPECT_FALSE(onInitialize.IsCreated());
    // Registering creates nothing: the one object is that of the create-now static.
    EXPECT_EQ(Tracked::constructed, 1);

    m_Registry.RunInitializeCallbacks();
    EXPECT_TRUE(onInitialize.IsCreated());
    EXPECT_FALSE(onFirstUse.IsCreated());
    EXPECT_EQ(Tracked::constructed, 2);

    // The arrow operator is the first use and creates the third object; the Get calls below return
    // that same one.
    EXPECT_EQ(onFirstUse->value, 42);
    Tracked* first = onFirstUse.Get();
    EXPECT_EQ(onFirstUse.Get(), first);
    EXPECT_EQ(Tracked::constructed, 3);

    m_Registry.RunCleanupCallbacks();
    // Three and not four: neverUsed has no object, and cleaning it up does not create one.
    EXPECT_EQ(Tracked::destroyed, 3);
    EXPECT_FALSE(now.IsCreated());
    EXPECT_FALSE(onInitialize.IsCreated());
    EXPECT_FALSE(onFirstUse.IsCreated());
    EXPECT_FALSE(neverUsed.IsCreated());
    // Modes 0 and 1 do not come back by themselves once destroyed.
    EXPECT_EQ(now.Get(), nullptr);
    EXPECT_EQ(onInitialize.Get(), nullptr);
}

TEST_F(RuntimeStatics, AStaticNobodyRegisteredIsLeftAloneByThePasses)
{
    RuntimeStatic<Tracked> registered(kMemDefault, "", "registered", kRuntimeStaticCreateOnInitialize);
    RuntimeStatic<Tracked> onInitialize(kMemDefault, "", "onInitialize", kRuntimeStaticCreateOnInitialize);
    RuntimeStatic<Tracked> now(kMemDefault, "", "now", kRuntimeStaticCreateNow);
    registered.Register(m_Registry, 0);

    m_Registry.RunInitializeCallbacks();
    EXPECT_TRUE(registered.IsCreated());
    EXPECT_FALSE(onInitialize.IsCreated());
    m_Registry.RunCleanupCallbacks();
    EXPECT_FALSE(registered.IsCreated());
    EXPECT_TRUE(now.IsCreated());
    // Counts the object of "registered" alone: onInitialize never had one, and now still holds its
    // own.
    EXPECT_EQ(Tracked::destroyed, 1);
    // No registry entry leads to this static, so it is destroyed by hand.
    now.Destroy();
}

TEST_F(RuntimeStatics, InitializeDoesNotReplaceAnExistingObject)
{
    RuntimeStatic<Tracked> s(kMemDefault, "", "", kRuntimeStaticCreateOnInitialize);
    s.Register(m_Registry, 0);
    // Fills the slot ahead of the pass. The pass must then keep that object, so the pointer stays
    // the same and only one construction is counted.
    s.Create();
    Tracked* early = s.Get();
    m_Registry.RunInitializeCallbacks();
    EXPECT_EQ(s.Get(), early);
    EXPECT_EQ(Tracked::constructed, 1);
    m_Registry.RunCleanupCallbacks();
    EXPECT_EQ(Tracked::destroyed, 1);
}

TEST_F(RuntimeStatics, RunsInTheOrderItWasGiven)
{
    RuntimeStatic<Tracked> late(kMemDefault, "", "late", kRuntimeStaticCreateOnInitialize);
    RuntimeStatic<Tracked> early(kMemDefault, "", "early", kRuntimeStaticCreateOnInitialize);
    // The order passed to Register decides, not the sequence of the calls: early is registered
    // second but created first. Clean-up reverses this, so sequence 2 is destroyed before 1.
    late.Register(m_Registry, 1);
    early.Register(m_Registry, -1);
    m_Registry.RunInitializeCallbacks();
    EXPECT_EQ(early->sequence, 1);
    EXPECT_EQ(late->sequence, 2);
    m_Registry.RunCleanupCallbacks();
    EXPECT_EQ(Tracked::destroyedSequences, (std::vector<int>{2, 1}));
}

TEST_F(RuntimeStatics, NamesAreCutToThirtyOneCharacters)
{
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A null name counts as an empty one. The 31 digits are the longest name kept whole; the 36
    // characters of longName lose their last five and end in "4".
    const Case cases[] = {
        {"", ""},
        {nullptr, ""},
        {"Audio", "Audio"},
        {"0123456789012345678901234567890", "0123456789012345678901234567890"},
        {longName.c_str(), longName.substr(0, 31)},
    };
    for (const Case& c : cases)
    {
        RuntimeStatic<Tracked> s(kMemDefault, c.name, c.name, kRuntimeStaticCreateOnFirstUse);
        EXPECT_EQ(std::string(s.GetAreaName()), c.expected);
        EXPECT_EQ(std::string(s.GetObjectName()), c.expected);
        // The last character of the buffer stays the terminator, however long the given name is.
        EXPECT_EQ(s.GetAreaName()[RuntimeStaticBase::kNameSize - 1], '\0');
    }
}

TEST_F(RuntimeStatics, ObjectTakesTheDescriptorsLabelAndAlignment)
{
    RuntimeStatic<Wide> wide(kMemMessageLoop, "", "", kRuntimeStaticCreateNow);
    wide.Register(m_Registry, 0);
    EXPECT_EQ(wide.GetMemoryLabel(), kMemMessageLoop);
    EXPECT_EQ(wide.GetAlignment(), 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.Get()) % 64, 0u);

    // The optional last argument asks for more alignment than the type itself needs.
    RuntimeStatic<Tracked> aligned(kMemDefault, "", "", kRuntimeStaticCreateNow, 128);
    aligned.Register(m_Registry, 0);
    EXPECT_EQ(aligned.GetAlignment(), 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.Get()) % 128, 0u);

    RuntimeStatic<Tracked> plain(kMemDefault, "", "", kRuntimeStaticCreateOnFirstUse);
    plain.Register(m_Registry, 0);
    // Without that argument a type with small needs gets 16. The value is known before an object
    // exists, as plain is never used.
    EXPECT_EQ(plain.GetAlignment(), 16);
    m_Registry.RunCleanupCallbacks();
}

TEST_F(RuntimeStatics, AConstructorThatThrowsLeavesTheSlotEmptyAndTheExceptionGoesOn)
{
    RuntimeStatic<Refusing> refusing(kMemDefault, "", "", kRuntimeStaticCreateOnInitialize);
    refusing.Register(m_Registry, 0);
    // Set here as well as in the declaration, because the flag is static and this test leaves it
    // false, which would spoil a repeated run in the same process.
    Refusing::fail = true;
    EXPECT_THROW(m_Registry.RunInitializeCallbacks(), std::runtime_error);
    EXPECT_FALSE(refusing.IsCreated());
    // Nothing half-made stays behind: a later try makes it.
    Refusing::fail = false;
    // The same registry tries the entry again, so a callback that threw does not count as done.
    m_Registry.RunInitializeCallbacks();
    EXPECT_TRUE(refusing.IsCreated());
    m_Registry.RunCleanupCallbacks();
    EXPECT_FALSE(refusing.IsCreated());
}
}
