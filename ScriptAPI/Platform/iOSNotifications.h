#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.iOS.LocalNotification, RemoteNotification and NotificationServices: the phone's
// notifications as scripts see them. A LocalNotification owns one shell notification from its
// construction to its finaliser; a RemoteNotification is made by the native side around a received
// notification's record and reads it. Every member is one internal call, except the fire date,
// which crosses as seconds since 2001-01-01 00:00:00 UTC. Main thread.
namespace MirelEngine::iOS
{

// The repeat interval of a notification, as the shell's calendar-unit bits.
enum class CalendarUnit : int32_t
{
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};
MIREL_ENUM(CalendarUnit, "MirelEngine.iOS", "CalendarUnit")

// The calendar of a repeat, as the index into the shell's list of calendars.
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};
MIREL_ENUM(CalendarIdentifier, "MirelEngine.iOS", "CalendarIdentifier")

class LocalNotification final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalNotification, System::Object, "MirelEngine.iOS", "LocalNotification")

    // An empty shell notification (none when the platform has no local notifications: then reads
    // give 0, false or null and writes are ignored).
    LocalNotification() { s_InitWrapper(this); }

    // 2001-01-01 00:00:00 UTC in ticks, the origin of the fire date's seconds.
    static constexpr int64_t kReferenceTicks = 631139040000000000;

    // Read: the reference plus the seconds, truncated to ticks, of unspecified kind (so the
    // reference itself without a date). Written: the value as universal time (local or unspecified
    // counts as local), in seconds from the reference.
    System::DateTime get_fireDate();
    void set_fireDate(System::DateTime value);

    Ref<System::String> get_timeZone() { return s_GetTimeZone(this); }
    void set_timeZone(Ref<System::String> value) { s_SetTimeZone(this, value.Get()); }
    CalendarUnit get_repeatInterval() { return CalendarUnit(s_GetRepeatInterval(this)); }
    void set_repeatInterval(CalendarUnit value) { s_SetRepeatInterval(this, int32_t(value)); }
    CalendarIdentifier get_repeatCalendar() { return CalendarIdentifier(s_GetRepeatCalendar(this)); }
    void set_repeatCalendar(CalendarIdentifier value) { s_SetRepeatCalendar(this, int32_t(value)); }
    Ref<System::String> get_alertBody() { return s_GetAlertBody(this); }
    void set_alertBody(Ref<System::String> value) { s_SetAlertBody(this, value.Get()); }
    Ref<System::String> get_alertAction() { return s_GetAlertAction(this); }
    void set_alertAction(Ref<System::String> value) { s_SetAlertAction(this, value.Get()); }
    bool get_hasAction() { return s_GetHasAction(this) != 0; }
    void set_hasAction(bool value) { s_SetHasAction(this, value ? 1 : 0); }
    Ref<System::String> get_alertLaunchImage() { return s_GetAlertLaunchImage(this); }
    void set_alertLaunchImage(Ref<System::String> value) { s_SetAlertLaunchImage(this, value.Get()); }
    int32_t get_applicationIconBadgeNumber() { return s_GetBadge(this); }
    void set_applicationIconBadgeNumber(int32_t value) { s_SetBadge(this, value); }
    Ref<System::String> get_soundName() { return s_GetSoundName(this); }
    void set_soundName(Ref<System::String> value) { s_SetSoundName(this, value.Get()); }
    static Ref<System::String> get_defaultSoundName() { return s_GetDefaultSoundName(); }
    // A new Hashtable copied from the shell notification (null without user information); a key
    // that is not a string raises MirelException "Invalid key/value type.".
    Ref<System::Collections::IDictionary> get_userInfo();
    void set_userInfo(Ref<System::Collections::IDictionary> value);

    // Destroy, then always the base finaliser; an exception of the first is raised again after the
    // second.
    void Finalize() override;

    // The shell notification's holder; null after Destroy.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

