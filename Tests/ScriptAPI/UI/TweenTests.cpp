#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/UI/ColorTween.h"
#include "ScriptAPI/UI/FloatTween.h"
#include "ScriptAPI/UI/TweenRunner.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::ColorTween;
using ME::UI::ColorTweenMode;
using ME::UI::FloatTween;
using SR::Ref;
using Runner = ME::UI::TweenRunner<FloatTween>;

std::vector<float>& Values()
{
    static std::vector<float> values;
    return values;
}

std::vector<float> TakeValues()
{
    std::vector<float> values;
    values.swap(Values());
    return values;
}

FloatTween Tween(float duration, bool ignoreTimeScale = false, float start = 0.0f, float target = 1.0f)
{
    FloatTween tween{};
    tween.set_startValue(start);
    tween.set_targetValue(target);
    tween.set_duration(duration);
    tween.set_ignoreTimeScale(ignoreTimeScale);
    tween.AddOnChangedCallback(ME::UI::FloatTweenCallback::Action::FromLambda([](float v) { Values().push_back(v); }));
    return tween;
}

class TweenTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        TakeValues();
        // The clock's first frames are short; from the third on each frame (and the one the
        // tweens start in) advances the clocks by a quarter second.
        for (int i = 0; i < 3; ++i)
            Frame(kStep);
        ASSERT_EQ(ME::Time::get_deltaTime(), float(kStep));
        m_Host = AddScript<ui_test::CoroutineHost>(MakeObject("Host"));
        m_Runner = SR::New<Runner>();
        m_Runner->Init(Ref<ME::MonoBehaviour>(m_Host));
    }
    void TearDown() override
    {
        ME::Time::set_timeScale(1.0f);
        m_Runner = nullptr;
        m_Host = nullptr;
        UITest::TearDown();
    }
    static constexpr double kStep = 0.25;
    // Static, so the collector sees them as roots.
    static inline Ref<ui_test::CoroutineHost> m_Host;
    static inline Ref<Runner> m_Runner;
};

TEST_F(TweenTest, ColorModesHoldTheirChannels)
{
    struct Case
    {
        ColorTweenMode mode;
        float fraction;
        ME::Color expected;
    };
    const Case cases[] = {
        {ColorTweenMode::Alpha, 0.5f, {1.0f, 0.0f, 0.0f, 0.5f}}, {ColorTweenMode::RGB, 0.5f, {0.5f, 0.0f, 0.5f, 1.0f}},
        {ColorTweenMode::All, 0.5f, {0.5f, 0.0f, 0.5f, 0.5f}},   {ColorTweenMode::All, 1.7f, {0.0f, 0.0f, 1.0f, 0.0f}},
        {ColorTweenMode::All, -1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    static ME::Color s_Heard;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        ColorTween tween{};
        tween.TweenValue(0.5f); // no callback: nothing happens
        tween.set_startColor({1.0f, 0.0f, 0.0f, 1.0f});
        tween.set_targetColor({0.0f, 0.0f, 1.0f, 0.0f});
        tween.set_tweenMode(c.mode);
        tween.AddOnChangedCallback(
            ME::UI::ColorTweenCallback::Action::FromLambda([](ME::Color color) { s_Heard = color; }));
        ASSERT_TRUE(tween.ValidTarget());
        tween.TweenValue(c.fraction);
        EXPECT_FLOAT_EQ(s_Heard.r, c.expected.r);
        EXPECT_FLOAT_EQ(s_Heard.g, c.expected.g);
        EXPECT_FLOAT_EQ(s_Heard.b, c.expected.b);
        EXPECT_FLOAT_EQ(s_Heard.a, c.expected.a);
    }
}

// The first value comes with the start, one a frame after that, and the target once more in the
// frame where the tween finishes.
TEST_F(TweenTest, OneSecondInQuarterSecondFrames)
{
    m_Runner->StartTween(Tween(1.0f));
    EXPECT_EQ(TakeValues(), (std::vector<float>{0.25f}));
    for (int i = 0; i < 6; ++i)
        Frame(kStep);
    EXPECT_EQ(TakeValues(), (std::vector<float>{0.5f, 0.75f, 1.0f, 1.0f}));
}

// With the time scale at 0 a scaled tween stands still and an unscaled one runs on real time.
TEST_F(TweenTest, TimeScaleZero)
{
    ME::Time::set_timeScale(0.0f);
    Frame(kStep);
    m_Runner->StartTween(Tween(1.0f));
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(TakeValues(), (std::vector<float>{0.0f, 0.0f, 0.0f}));

    m_Runner->StartTween(Tween(0.5f, true));
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(TakeValues(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
}

// A second tween stops the first where it stands; on an inactive object the target comes at once
// and nothing keeps running; without a behaviour only a warning.
TEST_F(TweenTest, RestartInactiveAndMissingContainer)
{
    m_Runner->StartTween(Tween(1.0f));
    Frame(kStep);
    m_Runner->StartTween(Tween(1.0f, false, 10.0f, 20.0f));
    for (int i = 0; i < 5; ++i)
        Frame(kStep);
    EXPECT_EQ(TakeValues(), (std::vector<float>{0.25f, 0.5f, 12.5f, 15.0f, 17.5f, 20.0f, 20.0f}));

    m_Host->get_gameObject()->SetActive(false);
    m_Runner->StartTween(Tween(1.0f));
    EXPECT_TRUE(m_Runner->m_Tween.IsNull());
    m_Host->get_gameObject()->SetActive(true);
    Frame(kStep);
    EXPECT_EQ(TakeValues(), (std::vector<float>{1.0f}));

    Ref<Runner> lonely = SR::New<Runner>();
    lonely->StartTween(Tween(1.0f));
    EXPECT_EQ(LogCount("no behaviour to run it on"), 1);
    EXPECT_EQ(TakeValues(), std::vector<float>{});
}

} // namespace
