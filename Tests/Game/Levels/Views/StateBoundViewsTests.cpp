#include "Game/Levels/Menu/ItemStateViews.h"
#include "Game/Levels/Views/StateViews.h"
#include "Game/Progress/ItemContexts.h"
#include "Tests/Game/Levels/Views/MenuStateTestScripts.h"
#include "Game/UI/MaterialContext.h"

#include <gtest/gtest.h>

namespace
{
namespace ME = MirelEngine;
using menu_state_test::MenuStateTest;
using Mirel::ScriptRuntime::Ref;
using Tarnwell::OptionalBool;

// What a view was last asked: 'V' shown, 'H' hidden, '-' nothing yet.
char Seen(const Ref<Tarnwell::UIView>& view)
{
    const OptionalBool visible = view->get_Visible();
    return !visible.hasValue ? '-' : (visible.value ? 'V' : 'H');
}

class StateBoundViewsTest : public MenuStateTest
{
protected:
    // A list item standing for the world, with the five world members below it, in this order:
    // unlocked, previous world complete, locked, unlockable by progress, unlockable by ad.
    struct WorldItem
    {
        Ref<Tarnwell::UIView> views[5];
        std::string Facts() const
        {
            std::string facts;
            for (const Ref<Tarnwell::UIView>& view : views)
                facts += Seen(view);
            return facts;
        }
    };
    template <class View>
    Ref<View> AddView(const Ref<ME::GameObject>& item)
    {
        Ref<ME::GameObject> host = MakeGameObject("View", item);
        MakeGameObject("Content", host);
        return AddScript<View>(host);
    }
    WorldItem MakeWorldItem(const Ref<Game::WorldRecord>& world)
    {
        Ref<ME::GameObject> item = MakeInactive("WorldItem", m_LevelsObject);
        AddScript<Game::WorldItemContext>(item)->assigned = world;
        WorldItem made{{AddView<Game::IsWorldUnlockedView>(item), AddView<Game::IsPreviousWorldCompleteView>(item),
                        AddView<Game::IsWorldLockedView>(item), AddView<Game::IsWorldUnlockableView>(item),
                        AddView<Game::IsWorldUnlockableByAdView>(item)}};
        item->SetActive(true);
        Frames(3);
        return made;
    }
    Ref<ME::GameObject> MakeLevelItem(const Ref<Game::LevelRecord>& level)
    {
        Ref<ME::GameObject> item = MakeInactive("LevelItem", m_LevelsObject);
        AddScript<Game::LevelItemContext>(item)->assigned = level;
        return item;
    }
};

// The world members over every advertisement state: the first world, a locked world whose
// previous world is not complete, one whose previous world is complete, and an unlocked one.
TEST_F(StateBoundViewsTest, WorldMembersFollowTheUnlockRules)
{
    struct Case
    {
        int32_t world;
        bool previousComplete;
        bool unlocked;
        bool adsEnabled;
        bool adsRemoved;
        const char* facts; // unlocked, previous complete, locked, unlockable, by ad
    };
    const Case cases[] = {
        {0, false, false, true, false, "VVHHV"},  {0, false, false, true, true, "VVHHH"},
        {0, false, false, false, false, "VVHHH"}, {1, false, false, true, false, "HHVHH"},
        {1, false, false, true, true, "HHVHH"},   {1, false, false, false, false, "HHVHH"},
        {1, true, false, true, false, "HVVHV"},   {1, true, false, true, true, "HVHVH"},
        {1, true, false, false, false, "HVHVH"},  {1, true, true, true, false, "VVHHV"},
        {1, true, true, true, true, "VVHHH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "world " << c.world << " previous " << c.previousComplete << " unlocked "
                                          << c.unlocked << " ads " << c.adsEnabled << " removed " << c.adsRemoved);
        m_Startup->adsEnabled = c.adsEnabled;
        m_Profile->set_AdFree(c.adsRemoved);
        Level(0)->set_Completed(c.previousComplete);
        Level(1)->set_Completed(c.previousComplete);
        World(1)->get_Progress()->flag = c.unlocked;
        EXPECT_EQ(MakeWorldItem(World(c.world)).Facts(), c.facts) << TakeLog();
    }
}

// A world unlocked while its item is up (bought on its card): the record changes inside the item's
// context, not for another record, and the members follow it at once.
TEST_F(StateBoundViewsTest, WorldMembersFollowTheirWorldUnlockedInPlace)
{
    m_Startup->adsEnabled = false;
    Level(0)->set_Completed(false);
    Level(1)->set_Completed(false);
    World(1)->get_Progress()->flag = false;
    const WorldItem item = MakeWorldItem(World(1));
    ASSERT_EQ(item.Facts(), "HHVHH") << TakeLog();
    World(1)->Unlock();
    Frames(2);
    EXPECT_EQ(item.Facts(), "VHHHH") << TakeLog();
}

// A refresh that reports only a dependency outside a member's gate leaves its element as it was:
// removing the advertisements changes the profile only, so the locked member keeps its answer while
// the ungated ad-free view follows at once.
TEST_F(StateBoundViewsTest, AChangeOutsideTheGateLeavesTheElement)
{
    m_Startup->adsEnabled = true;
    Level(0)->set_Completed(true);
    Level(1)->set_Completed(true);
    Ref<ME::GameObject> item = MakeInactive("WorldItem", m_LevelsObject);
    AddScript<Game::WorldItemContext>(item)->assigned = World(1);
    Ref<Game::IsWorldLockedView> locked = AddView<Game::IsWorldLockedView>(item);
    Ref<Game::IsAdFreeView> adFree = AddView<Game::IsAdFreeView>(item);
    Ref<Game::IsAdsActiveView> adsActive = AddView<Game::IsAdsActiveView>(item);
    item->SetActive(true);
    Frames(3);
    EXPECT_EQ(Seen(locked), 'V') << TakeLog();
    EXPECT_EQ(Seen(adFree), 'H');
    EXPECT_EQ(Seen(adsActive), 'V');

    m_Profile->set_AdFree(true);
    Frames(2);
    EXPECT_EQ(Seen(locked), 'V');
    EXPECT_EQ(Seen(adFree), 'V');
    EXPECT_EQ(Seen(adsActive), 'H');
    EXPECT_EQ(TakeLog(), "");
}

// The level members: the first level of the unlocked world is unlocked, the first of a locked world
// is not; all stars at exactly the star count; completion; the materials the level offers; the
// current level only once selected.
TEST_F(StateBoundViewsTest, LevelMembersReadTheirItemsLevel)
{
    Level(0)->set_Stars(3);
    Level(2)->set_Stars(1);
    Level(0)->set_Completed(true);
    m_Levels->set_SelectedLevel(nullptr);
    m_Levels->set_SelectedWorld(nullptr);
    struct Item
    {
        Ref<Game::IsLevelUnlockedView> unlocked;
        Ref<Game::IsAllStarsView> allStars;
        Ref<Game::IsLevelCompletedView> completed;
        Ref<Game::IsCurrentLevelView> current;
        Ref<Game::IsMaterialEnabledView> cable;
    };
    std::vector<Item> items;
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<ME::GameObject> item = MakeLevelItem(Level(i));
        AddScript<Game::MaterialContext>(item)->material = Game::PartMaterial::Cable;
        items.push_back({AddView<Game::IsLevelUnlockedView>(item), AddView<Game::IsAllStarsView>(item),
                         AddView<Game::IsLevelCompletedView>(item), AddView<Game::IsCurrentLevelView>(item),
                         AddView<Game::IsMaterialEnabledView>(item)});
        item->SetActive(true);
    }
    Ref<ME::GameObject> selection = MakeGameObject("Selection", m_LevelsObject);
    MakeGameObject("Content", selection);
    Ref<Game::IsLevelSelectedView> selected = AddScript<Game::IsLevelSelectedView>(selection);
    Frames(3);
    ASSERT_TRUE(m_Levels->get_SelectedLevel().IsNull());
    const char* expected[] = {"VVVHH", "VVHHH", "HHHHV"}; // unlocked, all stars, completed, current, cable
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Item& it = items[size_t(i)];
        const std::string facts = {Seen(it.unlocked), Seen(it.allStars), Seen(it.completed), Seen(it.current),
                                   Seen(it.cable)};
        EXPECT_EQ(facts, expected[i]) << TakeLog();
    }
    EXPECT_EQ(Seen(selected), 'H');

    m_Levels->SetSelected(World(0), Level(1));
    Frames(2);
    EXPECT_EQ(Seen(selected), 'V');
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Seen(items[size_t(i)].current), i == 1 ? 'V' : 'H') << i;
    EXPECT_EQ(TakeLog(), "");
}

// On Android the services view follows the state alone; elsewhere only when any platform is
// allowed. The player reports an iPhone, which the iOS view shows.
TEST_F(StateBoundViewsTest, GameServicesStateByPlatform)
{
    struct Case
    {
        int32_t state, platform;
        bool allowAny, shown;
    };
    const Case cases[] = {{3, 2, false, true}, {2, 2, false, false}, {3, 1, false, false},
                          {3, 1, true, true},  {2, 1, true, false},  {3, 2, true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::IsGameServicesStateView::IsShownFor(c.state, 3, c.platform, c.allowAny), c.shown)
            << c.state << " " << c.platform << " " << c.allowAny;

    Ref<ME::GameObject> host = MakeGameObject("Ios", m_LevelsObject);
    MakeGameObject("Content", host);
    Ref<Game::IsIosView> ios = AddScript<Game::IsIosView>(host);
    Frames(2);
    EXPECT_EQ(Seen(ios), 'V');
}

} // namespace
