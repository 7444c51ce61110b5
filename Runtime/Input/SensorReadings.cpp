/*
 * Holds the latest sensor values between the code that delivers them and the code that reads them.
 * Acceleration events are queued per frame under a mutex, with the last reading kept beside the
 * queue. Motion, location and heading are plain globals that their setters overwrite without a
 * lock; their getters return references, so a kept reference shows later writes.
 */
#include "Runtime/Input/SensorReadings.h"

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>

namespace
{
struct AccelerationQueue
{
    Mutex mutex;
    std::vector<AccelerationEvent> events;
    float last[3] = {};
    // Zero or less means that there is no previous event to measure from.
    double lastTime = -1.0;
    uint32_t lastFrame = 0;
};

AccelerationQueue& Queue()
{
    // Built on the first call, which the language makes safe to happen on either thread.
    static AccelerationQueue s_Queue;
    return s_Queue;
}

// Atomic because the sensor thread loads it; the release store and acquire load make what was
// written before the installation visible to that thread.
std::atomic<AccelerationFrameQuery> g_FrameQuery{nullptr};

constexpr MotionReadings kMotionAtStart = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
MotionReadings g_Motion = kMotionAtStart;
LocationReading g_Location = {};
HeadingReading g_Heading = {};

uint32_t CurrentFrame()
{
    const AccelerationFrameQuery query = g_FrameQuery.load(std::memory_order_acquire);
    return query != nullptr ? query() : 0;
}

// The caller must hold queue.mutex. lastTime and lastFrame are left for the caller to deal with.
void ClearLocked(AccelerationQueue& queue)
{
    queue.events.clear();
    queue.last[0] = queue.last[1] = queue.last[2] = 0.0f;
}
} // namespace

void SetAccelerationFrameQuery(AccelerationFrameQuery query)
{
    g_FrameQuery.store(query, std::memory_order_release);
}

void AccelerationQueueAdd(float x, float y, float z, double timestamp)
{
    AccelerationQueue& queue = Queue();
    // Asked before the lock is taken, so the query does not run while the mutex is held.
    const uint32_t frame = CurrentFrame();
    Mutex::AutoLock lock(queue.mutex);
    // Tests for a different number, not a larger one, so a counter that wraps or restarts still
    // begins a new frame. Until an event arrives in the new frame, readers get the earlier frame's
    // events.
    if (queue.lastFrame != frame)
        ClearLocked(queue);
    if (queue.events.size() < kMaxAccelerationEvents)
    {
        // Subtracted as double and narrowed afterwards, which keeps small steps between large
        // timestamps: 1000.02 after 1000.00 gives about 0.02.
        const float delta = queue.lastTime > 0.0 ? static_cast<float>(timestamp - queue.lastTime) : 0.0f;
        queue.events.push_back({x, y, z, delta});
    }
    // Runs for dropped events as well, so the next delta counts from the latest event and not from
    // the last one queued.
    queue.last[0] = x;
    queue.last[1] = y;
    queue.last[2] = z;
    queue.lastTime = timestamp;
    queue.lastFrame = frame;
}

void AccelerationQueueClear()
{
    AccelerationQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    ClearLocked(queue);
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    AccelerationQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    // The copy is made before the lock is released, so the caller can walk it freely.
    return queue.events;
}

void GetLastAcceleration(float& x, float& y, float& z)
{
    AccelerationQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    x = queue.last[0];
    y = queue.last[1];
    z = queue.last[2];
}

void SetRawRotationRate(float x, float y, float z)
{
    g_Motion.rawRotationRate[0] = x;
    g_Motion.rawRotationRate[1] = y;
    g_Motion.rawRotationRate[2] = z;
}

void SetRotationRate(float x, float y, float z)
{
    g_Motion.rotationRate[0] = x;
    g_Motion.rotationRate[1] = y;
    g_Motion.rotationRate[2] = z;
}

void SetGravity(float x, float y, float z)
{
    g_Motion.gravity[0] = x;
    g_Motion.gravity[1] = y;
    g_Motion.gravity[2] = z;
}

void SetUserAcceleration(float x, float y, float z)
{
    g_Motion.userAcceleration[0] = x;
    g_Motion.userAcceleration[1] = y;
    g_Motion.userAcceleration[2] = z;
}

void SetAttitude(float x, float y, float z, float w)
{
    g_Motion.attitude[0] = x;
    g_Motion.attitude[1] = y;
    g_Motion.attitude[2] = z;
    g_Motion.attitude[3] = w;
}

const MotionReadings& GetMotionReadings()
{
    return g_Motion;
}

void SetLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                 float verticalAccuracy)
{
    g_Location = {timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void SetHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    // The values follow the field order of HeadingReading, where the timestamp is last; in
    // LocationReading it is first.
    g_Heading = {magneticHeading, trueHeading, x, y, z, timestamp};
}

const LocationReading& GetLocationReading()
{
    return g_Location;
}

const HeadingReading& GetHeadingReading()
{
    return g_Heading;
}

void ResetSensorReadings()
{
    {
        AccelerationQueue& queue = Queue();
        Mutex::AutoLock lock(queue.mutex);
        ClearLocked(queue);
        // Unlike AccelerationQueueClear this forgets the time too, so the next event gets a delta
        // of 0. The installed frame query stays.
        queue.lastTime = -1.0;
        queue.lastFrame = 0;
    }
    g_Motion = kMotionAtStart;
    g_Location = {};
    g_Heading = {};
}
