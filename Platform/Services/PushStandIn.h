#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The push-notification service's stand-in: nothing is sent or received over a network. A local
// notification presented at once, a remote payload (the headless script's "remote" line, or a
// test) and a registration for remote notifications are each answered a frame later, at the start
// of the next frame (AdvanceServiceFrame), through the sinks the player installs: the payload as
// its JSON text, the registration with a fixed device token. Every call is a line of the service
// journal; the token is journalled as "[redacted]". Calls from any thread; the sinks run on the
// main thread.
namespace Mirel::Services
{

// The fixed token a registration receives (32 bytes).
const std::vector<uint8_t>& GetStandInDeviceToken();

struct PushSinks
{
    std::function<void(const std::string& json)> remotePayload;
    std::function<void(const std::vector<uint8_t>& token)> deviceToken;
};
// Replaces the sinks (empty ones drop what arrives).
void SetPushSinks(PushSinks sinks);

// "Push.PresentLocalNotification(alertBody="...")": delivery runs next frame. A notification with a
// fire date (seconds since 1 January 2001, UTC) adds it as the system clock's UTC time,
// fireDate="2001-01-01T00:00:00Z" (whole seconds, rounded down; "out of range" outside the years
// 1 to 9999).
void PresentLocalNotification(std::string_view alertBody, std::function<void()> delivery);
void PresentLocalNotification(std::string_view alertBody, std::optional<double> fireDate,
                              std::function<void()> delivery);
// The UTC text of a fire date, as the journal writes it.
std::string FormatFireDate(double secondsSinceReferenceDate);
// "Push.ReceiveRemoteNotification(bytes="<n>")": the payload reaches the sink next frame.
void DeliverRemotePayload(std::string json);
// "Push.RegisterForRemoteNotifications()": the token reaches the sink next frame, journalled as
// "Push.DidRegisterForRemoteNotifications(token=[redacted])".
void RegisterForRemoteNotifications();

// Runs the deliveries queued before this frame (AdvanceServiceFrame calls it first).
void AdvancePushFrame();
size_t GetWaitingPushDeliveryCount();
// Drops the waiting deliveries and the sinks (shut-down, and between tests).
void ResetPushStandIn();

} // namespace Mirel::Services
