#include "Game/Framework/Utilities/Collections/SequenceHelpers.h"
#include "Game/Framework/Values/EqualityStrategies.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace sequence_helper_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using routine_test::RaisedClass;
using Tarnwell::ArrayEdit;
using Tarnwell::ArrayHelpers;
using Tarnwell::EqualityStrategies;
using Tarnwell::SequenceExtensions;
using Texts = SR::ManagedArray<Ref<System::String>>;
using Numbers = SR::ManagedArray<int32_t>;

enum class Small : int32_t
{
    A = 1,
    B = 2,
};
enum class Wide : int64_t
{
    A = 1,
    B = 0x100000001,
};

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Join(const Ref<Texts>& texts)
{
    std::string joined;
    for (const Ref<System::String>& text : *texts)
        joined += (joined.empty() ? "" : ",") + (text.IsNull() ? std::string("null") : text->ToUTF8());
    return joined;
}

class SequenceHelperTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(SequenceHelperTest, AreEqualPicksTheComparisonOfItsKind)
{
    EXPECT_TRUE(EqualityStrategies::AreEqual(Small::B, Small::B));
    EXPECT_FALSE(EqualityStrategies::AreEqual(Small::A, Small::B));
    EXPECT_FALSE(EqualityStrategies::AreEqual(Wide::A, Wide::B)) << "no truncation to the low word";
    EXPECT_TRUE(EqualityStrategies::AreEqual(true, true));
    EXPECT_FALSE(EqualityStrategies::AreEqual(true, false));
    EXPECT_TRUE(EqualityStrategies::AreEqual(Point{1, 2}, Point{1, 2}));
    EXPECT_FALSE(EqualityStrategies::AreEqual(Point{1, 2}, Point{2, 1}));
    // Optional values: two empty ones are equal, one empty one is not. (GCC's sanitizer builds
    // take an empty optional's unread payload for an uninitialised read.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    EXPECT_TRUE(EqualityStrategies::AreEqual(std::optional<Small>(), std::optional<Small>()));
    EXPECT_FALSE(EqualityStrategies::AreEqual(std::optional<Small>(Small::A), std::optional<Small>()));
    EXPECT_TRUE(EqualityStrategies::AreEqual(std::optional<Small>(Small::A), std::optional<Small>(Small::A)));
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // References by their own Equals; null and null are equal.
    EXPECT_TRUE(EqualityStrategies::AreEqual(Text("deck"), Text("deck")));
    EXPECT_FALSE(EqualityStrategies::AreEqual(Text("deck"), Text("pier")));
    EXPECT_TRUE(EqualityStrategies::AreEqual(Ref<System::String>(), Ref<System::String>()));
    EXPECT_FALSE(EqualityStrategies::AreEqual(Text("deck"), Ref<System::String>()));

    EXPECT_TRUE(EqualityStrategies::HashAndEquals(Text("a"), Text("a")));
    EXPECT_THROW(EqualityStrategies::HashAndEquals(Text("a"), Ref<System::String>()), SR::ManagedException);
    EXPECT_THROW(EqualityStrategies::HashOnly(Ref<System::String>(), Text("a")), SR::ManagedException);
    EXPECT_TRUE(EqualityStrategies::HashOnlyOrNull(Ref<System::String>(), Ref<System::String>()));
    EXPECT_FALSE(EqualityStrategies::HashAndEqualsOrNull(Text("a"), Ref<System::String>()));

    static_assert(Tarnwell::kIsEnumerableType<Ref<System::String>>);
    static_assert(Tarnwell::kIsEnumerableType<Ref<Texts>>);
    static_assert(Tarnwell::kIsEnumerableType<Ref<System::Collections::Generic::List<int32_t>>>);
    static_assert(!Tarnwell::kIsEnumerableType<bool>);
    static_assert(!Tarnwell::kIsEnumerableType<Ref<System::Object>>);
}

TEST_F(SequenceHelperTest, SequenceSearchesAndDuplicates)
{
    auto* numbers = System::Collections::Generic::List<int32_t>::New();
    Ref<System::Collections::Generic::List<int32_t>> list(numbers);
    EXPECT_FALSE(SequenceExtensions::HasDuplicates(list));
    for (int32_t value : {4, 7, 9, 7})
        numbers->Add(value);
    EXPECT_TRUE(SequenceExtensions::HasDuplicates(list));

    Ref big = SR::Delegate<bool(int32_t)>::FromLambda([](int32_t value) { return value > 5; });
    int32_t found = 0;
    EXPECT_EQ(SequenceExtensions::IndexOf(list, big, found), 1) << "the first match, not a later one";
    EXPECT_EQ(found, 7);
    Ref none = SR::Delegate<bool(int32_t)>::FromLambda([](int32_t value) { return value > 50; });
    EXPECT_EQ(SequenceExtensions::IndexOf(list, none, found), -1);
    EXPECT_EQ(found, 0);

    Ref<Texts> letters(Texts::New(2));
    (*letters)[0] = Text("Q");
    (*letters)[1] = Text("q");
    EXPECT_FALSE(SequenceExtensions::HasDuplicates(letters));
    Ref ignoringCase = SR::Delegate<bool(Ref<System::String>, Ref<System::String>)>::FromLambda(
        [](Ref<System::String> a, Ref<System::String> b) {
            return System::String::Equals(a, b, System::StringComparison::OrdinalIgnoreCase);
        });
    EXPECT_TRUE(SequenceExtensions::HasDuplicates(letters, ignoringCase));
    EXPECT_THROW(SequenceExtensions::HasDuplicates(Ref<Texts>()), SR::ManagedException);
}

