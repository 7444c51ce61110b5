/*
 * Checks how an AudioItem turns weights into cumulative shares, how the pick modes choose among
 * its sub-items, how a category copes with parent names that form a loop, and what a copied item
 * takes over. The pick tests build items with Weighted and read the choices back through Picks as
 * a string. Choosing moves the item's lastPicked on, so the picks of one run depend on each other,
 * and a test sets that field first where the start matters.
 */
#include "Game/Framework/Audio/AudioItem.h"

#include "ScriptAPI/Math/Random.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audio_toolkit_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::AudioCategory;
using Game::AudioItem;
using Game::AudioSubItem;
using Game::SubItemPickMode;

class AudioItemTest : public AudioToolkitTest
{
protected:
    // An item of clip sub-items with the weights, normalised; a negative weight leaves the
    // sub-item without a clip (invalid).
    Ref<AudioItem> Weighted(const std::vector<float>& weights)
    {
        Ref<MirelEngine::AudioClip> clip = MakeConstantClip(64, 0.5);
        Ref<AudioItem> item = SR::New<AudioItem>();
        item->id = Text("item");
        item->subItems = AudioItem::SubItemArray::New(int32_t(weights.size()));
        for (size_t i = 0; i < weights.size(); ++i)
        {
            Ref<AudioSubItem> sub = SR::New<AudioSubItem>();
            // An invalid sub-item still gets a positive weight, so it is the missing clip alone
            // that rules it out: -1 becomes weight 1 with no clip.
            sub->weight = weights[i] < 0.0f ? 1.0f : weights[i];
            if (weights[i] >= 0.0f)
                sub->clip = clip;
            (*item->subItems)[int32_t(i)] = sub;
        }
        // Needs the filled array: besides the shares it sets each sub-item's index and its
        // reference back to the item, which Picks and the tests read.
        item->NormalizeWeights();
        return item;
    }
    // The indices of n picks in the mode, "-" for none, from the item's own last index.
    static std::string Picks(const Ref<AudioItem>& item, SubItemPickMode mode, int n,
                             const Ref<Game::AudioObject>& object = nullptr)
    {
        std::string picks;
        for (int i = 0; i < n; ++i)
        {
            // Each call starts from the lastPicked that the call before left on the item, so a
            // sequential run gives 0, 1, 2 and not 0 three times.
            Ref<AudioItem::SubItemArray> chosen = AudioItem::ChooseSubItems(item, mode, object);
            if (!picks.empty())
                picks += " ";
            if (chosen.IsNull())
            {
                picks += "-";
                continue;
            }
            // Indices chosen together are joined without a space: "012" is one pick of three
            // sub-items, "0 1 2" is three picks of one. This stays readable only while the indices
            // have one digit.
            for (int32_t k = 0; k < chosen->GetLength(); ++k)
                picks += std::to_string((*chosen)[k]->index);
        }
        return picks;
    }
};

