/*
 * Exercises a list of key and value entries that is searched from the front and accepts repeated
 * and null keys. The tests change the list through its methods and then compare the whole content
 * as one string from Entries, so order and duplicates are checked along with the values. The last
 * test puts a null entry straight into the items to see how a search fails on it.
 */
#include "Game/Framework/Values/KeyedList.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

// Named, so that its helpers do not meet those of the files it is compiled with.
namespace keyed_list_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::KeyedList;
using Text = Ref<System::String>;

Text S(const char* text)
{
    return System::String::New(text);
}

// "key=value;" per entry, "-" for a missing value and "~" for a missing key.
std::string Entries(const Ref<KeyedList>& list)
{
    std::string out;
    for (int32_t i = 0; i < list->items->Count(); ++i)
    {
        // The entry itself must not be null here; only its key and value are tested.
        Ref<Tarnwell::KeyedListEntry> entry = (*list->items)[i];
        out += entry->key.IsNull() ? "~" : entry->key->ToUTF8();
        out += "=";
        out += entry->value.IsNull() ? "-" : entry->value->ToString()->ToUTF8();
        out += ";";
    }
    return out;
}

class KeyedListTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(KeyedListTest, MissingKeysAreRecordedOnceWithAMissingValue)
{
    Ref<KeyedList> list = SR::New<KeyedList>();
    list->Add(S("coins"), S("10"));
    EXPECT_EQ(list->GetOrRecordMissing(S("coins"))->ToString()->ToUTF8(), "10");
    EXPECT_TRUE(list->GetOrRecordMissing(S("gems")).IsNull());
    EXPECT_TRUE(list->GetOrRecordMissing(S("gems")).IsNull());
    // A null key is recorded like any other, as its own entry.
    EXPECT_TRUE(list->GetOrRecordMissing(nullptr).IsNull());
    EXPECT_EQ(Entries(list), "coins=10;gems=-;~=-;");
    // A recorded key is present, with its missing value.
    Ref<System::Object> value = S("stale");
    // The value starts as "stale", so finding null afterwards proves that the lookup wrote to it.
    EXPECT_TRUE(list->TryGetValue(S("gems"), value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(list->ContainsKey(nullptr));
}

TEST_F(KeyedListTest, DuplicateKeysAnswerAndGoInOrder)
{
    Ref<KeyedList> list = SR::New<KeyedList>();
    list->Add(S("a"), S("1"));
    list->Add(S("a"), S("2"));
    list->Add(S("A"), S("3"));
    Ref<System::Object> value;
    EXPECT_TRUE(list->TryGetValue(S("a"), value));
    EXPECT_EQ(value->ToString()->ToUTF8(), "1");
    // Set changes the first match only; keys differing in case are different keys.
    list->Set(S("a"), S("4"));
    list->Set(S("b"), S("5"));
    EXPECT_EQ(Entries(list), "a=4;a=2;A=3;b=5;");
    // Removes one match per call: "a=4" goes and the later "a=2" stays.
    EXPECT_TRUE(list->Remove(S("a")));
    EXPECT_EQ(Entries(list), "a=2;A=3;b=5;");
    EXPECT_FALSE(list->Remove(S("c")));
    // "b" is present but "B" is not, and the failed lookup clears the "1" left in value.
    EXPECT_FALSE(list->TryGetValue(S("B"), value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_FALSE(list->ContainsKey(nullptr));
}

TEST_F(KeyedListTest, ANullEntryFailsTheSearch)
{
    Ref<KeyedList> list = SR::New<KeyedList>();
    // Goes to the items directly, since Add takes a key and a value and would make an entry of
    // them.
    list->items->Add(nullptr);
    try
    {
        list->ContainsKey(S("a"));
        // Reached only when nothing was thrown, so a search that skips the null entry fails the
        // test.
        FAIL() << "no failure";
    }
    catch (const SR::ManagedException& failure)
    {
        EXPECT_NE(failure.As<System::NullReferenceException>(), nullptr);
    }
}
} // namespace
} // namespace keyed_list_tests
