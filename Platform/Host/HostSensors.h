#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The phone's motion sensors and location service on Linux. This machine has neither, so by
// default there is no motion manager and no location service; a recorded source (the headless
// script's sensor lines, or a test) stands in for both. Accelerometer samples are delivered on
// an operation queue of their own thread, as on the phone; everything else on the main thread.
namespace Mirel::Host
{

struct SensorVector
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct SensorQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct AccelerometerSample
{
    SensorVector acceleration; // in g
    double timestamp = 0.0;    // seconds of the host's event clock
};

struct DeviceMotion
{
    SensorQuaternion attitude;
    SensorVector rotationRate;
    SensorVector userAcceleration;
    SensorVector gravity;
};

// Runs the operations added to it one after another on a thread of its own.
class OperationQueue
{
public:
    OperationQueue();
    ~OperationQueue(); // runs what was added, then ends the thread
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    // Returns once every operation added before the call has run.
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Quit = false;
    std::thread m_Thread;
};

// The motion manager. Created only when a motion source exists (CreateMotionManager answers null
// otherwise). The latest gyroscope and device-motion readings are null until the recorded source
// gave one while the updates run.
class MotionManager
{
public:
    ~MotionManager();

    bool IsAccelerometerAvailable() const { return true; }
    bool IsGyroAvailable() const { return true; }
    bool IsDeviceMotionAvailable() const { return true; }

    double accelerometerUpdateInterval = 0.01;
    double gyroUpdateInterval = 0.01;
    double deviceMotionUpdateInterval = 0.01;

    using AccelerometerHandler = std::function<void(const AccelerometerSample&)>;
    void StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    void StartGyroUpdates() { m_GyroActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    bool IsGyroActive() const { return m_GyroActive; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }

    // Main thread.
    const SensorVector* GetGyroData() const;
    const DeviceMotion* GetDeviceMotion() const;

private:
    friend MotionManager* CreateMotionManager();
    friend void DeliverAccelerometerSample(double, double, double, double);
    friend void WaitForAccelerometerDelivery();
    MotionManager() = default;

    mutable std::mutex m_Mutex; // the handler and its queue, shared with the source's delivery
    OperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

// A new motion manager when a motion source exists, null otherwise. At most one lives at a time.
MotionManager* CreateMotionManager();

// --- The recorded source ---

// Switches the recorded motion source on or off (off by default). Off: no manager can be made.
void SetRecordedMotionSource(bool enabled);
bool HasRecordedMotionSource();
// An accelerometer sample: handed to the running manager's queue, on its thread.
void DeliverAccelerometerSample(double x, double y, double z, double timestamp);
// Returns once the running manager's queue has delivered every sample handed to it so far.
void WaitForAccelerometerDelivery();
// The latest readings the manager answers while its updates run.
void SetRecordedGyroRate(const SensorVector& rate);
void SetRecordedDeviceMotion(const DeviceMotion& motion);
// The recorded device motion so far (identity attitude and zeros before any).
DeviceMotion GetRecordedDeviceMotion();

// --- Location ---

struct Location
{
    double timestamp = 0.0; // seconds since 1970
    double latitude = 0.0, longitude = 0.0, altitude = 0.0;
    double horizontalAccuracy = 0.0, verticalAccuracy = 0.0;
};

struct Heading
{
    double magneticHeading = 0.0, trueHeading = 0.0;
    double x = 0.0, y = 0.0, z = 0.0; // raw magnetometer values
    double timestamp = 0.0;           // seconds since 1970
};

class LocationManager;

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void DidUpdateLocations(LocationManager*, const std::vector<Location>&) {}
    virtual void DidUpdateHeading(LocationManager*, const Heading&) {}
    virtual void DidFail(LocationManager*) {}
    virtual bool ShouldDisplayHeadingCalibration(LocationManager*) { return false; }
};

// A location manager hears the recorded location source while it updates.
class LocationManager
{
public:
    LocationManager() = default;
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    LocationManagerDelegate* delegate = nullptr;
    double desiredAccuracy = 1000.0; // metres
    double distanceFilter = 500.0;   // metres

    void StartUpdatingLocation();
    void StopUpdatingLocation();
    void StartUpdatingHeading();
    void StopUpdatingHeading();
    bool IsUpdatingLocation() const { return m_Location; }
    bool IsUpdatingHeading() const { return m_Heading; }

private:
    void Track();
    bool m_Location = false;
    bool m_Heading = false;
};

// Whether a location source exists (the recorded one): off by default.
void SetRecordedLocationSource(bool enabled);
bool HasRecordedLocationSource();
// Hands a reading to every manager that updates that kind; a failure to every updating manager.
void DeliverLocation(const Location& location);
void DeliverHeading(const Heading& heading);
void DeliverLocationFailure();
// Seconds since 1970 now, for the readings the recording gives.
double GetWallClockTime();

} // namespace Mirel::Host