TEST_F(AudioItemTest, WeightsNormaliseToCumulativeSharesAndARandomPickFollowsThem)
{
    Ref<AudioItem> item = Weighted({1.0f, 1.0f, 2.0f});
    // The weights add up to 4, so the shares are 0.25, 0.25 and 0.5, and their running sums are
    // the values expected here.
    const float expected[] = {0.25f, 0.5f, 1.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ((*item->subItems)[i]->cumulativeWeight, expected[i]) << i;
        EXPECT_EQ((*item->subItems)[i]->index, i);
        EXPECT_EQ((*item->subItems)[i]->item.Get(), item.Get());
    }

    MirelEngine::Random::set_seed(1234);
    int counts[3] = {};
    // With 4000 picks the standard deviation of a share is about 0.007 to 0.008, so the tolerance
    // of 0.03 is close to four of them.
    constexpr int kPicks = 4000;
    for (int i = 0; i < kPicks; ++i)
        ++counts[AudioItem::ChooseSingleSubItem(item, SubItemPickMode::Random, nullptr)->index];
    EXPECT_NEAR(counts[0] / double(kPicks), 0.25, 0.03);
    EXPECT_NEAR(counts[1] / double(kPicks), 0.25, 0.03);
    EXPECT_NEAR(counts[2] / double(kPicks), 0.5, 0.03);

    // Without weight the values stay as they were, and every choice falls back to the last one.
    Ref<AudioItem> weightless = Weighted({0.0f, 0.0f, 0.0f});
    EXPECT_EQ((*weightless->subItems)[0]->cumulativeWeight, -1.0f);
    EXPECT_EQ(Picks(weightless, SubItemPickMode::Random, 3), "2 2 2");
    // An invalid sub-item keeps -1 and never wins the loop, but is the last one's fallback.
    Ref<AudioItem> lastInvalid = Weighted({1.0f, -1.0f});
    EXPECT_EQ((*lastInvalid->subItems)[1]->cumulativeWeight, -1.0f);
    EXPECT_EQ(Picks(lastInvalid, SubItemPickMode::Random, 3), "0 0 0");
    Ref<AudioItem> firstInvalid = Weighted({-1.0f, 1.0f, 1.0f});
    // The indices run from 0 to 2, so a 0 in the string can only be the sub-item without a clip.
    // Forty picks give it plenty of chances to show up.
    EXPECT_EQ(Picks(firstInvalid, SubItemPickMode::Random, 40).find('0'), std::string::npos);
}

TEST_F(AudioItemTest, EachPickModeChoosesAsItsRuleSays)
{
    MirelEngine::Random::set_seed(77);
    struct Case
    {
        const char* name;
        std::vector<float> weights;
        SubItemPickMode mode;
        int lastPicked;
        int picks;
        const char* expected; // "" only checks the rule in the loop below
    };
    // Two at once starts with 0 as the last pick: the first choice avoids 0 and takes 1, the
    // second avoids 1 and takes 0, so the item ends on 0 again and the next call gives "10" as
    // well.
    const Case cases[] = {
        {"no repeat alternates between two", {1.0f, 1.0f}, SubItemPickMode::RandomNoRepeat, 0, 6, "1 0 1 0 1 0"},
        {"sequential wraps", {1.0f, 1.0f, 1.0f}, SubItemPickMode::Sequential, -1, 5, "0 1 2 0 1"},
        {"per object without an object stays first", {1.0f, 1.0f, 1.0f}, SubItemPickMode::SequentialPerObject, 1, 3,
         "0 0 0"},
        {"alternating from -1 takes even indices", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, SubItemPickMode::RandomAlternating,
         -1, 1, ""},
        {"none with one sub-item plays it", {1.0f}, SubItemPickMode::None, -1, 2, "0 0"},
        {"none with two plays nothing", {1.0f, 1.0f}, SubItemPickMode::None, -1, 2, "- -"},
        {"all at once", {1.0f, 1.0f, 1.0f}, SubItemPickMode::All, -1, 2, "012 012"},
        {"two at once, the second avoiding the first", {1.0f, 1.0f}, SubItemPickMode::TwoAtOnce, 0, 2, "10 10"},
        {"an unknown mode takes the first", {1.0f, 1.0f}, SubItemPickMode(42), 1, 2, "0 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<AudioItem> item = Weighted(c.weights);
        item->lastPicked = c.lastPicked;
        const std::string picks = Picks(item, c.mode, c.picks);
        if (*c.expected != '\0')
        {
            EXPECT_EQ(picks, c.expected);
        }
    }
    // Alternating from -1: only even indices win the loop, the last (even here) is the fallback;
    // from an even index only odd ones win, with the last sub-item as the fallback.
    Ref<AudioItem> five = Weighted({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    for (int i = 0; i < 200; ++i)
    {
        // Choosing overwrites lastPicked, so it is set again before each choice; otherwise a round
        // would start from whatever the one before drew.
        five->lastPicked = -1;
        EXPECT_EQ(AudioItem::ChooseSingleSubItem(five, SubItemPickMode::RandomAlternating, nullptr)->index % 2, 0);
        five->lastPicked = 2;
        const int32_t next = AudioItem::ChooseSingleSubItem(five, SubItemPickMode::RandomAlternating, nullptr)->index;
        EXPECT_TRUE(next % 2 == 1 || next == 4) << next;
    }
}

// A designer's parent names can make a loop: the chain answers no parent, with one warning,
// instead of walking for ever.
TEST_F(AudioItemTest, ALoopingParentChainAnswersNoParentWithOneWarning)
{
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Audio");
    holder->SetActive(false);
    Ref<Game::AudioController> controller = AddScript<Game::AudioController>(holder);
    const char* names[][2] = {{"A", "B"}, {"B", "A"}, {"C", "A"}, {"D", "Nowhere"}};
    controller->categories = Game::AudioController::CategoryArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<AudioCategory> category = SR::New<AudioCategory>(controller);
        category->name = Text(names[i][0]);
        category->parentName = Text(names[i][1]);
        category->volume = 0.5f;
        (*controller->categories)[i] = category;
    }
    TakeLog();
    Ref<AudioCategory> a = (*controller->categories)[0];
    Ref<AudioCategory> c = (*controller->categories)[2];
    Ref<AudioCategory> d = (*controller->categories)[3];
    EXPECT_TRUE(a->get_Parent().IsNull());
    EXPECT_FLOAT_EQ(a->get_EffectiveVolume(), 0.5f);
    // By name C leads to A and A to B, but the loop cuts the chain before B, so C does not count
    // as lying under B.
    EXPECT_FALSE(AudioCategory::IsSelfOrDescendant(c, (*controller->categories)[1]));
    EXPECT_TRUE(AudioCategory::IsSelfOrDescendant(c, c));
    a->get_EffectiveVolume();
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "the parent chain loops at A"), 1u) << log;
    // A name that matches nothing is no loop: no parent, no warning, looked up again each time.
    EXPECT_TRUE(d->get_Parent().IsNull());
    EXPECT_FLOAT_EQ(d->get_EffectiveVolume(), 0.5f);
    EXPECT_EQ(CountOf(TakeLog(), "loops"), 0u);
}

