#pragma once

#include "Platform/Host/Device/PropertyList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The phone's notification objects on Linux: the local notification (what a game schedules or
// presents, and what the application delegate receives back), the time zones it names (the
// system's zoneinfo files, by IANA name) and calendars, and the two ways notifications arrive from
// outside the program: a local notification presented at once, and a remote payload (the headless
// script's "remote" line, as JSON). Whoever stands in for the notification service installs the
// receivers; until then both are dropped. Main thread.
namespace Mirel::Host
{

// A local notification; an absent text is nil on the phone.
struct LocalNotification
{
    std::optional<double> fireDate; // seconds since 1 January 2001
    std::optional<std::string> timeZone;
    int64_t repeatInterval = 0; // a calendar unit
    std::optional<std::string> repeatCalendar; // a calendar identifier
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    int64_t applicationIconBadgeNumber = 0;
    std::optional<PlistValue> userInfo;
};

extern const char* const kLocalNotificationDefaultSoundName;

// Whether the platform has local notifications (its class exists); a test can take it away.
bool IsLocalNotificationClassAvailable();
void SetLocalNotificationClassAvailableForTesting(bool available);

// A time zone's name comes from scripts: only IANA names are looked up, letters, digits and
// "_+-/" without ".." and not starting with '/', at most 255 bytes, and only as a file under the
// zoneinfo root ("/usr/share/zoneinfo", or what a test sets).
bool IsValidTimeZoneName(std::string_view name);
bool TimeZoneExists(std::string_view name);
const std::string& GetZoneInfoRoot();
void SetZoneInfoRootForTesting(std::string root);
// The zone the device is set to ("TZ", else the system's, else "UTC").
std::string GetSystemTimeZoneName();

// The calendar the device uses.
const char* GetCurrentCalendarIdentifier();

// Presents the notification at once: it goes to the installed presenter (the notification
// service's stand-in), which hands it back to the application delegate.
void PresentLocalNotificationNow(const LocalNotification& notification);
void SetLocalNotificationPresenter(std::function<void(const LocalNotification&)> presenter);

// A remote payload as JSON text, from the headless script or a test: to the installed receiver.
void DeliverRemotePayload(const std::string& json);
void SetRemotePayloadReceiver(std::function<void(const std::string&)> receiver);

} // namespace Mirel::Host
