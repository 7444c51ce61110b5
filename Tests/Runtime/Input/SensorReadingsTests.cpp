#include "Runtime/Input/SensorReadings.h"

#include "Platform/Host/HostSensors.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

std::atomic<uint32_t> g_Frame{1};

uint32_t TestFrame()
{
    return g_Frame.load();
}

class AccelerationQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSensorReadings();
        g_Frame = 1;
        SetAccelerationFrameQuery(&TestFrame);
    }
    void TearDown() override
    {
        SetAccelerationFrameQuery(nullptr);
        ResetSensorReadings();
    }
};

// The accelerometer's samples come from the recorded source on the queue's own thread, as on
// the phone, while the main thread moves the frames on and reads the queue.
TEST_F(AccelerationQueueTest, EventsFromTheSensorThreadFollowTheFrameRules)
{
    using namespace Mirel::Host;
    SetRecordedMotionSource(true);
    MotionManager* manager = CreateMotionManager();
    ASSERT_NE(manager, nullptr);
    OperationQueue queue;
    manager->StartAccelerometerUpdates(&queue, [](const AccelerometerSample& s) {
        AccelerationQueueAdd(float(s.acceleration.x), float(s.acceleration.y), float(s.acceleration.z), s.timestamp);
    });

    DeliverAccelerometerSample(1, 2, 3, 10.0);
    DeliverAccelerometerSample(4, 5, 6, 10.25);
    WaitForAccelerometerDelivery();
    std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].timeDelta, 0.0f); // the first of the run
    EXPECT_EQ(events[0].x, 1.0f);
    EXPECT_FLOAT_EQ(events[1].timeDelta, 0.25f);

    // A new frame: its first event empties the queue; the delta still counts across frames.
    g_Frame = 2;
    EXPECT_EQ(GetAccelerationEvents().size(), 2u);
    DeliverAccelerometerSample(7, 8, 9, 10.75);
    WaitForAccelerometerDelivery();
    events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].timeDelta, 0.5f);

    // Past 120 events in one frame the rest are dropped, but the last reading follows them.
    g_Frame = 3;
    for (int i = 0; i < 130; ++i)
        DeliverAccelerometerSample(i, 0, 0, 11.0 + i * 0.01);
    WaitForAccelerometerDelivery();
    EXPECT_EQ(GetAccelerationEvents().size(), kMaxAccelerationEvents);
    float x = 0, y = 0, z = 0;
    GetLastAcceleration(x, y, z);
    EXPECT_EQ(x, 129.0f);

    manager->StopAccelerometerUpdates();
    delete manager;
    SetRecordedMotionSource(false);
}

TEST_F(AccelerationQueueTest, ClearingKeepsTheTimeOfTheLastEvent)
{
    AccelerationQueueAdd(1, 1, 1, 5.0);
    AccelerationQueueClear();
    EXPECT_TRUE(GetAccelerationEvents().empty());
    float x = 1, y = 1, z = 1;
    GetLastAcceleration(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    AccelerationQueueAdd(2, 2, 2, 5.5);
    ASSERT_EQ(GetAccelerationEvents().size(), 1u);
    EXPECT_FLOAT_EQ(GetAccelerationEvents()[0].timeDelta, 0.5f);
}

TEST(SensorStores, StartAtZeroWithTheIdentityAttitude)
{
    SetGravity(1, 2, 3);
    SetAttitude(1, 0, 0, 0);
    SetHeading(10, 20, 1, 2, 3, 99.0);
    ResetSensorReadings();
    const MotionReadings& motion = GetMotionReadings();
    EXPECT_EQ(motion.gravity[1], 0.0f);
    EXPECT_EQ(motion.attitude[0], 0.0f);
    EXPECT_EQ(motion.attitude[3], 1.0f);
    EXPECT_EQ(GetHeadingReading().trueHeading, 0.0f);
    SetLocation(1.5, 52.5f, 13.25f, 34.0f, 5.0f, 10.0f);
    EXPECT_EQ(GetLocationReading().longitude, 13.25f);
    EXPECT_EQ(GetLocationReading().timestamp, 1.5);
}

} // namespace