TEST_F(AudioItemTest, TheCopyOfAnItemOwnsCopiesOfItsSubItems)
{
    Ref<AudioItem> item = Weighted({1.0f, 3.0f});
    item->volume = 0.3f;
    item->pickMode = SubItemPickMode::Sequential;
    (*item->subItems)[1]->kind = Game::SubItemKind::Item;
    (*item->subItems)[1]->itemId = Text("other");
    // Anything but -1 will do: it lets the check on the copy tell a reset from a value carried
    // over.
    item->lastPicked = 1;
    Ref<AudioItem> copy = SR::New<AudioItem>(*item.Get());
    EXPECT_EQ(copy->volume, 0.3f);
    EXPECT_EQ(copy->pickMode, SubItemPickMode::Sequential);
    EXPECT_EQ(copy->lastPicked, -1);
    ASSERT_EQ(copy->subItems->GetLength(), 2);
    EXPECT_NE((*copy->subItems)[0].Get(), (*item->subItems)[0].Get());
    EXPECT_EQ((*copy->subItems)[0]->item.Get(), copy.Get());
    EXPECT_EQ((*copy->subItems)[1]->itemId->ToUTF8(), "other");
    // In the source the first sub-item holds 1 / 4 = 0.25. The copy starts at -1 again, so it
    // needs its own NormalizeWeights before its weights can steer a random pick.
    EXPECT_EQ((*copy->subItems)[0]->cumulativeWeight, -1.0f);
}
} // namespace
} // namespace audio_toolkit_test
