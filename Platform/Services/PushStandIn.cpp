#include "Platform/Services/PushStandIn.h"

#include "Platform/Services/ServiceJournal.h"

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

void PresentLocalNotification(std::string_view alertBody, std::function<void()> delivery)
{
    JournalCall("Push", "PresentLocalNotification", {{"alertBody", alertBody}});
    if (delivery)
        Queue(std::move(delivery));
}

void DeliverRemotePayload(std::string json)
{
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
