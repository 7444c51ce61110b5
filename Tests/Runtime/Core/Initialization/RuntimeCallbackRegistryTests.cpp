/*
 * Checks the order in which a RuntimeCallbackRegistry runs its entries, what it takes to match an
 * entry, and what happens when the table grows during a pass or is full. The fixture registers
 * static callbacks whose user data is a Record, and the record points back to the fixture, so a
 * plain function can write to the journal of the running test. A test adds entries, runs a pass
 * and compares the journal. Taking the journal also empties it, so a comparison covers just the
 * passes run since the last one.
 */
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each entry's user data is its record; the callbacks append "+name" or "-name" to one journal.
class RuntimeCallbacks : public testing::Test
{
public:
    struct Record
    {
        RuntimeCallbacks* test;
        std::string name;
    };

    static void Initialize(void* userData)
    {
        Record* record = static_cast<Record*>(userData);
        record->test->m_Journal.push_back("+" + record->name);
        // Runs after the journal entry is written, so an entry is listed ahead of those its hook
        // adds.
        if (record->test->m_OnInitialize)
            record->test->m_OnInitialize(*record);
    }
    static void Cleanup(void* userData)
    {
        Record* record = static_cast<Record*>(userData);
        record->test->m_Journal.push_back("-" + record->name);
    }

    Record* Add(const std::string& name, int order, bool initialize = true, bool cleanup = true)
    {
        // Records are held by pointer because a hook may call Add during a pass: the vector can
        // then grow without moving the records that entries hold as user data.
        m_Records.push_back(std::make_unique<Record>(Record{this, name}));
        Record* record = m_Records.back().get();
        m_Registry->Register(initialize ? &Initialize : nullptr, cleanup ? &Cleanup : nullptr, order, record);
        return record;
    }

    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> journal;
        journal.swap(m_Journal);
        return journal;
    }

    std::unique_ptr<RuntimeCallbackRegistry> m_Registry = std::make_unique<RuntimeCallbackRegistry>();
    std::vector<std::unique_ptr<Record>> m_Records;
    std::vector<std::string> m_Journal;
    // A plain function pointer, so a hook captures nothing and reaches the fixture through
    // record.test.
    void (*m_OnInitialize)(Record&) = nullptr;
};

using Journal = std::vector<std::string>;

TEST_F(RuntimeCallbacks, InitializeInOrderAndCleanUpInReverse)
{
    Add("late", 1);
    Add("early", -1);
    Add("normal", 0);
    EXPECT_EQ(m_Registry->GetCount(), 3);

    m_Registry->RunInitializeCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"+early", "+normal", "+late"}));
    m_Registry->RunCleanupCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"-late", "-normal", "-early"}));
    // Clean-up runs the entries but does not remove them.
    EXPECT_EQ(m_Registry->GetCount(), 3);
}

TEST_F(RuntimeCallbacks, EqualOrdersKeepTheirRegistrationOrder)
{
    // More entries than a plain sort leaves in place, and orders that interleave.
    const int orders[] = {0, 1, -1, 0, 0, -1, 1, 0, -1, -1, 0, 1, 0, 0, -1, 1, 0, -1, 0, 1, 0, -1, 0, 0, 1};
    Journal initialized;
    // Builds the expected stable order without sorting: one sweep per order value, indices
    // ascending. Order -1 gives +2, +5, +8, +9 and so on, then order 0 starts with +0, +3, +4.
    for (int order = -1; order <= 1; ++order)
    {
        for (size_t i = 0; i < std::size(orders); ++i)
        {
            if (orders[i] == order)
                initialized.push_back("+" + std::to_string(i));
        }
    }
    for (size_t i = 0; i < std::size(orders); ++i)
        Add(std::to_string(i), orders[i]);

    m_Registry->RunInitializeCallbacks();
    EXPECT_EQ(TakeJournal(), initialized);
    m_Registry->RunCleanupCallbacks();
    Journal cleanedUp;
    // Clean-up mirrors the whole sequence, ties included, so of two equal orders the later
    // registered goes first. substr(1) drops the "+".
    for (auto it = initialized.rbegin(); it != initialized.rend(); ++it)
        cleanedUp.push_back("-" + it->substr(1));
    EXPECT_EQ(TakeJournal(), cleanedUp);
}