TEST_F(SequenceHelperTest, RandomElementsAreDrawnFromTheAcceptedItemsOnly)
{
    using Numbers = System::Collections::Generic::List<int32_t>;
    Ref<Numbers> list(Numbers::New());
    for (int32_t value : {4, 7, 9, 12})
        list->Add(value);
    int tested = 0;
    Ref odd = SR::Delegate<bool(int32_t)>::FromLambda([&tested](int32_t value) {
        ++tested;
        return value % 2 == 1;
    });

    // 200 draws from four (or two) items: a missing one would be a 1 in 10^24 chance.
    std::set<int32_t> drawn, drawnOdd, drawnOrDefault;
    for (int i = 0; i < 200; ++i)
    {
        drawn.insert(SequenceExtensions::RandomElement(list));
        drawnOrDefault.insert(SequenceExtensions::RandomElementOrDefault(list));
        tested = 0;
        drawnOdd.insert(SequenceExtensions::RandomElement(list, odd));
        ASSERT_EQ(tested, 4) << "each item is tested once";
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{4, 7, 9, 12}));
    EXPECT_EQ(drawnOrDefault, drawn);
    EXPECT_EQ(drawnOdd, (std::set<int32_t>{7, 9}));

    // Nothing to draw from: the plain forms raise, the others give the default.
    Ref none = SR::Delegate<bool(int32_t)>::FromLambda([](int32_t value) { return value > 50; });
    Ref<Texts> empty(Texts::New(0));
    EXPECT_EQ(RaisedClass([&] { SequenceExtensions::RandomElement(empty); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { SequenceExtensions::RandomElement(list, none); }), "InvalidOperationException");
    EXPECT_TRUE(SequenceExtensions::RandomElementOrDefault(empty).IsNull());
    EXPECT_EQ(SequenceExtensions::RandomElementOrDefault(list, none), 0);
    EXPECT_EQ(RaisedClass([&] { SequenceExtensions::RandomElementOrDefault(Ref<Texts>()); }),
              "ArgumentNullException");

    Ref<Texts> one(Texts::New(1));
    (*one)[0] = Text("deck");
    EXPECT_EQ(SequenceExtensions::RandomElement(one).Get(), (*one)[0].Get());
}

TEST_F(SequenceHelperTest, ArrayFieldsAreEditedCopyOnWrite)
{
    Ref<Texts> field;
    ArrayHelpers::Append(field, Text("a"));
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(Join(field), "a");
    Ref<Texts> before = field;
    ArrayHelpers::Append(field, Text("b"));
    EXPECT_EQ(Join(field), "a,b");
    EXPECT_EQ(Join(before), "a") << "the old array is left as it was";

    ArrayHelpers::RemoveAt(field, 2);
    EXPECT_NE(TakeLog().find("2"), std::string::npos);
    EXPECT_EQ(Join(field), "a,b");
    ArrayHelpers::RemoveAt(field, 0);
    EXPECT_EQ(Join(field), "b");

    Ref<Texts> edits(Texts::New(0));
    for (const char* text : {"x", "y", "x", "z", "x"})
        ArrayEdit::Add(edits, Text(text));
    ArrayEdit::Remove(edits, Text("x"));
    EXPECT_EQ(Join(edits), "y,z") << "every equal element goes";
    EXPECT_THROW(ArrayEdit::Remove(edits, Ref<System::String>()), SR::ManagedException);
    ArrayEdit::Add(edits, Ref<System::String>());
    ArrayEdit::RemoveMatching(edits, Ref<System::String>());
    EXPECT_EQ(Join(edits), "y,z");
    Ref<Texts> kept = edits;
    EXPECT_THROW(ArrayEdit::RemoveAt(edits, 5), SR::ManagedException);
    EXPECT_EQ(edits.Get(), kept.Get());
    Ref<Texts> unset;
    EXPECT_THROW(ArrayEdit::Add(unset, Text("a")), SR::ManagedException);

    Ref<Numbers> numbers;
    EXPECT_EQ(ArrayHelpers::AppendNew(numbers), 0);
    EXPECT_EQ(numbers->GetLength(), 1);
}

} // namespace
} // namespace sequence_helper_tests
