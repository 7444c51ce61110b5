/*
 * Plays recorded motion and location readings to managers through one shared g_Source.
 * Accelerometer samples cross threads: delivery copies the handler into an operation, and the
 * OperationQueue's thread runs it. Gyroscope and device-motion readings are polled instead, as
 * pointers into g_Source, and location delegates are called directly on the delivering thread.
 * Mutexes cover the queue's state and each motion manager's queue and handler, but not g_Source,
 * so its users must share one thread.
 */
#include "Platform/Host/HostSensors.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace Mirel::Host
{

// m_Thread is declared last in the class, so the mutex, conditions, deque and flags are built
// before Run can touch them.
OperationQueue::OperationQueue() : m_Thread([this] { Run(); }) {}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Set under the mutex, so Run cannot miss it between testing its condition and going to
        // sleep.
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_one();
}

// Waits for an idle moment, so operations added meanwhile prolong it. An operation must not call
// this on its own queue: m_Running stays true until that operation returns.
void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void OperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // Quitting does not cut the work short: with operations still queued the loop keeps taking
        // them, and returns only on an empty deque.
        m_Wake.wait(lock, [this] { return m_Quit || !m_Operations.empty(); });
        if (m_Operations.empty())
            return; // quit with nothing left
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        // Covers the time when the deque is already empty but its last operation is still
        // executing; without it a waiter would return too early.
        m_Running = true;
        // The operation runs unlocked, so it may add further operations itself.
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        if (m_Operations.empty())
            m_Idle.notify_all();
    }
}

namespace
{
struct RecordedSource
{
    bool motion = false;
    bool location = false;
    MotionManager* manager = nullptr;
    bool hasGyro = false;
    bool hasDeviceMotion = false;
    SensorVector gyro;
    DeviceMotion deviceMotion;
    std::vector<LocationManager*> locationManagers;
};
RecordedSource g_Source;
} // namespace

MotionManager* CreateMotionManager()
{
    // Null also when a manager already lives, even with the source on.
    if (!g_Source.motion || g_Source.manager != nullptr)
        return nullptr;
    g_Source.manager = new MotionManager;
    return g_Source.manager;
}

MotionManager::~MotionManager()
{
    // Comes first so that queued handler calls finish before the members go. A queue still
    // attached must therefore be alive here.
    StopAccelerometerUpdates();
    if (g_Source.manager == this)
        g_Source.manager = nullptr;
}

void MotionManager::StartAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue = queue;
    m_Handler = std::move(handler);
}

void MotionManager::StopAccelerometerUpdates()
{
    // The pointer is taken under the lock but waited on outside it: a queued handler may call
    // IsAccelerometerActive, which needs the same mutex. Calling this from the handler itself
    // would wait forever.
    OperationQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        queue = m_Queue;
        m_Queue = nullptr;
        m_Handler = nullptr;
    }
    // Samples already handed over still run; none is left once this returns.
    if (queue != nullptr)
        queue->WaitUntilAllOperationsAreFinished();
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue != nullptr;
}

const SensorVector* MotionManager::GetGyroData() const
{
    // The pointer leads into g_Source, so a later recorded rate shows through it.
    return m_GyroActive && g_Source.hasGyro ? &g_Source.gyro : nullptr;
}

const DeviceMotion* MotionManager::GetDeviceMotion() const
{
    return m_DeviceMotionActive && g_Source.hasDeviceMotion ? &g_Source.deviceMotion : nullptr;
}

void SetRecordedMotionSource(bool enabled)
{
    g_Source.motion = enabled;
    if (!enabled)
    {
        g_Source.hasGyro = g_Source.hasDeviceMotion = false;
        g_Source.gyro = {};
        g_Source.deviceMotion = {};
    }
}

bool HasRecordedMotionSource()
{
    return g_Source.motion;
}

