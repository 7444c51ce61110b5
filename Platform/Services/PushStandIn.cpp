/*
 * Queues closures that stand for push deliveries and runs them a frame later.
 * PresentLocalNotification, DeliverRemotePayload and RegisterForRemoteNotifications journal the
 * call and append to one list; AdvancePushFrame swaps that list out and runs it in order. The list
 * and the sinks share one mutex, which is released before a delivery or a sink runs, so either may
 * call back in here. Sinks are looked up at delivery, not when the call was made.
 */
#include "Platform/Services/PushStandIn.h"

#include "Platform/Services/ServiceJournal.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Mirel::Services
{
namespace
{

struct PushState
{
    std::mutex mutex;
    PushSinks sinks;
    std::vector<std::function<void()>> waiting;
};

PushState& GetState()
{
    static PushState state;
    return state;
}

void Queue(std::function<void()> delivery)
{
    PushState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.waiting.push_back(std::move(delivery));
}

// Returns a copy so that the caller can invoke a sink with the mutex free; it is not recursive,
// and a sink that registers again would otherwise lock it twice.
PushSinks CopySinks()
{
    PushState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.sinks;
}

} // namespace

const std::vector<uint8_t>& GetStandInDeviceToken()
{
    static const std::vector<uint8_t> token = [] {
        // Bytes run from 0xA0 to 0xBF.
        std::vector<uint8_t> bytes(32);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(0xA0 + i);
        return bytes;
    }();
    return token;
}

void SetPushSinks(PushSinks sinks)
{
    PushState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sinks = std::move(sinks);
}

// For example 90061.7 rounds down to 90061 seconds, a day, an hour, a minute and a second, giving
// "2001-01-02T01:01:01Z"; -0.5 becomes -1 and gives "2000-12-31T23:59:59Z".
std::string FormatFireDate(double secondsSinceReferenceDate)
{
    using namespace std::chrono;
    // Seconds of the system clock, whose range reaches far past the years a date text can show.
    constexpr sys_seconds kReferenceDate = sys_days(year(2001) / January / 1);
    constexpr sys_seconds kFirst = sys_days(year(1) / January / 1);
    constexpr sys_seconds kLast = sys_days(year(9999) / December / 31) + hours(24) - seconds(1);
    // Floor leaves NaN and the infinities as they are, so the isfinite test below still catches
    // them; converting such a value to int64_t would be undefined.
    const double whole = std::floor(secondsSinceReferenceDate);
    // Bounds compared as doubles, before anything becomes an integer.
    if (!std::isfinite(whole) || whole < double((kFirst - kReferenceDate).count()) ||
        whole > double((kLast - kReferenceDate).count()))
        return "out of range";
    const sys_seconds when = kReferenceDate + seconds(static_cast<int64_t>(whole));
    // Rounds towards the earlier day, so the time of day stays non-negative for dates before the
    // system clock's epoch too.
    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(when - day);
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return text;
}

void PresentLocalNotification(std::string_view alertBody, std::function<void()> delivery)
{
    PresentLocalNotification(alertBody, std::nullopt, std::move(delivery));
}

void PresentLocalNotification(std::string_view alertBody, std::optional<double> fireDate,
                              std::function<void()> delivery)
{
    if (fireDate.has_value())
    {
        const std::string when = FormatFireDate(*fireDate);
        JournalCall("Push", "PresentLocalNotification", {{"alertBody", alertBody}, {"fireDate", when}});
    }
    else
        JournalCall("Push", "PresentLocalNotification", {{"alertBody", alertBody}});
    // An empty delivery is journalled but not queued, as calling an empty std::function throws.
    if (delivery)
        Queue(std::move(delivery));
}

void DeliverRemotePayload(std::string json)
{
    // Measured before json is moved into the closure below.
    const std::string size = std::to_string(json.size());
    JournalCall("Push", "ReceiveRemoteNotification", {{"bytes", size}});
    Queue([json = std::move(json)] {
        const PushSinks sinks = CopySinks();
        if (sinks.remotePayload)
            sinks.remotePayload(json);
    });
}

void RegisterForRemoteNotifications()
{
    JournalCall("Push", "RegisterForRemoteNotifications", {});
    Queue([] {
        const std::vector<uint8_t>& token = GetStandInDeviceToken();
        const std::string text(token.begin(), token.end());
        JournalCall("Push", "DidRegisterForRemoteNotifications", {{"token", text, true}});
        const PushSinks sinks = CopySinks();
        if (sinks.deviceToken)
            sinks.deviceToken(token);
    });
}

void AdvancePushFrame()
{
    // The swap leaves the shared list empty, so work queued by a delivery lands there and cannot
    // grow or invalidate the batch being walked.
    std::vector<std::function<void()>> batch;
    {
        PushState& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        batch.swap(state.waiting);
    }
    // Outside the lock: a delivery may present or register again, for the frame after.
    for (const auto& delivery : batch)
        delivery();
}

size_t GetWaitingPushDeliveryCount()
{
    PushState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.waiting.size();
}

void ResetPushStandIn()
{
    PushState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.waiting.clear();
    state.sinks = PushSinks();
}

} // namespace Mirel::Services
