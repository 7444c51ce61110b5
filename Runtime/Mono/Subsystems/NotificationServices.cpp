#include "Runtime/Mono/Subsystems/NotificationServices.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/Services/PushStandIn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace SR = Mirel::ScriptRuntime;
using Mirel::Host::LocalNotification;
using Mirel::Host::PlistValue;

namespace
{

// The reported system version (10.0) has every calendar of 4.0 and later.
const char* const kCalendarIdentifiers[] = {"gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
                                            "japanese",  "roc",      "persian", "indian", "iso8601"};
constexpr int32_t kCalendarCount = static_cast<int32_t>(sizeof(kCalendarIdentifiers) / sizeof(kCalendarIdentifiers[0]));

// 0001-01-01 to 2001-01-01 in ticks.
constexpr int64_t kReferenceDateTicks = 631139040000000000;
constexpr const char* kInvalidType = "Invalid key/value type.";

struct NotificationStores
{
    std::vector<LocalNotification> local;
    std::vector<RemoteNotificationRecord> remote;
    std::unique_ptr<std::vector<uint8_t>> deviceToken;
    std::string registrationError;
};
NotificationStores g_Stores;

const char* OptionalText(const std::optional<std::string>& text)
{
    return text.has_value() ? text->c_str() : nullptr;
}

void SetOptionalText(std::optional<std::string>& field, const char* text)
{
    if (text == nullptr)
        field.reset();
    else
        field = text;
}

[[noreturn]] void RaiseInvalidType()
{
    RaiseMirelException("%s", kInvalidType);
}

// --- Platform to managed -----------------------------------------------------------------------

ManagedObject* ToManaged(const PlistValue& value, int depth)
{
    if (depth > kMaxNotificationValueDepth)
        RaiseInvalidType();
    switch (value.kind)
    {
    case PlistValue::Dictionary:
    {
        SR::Ref<System::Collections::Hashtable> table(System::Collections::Hashtable::New());
        for (const auto& [key, entry] : value.entries)
        {
            if (key.kind != PlistValue::String)
                RaiseInvalidType();
            SR::Ref<System::Object> converted(ToManaged(entry, depth + 1));
            if (converted.IsNull())
                continue;
            SR::Ref<System::Object> text(ScriptingStringNewWithLength(key.text.data(), key.text.size()));
            table->Add(text, converted);
        }
        return table.Get();
    }
    case PlistValue::Array:
    {
        SR::Ref<System::Collections::ArrayList> list(System::Collections::ArrayList::New());
        for (const PlistValue& element : value.elements)
        {
            SR::Ref<System::Object> converted(ToManaged(element, depth + 1));
            if (!converted.IsNull())
                list->Add(converted);
        }
        return list.Get();
    }
    case PlistValue::String: return ScriptingStringNewWithLength(value.text.data(), value.text.size());
    case PlistValue::Data:
    {
        SR::Ref<System::Collections::ArrayList> list(System::Collections::ArrayList::New());
        for (uint8_t byte : value.bytes)
            list->Add(SR::Box(byte));
        return list.Get();
    }
    case PlistValue::Date:
        return SR::Box(System::DateTime(NotificationDateToTicks(value.seconds), System::DateTimeKind::Utc)).Get();
    case PlistValue::Number:
    {
        if (value.numberType.size() != 1)
            return nullptr;
        switch (value.numberType[0])
        {
        case 'c': return SR::Box(value.integer != 0).Get();
        case 'd': return SR::Box(value.real).Get();
        case 'f': return SR::Box(static_cast<float>(value.real)).Get();
        case 'i':
        {
            const int64_t clamped = std::clamp<int64_t>(value.integer, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max());
            return SR::Box(static_cast<int32_t>(clamped)).Get();
        }
        case 'q': return SR::Box(value.integer).Get();
        default: return nullptr;
        }
    }
    case PlistValue::Null: break;
    }
    RaiseInvalidType();
}

// --- Managed to platform -----------------------------------------------------------------------

// Calls a method found by name (or its explicit interface name) with the arguments; a managed
// exception of the call is raised on.
ManagedObject* CallByName(ManagedObject* target, const char* name, const char* explicitName, int argumentCount,
                          void** arguments)
{
    RuntimeClass* klass = ScriptingObjectGetClass(target);
    MethodRecord* method = FindMethodByName(klass, name, argumentCount, kFindMethodInstanceOnly);
    if (method == nullptr && explicitName != nullptr)
        method = FindMethodByName(klass, explicitName, argumentCount, kFindMethodInstanceOnly);
    if (method == nullptr)
        RaiseInvalidType();
    ManagedObject* exception = nullptr;
    ManagedObject* result = ScriptingInvokeMethod(method, target, arguments, &exception);
    if (exception != nullptr)
        RaiseManagedExceptionObject(exception);
    return result;
}

template <class T>
bool IsBoxed(RuntimeClass* klass)
{
    return klass == SR::ResolveClass<T>();
}

template <class T>
T Unboxed(ManagedObject* boxed)
{
    T value{};
    std::memcpy(&value, ScriptingObjectUnbox(boxed), sizeof(T));
    return value;
}

int32_t UnboxedInt(ManagedObject* boxed)
{
    if (boxed == nullptr || !IsBoxed<int32_t>(ScriptingObjectGetClass(boxed)))
        RaiseInvalidType();
    return Unboxed<int32_t>(boxed);
}

PlistValue ToPlatform(ManagedObject* value, int depth, bool& isNil);

PlistValue DictionaryToPlatform(ManagedObject* dictionary, int depth)
{
    PlistValue result = PlistValue::MakeDictionary();
    SR::Ref<System::Object> enumerator(CallByName(dictionary, "GetEnumerator", nullptr, 0, nullptr));
    if (enumerator.IsNull())
        RaiseInvalidType();
    for (;;)
    {
        ManagedObject* more = CallByName(enumerator.Get(), "MoveNext", "System.Collections.IEnumerator.MoveNext", 0, nullptr);
        if (more == nullptr || !IsBoxed<bool>(ScriptingObjectGetClass(more)))
            RaiseInvalidType();
        if (!Unboxed<bool>(more))
            break;
        SR::Ref<System::Object> key(
            CallByName(enumerator.Get(), "get_Key", "System.Collections.IDictionaryEnumerator.get_Key", 0, nullptr));
        if (key.IsNull() || ScriptingObjectGetClass(key.Get()) != SR::ResolveClass<SR::Ref<System::String>>())
            RaiseInvalidType();
        SR::Ref<System::Object> entry(
            CallByName(enumerator.Get(), "get_Value", "System.Collections.IDictionaryEnumerator.get_Value", 0, nullptr));
        bool nil = false;
        PlistValue converted = ToPlatform(entry.Get(), depth + 1, nil);
        if (nil)
            continue;
        result.entries.emplace_back(PlistValue::MakeString(ScriptingStringToUTF8(static_cast<ManagedString*>(key.Get()))),
                                    std::move(converted));
    }
    return result;
}

PlistValue ListToPlatform(ManagedObject* list, int depth)
{
    const int32_t count =
        UnboxedInt(CallByName(list, "get_Count", "System.Collections.Generic.ICollection`1.get_Count", 0, nullptr));
    auto item = [&](int32_t index) {
        void* arguments[] = {&index};
        return SR::Ref<System::Object>(
            CallByName(list, "get_Item", "System.Collections.Generic.IList`1.get_Item", 1, arguments));
    };
    if (count > 0)
    {
        SR::Ref<System::Object> first = item(0);
        if (!first.IsNull() && IsBoxed<uint8_t>(ScriptingObjectGetClass(first.Get())))
        {
            // A list of bytes is data of its count: the enumeration fills it and never writes past
            // the count, however many elements the enumerator gives.
            std::vector<uint8_t> bytes(static_cast<size_t>(count));
            size_t written = 0;
            SR::Ref<System::Object> enumerator(CallByName(list, "GetEnumerator", nullptr, 0, nullptr));
            if (enumerator.IsNull())
                RaiseInvalidType();
            while (written < bytes.size())
            {
                ManagedObject* more =
                    CallByName(enumerator.Get(), "MoveNext", "System.Collections.IEnumerator.MoveNext", 0, nullptr);
                if (more == nullptr || !IsBoxed<bool>(ScriptingObjectGetClass(more)) || !Unboxed<bool>(more))
                    break;
                ManagedObject* element =
                    CallByName(enumerator.Get(), "get_Current", "System.Collections.IEnumerator.get_Current", 0, nullptr);
                if (element == nullptr || !IsBoxed<uint8_t>(ScriptingObjectGetClass(element)))
                    RaiseInvalidType();
                bytes[written++] = Unboxed<uint8_t>(element);
            }
            return PlistValue::MakeData(std::move(bytes));
        }
    }
    PlistValue array = PlistValue::MakeArray();
    for (int32_t i = 0; i < count; ++i)
    {
        SR::Ref<System::Object> element = item(i);
        bool nil = false;
        PlistValue converted = ToPlatform(element.Get(), depth + 1, nil);
        if (!nil)
            array.elements.push_back(std::move(converted));
    }
    return array;
}

PlistValue ToPlatform(ManagedObject* value, int depth, bool& isNil)
{
    isNil = false;
    if (depth > kMaxNotificationValueDepth)
        RaiseInvalidType();
    if (value == nullptr)
        RaiseInvalidType();
    RuntimeClass* klass = ScriptingObjectGetClass(value);
    if (ScriptingClassIsSubclassOf(klass, System::Collections::IDictionary::StaticClass()))
        return DictionaryToPlatform(value, depth);
    if (ScriptingClassIsSubclassOf(klass, System::Collections::IList::StaticClass()))
        return ListToPlatform(value, depth);
    if (klass == SR::ResolveClass<SR::Ref<System::String>>())
        return PlistValue::MakeString(ScriptingStringToUTF8(static_cast<ManagedString*>(value)));
    if (IsBoxed<System::DateTime>(klass))
    {
        const int64_t ticks = Unboxed<System::DateTime>(value).ToUniversalTime().get_Ticks();
        return PlistValue::MakeDate(NotificationTicksToDate(ticks));
    }
    if (IsBoxed<int32_t>(klass))
        return PlistValue::MakeInt(Unboxed<int32_t>(value));
    if (IsBoxed<int64_t>(klass))
        return PlistValue::MakeInt64(Unboxed<int64_t>(value));
    if (IsBoxed<float>(klass))
        return PlistValue::MakeFloat(Unboxed<float>(value));
    if (IsBoxed<double>(klass))
        return PlistValue::MakeDouble(Unboxed<double>(value));
    if (IsBoxed<bool>(klass))
        return PlistValue::MakeBool(Unboxed<bool>(value));
    RaiseInvalidType();
}

bool GetBool(const PlistValue& value)
{
    if (value.kind == PlistValue::Number)
        return value.numberType == "f" || value.numberType == "d" ? value.real != 0.0 : value.integer != 0;
    if (value.kind == PlistValue::String)
    {
        // As a text's boolValue: the first non-blank is Y, y, T, t or a digit 1 to 9.
        const size_t start = value.text.find_first_not_of(" \t\n");
        if (start == std::string::npos)
            return false;
        const char c = value.text[start];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int32_t GetInt(const PlistValue& value)
{
    int64_t number = 0;
    if (value.kind == PlistValue::Number)
    {
        if (value.numberType == "f" || value.numberType == "d")
        {
            if (!std::isfinite(value.real))
                return 0;
            number = static_cast<int64_t>(std::clamp(value.real, -2147483648.0, 2147483647.0));
        }
        else
            number = value.integer;
    }
    else if (value.kind == PlistValue::String)
        number = std::strtoll(value.text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t GetNotificationCalendarCount()
{
    return kCalendarCount;
}

const char* GetNotificationCalendarIdentifier(int32_t index)
{
    return index >= 0 && index < kCalendarCount ? kCalendarIdentifiers[index] : nullptr;
}

int32_t GetNotificationCalendarIndex(const char* identifier)
{
    for (int32_t i = 0; identifier != nullptr && i < kCalendarCount; ++i)
        if (std::strcmp(kCalendarIdentifiers[i], identifier) == 0)
            return i;
    return -1;
}

int64_t NotificationDateToTicks(double seconds)
{
    // The product is clamped to the ticks a DateTime holds before it becomes an integer.
    const double minimum = -static_cast<double>(kReferenceDateTicks);
    const double maximum = static_cast<double>(System::DateTime::kMaxTicks - kReferenceDateTicks);
    const double scaled = seconds * 10000000.0;
    if (std::isnan(scaled))
        return kReferenceDateTicks;
    if (scaled <= minimum)
        return 0;
    if (scaled >= maximum)
        return System::DateTime::kMaxTicks;
    // The bounds are doubles, one tick from the integers they stand for.
    return std::clamp<int64_t>(static_cast<int64_t>(scaled) + kReferenceDateTicks, 0, System::DateTime::kMaxTicks);
}

double NotificationTicksToDate(int64_t ticks)
{
    return static_cast<double>(ticks - kReferenceDateTicks) / 10000000.0;
}

ManagedObject* PlistToManaged(const PlistValue& value)
{
    return ToManaged(value, 0);
}

PlistValue ManagedToPlist(ManagedObject* value)
{
    bool nil = false;
    return ToPlatform(value, 0, nil);
}

// --- Local notification handle -----------------------------------------------------------------

LocalNotificationHandle::LocalNotificationHandle()
{
    if (Mirel::Host::IsLocalNotificationClassAvailable())
        m_Notification = std::make_unique<LocalNotification>();
}

double LocalNotificationHandle::GetFireDate() const
{
    return m_Notification != nullptr && m_Notification->fireDate.has_value() ? *m_Notification->fireDate : 0.0;
}

void LocalNotificationHandle::SetFireDate(double seconds)
{
    if (m_Notification != nullptr)
        m_Notification->fireDate = seconds;
}

const char* LocalNotificationHandle::GetTimeZone() const
{
    return m_Notification != nullptr ? OptionalText(m_Notification->timeZone) : nullptr;
}

void LocalNotificationHandle::SetTimeZone(const char* name)
{
    if (m_Notification == nullptr)
        return;
    if (name == nullptr)
    {
        m_Notification->timeZone.reset();
        return;
    }
    // The name is a script's text: only an IANA zone under the zoneinfo root is looked up.
    if (!Mirel::Host::TimeZoneExists(name))
    {
        MIREL_LOG_ERROR("Unknown time zone \"%.64s\": the notification keeps no time zone", name);
        m_Notification->timeZone.reset();
        return;
    }
    m_Notification->timeZone = name;
}

int64_t LocalNotificationHandle::GetRepeatInterval() const
{
    return m_Notification != nullptr ? m_Notification->repeatInterval : 0;
}

void LocalNotificationHandle::SetRepeatInterval(int64_t unit)
{
    if (m_Notification != nullptr)
        m_Notification->repeatInterval = unit;
}

int32_t LocalNotificationHandle::GetRepeatCalendar() const
{
    if (m_Notification == nullptr)
        return 0;
    const int32_t index = GetNotificationCalendarIndex(m_Notification->repeatCalendar.has_value()
                                                           ? m_Notification->repeatCalendar->c_str()
                                                           : Mirel::Host::GetCurrentCalendarIdentifier());
    return index < 0 ? 0 : index;
}

void LocalNotificationHandle::SetRepeatCalendar(int32_t index)
{
    if (m_Notification != nullptr && index >= 0 && index < kCalendarCount)
        m_Notification->repeatCalendar = kCalendarIdentifiers[index];
}

#define MIREL_NOTIFICATION_TEXT(Name, field)                                                                           \
    const char* LocalNotificationHandle::Get##Name() const                                                            \
    {                                                                                                                  \
        return m_Notification != nullptr ? OptionalText(m_Notification->field) : nullptr;                             \
    }                                                                                                                  \
    void LocalNotificationHandle::Set##Name(const char* text)                                                         \
    {                                                                                                                  \
        if (m_Notification != nullptr)                                                                                 \
            SetOptionalText(m_Notification->field, text);                                                              \
    }
MIREL_NOTIFICATION_TEXT(AlertBody, alertBody)
MIREL_NOTIFICATION_TEXT(AlertAction, alertAction)
MIREL_NOTIFICATION_TEXT(AlertLaunchImage, alertLaunchImage)
MIREL_NOTIFICATION_TEXT(SoundName, soundName)
#undef MIREL_NOTIFICATION_TEXT

bool LocalNotificationHandle::GetHasAction() const
{
    return m_Notification != nullptr && m_Notification->hasAction;
}

void LocalNotificationHandle::SetHasAction(bool hasAction)
{
    if (m_Notification != nullptr)
        m_Notification->hasAction = hasAction;
}

int64_t LocalNotificationHandle::GetApplicationIconBadgeNumber() const
{
    return m_Notification != nullptr ? m_Notification->applicationIconBadgeNumber : 0;
}

void LocalNotificationHandle::SetApplicationIconBadgeNumber(int64_t number)
{
    if (m_Notification != nullptr)
        m_Notification->applicationIconBadgeNumber = number;
}

ManagedObject* LocalNotificationHandle::GetUserInfo() const
{
    if (m_Notification == nullptr || !m_Notification->userInfo.has_value())
        return nullptr;
    return PlistToManaged(*m_Notification->userInfo);
}

void LocalNotificationHandle::SetUserInfo(ManagedObject* dictionary)
{
    if (m_Notification == nullptr)
        return;
    if (dictionary == nullptr)
    {
        m_Notification->userInfo.reset();
        return;
    }
    PlistValue converted = ManagedToPlist(dictionary);
    if (converted.kind != PlistValue::Dictionary)
        RaiseInvalidType();
    m_Notification->userInfo = std::move(converted);
}

void LocalNotificationHandle::PresentNow() const
{
    if (m_Notification != nullptr)
        Mirel::Host::PresentLocalNotificationNow(*m_Notification);
}

const char* GetDefaultNotificationSoundName()
{
    return Mirel::Host::kLocalNotificationDefaultSoundName;
}

// --- Remote notifications and the stores -------------------------------------------------------

RemoteNotificationRecord ParseRemoteNotification(const PlistValue& payload)
{
    RemoteNotificationRecord record;
    if (payload.kind != PlistValue::Dictionary)
        return record;
    for (const auto& [key, value] : payload.entries)
    {
        if (key.kind == PlistValue::String && key.text == "aps")
        {
            if (const PlistValue* alert = value.Find("alert"))
            {
                if (alert->kind == PlistValue::Dictionary)
                {
                    if (const PlistValue* body = alert->Find("body"); body != nullptr && body->kind == PlistValue::String)
                        record.alertBody = body->text;
                    if (const PlistValue* showView = alert->Find("show-view"))
                        record.hasAction = GetBool(*showView);
                }
                else if (alert->kind == PlistValue::String)
                    record.alertBody = alert->text;
            }
            if (const PlistValue* badge = value.Find("badge"))
                record.badge = GetInt(*badge);
            if (const PlistValue* sound = value.Find("sound"); sound != nullptr && sound->kind == PlistValue::String)
                record.soundName = sound->text;
            continue;
        }
        if (record.userInfo == nullptr)
            record.userInfo = std::make_unique<PlistValue>(PlistValue::MakeDictionary());
        record.userInfo->entries.emplace_back(key, value);
    }
    return record;
}

ManagedObject* GetRemoteNotificationUserInfo(const RemoteNotificationRecord& record)
{
    return record.userInfo != nullptr ? PlistToManaged(*record.userInfo) : nullptr;
}

void AddReceivedLocalNotification(const LocalNotification& notification)
{
    g_Stores.local.push_back(notification);
}

void AddReceivedRemoteNotification(const PlistValue& payload)
{
    g_Stores.remote.push_back(ParseRemoteNotification(payload));
}

void SetRemoteNotificationDeviceToken(const uint8_t* bytes, size_t length)
{
    g_Stores.deviceToken = std::make_unique<std::vector<uint8_t>>(bytes, bytes + (bytes != nullptr ? length : 0));
}

void SetRemoteNotificationRegistrationError(const char* description)
{
    g_Stores.registrationError = description != nullptr && description[0] != '\0' ? description : "unknown error";
}

size_t GetReceivedLocalNotificationCount()
{
    return g_Stores.local.size();
}

const LocalNotification* GetReceivedLocalNotification(size_t index)
{
    return index < g_Stores.local.size() ? &g_Stores.local[index] : nullptr;
}

size_t GetReceivedRemoteNotificationCount()
{
    return g_Stores.remote.size();
}

const RemoteNotificationRecord* GetReceivedRemoteNotification(size_t index)
{
    return index < g_Stores.remote.size() ? &g_Stores.remote[index] : nullptr;
}

void ClearReceivedLocalNotifications()
{
    g_Stores.local.clear();
}

void ClearReceivedRemoteNotifications()
{
    g_Stores.remote.clear();
}

const std::vector<uint8_t>* GetRemoteNotificationDeviceToken()
{
    return g_Stores.deviceToken.get();
}

const std::string& GetRemoteNotificationRegistrationError()
{
    return g_Stores.registrationError;
}

void RequestRemoteNotificationRegistration()
{
    Mirel::Services::RegisterForRemoteNotifications();
}

void ResetNotificationStores()
{
    g_Stores = NotificationStores();
}
