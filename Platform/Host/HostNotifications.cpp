/*
 * Keeps the process-wide state behind notifications: an availability flag, the zoneinfo root and
 * two replaceable receivers. Deliveries are direct calls, so an installed receiver has run by the
 * time they return, and nothing is queued for a later one. Zone names pass a character check and
 * then a file check before GetSystemTimeZoneName returns one; the "UTC" fallback needs neither.
 */
#include "Platform/Host/HostNotifications.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace Mirel::Host
{

const char* const kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

namespace
{
bool g_LocalNotificationsAvailable = true;
std::string g_ZoneInfoRoot = "/usr/share/zoneinfo";
std::function<void(const LocalNotification&)> g_Presenter;
std::function<void(const std::string&)> g_RemoteReceiver;
} // namespace

bool IsLocalNotificationClassAvailable()
{
    return g_LocalNotificationsAvailable;
}

void SetLocalNotificationClassAvailableForTesting(bool available)
{
    g_LocalNotificationsAvailable = available;
}

bool IsValidTimeZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '+' && c != '-' && c != '/')
            return false;
    }
    return true;
}

bool TimeZoneExists(std::string_view name)
{
    if (!IsValidTimeZoneName(name))
        return false;
    const std::string path = g_ZoneInfoRoot + "/" + std::string(name);
    struct stat info = {};
    // A directory such as "Europe" passes the name check but is no zone, hence the test for a
    // regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

const std::string& GetZoneInfoRoot()
{
    return g_ZoneInfoRoot;
}

void SetZoneInfoRootForTesting(std::string root)
{
    g_ZoneInfoRoot = root.empty() ? "/usr/share/zoneinfo" : std::move(root);
}

std::string GetSystemTimeZoneName()
{
    const char* tz = std::getenv("TZ");
    // POSIX allows a leading colon, so ":Europe/Paris" is looked up as "Europe/Paris".
    if (tz != nullptr && *tz == ':')
        ++tz;
    // A rule such as "CET-1CEST,M3.5.0" fails the name check at its comma, and the search moves on
    // to the file.
    if (tz != nullptr && TimeZoneExists(tz))
        return tz;
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && TimeZoneExists(line))
        return line;
    return "UTC";
}

const char* GetCurrentCalendarIdentifier()
{
    return "gregorian";
}

void PresentLocalNotificationNow(const LocalNotification& notification)
{
    // Calling an empty std::function would throw.
    if (g_Presenter)
        g_Presenter(notification);
}

void SetLocalNotificationPresenter(std::function<void(const LocalNotification&)> presenter)
{
    g_Presenter = std::move(presenter);
}

void DeliverRemotePayload(const std::string& json)
{
    if (g_RemoteReceiver)
        g_RemoteReceiver(json);
}

void SetRemotePayloadReceiver(std::function<void(const std::string&)> receiver)
{
    g_RemoteReceiver = std::move(receiver);
}

} // namespace Mirel::Host
