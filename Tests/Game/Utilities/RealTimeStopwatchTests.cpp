#include "Game/Utilities/RealTimeStopwatch.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

// The real-time stopwatch under changes of the local zone and of the engine's time scale.
namespace realtime_stopwatch_test
{
namespace
{
using Game::RealTimeStopwatch;

// Sets the process's zone for one scope and puts the one before back.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        const char* before = std::getenv("TZ");
        m_Had = before != nullptr;
        if (m_Had)
            m_Before = before;
        Set(zone);
    }
    ~ZoneScope() { m_Had ? Set(m_Before.c_str()) : (unsetenv("TZ"), tzset()); }
    static void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Before;
};

class RealTimeStopwatchTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(RealTimeStopwatchTest, AChangeOfTheLocalZoneDoesNotMakeTheMeasurementJump)
{
    ZoneScope zone("UTC0");
    RealTimeStopwatch::Restart();
    // As a change to summer time moves the local clock by an hour.
    ZoneScope::Set("XST-1");
    const double elapsed = RealTimeStopwatch::Elapsed();
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LT(elapsed, 60.0);
}

TEST_F(RealTimeStopwatchTest, TheTimeScaleDoesNotChangeWhatIsMeasured)
{
    RealTimeStopwatch::Restart();
    const double start = RealTimeStopwatch::Now();
    MirelEngine::Time::set_timeScale(0.0f);
    Frames(3);
    const double later = RealTimeStopwatch::Now();
    MirelEngine::Time::set_timeScale(1.0f);
    EXPECT_GT(later, start);
    EXPECT_GE(RealTimeStopwatch::Elapsed(), later - start);
}
} // namespace
} // namespace realtime_stopwatch_test
