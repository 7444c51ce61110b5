/*
 * Exercises the kit's general helpers: array editing, component lookup, binary search, text
 * output, parsing and grid snapping. Inputs are made with ArrayOf and results read back with
 * VectorOf, so whole arrays compare as plain vectors and a failure prints their contents. The
 * component test builds real game objects, which is why the suite runs on the engine fixture
 * rather than as bare tests. Bad arguments are expected to surface as a ManagedException, while
 * failed lookups and parses report through return values.
 */
#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mesh_test
{
namespace
{
using Kits::MeshModelling::BisectRange;
using Kits::MeshModelling::DominantAxis;
using Kits::MeshModelling::KitUtility;
using Kits::MeshModelling::MeshMath;
using MirelEngine::Vector3;
using Ints = std::vector<int32_t>;

class KitUtilityTest : public MeshKitTest
{
};

// Every helper makes a new array in element order and leaves its arguments as they were.
TEST_F(KitUtilityTest, ArrayHelpersKeepOrderAndLeaveTheirArgumentsAlone)
{
    // The value 3 stands at both ends, which separates helpers that stop at the first match from
    // those that take them all: RemoveValue leaves 5, 3, while IndexesOf gives 0 and 2.
    auto source = ArrayOf<int32_t>({3, 5, 3});
    EXPECT_EQ(VectorOf(KitUtility::Add(ArrayOf<int32_t>({}), 7)), Ints({7}));
    EXPECT_EQ(VectorOf(KitUtility::Concat(ArrayOf<int32_t>({}), ArrayOf<int32_t>({}))), Ints());
    EXPECT_EQ(VectorOf(KitUtility::AppendRange(source, ArrayOf<int32_t>({1}))), Ints({3, 5, 3, 1}));
    EXPECT_EQ(VectorOf(KitUtility::Fill(4, 3)), Ints({4, 4, 4}));
    EXPECT_EQ(VectorOf(KitUtility::Fill(4, 0)), Ints());
    EXPECT_EQ(VectorOf(KitUtility::RemoveValue(source, 3)), Ints({5, 3}));
    EXPECT_EQ(VectorOf(KitUtility::RemoveValue(source, 9)), Ints({3, 5, 3}));
    EXPECT_EQ(VectorOf(KitUtility::RemoveAt(source, 1)), Ints({3, 3}));
    // The indices name positions in the original array and need not be sorted. Removing 0 first
    // and then 3 from the already shortened array would leave 11, 12, 13 instead of 11, 12, 14.
    EXPECT_EQ(VectorOf(KitUtility::RemoveAtIndices(ArrayOf<int32_t>({10, 11, 12, 13, 14}), {3, 0})),
              Ints({11, 12, 14}));
    // The result follows the index list, not the source, so a repeated index repeats its value.
    EXPECT_EQ(VectorOf(KitUtility::ValuesAt(source, ArrayOf<int32_t>({1, 1, 0}))), Ints({5, 5, 3}));
    EXPECT_EQ(VectorOf(KitUtility::IndexesOf(source, 3)), Ints({0, 2}));
    EXPECT_TRUE(KitUtility::SequenceMatches(source, ArrayOf<int32_t>({3, 5, 3})));
    EXPECT_FALSE(KitUtility::SequenceMatches(source, ArrayOf<int32_t>({3, 5})));
    // Still the starting contents, although the calls above have appended to, removed from and
    // read this same array.
    EXPECT_EQ(VectorOf(source), Ints({3, 5, 3}));
}

TEST_F(KitUtilityTest, ContainsAnyReportsTheFirstMatchOrTheLengthAndMinusOne)
{
    // Both start at -5, a value neither outcome produces, so the checks below prove that a miss
    // writes them too.
    int32_t first = -5;
    int32_t second = -5;
    EXPECT_FALSE(KitUtility::ContainsAny(ArrayOf<int32_t>({1, 2}), ArrayOf<int32_t>({7}), first, second));
    // On a miss the first output is the length of the first array, one past its last element, so
    // it must not be used as an index before the return value has been checked.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(KitUtility::ContainsAny(ArrayOf<int32_t>({4, 7}), ArrayOf<int32_t>({9, 7}), first, second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(KitUtilityTest, NullArraysAndBadIndicesRaiseTheRuntimesErrors)
{
    // A default Ref holds null, which stands here for an array that was never created.
    Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> none;
    EXPECT_THROW(KitUtility::AppendRange(none, ArrayOf<int32_t>({1})), Mirel::ScriptRuntime::ManagedException);
    // Index 2 equals the length and is the smallest index past the end; an empty array rejects
    // even index 0.
    EXPECT_THROW(KitUtility::RemoveAt(ArrayOf<int32_t>({1, 2}), 2), Mirel::ScriptRuntime::ManagedException);
    EXPECT_THROW(KitUtility::RemoveAt(ArrayOf<int32_t>({}), 0), Mirel::ScriptRuntime::ManagedException);
}

// Each object's own components, in object order; a child's are not asked.
TEST_F(KitUtilityTest, ComponentsInObjectsAppendsEachObjectsOwnInObjectOrder)
{
    namespace ME = MirelEngine;
    using Objects = Mirel::ScriptRuntime::ManagedArray<Ref<ME::GameObject>>;
    using Transforms = Mirel::ScriptRuntime::ManagedArray<Ref<ME::Transform>>;
    Ref<ME::GameObject> a = MakeGameObject("A");
    Ref<ME::GameObject> b = MakeGameObject("B");
    Ref<ME::GameObject> c = MakeGameObject("C");
    Ref<ME::GameObject> child = MakeGameObject("Child", c);
    Ref<ME::MeshFilter> filterA = Mirel::ScriptRuntime::RefCast<ME::MeshFilter>(a->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::MeshFilter>()));
    Ref<ME::MeshFilter> filterC = Mirel::ScriptRuntime::RefCast<ME::MeshFilter>(c->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::MeshFilter>()));
    // The child of c gets a filter as well. If the search descended into children, an extra
    // "Child" would show up in the names expected for c.
    child->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::MeshFilter>());
    // Turns found components into the names of their owners, so that a case can state its expected
    // order as plain strings.
    auto names = [](auto found) {
        std::vector<std::string> result;
        for (const auto& component : *found)
            result.push_back(component->get_gameObject()->get_name()->ToUTF8());
        return result;
    };
    using Names = std::vector<std::string>;
    struct Case
    {
        std::vector<Ref<ME::GameObject>> objects;
        Names filters;
    };
    // An object without a filter adds nothing and leaves no gap. The order c, b, a is the reverse
    // of creation, and the object listed twice is asked twice, so results are not made unique.
    const Case cases[] = {
        {{}, {}},
        {{b}, {}},
        {{c, b, a}, {"C", "A"}},
        {{a, a}, {"A", "A"}},
    };
    for (const Case& k : cases)
    {
        // The same objects go in once as game objects and once as their transforms, and both forms
        // must give the same list.
        Ref<Objects> objects = Objects::New(int32_t(k.objects.size()));
        Ref<Transforms> transforms = Transforms::New(int32_t(k.objects.size()));
        for (size_t i = 0; i < k.objects.size(); ++i)
        {
            (*objects)[int32_t(i)] = k.objects[i];
            (*transforms)[int32_t(i)] = k.objects[i]->get_transform();
        }
        EXPECT_EQ(names(KitUtility::ComponentsInObjects<ME::MeshFilter>(objects)), k.filters);
        EXPECT_EQ(names(KitUtility::ComponentsInObjects<ME::MeshFilter>(transforms)), k.filters);
    }
    // Every component kind at once: the transform first, then the filter.
    Ref<Mirel::ScriptRuntime::ManagedArray<Ref<ME::Component>>> all = KitUtility::ComponentsInObjects<ME::Component>(a);
    // Stops the test here when the count is off, since the next line reads element 1.
    ASSERT_EQ(all->GetLength(), 2);
    EXPECT_TRUE((*all)[1].Get() == filterA.Get());
    EXPECT_EQ(KitUtility::ComponentsInObjects<ME::MeshFilter>(c)->GetLength(), 1);
    EXPECT_TRUE((*KitUtility::ComponentsInObjects<ME::MeshFilter>(c))[0].Get() == filterC.Get());
    // A null array or entry raises the null-reference error.
    EXPECT_THROW(KitUtility::ComponentsInObjects<ME::MeshFilter>(Ref<Objects>()), Mirel::ScriptRuntime::ManagedException);
    // New(1) leaves its single entry null, so the array itself is valid and the failure comes from
    // the entry.
    EXPECT_THROW(KitUtility::ComponentsInObjects<ME::MeshFilter>(Objects::New(1)), Mirel::ScriptRuntime::ManagedException);
    EXPECT_THROW(KitUtility::ComponentsInObjects<ME::MeshFilter>(Ref<ME::GameObject>()),
                 Mirel::ScriptRuntime::ManagedException);
}

