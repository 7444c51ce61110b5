#include "ScriptAPI/UI/IndexedSet.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::UI::IndexedSet;
using SR::Ref;
using Set = IndexedSet<Ref<System::String>>;
using script_api_test::Raised;
using ui_test::UITest;

class IndexedSetTest : public UITest
{
protected:
    // The set of the letters, in order; the same string objects every time a letter is named.
    Ref<Set> Make(const std::string& letters)
    {
        Ref<Set> set = SR::New<Set>();
        for (char letter : letters)
            set->Add(Item(letter));
        return set;
    }
    Ref<System::String> Item(char letter)
    {
        Ref<System::String>& item = s_Items[letter - 'a'];
        if (item.IsNull())
            item = System::String::New(std::string(1, letter).c_str());
        return item;
    }
    // The items in order, and whether every item's index is its position.
    static std::string Letters(Set& set)
    {
        std::string letters;
        for (int32_t i = 0; i < set.Count(); ++i)
        {
            letters += set[i]->ToUTF8();
            if (set.IndexOf(set[i]) != i)
                letters += "!";
        }
        return letters;
    }
    static inline Ref<System::String> s_Items[26];
};

// Removal moves the last item into the hole and keeps the map in step; removal of the last item
// just drops it.
TEST_F(IndexedSetTest, RemovalMovesTheLastItemIntoTheHole)
{
    struct Case
    {
        const char* before;
        int32_t index;
        const char* after;
    };
    const Case cases[] = {{"abcd", 1, "adc"}, {"abcd", 3, "abc"}, {"abcd", 0, "dbc"}, {"a", 0, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " at " + std::to_string(c.index));
        Ref<Set> set = Make(c.before);
        const std::string removed(1, c.before[c.index]);
        set->RemoveAt(c.index);
        EXPECT_EQ(Letters(*set), c.after);
        EXPECT_FALSE(set->Contains(Item(removed[0])));
        EXPECT_EQ(set->IndexOf(Item(removed[0])), -1);
    }
    Ref<Set> set = Make("abcd");
    set->RemoveAt(1);
    EXPECT_EQ(set->IndexOf(Item('d')), 1);
}

TEST_F(IndexedSetTest, AddUniqueRemoveAndDuplicateAdd)
{
    Ref<Set> set = Make("abc");
    EXPECT_FALSE(set->AddUnique(Item('b')));
    EXPECT_TRUE(set->AddUnique(Item('d')));
    EXPECT_FALSE(set->Remove(Item('z')));
    EXPECT_TRUE(set->Remove(Item('a')));
    EXPECT_EQ(Letters(*set), "dbc");
    // A present item is refused by the map and leaves the set as it was.
    EXPECT_EQ(Raised([&] { set->Add(Item('b')); }).first, "ArgumentException");
    EXPECT_EQ(Letters(*set), "dbc");
    // Writing a slot unmaps the old item there.
    set->set_Item(0, Item('e'));
    EXPECT_EQ(Letters(*set), "ebc");
    EXPECT_FALSE(set->Contains(Item('d')));
    EXPECT_EQ(Raised([&] { set->get_Item(3); }).first, "ArgumentOutOfRangeException");
}

TEST_F(IndexedSetTest, SortAndRemoveAllKeepTheMapInStep)
{
    Ref<Set> set = Make("dbeac");
    set->Sort(Set::Comparison::FromLambda([](Ref<System::String> a, Ref<System::String> b) {
        return int32_t(a->ToUTF8()[0]) - int32_t(b->ToUTF8()[0]);
    }));
    EXPECT_EQ(Letters(*set), "abcde");

    // Every other letter goes, including the ones the removals move into tested slots.
    set->RemoveAll(Set::Predicate::FromLambda([](Ref<System::String> item) { return item->ToUTF8() != "c"; }));
    EXPECT_EQ(Letters(*set), "c");
    set->RemoveAll(Set::Predicate::FromLambda([](Ref<System::String>) { return true; }));
    EXPECT_EQ(set->Count(), 0);
}

TEST_F(IndexedSetTest, InsertAndEnumerationAreRefused)
{
    Ref<Set> empty = SR::New<Set>();
    EXPECT_EQ(Raised([&] { empty->Insert(0, Item('a')); }).first, "NotSupportedException");
    EXPECT_EQ(Raised([&] { empty->GetEnumerator(); }).first, "NotImplementedException");
    EXPECT_FALSE(empty->get_IsReadOnly());
}

TEST_F(IndexedSetTest, CopyToChecksTheRoomLeft)
{
    Ref<Set> set = Make("ab");
    auto array = SR::ManagedArray<Ref<System::String>>::New(3);
    set->CopyTo(array, 1);
    EXPECT_TRUE(array->Data()[0].IsNull());
    EXPECT_EQ(array->Data()[2]->ToUTF8(), "b");
    EXPECT_EQ(Raised([&] { set->CopyTo(array, 2); }).first, "ArgumentOutOfRangeException");
}

} // namespace