void DeliverAccelerometerSample(double x, double y, double z, double timestamp)
{
    MotionManager* manager = g_Source.manager;
    if (manager == nullptr)
        return;
    // Held until the sample is queued, so a concurrent stop either finds it on the queue it waits
    // for, or has already cleared m_Queue and the sample is dropped.
    std::lock_guard<std::mutex> lock(manager->m_Mutex);
    if (manager->m_Queue == nullptr || !manager->m_Handler)
        return;
    const AccelerometerSample sample{{x, y, z}, timestamp};
    MotionManager::AccelerometerHandler handler = manager->m_Handler;
    manager->m_Queue->AddOperation([handler, sample] { handler(sample); });
}

void WaitForAccelerometerDelivery()
{
    MotionManager* manager = g_Source.manager;
    if (manager == nullptr)
        return;
    OperationQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(manager->m_Mutex);
        queue = manager->m_Queue;
    }
    if (queue != nullptr)
        queue->WaitUntilAllOperationsAreFinished();
}

void SetRecordedGyroRate(const SensorVector& rate)
{
    g_Source.gyro = rate;
    g_Source.hasGyro = true;
}

void SetRecordedDeviceMotion(const DeviceMotion& motion)
{
    g_Source.deviceMotion = motion;
    g_Source.hasDeviceMotion = true;
}

DeviceMotion GetRecordedDeviceMotion()
{
    return g_Source.deviceMotion;
}

LocationManager::~LocationManager()
{
    m_Location = m_Heading = false;
    Track();
}

// Erasing before appending keeps a manager in the list at most once, even when it updates both
// kinds. It also moves to the end: with A and B listed, starting A's heading gives B, A.
void LocationManager::Track()
{
    std::vector<LocationManager*>& managers = g_Source.locationManagers;
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    if (m_Location || m_Heading)
        managers.push_back(this);
}

void LocationManager::StartUpdatingLocation()
{
    m_Location = true;
    Track();
}

void LocationManager::StopUpdatingLocation()
{
    m_Location = false;
    Track();
}

void LocationManager::StartUpdatingHeading()
{
    m_Heading = true;
    Track();
}

void LocationManager::StopUpdatingHeading()
{
    m_Heading = false;
    Track();
}

void SetRecordedLocationSource(bool enabled)
{
    g_Source.location = enabled;
}

bool HasRecordedLocationSource()
{
    return g_Source.location;
}

namespace
{
template <class Call>
void ForEachLocationManager(Call call)
{
    // A delegate may stop or destroy managers while called: walk a copy, skip the gone.
    const std::vector<LocationManager*> managers = g_Source.locationManagers;
    for (LocationManager* manager : managers)
    {
        const std::vector<LocationManager*>& now = g_Source.locationManagers;
        // The address is looked up before it is dereferenced, since an earlier call may have
        // destroyed that manager. One started during the walk is not in the copy and waits for the
        // next delivery.
        if (std::find(now.begin(), now.end(), manager) != now.end() && manager->delegate != nullptr)
            call(manager);
    }
}
} // namespace

void DeliverLocation(const Location& location)
{
    if (!g_Source.location)
        return;
    ForEachLocationManager([&](LocationManager* manager) {
        // The list mixes both kinds of updates, so the flag is tested here, right before the call.
        if (manager->IsUpdatingLocation())
            manager->delegate->DidUpdateLocations(manager, {location});
    });
}

void DeliverHeading(const Heading& heading)
{
    if (!g_Source.location)
        return;
    ForEachLocationManager([&](LocationManager* manager) {
        if (manager->IsUpdatingHeading())
            manager->delegate->DidUpdateHeading(manager, heading);
    });
}

void DeliverLocationFailure()
{
    if (!g_Source.location)
        return;
    ForEachLocationManager([](LocationManager* manager) { manager->delegate->DidFail(manager); });
}

double GetWallClockTime()
{
    // Follows the system clock, so it can jump when that clock is set.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace Mirel::Host
