#include "ScriptAPI/Platform/iOSNotifications.h"

#include <cmath>

namespace MirelEngine::iOS
{

// The native side reads and writes the holder right after the object header.
static_assert(offsetof(LocalNotification, m_Ptr) == 16);
static_assert(offsetof(RemoteNotification, m_Ptr) == 16);

System::DateTime LocalNotification::get_fireDate()
{
    const double ticks = GetFireDate() * double(System::DateTime::kTicksPerSecond);
    // The seconds come from the system: a value past the range of dates is clamped by the date,
    // and one that is not a number reads as no date.
    if (std::isnan(ticks))
        return System::DateTime();
    const double clamped = std::fmax(std::fmin(ticks, double(System::DateTime::kMaxTicks)), -double(kReferenceTicks));
    return System::DateTime(kReferenceTicks + int64_t(std::trunc(clamped)), System::DateTimeKind::Unspecified);
}

void LocalNotification::set_fireDate(System::DateTime value)
{
    const int64_t ticks = value.ToUniversalTime().get_Ticks();
    SetFireDate(double(ticks - kReferenceTicks) / double(System::DateTime::kTicksPerSecond));
}

Ref<System::Collections::IDictionary> LocalNotification::get_userInfo()
{
    return Ref<System::Collections::IDictionary>::FromObject(s_GetUserInfo(this));
}

void LocalNotification::set_userInfo(Ref<System::Collections::IDictionary> value)
{
    s_SetUserInfo(this, value.GetObject());
}

void LocalNotification::Finalize()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

Ref<System::Collections::IDictionary> RemoteNotification::get_userInfo()
{
    return Ref<System::Collections::IDictionary>::FromObject(s_GetUserInfo(this));
}

void RemoteNotification::Finalize()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

} // namespace MirelEngine::iOS
