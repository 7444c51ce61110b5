/*
 * Checks the counters and reuse of an object pool, its handling of a repeated release, and the
 * list pool's recycling of storage. Reuse is proved by comparing object identity, since the
 * counters alone can't tell a recycled object from another one.
 */
#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/ObjectPool.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::UI::ListPool;
using MirelEngine::UI::ObjectPool;
using SR::Ref;
using ui_test::UITest;
using Pool = ObjectPool<Ref<System::Object>>;

using ObjectPoolTest = UITest;

TEST_F(ObjectPoolTest, CountsAndReuse)
{
    Ref<Pool> pool = SR::New<Pool>();
    Ref<System::Object> first = pool->Get();
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    EXPECT_EQ(pool->get_countInactive(), 0);
    pool->Release(first);
    EXPECT_EQ(pool->get_countActive(), 0);
    EXPECT_EQ(pool->get_countInactive(), 1);
    // One object is idle, so this must return it; countAll stays 1 because it counts objects
    // created, not hand-outs.
    EXPECT_EQ(pool->Get().GetObject(), first.GetObject());
    EXPECT_EQ(pool->get_countAll(), 1);
}

// The actions run once per hand-out and once per accepted return; a second release in a row is
// logged once, runs no action and is not pushed, so the object is handed out once.
TEST_F(ObjectPoolTest, DoubleReleaseIsLoggedAndNotPushed)
{
    static int32_t s_Gets;
    static int32_t s_Releases;
    // The lambdas capture nothing and so need static counters, which are reset because they keep
    // their values if the test runs again in the same process.
    s_Gets = 0;
    s_Releases = 0;
    Ref<Pool> pool = SR::New<Pool>(Pool::Action::FromLambda([](Ref<System::Object>) { ++s_Gets; }),
                                   Pool::Action::FromLambda([](Ref<System::Object>) { ++s_Releases; }));
    Ref<System::Object> item = pool->Get();
    pool->Release(item);
    pool->Release(item);
    EXPECT_EQ(LogCount("released to its pool twice"), 1);
    EXPECT_EQ(s_Releases, 1);
    EXPECT_EQ(pool->get_countInactive(), 1);

    Ref<System::Object> a = pool->Get();
    Ref<System::Object> b = pool->Get();
    EXPECT_EQ(a.GetObject(), item.GetObject());
    // Had the second release been pushed, both calls would return item; instead the pool is empty
    // here and creates its second object.
    EXPECT_NE(b.GetObject(), item.GetObject());
    EXPECT_EQ(pool->get_countAll(), 2);
    EXPECT_EQ(s_Gets, 3);
}

TEST_F(ObjectPoolTest, ListComesBackEmptyWithItsCapacity)
{
    using Ints = ListPool<int32_t>;
    Ref<System::Collections::Generic::List<int32_t>> list = Ints::Get();
    for (int32_t i = 0; i < 40; ++i)
        list->Add(i);
    // Read after the last Add, because growing the list replaces its array.
    auto* storage = list->_items.Get();
    Ints::Release(list);
    Ref<System::Collections::Generic::List<int32_t>> again = Ints::Get();
    EXPECT_EQ(again.Get(), list.Get());
    EXPECT_EQ(again->Count(), 0);
    EXPECT_EQ(again->_items.Get(), storage);
    Ints::Release(again);
}

} // namespace
