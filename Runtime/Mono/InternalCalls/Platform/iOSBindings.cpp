/*
 * Forwards script calls to native code: device calls go to the host layer, advertisement releases
 * to a table of callbacks, and notification calls to the native object whose pointer sits in the
 * managed object's first field. Local and Remote fetch that object, and the notification getters,
 * setters and presentation go through one of them; the exception is the default sound name, which
 * belongs to no notification. A local notification needs InitWrapper before its other instance
 * calls, and Destroy ends its use. Scripts reach these functions by the names that
 * RegisteriOSBindings enters.
 */
#include "Runtime/Mono/InternalCalls/Platform/iOSBindings.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace
{
// Both callbacks start out null through the struct's defaults. Each release call tests its own
// pointer, so a table with just one of them filled in still works.
iOSAdvertServices s_AdvertServices;

// --- Device --------------------------------------------------------------------------------------

int32_t Device_get_generation()
{
    return Mirel::Host::GetDeviceGeneration();
}

// A missing file or a file system without extended attributes leaves the file as it is; scripts
// are told nothing either way. A path with a NUL in it names no file: cut there, it would name
// another one.
void Device_SetNoBackupFlag(ManagedString* path)
{
    // Tested before the conversion, so a null path never gets as far as the host call.
    if (ScriptingStringIsNull(&path))
        return;
    // The local string keeps its length beside its characters, which lets the search below find a
    // NUL that c_str() would hide. For example, "save", a NUL and "old" would otherwise set the
    // flag on the file "save".
    const std::string utf8 = ScriptingStringToUTF8(path);
    if (utf8.find('\0') != std::string::npos)
        return;
    // The flag is passed as a constant true: scripts can exclude a file from backup here, but have
    // no call that takes the exclusion back.
    Mirel::Host::SetNoBackupFlagForPath(utf8.c_str(), true);
}

// --- Advertisements ------------------------------------------------------------------------------

void ADBannerView_Native_DestroyBanner(void* view)
{
    // A null view is dropped here, so a callback is not called without an object to destroy.
    if (view != nullptr && s_AdvertServices.destroyBanner != nullptr)
        s_AdvertServices.destroyBanner(view);
}

void ADInterstitialAd_Native_DestroyInterstitial(void* interstitial)
{
    // Looks at its own callback, independently of the banner's.
    if (interstitial != nullptr && s_AdvertServices.destroyInterstitial != nullptr)
        s_AdvertServices.destroyInterstitial(interstitial);
}

// --- Texts ---------------------------------------------------------------------------------------

// A script's text for the notification: none for a null string, so that the property is cleared.
class OptionalText
{
public:
    // Null and empty stay distinct: a null string leaves m_Text without a value, while "" gives it
    // an empty text, for which Get returns a valid pointer to a terminator.
    explicit OptionalText(ManagedString* string)
    {
        if (!ScriptingStringIsNull(&string))
            m_Text = ScriptingStringToUTF8(string);
    }
    // The pointer belongs to this object and dies with it. As a C string it also ends at the first
    // NUL in the text.
    const char* Get() const { return m_Text.has_value() ? m_Text->c_str() : nullptr; }

private:
    std::optional<std::string> m_Text;
};

// --- Local notifications -------------------------------------------------------------------------

LocalNotificationHandle& Local(ManagedObject* self)
{
    // An empty holder raises inside GetPointerHolderNative, so the dereference is reached only
    // with a real handle. The reference points at what the managed object owns and must not be
    // kept beyond the call, since Destroy frees it.
    return *GetPointerHolderNative<LocalNotificationHandle>(&self, kPointerHolderReleasedMessage);
}

// Expects an object whose holder is still empty, because the field is set without reading its old
// value.
void LocalNotification_InitWrapper(ManagedObject* self)
{
    // Checked before the allocation, so a raise here leaves no handle behind. The message goes
    // through "%s" so that a percent sign in it would not be taken as a format.
    if (self == nullptr)
        RaiseNullReferenceException("%s", kPointerHolderReleasedMessage);
    // The type and memory label have to stay the same as in LocalNotification_Destroy, which frees
    // this allocation.
    SetPointerHolderField(self, MIREL_NEW(LocalNotificationHandle, kMemDefault));
}

// Called directly and by the managed finaliser; a second call finds the field clear.
void LocalNotification_Destroy(ManagedObject* self)
{
    ReleasePointerHolderNative<LocalNotificationHandle>(self, kMemDefault);
}

// The value is a double in seconds: 86400.0, one day after the reference date, is 2 January 2001,
// 00:00 UTC.
double LocalNotification_GetFireDate(ManagedObject* self)
{
    return Local(self).GetFireDate();
}
void LocalNotification_SetFireDate(ManagedObject* self, double secondsSinceReferenceDate)
{
    Local(self).SetFireDate(secondsSinceReferenceDate);
}

ManagedString* LocalNotification_get_timeZone(ManagedObject* self)
{
    return ScriptingStringFromCString(Local(self).GetTimeZone());
}
void LocalNotification_set_timeZone(ManagedObject* self, ManagedString* value)
{
    // Looked up in a statement of its own, so that a released notification raises before the
    // OptionalText is built and no converted text is alive at that moment.
    LocalNotificationHandle& notification = Local(self);
    // The temporary lives until the end of this statement, so the pointer is good for the length
    // of the setter call and no longer. A null value arrives as nullptr and clears the zone.
    notification.SetTimeZone(OptionalText(value).Get());
}

int32_t LocalNotification_get_repeatInterval(ManagedObject* self)
{
    // The cast gives the 32-bit integer this call's signature declares, whatever type the handle
    // uses for the interval.
    return static_cast<int32_t>(Local(self).GetRepeatInterval());
}
void LocalNotification_set_repeatInterval(ManagedObject* self, int32_t unit)
{
    // The unit is handed on as the script gave it; no range is checked at this level.
    Local(self).SetRepeatInterval(unit);
}

int32_t LocalNotification_get_repeatCalendar(ManagedObject* self)
{
    return Local(self).GetRepeatCalendar();
}
// An index past the calendar list leaves the calendar as it is.
void LocalNotification_set_repeatCalendar(ManagedObject* self, int32_t index)
{
    Local(self).SetRepeatCalendar(index);
}

// Makes the getter and setter of one text property. The first argument forms the function names
// and the second the handle's methods: (alertBody, AlertBody) yields
// LocalNotification_get_alertBody, which calls GetAlertBody, and LocalNotification_set_alertBody,
// which calls SetAlertBody. The setter follows the same steps as set_timeZone. Since the names are
// pasted together, a text search for one of them finds just its registration. A further property
// needs a line below and two registrations.
#define MIREL_LOCAL_NOTIFICATION_TEXT(property, Name)                                                                  \
    ManagedString* LocalNotification_get_##property(ManagedObject* self)                                               \
    {                                                                                                                  \
        return ScriptingStringFromCString(Local(self).Get##Name());                                                    \
    }                                                                                                                  \
    void LocalNotification_set_##property(ManagedObject* self, ManagedString* value)                                   \
    {                                                                                                                  \
        LocalNotificationHandle& notification = Local(self);                                                           \
        notification.Set##Name(OptionalText(value).Get());                                                             \
    }
MIREL_LOCAL_NOTIFICATION_TEXT(alertBody, AlertBody)
MIREL_LOCAL_NOTIFICATION_TEXT(alertAction, AlertAction)
MIREL_LOCAL_NOTIFICATION_TEXT(alertLaunchImage, AlertLaunchImage)
MIREL_LOCAL_NOTIFICATION_TEXT(soundName, SoundName)
#undef MIREL_LOCAL_NOTIFICATION_TEXT

int32_t LocalNotification_get_hasAction(ManagedObject* self)
{
    // Booleans cross as 32-bit integers, hence the conversion here and the reverse one in the
    // setter.
    return BoolToScriptingBool(Local(self).GetHasAction());
}
void LocalNotification_set_hasAction(ManagedObject* self, int32_t value)
{
    Local(self).SetHasAction(ScriptingBoolToBool(value));
}

int32_t LocalNotification_get_applicationIconBadgeNumber(ManagedObject* self)
{
    return static_cast<int32_t>(Local(self).GetApplicationIconBadgeNumber());
}
void LocalNotification_set_applicationIconBadgeNumber(ManagedObject* self, int32_t value)
{
    Local(self).SetApplicationIconBadgeNumber(value);
}

// Static on the managed side: it takes no object, so it works before any notification has been
// made.
ManagedString* LocalNotification_get_defaultSoundName()
{
    return ScriptingStringFromCString(GetDefaultNotificationSoundName());
}

ManagedObject* LocalNotification_get_userInfo(ManagedObject* self)
{
    return Local(self).GetUserInfo();
}
// Converted whole before it replaces the old user information: a key that is no string raises
// "Invalid key/value type." and leaves the notification as it was.
void LocalNotification_set_userInfo(ManagedObject* self, ManagedObject* dictionary)
{
    Local(self).SetUserInfo(dictionary);
}

// --- Remote notifications ------------------------------------------------------------------------

const RemoteNotificationRecord& Remote(ManagedObject* self)
{
    // Handed out as const, because scripts only read a received notification: this group has
    // getters and a Destroy, but no setters.
    return *GetPointerHolderNative<RemoteNotificationRecord>(&self, kPointerHolderReleasedMessage);
}

ManagedString* RemoteNotification_get_alertBody(ManagedObject* self)
{
    const RemoteNotificationRecord& record = Remote(self);
    // An absent alert is stored as an empty text and reported as null, so scripts cannot tell an
    // empty alert from a missing one.
    return record.alertBody.empty() ? nullptr : ScriptingStringFromText(record.alertBody);
}

int32_t RemoteNotification_get_hasAction(ManagedObject* self)
{
    return BoolToScriptingBool(Remote(self).hasAction);
}

int32_t RemoteNotification_get_applicationIconBadgeNumber(ManagedObject* self)
{
    return Remote(self).badge;
}

ManagedString* RemoteNotification_get_soundName(ManagedObject* self)
{
    const RemoteNotificationRecord& record = Remote(self);
    // Follows the rule of the alert body: an empty name becomes null.
    return record.soundName.empty() ? nullptr : ScriptingStringFromText(record.soundName);
}

ManagedObject* RemoteNotification_get_userInfo(ManagedObject* self)
{
    return GetRemoteNotificationUserInfo(Remote(self));
}

void RemoteNotification_Destroy(ManagedObject* self)
{
    // The type argument must name what this class's field holds, a record and not a
    // LocalNotificationHandle.
    ReleasePointerHolderNative<RemoteNotificationRecord>(self, kMemDefault);
}

// --- Presenting ----------------------------------------------------------------------------------

void NotificationServices_PresentLocalNotificationNow(ManagedObject* notification)
{
    // Two checks run in order: RaiseIfNullArgument deals with a null argument, then Local raises
    // if the object is there but its holder is empty.
    Local(RaiseIfNullArgument(notification)).PresentNow();
}
} // namespace

// Replaces both callbacks at once by copying the table, so the caller's struct need not outlive
// the call. Passing a default-made table turns the releases back into calls that do nothing.
void SetiOSAdvertServices(const iOSAdvertServices& services)
{
    s_AdvertServices = services;
}

// Each name is the managed namespace, class and method as text, so renaming either side means
// changing the string too. Functions for instance methods take the managed object as their first
// parameter; those for static methods take just the declared arguments.
void RegisteriOSBindings()
{
    RegisterInternalCall("MirelEngine.iOS.Device::get_generation", &Device_get_generation);
    RegisterInternalCall("MirelEngine.iOS.Device::SetNoBackupFlag", &Device_SetNoBackupFlag);

    RegisterInternalCall("MirelEngine.iOS.ADBannerView::Native_DestroyBanner", &ADBannerView_Native_DestroyBanner);
    RegisterInternalCall("MirelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial",
                         &ADInterstitialAd_Native_DestroyInterstitial);

    RegisterInternalCall("MirelEngine.iOS.LocalNotification::InitWrapper", &LocalNotification_InitWrapper);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::Destroy", &LocalNotification_Destroy);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::GetFireDate", &LocalNotification_GetFireDate);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::SetFireDate", &LocalNotification_SetFireDate);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_timeZone", &LocalNotification_get_timeZone);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_timeZone", &LocalNotification_set_timeZone);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_repeatInterval",
                         &LocalNotification_get_repeatInterval);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_repeatInterval",
                         &LocalNotification_set_repeatInterval);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_repeatCalendar",
                         &LocalNotification_get_repeatCalendar);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_repeatCalendar",
                         &LocalNotification_set_repeatCalendar);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_alertBody", &LocalNotification_get_alertBody);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_alertBody", &LocalNotification_set_alertBody);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_alertAction", &LocalNotification_get_alertAction);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_alertAction", &LocalNotification_set_alertAction);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_hasAction", &LocalNotification_get_hasAction);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_hasAction", &LocalNotification_set_hasAction);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_alertLaunchImage",
                         &LocalNotification_get_alertLaunchImage);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_alertLaunchImage",
                         &LocalNotification_set_alertLaunchImage);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_applicationIconBadgeNumber",
                         &LocalNotification_get_applicationIconBadgeNumber);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_applicationIconBadgeNumber",
                         &LocalNotification_set_applicationIconBadgeNumber);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_soundName", &LocalNotification_get_soundName);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_soundName", &LocalNotification_set_soundName);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_defaultSoundName",
                         &LocalNotification_get_defaultSoundName);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::get_userInfo", &LocalNotification_get_userInfo);
    RegisterInternalCall("MirelEngine.iOS.LocalNotification::set_userInfo", &LocalNotification_set_userInfo);

    // There is no InitWrapper in this group: the record is put into the holder by the native code
    // that creates the managed notification.
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::get_alertBody", &RemoteNotification_get_alertBody);
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::get_hasAction", &RemoteNotification_get_hasAction);
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::get_applicationIconBadgeNumber",
                         &RemoteNotification_get_applicationIconBadgeNumber);
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::get_soundName", &RemoteNotification_get_soundName);
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::get_userInfo", &RemoteNotification_get_userInfo);
    RegisterInternalCall("MirelEngine.iOS.RemoteNotification::Destroy", &RemoteNotification_Destroy);

    // A static method, so the notification is an ordinary argument, which is why it gets the
    // null-argument check that the instance calls lack.
    RegisterInternalCall("MirelEngine.iOS.NotificationServices::PresentLocalNotificationNow",
                         &NotificationServices_PresentLocalNotificationNow);
}
