#include "Platform/Tween/TweenRegistry.h"

#include <gtest/gtest.h>

namespace
{
using namespace Mirel::Tween;

// Tweens live under ids of their own until killed, one at a time or all at once; the clear also
// puts the defaults back as a fresh kit has them.
TEST(TweenRegistry, KillsOneOrAllAndTheClearResetsTheDefaults)
{
    ClearTweens();
    const TweenId first = StartTween(0.5f);
    const TweenId second = StartTween(1.0f);
    EXPECT_NE(first, kNoTween);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetLiveTweenCount(), 2u);

    EXPECT_TRUE(KillTween(first));
    EXPECT_FALSE(KillTween(first));
    EXPECT_FALSE(IsTweenAlive(first));
    EXPECT_TRUE(IsTweenAlive(second));
    // A new tween never takes a killed one's id.
    EXPECT_NE(StartTween(0.1f), first);

    SetTweenDefaults({0.5f, false, false});
    EXPECT_EQ(ClearTweens(), 2u);
    EXPECT_EQ(GetLiveTweenCount(), 0u);
    EXPECT_EQ(GetTweenDefaults(), TweenDefaults());
    EXPECT_EQ(KillAllTweens(), 0u);
}
} // namespace
