/*
 * Checks several script-side containers and a layer weight grid through their public calls:
 * weighted picks, a bounded queue, queued calls, a read-only dictionary view and image blending.
 * The fixture opens the script assemblies once for the whole suite, because the objects under test
 * are script objects and report errors as script exceptions. Walked flattens a sequence into one
 * string, so order and content are compared together, and RaisedClass turns an exception into its
 * class name.
 */
#include "Game/Framework/Utilities/Collections/GenericContainers.h"
#include "Game/Framework/Utilities/Math/LayerWeightGrid.h"
#include "Game/Framework/Utilities/Math/WeightedPicker.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using routine_test::RaisedClass;
using SR::Ref;
using namespace Tarnwell;
using Text = Ref<System::String>;

Text S(const char* text)
{
    return System::String::New(text);
}

// Walks through the script enumerator and not a C++ iterator, so the container's own enumeration
// is under test. Each item ends with a semicolon, so an empty sequence gives an empty string.
std::string Walked(Ref<System::Object> sequence)
{
    std::string out;
    Ref<System::Collections::IEnumerator> walk = SR::GetObjectEnumerator(sequence);
    while (walk->MoveNext())
        out += walk->get_Current()->ToString()->ToUTF8() + ";";
    return out;
}

class GenericContainers : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(GenericContainers, PicksFollowTheWeightsAndDistinctPicksRestoreThem)
{
    using Picker = WeightedPicker<Text>;
    Ref<Picker> picker = SR::New<Picker>();
    EXPECT_TRUE(picker->Pick().IsNull());
    EXPECT_EQ(Walked(picker), "");
    picker->Add(S("a"), 1.0);
    picker->Add(S("b"), 1.0);
    picker->Add(S("c"), 2.0);
    EXPECT_EQ(picker->TotalWeight(), 4.0);
    int32_t third = 0;
    for (int i = 0; i < 4000; ++i)
        third += picker->PickValue()->ToUTF8() == "c" ? 1 : 0;
    // c holds 2 of the total weight 4, so half the picks are expected. Over 4000 picks the
    // standard deviation is about 0.008, which makes 0.05 a wide margin.
    EXPECT_NEAR(third / 4000.0, 0.5, 0.05);
    EXPECT_EQ(Walked(picker), "a;b;c;");

    // Four distinct picks cannot come from three entries: the answer is null, not a shorter array.
    EXPECT_TRUE(picker->PickMany(4, true).IsNull());
    picker->get_Item(1)->weight = 0.0;
    picker->MarkDirty();
    // b now weighs nothing, so only a and c can be drawn; the array keeps its length of 3 and its
    // last slot stays null.
    Ref<Picker::Values> many = picker->PickMany(3, true);
    ASSERT_FALSE(many.IsNull());
    EXPECT_FALSE((*many)[0].IsNull());
    EXPECT_FALSE((*many)[1].IsNull());
    EXPECT_TRUE((*many)[2].IsNull());
    EXPECT_NE((*many)[0]->ToUTF8(), "b");
    // b is back at 1.0, the weight it was added with, and not at the 0.0 written above.
    EXPECT_EQ(picker->get_Item(1)->weight, 1.0);

    for (int i = 0; i < 3; ++i)
        picker->get_Item(i)->Exclude();
    picker->MarkDirty();
    EXPECT_TRUE(picker->Pick().IsNull());
    EXPECT_TRUE(picker->PickValue().IsNull());
    EXPECT_TRUE(picker->Remove(picker->get_Item(0)));
    EXPECT_EQ(picker->get_Count(), 2);
    picker->Clear();
    EXPECT_EQ(Walked(picker), "");

    Ref<WeightedPicker<int32_t>> numbers = SR::New<WeightedPicker<int32_t>>();
    numbers->Add(7, 1.0);
    EXPECT_EQ(numbers->PickValue(), 7);
    EXPECT_EQ(Walked(numbers), "7;");
}