TEST_F(RuntimeCallbacks, ContainsMatchesCallbacksAndUserDataTogether)
{
    Record* record = Add("entry", 0, true, false);
    // Serves only as a second address to tell user data apart; no pass runs in this test.
    int other = 0;
    EXPECT_TRUE(m_Registry->Contains(&Initialize, nullptr, record));
    EXPECT_FALSE(m_Registry->Contains(&Initialize, &Cleanup, record));
    EXPECT_FALSE(m_Registry->Contains(nullptr, nullptr, record));
    EXPECT_FALSE(m_Registry->Contains(&Initialize, nullptr, &other));

    // An entry that runs nothing is still an entry.
    m_Registry->Register(nullptr, nullptr, 0, &other);
    EXPECT_TRUE(m_Registry->Contains(nullptr, nullptr, &other));
    // An empty table has no match even for an all-null triple.
    EXPECT_FALSE(RuntimeCallbackRegistry().Contains(nullptr, nullptr, nullptr));

    // Another table is contained when each of its entries is, order included, wherever it stands.
    struct Case
    {
        const char* name;
        int order;
        void* userData;
        bool contained;
    };
    const Case cases[] = {
        {"same entries", 0, &other, true},
        {"other order", 1, &other, false},
        {"other user data", 0, record, false},
    };
    for (const Case& c : cases)
    {
        // The two entries go in the opposite sequence to m_Registry's, so the first case shows
        // that position does not count. The second entry matches in all cases, which leaves the
        // first to decide.
        auto table = std::make_unique<RuntimeCallbackRegistry>();
        table->Register(nullptr, nullptr, c.order, c.userData);
        table->Register(&Initialize, nullptr, 0, record);
        EXPECT_EQ(m_Registry->Contains(*table), c.contained) << c.name;
    }
    // With no entries there is nothing that could be absent, so an empty table is contained; the
    // reverse fails because m_Registry holds two entries.
    EXPECT_TRUE(m_Registry->Contains(RuntimeCallbackRegistry()));
    EXPECT_FALSE(RuntimeCallbackRegistry().Contains(*m_Registry));
}

TEST_F(RuntimeCallbacks, MissingCallbacksAreSkippedAndCleanUpIgnoresTheDoneFlag)
{
    Add("cleanupOnly", 0, false, true);
    Add("initializeOnly", -1, true, false);
    Add("both", 1);
    m_Registry->RunInitializeCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"+initializeOnly", "+both"}));
    m_Registry->RunCleanupCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"-both", "-cleanupOnly"}));

    // An entry whose initialize never ran is still cleaned up.
    RuntimeCallbackRegistry fresh;
    Record record{this, "neverStarted"};
    fresh.Register(&Initialize, &Cleanup, 0, &record);
    fresh.RunCleanupCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"-neverStarted"}));
}

TEST_F(RuntimeCallbacks, EntriesRegisteredDuringThePassRunInTheSamePassUnsorted)
{
    // Each new entry is added from inside a running callback: spawner adds spawned, which adds
    // grandchild. Sorted, their orders -100 and -200 would put them ahead of "first".
    m_OnInitialize = [](Record& record) {
        if (record.name == "spawner")
            record.test->Add("spawned", -100);
        if (record.name == "spawned")
            record.test->Add("grandchild", -200);
    };
    Add("last", 1);
    Add("spawner", 0);
    Add("first", -1);
    m_Registry->RunInitializeCallbacks();
    EXPECT_EQ(TakeJournal(), (Journal{"+first", "+spawner", "+last", "+spawned", "+grandchild"}));

    // Clean-up walks the table as it now stands.
    m_Registry->RunCleanupCallbacks();
    // The reverse of the order they ran in, not of a new sort: by order, grandchild at -200 would
    // be cleaned up last instead of first.
    EXPECT_EQ(TakeJournal(), (Journal{"-grandchild", "-spawned", "-last", "-spawner", "-first"}));
}

TEST_F(RuntimeCallbacks, ASecondPassRunsOnlyNewEntries)
{
    Add("a", 0);
    m_Registry->RunInitializeCallbacks();
    Add("b", -5);
    Add("c", 5);
    m_Registry->RunInitializeCallbacks();
    // The journal was not taken between the passes, so a single "+a" shows that the second pass
    // skipped it.
    EXPECT_EQ(TakeJournal(), (Journal{"+a", "+b", "+c"}));
}

TEST(RuntimeCallbackRegistryDeathTest, TheEntryPastTheLimitEndsTheProcess)
{
    // This style starts the test program anew for the child process instead of only forking, so
    // the child fills its own table before it reaches the Register that ends it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto registry = std::make_unique<RuntimeCallbackRegistry>();
    // Identical entries are not merged; each takes a slot.
    for (int i = 0; i < RuntimeCallbackRegistry::kMaxEntries; ++i)
        registry->Register(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(registry->GetCount(), 350);
    EXPECT_EXIT(registry->Register(nullptr, nullptr, 0, nullptr), testing::ExitedWithCode(255),
                "Too many runtime initialize and clean-up callbacks");
    // The Register that failed ran in the child process, so this table is unchanged.
    EXPECT_EQ(registry->GetCount(), 350);
}

}