private:
    double GetFireDate() { return s_GetFireDate(this); }
    void SetFireDate(double seconds) { s_SetFireDate(this, seconds); }
    void Destroy() { s_Destroy(this); }

    MIREL_BOUND_MEMBER(s_InitWrapper, void(System::Object*), "MirelEngine.iOS.LocalNotification::InitWrapper()");
    MIREL_BOUND_MEMBER(s_Destroy, void(System::Object*), "MirelEngine.iOS.LocalNotification::Destroy()");
    MIREL_BOUND_MEMBER(s_GetFireDate, double(System::Object*), "MirelEngine.iOS.LocalNotification::GetFireDate()");
    MIREL_BOUND_MEMBER(s_SetFireDate, void(System::Object*, double),
                       "MirelEngine.iOS.LocalNotification::SetFireDate(System.Double)");
    MIREL_BOUND_MEMBER(s_GetTimeZone, System::String*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_timeZone()");
    MIREL_BOUND_MEMBER(s_SetTimeZone, void(System::Object*, System::String*),
                       "MirelEngine.iOS.LocalNotification::set_timeZone(System.String)");
    MIREL_BOUND_MEMBER(s_GetRepeatInterval, int32_t(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_repeatInterval()");
    MIREL_BOUND_MEMBER(s_SetRepeatInterval, void(System::Object*, int32_t),
                       "MirelEngine.iOS.LocalNotification::set_repeatInterval(MirelEngine.iOS.CalendarUnit)");
    MIREL_BOUND_MEMBER(s_GetRepeatCalendar, int32_t(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_repeatCalendar()");
    MIREL_BOUND_MEMBER(s_SetRepeatCalendar, void(System::Object*, int32_t),
                       "MirelEngine.iOS.LocalNotification::set_repeatCalendar(MirelEngine.iOS.CalendarIdentifier)");
    MIREL_BOUND_MEMBER(s_GetAlertBody, System::String*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_alertBody()");
    MIREL_BOUND_MEMBER(s_SetAlertBody, void(System::Object*, System::String*),
                       "MirelEngine.iOS.LocalNotification::set_alertBody(System.String)");
    MIREL_BOUND_MEMBER(s_GetAlertAction, System::String*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_alertAction()");
    MIREL_BOUND_MEMBER(s_SetAlertAction, void(System::Object*, System::String*),
                       "MirelEngine.iOS.LocalNotification::set_alertAction(System.String)");
    MIREL_BOUND_MEMBER(s_GetHasAction, int32_t(System::Object*), "MirelEngine.iOS.LocalNotification::get_hasAction()");
    MIREL_BOUND_MEMBER(s_SetHasAction, void(System::Object*, int32_t),
                       "MirelEngine.iOS.LocalNotification::set_hasAction(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetAlertLaunchImage, System::String*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_alertLaunchImage()");
    MIREL_BOUND_MEMBER(s_SetAlertLaunchImage, void(System::Object*, System::String*),
                       "MirelEngine.iOS.LocalNotification::set_alertLaunchImage(System.String)");
    MIREL_BOUND_MEMBER(s_GetBadge, int32_t(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_applicationIconBadgeNumber()");
    MIREL_BOUND_MEMBER(s_SetBadge, void(System::Object*, int32_t),
                       "MirelEngine.iOS.LocalNotification::set_applicationIconBadgeNumber(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetSoundName, System::String*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_soundName()");
    MIREL_BOUND_MEMBER(s_SetSoundName, void(System::Object*, System::String*),
                       "MirelEngine.iOS.LocalNotification::set_soundName(System.String)");
    MIREL_BOUND_MEMBER(s_GetDefaultSoundName, System::String*(),
                       "MirelEngine.iOS.LocalNotification::get_defaultSoundName()");
    MIREL_BOUND_MEMBER(s_GetUserInfo, System::Object*(System::Object*),
                       "MirelEngine.iOS.LocalNotification::get_userInfo()");
    MIREL_BOUND_MEMBER(s_SetUserInfo, void(System::Object*, System::Object*),
                       "MirelEngine.iOS.LocalNotification::set_userInfo(System.Collections.IDictionary)");
};

// A received remote notification, read only; made by the native side, which stores its record in
// the first field.
class RemoteNotification final : public System::Object
{
    MIREL_CLASS(RemoteNotification, System::Object, "MirelEngine.iOS", "RemoteNotification")

    // Null when the notification has none.
    Ref<System::String> get_alertBody() { return s_GetAlertBody(this); }
    bool get_hasAction() { return s_GetHasAction(this) != 0; }
    int32_t get_applicationIconBadgeNumber() { return s_GetBadge(this); }
    Ref<System::String> get_soundName() { return s_GetSoundName(this); }
    // The payload's keys other than "aps", as a new Hashtable; null when there are none.
    Ref<System::Collections::IDictionary> get_userInfo();

    // Destroy, then always the base finaliser.
    void Finalize() override;

    // The native record; null after Destroy.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

private:
    void Destroy() { s_Destroy(this); }

    MIREL_BOUND_MEMBER(s_GetAlertBody, System::String*(System::Object*),
                       "MirelEngine.iOS.RemoteNotification::get_alertBody()");
    MIREL_BOUND_MEMBER(s_GetHasAction, int32_t(System::Object*), "MirelEngine.iOS.RemoteNotification::get_hasAction()");
    MIREL_BOUND_MEMBER(s_GetBadge, int32_t(System::Object*),
                       "MirelEngine.iOS.RemoteNotification::get_applicationIconBadgeNumber()");
    MIREL_BOUND_MEMBER(s_GetSoundName, System::String*(System::Object*),
                       "MirelEngine.iOS.RemoteNotification::get_soundName()");
    MIREL_BOUND_MEMBER(s_GetUserInfo, System::Object*(System::Object*),
                       "MirelEngine.iOS.RemoteNotification::get_userInfo()");
    MIREL_BOUND_MEMBER(s_Destroy, void(System::Object*), "MirelEngine.iOS.RemoteNotification::Destroy()");
};

class NotificationServices final : public System::Object
{
    MIREL_CLASS(NotificationServices, System::Object, "MirelEngine.iOS", "NotificationServices")

    // Hands the notification to the system at once; the notification keeps its shell object. A
    // null notification raises NullReferenceException.
    static void PresentLocalNotificationNow(Ref<LocalNotification> notification)
    {
        s_PresentLocalNotificationNow(notification.GetObject());
    }

    MIREL_BOUND_MEMBER(s_PresentLocalNotificationNow, void(System::Object*),
                       "MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow("
                       "MirelEngine.iOS.LocalNotification)");
};

} // namespace MirelEngine::iOS
