#pragma once

// The engine's side of local and remote notifications, behind the scripts' notification classes:
// the local-notification handle and its properties, the stores the application delegate fills
// (received local notifications, parsed remote notifications, the device token and the
// registration error), and the conversions between property-list values and managed values
// (Hashtable, ArrayList, String, DateTime, boxed numbers). The scripts' internal calls call these
// entry points. Main thread.
#include "Runtime/Mono/ScriptingApi.h"

#include "Platform/Host/HostNotifications.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Calendars by index: 0 Gregorian ... 6 Japanese, and from system 4.0 7 Republic of China,
// 8 Persian, 9 Indian, 10 ISO 8601.
int32_t GetNotificationCalendarCount();
const char* GetNotificationCalendarIdentifier(int32_t index);
int32_t GetNotificationCalendarIndex(const char* identifier);

// A script's local notification: one platform notification object, or none when the platform has
// no local notifications (then every operation does nothing and answers 0 or null).
class LocalNotificationHandle
{
public:
    LocalNotificationHandle();

    bool IsValid() const { return m_Notification != nullptr; }
    const Mirel::Host::LocalNotification* Get() const { return m_Notification.get(); }

    double GetFireDate() const;
    void SetFireDate(double secondsSinceReferenceDate);
    // Null when there is no zone; a name that is no IANA zone under the zoneinfo root is reported
    // and leaves the zone unset.
    const char* GetTimeZone() const;
    void SetTimeZone(const char* name);
    int64_t GetRepeatInterval() const;
    void SetRepeatInterval(int64_t unit);
    int32_t GetRepeatCalendar() const;
    void SetRepeatCalendar(int32_t index);
    const char* GetAlertBody() const;
    void SetAlertBody(const char* text);
    const char* GetAlertAction() const;
    void SetAlertAction(const char* text);
    const char* GetAlertLaunchImage() const;
    void SetAlertLaunchImage(const char* text);
    const char* GetSoundName() const;
    void SetSoundName(const char* text);
    bool GetHasAction() const;
    void SetHasAction(bool hasAction);
    int64_t GetApplicationIconBadgeNumber() const;
    void SetApplicationIconBadgeNumber(int64_t number);
    // A Hashtable, or null when there is no user information.
    ManagedObject* GetUserInfo() const;
    // From a managed IDictionary (null clears it); raises "Invalid key/value type." for what
    // cannot be converted.
    void SetUserInfo(ManagedObject* dictionary);
    void PresentNow() const;

private:
    std::unique_ptr<Mirel::Host::LocalNotification> m_Notification;
};

const char* GetDefaultNotificationSoundName();

// A received remote notification, parsed from its payload.
struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badge = 0;
    std::string soundName;
    // The payload's keys other than "aps", made on first use.
    std::unique_ptr<Mirel::Host::PlistValue> userInfo;
};

RemoteNotificationRecord ParseRemoteNotification(const Mirel::Host::PlistValue& payload);
// The record's user information as a managed Hashtable (null when there is none).
ManagedObject* GetRemoteNotificationUserInfo(const RemoteNotificationRecord& record);

// The stores, filled by the application delegate (through the host interface).
void AddReceivedLocalNotification(const Mirel::Host::LocalNotification& notification);
void AddReceivedRemoteNotification(const Mirel::Host::PlistValue& payload);
void SetRemoteNotificationDeviceToken(const uint8_t* bytes, size_t length);
void SetRemoteNotificationRegistrationError(const char* description);
size_t GetReceivedLocalNotificationCount();
const Mirel::Host::LocalNotification* GetReceivedLocalNotification(size_t index);
size_t GetReceivedRemoteNotificationCount();
const RemoteNotificationRecord* GetReceivedRemoteNotification(size_t index);
void ClearReceivedLocalNotifications();
void ClearReceivedRemoteNotifications();
// Null before a token arrived.
const std::vector<uint8_t>* GetRemoteNotificationDeviceToken();
// Empty before a registration failed.
const std::string& GetRemoteNotificationRegistrationError();
// Forgets everything received (shut-down, and between tests).
void ResetNotificationStores();

// The conversions. Platform to managed: dictionaries become Hashtables (text keys only), arrays
// ArrayLists without the null elements, data ArrayLists of boxed bytes, dates DateTimes (ticks
// clamped to the DateTime range), numbers by their type code (unknown codes become null).
// Managed to platform: IDictionary, IList (a list of bytes becomes data), String, DateTime and the
// boxed Int32, Int64, Single, Double and Boolean. Anything else, a key that is no text, or nesting
// deeper than kMaxNotificationValueDepth raises MirelException "Invalid key/value type.".
constexpr int kMaxNotificationValueDepth = 64;
ManagedObject* PlistToManaged(const Mirel::Host::PlistValue& value);
Mirel::Host::PlistValue ManagedToPlist(ManagedObject* value);

// Asks the notification service for a device token (it arrives through the application delegate).
void RequestRemoteNotificationRegistration();

// The ticks of a date (seconds since 1 January 2001) and back.
int64_t NotificationDateToTicks(double secondsSinceReferenceDate);
double NotificationTicksToDate(int64_t ticks);