TEST_F(KitUtilityTest, MaxOfTakesTheLaterOfEqualsAndMinOfTheEarlier)
{
    EXPECT_EQ(MeshMath::MaxOf(ArrayOf<int32_t>({2, 5, 5})), 5);
    EXPECT_EQ(MeshMath::MinOf(ArrayOf<int32_t>({5, 2, 2})), 2);
    // A null array gives 0 here instead of raising an error, unlike the array helpers above.
    EXPECT_EQ(MeshMath::MaxOf(Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>>()), 0);
}

TEST_F(KitUtilityTest, TheBinarySearchFindsTheLastEntryAtOrBelow)
{
    struct Case
    {
        Ints sorted;
        int32_t value;
        int32_t expected;
    };
    // The answer is the index of the last entry not above the value, or -1 when the array is empty
    // or starts above it. In 2, 4, 6, 8, 10 the value 7 lies between 6 and 8 and gives index 2; a
    // value past the end gives the last index.
    const Case cases[] = {
        {{}, 3, -1}, {{2, 4, 6}, 1, -1}, {{2, 4, 6}, 9, 2}, {{2, 4, 6}, 5, 1},
        {{2, 4, 6, 8, 10}, 7, 2}, {{2, 4, 6, 8, 10}, 3, 0}, {{1, 3}, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitUtility::NearestIndexAtOrBelow(c.sorted, c.value), c.expected) << c.value;
    // Bounds next to each other leave nothing between them to look at, so the range counts as
    // closed and the search can end.
    EXPECT_FALSE(BisectRange(3, 4).IsOpen());
    EXPECT_TRUE(BisectRange(2, 7).IsOpen());
    // (2 + 7) / 2 is 4.5, and the half is dropped.
    EXPECT_EQ(BisectRange(2, 7).Center(), 4);
}

TEST_F(KitUtilityTest, ToTextBreaksLinesAfterTheSeparatorAndStopsAtTheMaximum)
{
    auto five = ArrayOf<int32_t>({1, 2, 3, 4, 5});
    // Two entries a line and no maximum. The break comes after the whole separator, so a full line
    // keeps its trailing space, and the last entry is followed by neither.
    EXPECT_EQ(KitUtility::ToText(five, ", ", 2, -1), "1, 2, \n3, 4, \n5");
    // Zero entries a line means no breaks at all, and stopping at the maximum leaves no dangling
    // separator.
    EXPECT_EQ(KitUtility::ToText(ArrayOf<int32_t>({1, 2, 3}), ", ", 0, 2), "1, 2");
    EXPECT_EQ(KitUtility::ToText(ArrayOf<int32_t>({}), ", "), KitUtility::kEmptyArrayText);
}

TEST_F(KitUtilityTest, DictionaryTextListsEntriesInInsertionOrder)
{
    using Map = System::Collections::Generic::Dictionary<int32_t, int32_t>;
    Ref<Map> map(Map::New());
    // 7 goes in before 2, so a listing sorted by key would fail.
    map->Add(7, 1);
    map->Add(2, 3);
    EXPECT_EQ(KitUtility::DictionaryToText(map), "Dictionary: [7: 1] [2: 3]");
}

TEST_F(KitUtilityTest, ParseEnumIgnoresCaseAndSpacesAndFallsBack)
{
    EXPECT_EQ(KitUtility::ParseEnum(std::string("  negy "), DominantAxis::PosX), DominantAxis::NegY);
    EXPECT_EQ(KitUtility::ParseEnum(std::string("POSZ"), DominantAxis::PosX), DominantAxis::PosZ);
    EXPECT_EQ(KitUtility::ParseEnum(std::string(""), DominantAxis::NegX), DominantAxis::NegX);
    // Text that matches no enumerator returns the fallback passed in rather than raising an error.
    EXPECT_EQ(KitUtility::ParseEnum(std::string("sideways"), DominantAxis::NegX), DominantAxis::NegX);
}

TEST_F(KitUtilityTest, SnappingRoundsHalfToEvenAndSkipsTinySteps)
{
    // 0.25 is half a step and goes to the even multiple 0; 0.75 is 1.5 steps and goes to 2 steps,
    // 1.0; -1.25 is -2.5 steps and goes to -2 steps, -1.0. Rounding halves away from zero would
    // give 0.5 and -1.5 for the first and last.
    EXPECT_FLOAT_EQ(KitUtility::SnapToGrid(0.25f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KitUtility::SnapToGrid(0.75f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(KitUtility::SnapToGrid(-1.25f, 0.5f), -1.0f);
    // A step of zero leaves y as it is instead of dividing by it, while x is 2.52 steps and rounds
    // to 3 steps, 1.5.
    ExpectNear(KitUtility::SnapToGrid(Vector3{1.26f, 7.0f, 3.0f}, Vector3{0.5f, 0.0f, 1.0f}), Vector3{1.5f, 7.0f, 3.0f});
    ExpectNear(KitUtility::SnapToGrid(Vector3{1.26f, 7.3f, 2.6f}, 1.0f), Vector3{1.0f, 7.0f, 3.0f});
}

TEST_F(KitUtilityTest, TryParseColorReadsFourInvariantNumbersOrGivesWhite)
{
    MirelEngine::Color color{};
    EXPECT_TRUE(KitUtility::TryParseColor(System::String::New("RGBA(0.5, 0.25, 1, 0.125)"), color));
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.g, 0.25f);
    EXPECT_FLOAT_EQ(color.b, 1.0f);
    EXPECT_FLOAT_EQ(color.a, 0.125f);
    // Three numbers are too few. The failed call still writes the colour, so the 0.5 and 0.125
    // read before become 1, and a caller cannot count on keeping its old value.
    EXPECT_FALSE(KitUtility::TryParseColor(System::String::New("0.5, 0.25, 1"), color));
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
}

TEST_F(KitUtilityTest, ParsePointListSkipsShortMarkedAndUnreadableLines)
{
    // Two of the five lines survive: the first, despite its carriage return, and the last, whose
    // 2e1 reads as 20. The others have two numbers, a leading # and a word in place of a number.
    Ref<System::String> text(System::String::New("1, 2, 3\r\n4, 5\n# 7, 8, 9\nx, 1, 2\n-1.5, 2e1, 0\n"));
    auto points = VectorOf(KitUtility::ParsePointList(text.Get()));
    ASSERT_EQ(points.size(), 2u);
    ExpectNear(points[0], Vector3{1.0f, 2.0f, 3.0f});
    ExpectNear(points[1], Vector3{-1.5f, 20.0f, 0.0f});
}
} // namespace
} // namespace mesh_test
