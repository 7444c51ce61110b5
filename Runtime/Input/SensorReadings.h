#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The latest readings of the device's sensors as the shell hands them over: the frame's queue of
// acceleration events, the motion readings, the location and the heading. The input interface
// that hands them to scripts reads them here. Only the acceleration queue may be fed from another
// thread (the accelerometer's); everything else is main-thread state.

struct AccelerationEvent
{
    float x, y, z;
    float timeDelta; // seconds since the previous event, 0 for the first
};

// The frame number the queue compares with (the touch table's publication counter): a new value
// means a new frame. Installed by the player before the sensors start; it is read on the sensor
// thread, so it must be safe to call there. Without one every event belongs to frame 0.
using AccelerationFrameQuery = uint32_t (*)();
void SetAccelerationFrameQuery(AccelerationFrameQuery query);

constexpr size_t kMaxAccelerationEvents = 120;

// Under the queue's lock: the first event of a new frame empties the queue first; an event past
// the 120th of a frame is dropped; the last reading and time follow every event.
void AccelerationQueueAdd(float x, float y, float z, double timestamp);
// Empties the queue and zeroes the last reading (the last time stays, so the next event's delta
// still counts from the previous one).
void AccelerationQueueClear();
// Copies of the queue and the last reading.
std::vector<AccelerationEvent> GetAccelerationEvents();
void GetLastAcceleration(float& x, float& y, float& z);

struct MotionReadings
{
    float rawRotationRate[3];
    float rotationRate[3];
    float gravity[3];
    float userAcceleration[3];
    float attitude[4]; // x, y, z, w
};

void SetRawRotationRate(float x, float y, float z);
void SetRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
const MotionReadings& GetMotionReadings();

struct LocationReading
{
    double timestamp; // seconds since 1970
    float latitude, longitude, altitude;
    float horizontalAccuracy, verticalAccuracy;
};

struct HeadingReading
{
    float magneticHeading, trueHeading;
    float x, y, z;
    double timestamp;
};

void SetLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                 float verticalAccuracy);
void SetHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);
const LocationReading& GetLocationReading();
const HeadingReading& GetHeadingReading();

// Every store back to its start (zeros, the identity attitude, an empty queue with no last time),
// for tests and a fresh start.
void ResetSensorReadings();