TEST_F(GenericContainers, BoundedQueuesKeepTheNewestAndQueuedCallsRunLater)
{
    Ref<BoundedQueue<Text>> queue = SR::New<BoundedQueue<Text>>(2);
    queue->Enqueue(S("a"));
    queue->Enqueue(S("b"));
    queue->Enqueue(S("c"));
    EXPECT_EQ(Walked(queue), "b;c;");
    EXPECT_EQ(RaisedClass([] { SR::New<BoundedQueue<Text>>(0); }), "ArgumentOutOfRangeException");

    using Call = QueuedCall3<Text, int32_t, bool>;
    // Static, so the lambda reaches it without a capture; cleared because it outlives one run of
    // the test.
    static std::string seen;
    seen.clear();
    Ref<Call> call = SR::New<Call>(Call::Action::FromLambda([](Text text, int32_t count, bool flag) {
        seen = text->ToUTF8() + std::to_string(count) + (flag ? "+" : "-");
    }),
                                   S("gems"), 5, true);
    EXPECT_EQ(seen, "");
    call->Invoke();
    EXPECT_EQ(seen, "gems5+");
    // A null action must make Invoke do nothing; an exception here would fail the test.
    SR::New<QueuedCall2<Text, Text>>(nullptr, S("a"), S("b"))->Invoke();
}

TEST_F(GenericContainers, AReadOnlyViewRefusesChangesAndShowsTheWrappedOnes)
{
    using Map = System::Collections::Generic::Dictionary<Text, int32_t>;
    Ref<Map> map = Map::New();
    map->Add(S("one"), 1);
    using View = ReadOnlyDictionary<Text, int32_t>;
    Ref<View> view = SR::New<View>(map);
    EXPECT_EQ(view->get_Item(S("one")), 1);
    // The unary plus turns each lambda into a plain function pointer, so four different closure
    // types fit one list.
    for (auto change : {+[](View& v) { v.Add(S("two"), 2); }, +[](View& v) { v.Remove(S("one")); },
                        +[](View& v) { v.Clear(); }, +[](View& v) { v.set_Item(S("one"), 9); }})
        EXPECT_EQ(RaisedClass([&] { change(*view); }), "NotSupportedException");
    EXPECT_EQ(map->Count(), 1);
    EXPECT_EQ(map->get_Item(S("one")), 1);
    map->Add(S("two"), 2);
    EXPECT_TRUE(view->ContainsKey(S("two")));
    EXPECT_EQ(view->get_Count(), 2);
    EXPECT_TRUE(view->get_IsReadOnly());
    EXPECT_EQ(view->get_SyncRoot().Get(), view->get_SyncRoot().Get());
    EXPECT_EQ(RaisedClass([] { SR::New<View>(Ref<Map>()); }), "ArgumentNullException");
}

TEST_F(GenericContainers, LayerWeightsTileTheImageAndTheBlendHoldsColoursToOne)
{
    // Four layers give each cell 1 / 4 = 0.25, and the single layer below gets 1 despite the 0.4
    // passed.
    Ref<LayerWeightGrid> even = SR::New<LayerWeightGrid>(4, 4, 4, true, 0.0f);
    EXPECT_FLOAT_EQ(even->Get(3, 1, 2), 0.25f);
    Ref<LayerWeightGrid> single = SR::New<LayerWeightGrid>(3, 3, 1, true, 0.4f);
    EXPECT_FLOAT_EQ(single->Get(0, 2, 2), 1.0f);
    EXPECT_EQ(RaisedClass([&] { even->Get(0, -1, 0); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { even->Get(4, 0, 0); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([] { SR::New<LayerWeightGrid>(2, 2, -1, false, 0.0f); }), "OverflowException");
    // 65536 * 65536 is 2^32, which a 32-bit count would wrap to 0.
    EXPECT_EQ(RaisedClass([] { SR::New<LayerWeightGrid>(65536, 65536, 1, false, 0.0f); }), "OverflowException");

    // A 33-wide image over a 32-wide grid: image column 32 takes grid column 0.
    Ref<LayerWeightGrid> grid = SR::New<LayerWeightGrid>(32, 1, 1, false, 0.0f);
    grid->Set(0, 0, 0, 3.0f);
    using Image = LayerWeightGrid::ColorGrid;
    Ref<Image> target = Image::New(33, 1);
    Ref<Image> source = Image::New(33, 1);
    for (int32_t x = 0; x < 33; ++x)
        (*source)(x, 0) = MirelEngine::Color{0.5f, 0.2f, 0.1f, 0.5f};
    grid->BlendLayer(target, source, 33, 1, 0);
    // The weight 3 gives red 0.5 * 3 = 1.5, held to 1, and green 0.2 * 3 = 0.6; alpha becomes 1.5
    // and is not held.
    const MirelEngine::Color wrapped = (*target)(32, 0);
    EXPECT_EQ(wrapped.r, 1.0f);
    EXPECT_FLOAT_EQ(wrapped.g, 0.6f);
    EXPECT_FLOAT_EQ(wrapped.a, 1.5f);
    EXPECT_FLOAT_EQ((*target)(1, 0).r, 0.5f);
}

} // namespace
