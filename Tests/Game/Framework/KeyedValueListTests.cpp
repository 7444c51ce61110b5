/*
 * Checks a typed key and value list with plain and with reference keys. Searches run from the
 * front and stop at the first match, which decides both which duplicate answers and whether a
 * stored null key is ever reached.
 */
#include "Game/Framework/Values/KeyedValueList.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using System::String;
using Tarnwell::KeyedValueList;

class KeyedValueLists : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(KeyedValueLists, SearchesFindTheFirstMatchAndAbsentKeysAppend)
{
    using Scores = KeyedValueList<int32_t, float>;
    Ref<Scores> scores = SR::New<Scores>();
    scores->Add(3, 1.5f);
    scores->Add(3, 9.0f); // no duplicate test: searches find the first
    // Starts at neither expected result, so that both the hit and the reset to 0.0 on a miss are
    // seen to be written.
    float value = -1.0f;
    EXPECT_TRUE(scores->TryGetValue(3, value));
    EXPECT_EQ(value, 1.5f);
    EXPECT_FALSE(scores->TryGetValue(4, value));
    EXPECT_EQ(value, 0.0f);

    scores->Set(3, 2.5f);
    scores->Set(7, 4.0f);
    EXPECT_EQ(scores->GetOrAdd(3), 2.5f);
    // The absent key 8 is appended with the default value, so ContainsKey finds it next.
    EXPECT_EQ(scores->GetOrAdd(8), 0.0f);
    EXPECT_TRUE(scores->ContainsKey(8));
    // The two entries for 3, plus 7 from Set and 8 from GetOrAdd; setting 3 appended nothing.
    EXPECT_EQ(scores->get_Count(), 4);
    EXPECT_TRUE(scores->TryGetValue(7, value));
    EXPECT_EQ(value, 4.0f);
    scores->Clear();
    EXPECT_EQ(scores->get_Count(), 0);
    EXPECT_FALSE(scores->ContainsKey(3));
}

TEST_F(KeyedValueLists, ReferenceKeysCompareByTheirOwnEqualityAndAStoredNullFailsWhenReached)
{
    using Labels = KeyedValueList<Ref<String>, int32_t>;
    Ref<Labels> labels = SR::New<Labels>();
    labels->Add(String::New("gate"), 1);
    labels->Add(nullptr, 2);
    labels->Add(String::New("ramp"), 3);
    int32_t value = 0;
    EXPECT_TRUE(labels->TryGetValue(String::New("gate"), value)); // an equal text, not the same object
    EXPECT_EQ(value, 1);
    // "gate" was found before the null key was reached, but "ramp" lies behind it, so this search
    // compares against the null and throws.
    EXPECT_THROW(labels->TryGetValue(String::New("ramp"), value), SR::ManagedException);
}
} // namespace
