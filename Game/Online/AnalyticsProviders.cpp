/*
 * Delivers analytics events, purchases and errors to native back ends along three routes.
 * AnalyticsWrapper is a scene singleton whose static calls reach the live instance and its session
 * back end. SessionAnalyticsProvider drives a session back end of its own and writes purchases as
 * ordinary events with named parameters. QueueAnalyticsProvider calls the package functions of
 * AnalyticsPlatform, flattening parameters into event names. Both providers drop reports until
 * Initialize has succeeded, and all three components can listen to the engine log and forward
 * messages from it as errors.
 */
#include "Game/Online/AnalyticsProviders.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Game/UI/Text/LanguageSelector.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of a long
    // message is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The shortest text that reads back to the same float, with a "." whatever the locale.
std::string FloatText(float value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    // std::to_chars writes no terminating zero, so the end of the text comes from result.ptr. A
    // price of 1.99f gives "1.99".
    return std::string(text, result.ptr);
}

void LogLine(const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(line)));
}

Ref<System::String> LanguageText()
{
    return Levels::LanguageSelector::SystemLanguageName(static_cast<int32_t>(ME::Application::get_systemLanguage()));
}

// The text a log message is forwarded with: the message, the separator and the trace.
Ref<System::String> ErrorText(const Ref<System::String>& message, const Ref<System::String>& stackTrace)
{
    return Text(Utf8(message) + AnalyticsLogTexts::kSeparator + Utf8(stackTrace));
}

// Null values become empty text, which lets callers list a key such as "extra" with nullptr and
// still have it sent.
Ref<AnalyticsParameters> Parameters(std::initializer_list<std::pair<const char*, Ref<System::String>>> entries)
{
    Ref<AnalyticsParameters> parameters = AnalyticsParameters::New();
    for (const auto& [key, value] : entries)
        parameters->Set(Text(key), value.IsNull() ? System::String::Empty() : value);
    return parameters;
}

Ref<System::String> Number(int64_t value)
{
    return Text(std::to_string(value));
}
} // namespace

// --- The platform ----------------------------------------------------------------------------------

void AnalyticsPlatform::LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed)
{
    // Splits the set into two arrays, keys and values. The local keeps both referenced while their
    // raw pointers are used in the native call.
    const Tarnwell::AnalyticsParameterArrays arrays = Tarnwell::SplitParameters(parameters);
    s_LogEvent(name.Get(), arrays.keys.Get(), arrays.values.Get(), timed ? 1 : 0);
}

// --- Session back ends -----------------------------------------------------------------------------

void NativeAnalyticsSession::StartSession(Ref<System::String> key, bool crashReports)
{
    // A session starts once per object; a later call is ignored, even with another key or another
    // crash-report setting.
    if (Started)
        return;
    Started = true;
    AnalyticsPlatform::StartSession(key);
    AnalyticsPlatform::SetCrashReporting(crashReports);
}

// Built anew for each error, so the details show the language in force at that moment.
Ref<System::String> NativeAnalyticsSession::DeviceDetails()
{
    return Text(std::string(kModelLabel) + Utf8(ME::SystemInfo::get_deviceModel()) + kGenerationLabel +
                std::to_string(ME::iOS::Device::get_generation()) + kSystemLabel +
                Utf8(ME::SystemInfo::get_operatingSystem()) + kLanguageLabel + Utf8(LanguageText()));
}

// The back end's own addition to an error is the device text; identifier and message pass through
// unchanged.
void NativeAnalyticsSession::LogError(Ref<System::String> id, Ref<System::String> message)
{
    AnalyticsPlatform::ReportError(id, message, DeviceDetails());
}

// --- The session component -------------------------------------------------------------------------

void AnalyticsWrapper::Awake()
{
    SingletonComponent<AnalyticsWrapper>::Awake();
    // Keeps the whole game object, not just this component, alive across scene loads.
    if (Persistent)
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject().Get()));
    // With NoBackend set or IosKey empty, no back end is made here. StartSession and the static
    // reports test for that null and then send nothing.
    if (!NoBackend && !System::String::IsNullOrEmpty(IosKey))
        Backend = Ref<AnalyticsSessionBackend>::FromObject(SR::New<NativeAnalyticsSession>());
    StartSession();
}

// The log hook holds a listener bound to this component, so it has to be taken off before the
// component goes away.
void AnalyticsWrapper::OnDestroy()
{
    if (!logListener.IsNull())
        Tarnwell::LogCallbackHook::RemoveListener(logListener);
    logListener = nullptr;
    SingletonComponent<AnalyticsWrapper>::OnDestroy();
}

void AnalyticsWrapper::StartSession()
{
    if (SessionStarted || Backend.IsNull())
        return;
    // Set before the platform is looked at: on a platform without a case below no back-end session
    // starts, and later calls do not try again.
    SessionStarted = true;
    switch (static_cast<int32_t>(ME::Application::get_platform()))
    {
    case kIosPlatform:
        Backend->StartSession(IosKey, CrashReports);
        break;
    case kAndroidPlatform:
        Backend->StartSession(AndroidKey, CrashReports);
        break;
    case kThirdPlatform:
        Backend->StartSession(ThirdPlatformKey, CrashReports);
        break;
    default:
        break;
    }
    if (ForwardLogErrors && logListener.IsNull())
    {
        // Kept in the field because OnDestroy needs this same listener to remove it from the hook.
        logListener = ME::LogCallback::Bind<&AnalyticsWrapper::OnLogMessage>(Ref<AnalyticsWrapper>(this));
        Tarnwell::LogCallbackHook::AddListener(logListener);
    }
}

// Static, so callers need no reference; without a live wrapper the event is dropped. The Verbose
// line is written before the back end is tested, so it appears even when nothing is sent.
void AnalyticsWrapper::LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed)
{
    Ref<AnalyticsWrapper> wrapper = get_InstanceIfExists();
    if (wrapper.IsNull())
        return;
    if (wrapper->Verbose)
        LogLine(kEventLine + Utf8(name));
    if (!wrapper->Backend.IsNull())
        wrapper->Backend->LogEvent(name, parameters, timed);
}

void AnalyticsWrapper::EndTimedEvent(Ref<System::String> name)
{
    Ref<AnalyticsWrapper> wrapper = get_InstanceIfExists();
    if (wrapper.IsNull())
        return;
    if (wrapper->Verbose)
        LogLine(kEventLine + Utf8(name));
    if (!wrapper->Backend.IsNull())
        wrapper->Backend->EndTimedEvent(name);
}

void AnalyticsWrapper::ReportError(Ref<System::String> id, Ref<System::String> message)
{
    Ref<AnalyticsWrapper> wrapper = get_InstanceIfExists();
    if (!wrapper.IsNull() && !wrapper->Backend.IsNull())
        wrapper->Backend->LogError(id, message);
}

// Only errors and exceptions are forwarded, each under its own identifier; warnings, plain lines
// and other types end here.
void AnalyticsWrapper::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, ME::LogType type)
{
    if (type == ME::LogType::Error)
        ReportError(Text(AnalyticsLogTexts::kErrorId), ErrorText(message, stackTrace));
    else if (type == ME::LogType::Exception)
        ReportError(Text(AnalyticsLogTexts::kExceptionId), ErrorText(message, stackTrace));
}

namespace
{
// A provider's OnLogMessage hooked onto the log once, its listener made at the first attach; and
// unhooked again.
template <class Provider>
void AttachLogListener(Provider& provider)
{
    if (provider.ListenerAttached)
        return;
    // The listener is made once and reused when the provider is enabled again, so attach and
    // detach hand the hook the same object.
    if (provider.logListener.IsNull())
        provider.logListener = ME::LogCallback::Bind<&Provider::OnLogMessage>(Ref<Provider>(&provider));
    Tarnwell::LogCallbackHook::AddListener(provider.logListener);
    provider.ListenerAttached = true;
}

template <class Provider>
void DetachLogListener(Provider& provider)
{
    // Makes a disable harmless when nothing was attached, as with forwarding switched off at
    // OnEnable.
    if (!provider.ListenerAttached)
        return;
    Tarnwell::LogCallbackHook::RemoveListener(provider.logListener);
    provider.ListenerAttached = false;
}
} // namespace

// --- The session provider --------------------------------------------------------------------------

void SessionAnalyticsProvider::OnEnable()
{
    if (!ForwardLogErrors)
        return;
    // Listening may begin before Initialize has run; OnLogMessage drops what arrives until Started
    // is set.
    AttachLogListener(*this);
}

void SessionAnalyticsProvider::OnDisable()
{
    DetachLogListener(*this);
}

Ref<System::Object> SessionAnalyticsProvider::Settings()
{
    return Ref<System::Object>(SR::New<AnalyticsProviderInfo>());
}

// An empty key logs a line and leaves Started false, so the reports stay silent and a later call
// can try again once a key is set.
void SessionAnalyticsProvider::Initialize(Ref<System::String>)
{
    if (Started)
        return;
    if (System::String::IsNullOrEmpty(Key))
    {
        LogLine(kNoKeyLine);
        return;
    }
    // A back end that is already set is kept; the native one is only the default.
    if (Backend.IsNull())
        Backend = Ref<AnalyticsSessionBackend>::FromObject(SR::New<NativeAnalyticsSession>());
    Backend->StartSession(Key, CrashReports);
    // Set last, after Backend exists and its session was started. The report methods test only
    // Started and then use Backend without a null check, so Started must not become true while
    // Backend is null.
    Started = true;
}

void SessionAnalyticsProvider::ReportNote(Ref<System::String>)
{
}

void SessionAnalyticsProvider::ReportError(Ref<System::String> identifier, Ref<System::String> message)
{
    if (Started)
        Backend->LogError(identifier, message);
}

void SessionAnalyticsProvider::ReportEvent(Ref<System::String> eventName)
{
    if (Started)
        Backend->LogEvent(eventName, nullptr, false);
}

void SessionAnalyticsProvider::ReportEventWithParameters(Ref<System::String> eventName,
                                                         Ref<AnalyticsParameters> parameters)
{
    if (Started)
        Backend->LogEvent(eventName, parameters, false);
}

// Revenue goes out as an ordinary untimed event whose parameters carry the figures as text. The
// unnamed last argument is not forwarded: "extra" is sent empty in its place.
void SessionAnalyticsProvider::ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price,
                                                    Ref<System::String> currency, Ref<System::String>)
{
    if (!Started)
        return;
    Backend->LogEvent(Text(kRevenueEvent),
                      Parameters({{"quantity", Number(amount)},
                                  {"label", kind},
                                  {"price", Text(FloatText(price))},
                                  {"currency", currency},
                                  {"extra", nullptr}}),
                      false);
}

// Works like the amount purchase but names the product and has no quantity; here too the last
// argument is left out and "extra" stays empty.
void SessionAnalyticsProvider::ReportProductPurchase(Ref<System::String> product, float price,
                                                     Ref<System::String> currency, Ref<System::String>)
{
    if (!Started)
        return;
    Backend->LogEvent(
        Text(kPurchaseEvent),
        Parameters({{"product", product}, {"price", Text(FloatText(price))}, {"currency", currency}, {"extra", nullptr}}),
        false);
}

// The whole-number value is sent as it is, without price formatting, and the flag as the word
// "True" or "False".
void SessionAnalyticsProvider::ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency,
                                                  bool flag, int32_t count)
{
    if (!Started)
        return;
    Backend->LogEvent(Text(kItemEvent),
                      Parameters({{"item", item},
                                  {"amount", Number(value)},
                                  {"currency", currency},
                                  {"flag", Text(flag ? "True" : "False")},
                                  {"count", Number(count)}}),
                      false);
}

void SessionAnalyticsProvider::ReportCount(int32_t number)
{
    if (Started)
        Backend->LogEvent(Text(kValueEvent), Parameters({{"value", Number(number)}}), false);
}

void SessionAnalyticsProvider::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace,
                                            ME::LogType type)
{
    if (!Started)
        return;
    // Uses this provider's own back end, not the AnalyticsWrapper singleton, so it works without
    // one in the scene.
    if (type == ME::LogType::Error)
        Backend->LogError(Text(AnalyticsLogTexts::kErrorId), ErrorText(message, stackTrace));
    else if (type == ME::LogType::Exception)
        Backend->LogError(Text(AnalyticsLogTexts::kExceptionId), ErrorText(message, stackTrace));
}

// --- The queue provider ----------------------------------------------------------------------------

void QueueAnalyticsProvider::OnEnable()
{
    // Runs at each enabling and ahead of the log-level test, so the package is configured even
    // when log forwarding is off.
    AnalyticsPlatform::ConfigurePackage(PackageFlag, SessionTimeout);
    if (LogLevel == 0)
        return;
    AttachLogListener(*this);
}

void QueueAnalyticsProvider::OnDisable()
{
    DetachLogListener(*this);
}

Ref<System::Object> QueueAnalyticsProvider::Settings()
{
    return Ref<System::Object>(SR::New<AnalyticsProviderInfo>());
}

// Both keys are needed; with either one empty a line is logged and Initialized stays false, which
// keeps the reports silent and allows another attempt. The argument is the build text, replaced by
// kDefaultBuild when it is null or empty.
void QueueAnalyticsProvider::Initialize(Ref<System::String> text)
{
    if (Initialized)
        return;
    if (System::String::IsNullOrEmpty(PackageKeyA) || System::String::IsNullOrEmpty(PackageKeyB))
    {
        LogLine(kNoCredentialsLine);
        return;
    }
    AnalyticsPlatform::InitializePackage(PackageKeyA, PackageKeyB,
                                         System::String::IsNullOrEmpty(text) ? Text(kDefaultBuild) : text);
    Initialized = true;
}

void QueueAnalyticsProvider::ReportNote(Ref<System::String>)
{
}

// The identifier is dropped, since the package call takes only a severity and a message. Severity
// 1 is the one that Severity gives an error line.
void QueueAnalyticsProvider::ReportError(Ref<System::String>, Ref<System::String> message)
{
    if (Initialized)
        AnalyticsPlatform::PackageErrorEvent(1, message);
}

void QueueAnalyticsProvider::ReportEvent(Ref<System::String> eventName)
{
    if (Initialized)
        AnalyticsPlatform::PackageDesignEvent(eventName, nullptr);
}

// The package takes no parameter set here, so each entry becomes an event of its own, named from
// event, key and value with separators between. Four parameters give four events; a null or empty
// set gives none, not even the bare name.
void QueueAnalyticsProvider::ReportEventWithParameters(Ref<System::String> eventName,
                                                       Ref<AnalyticsParameters> parameters)
{
    if (!Initialized || parameters.IsNull())
        return;
    const std::string name = Utf8(eventName);
    parameters->ForEach([&](const Ref<System::String>& key, const Ref<System::String>& value) {
        AnalyticsPlatform::PackageDesignEvent(
            Text(name + kEventSeparator + Utf8(key) + kEventSeparator + Utf8(value)), nullptr);
    });
}

namespace
{
Ref<System::String> Upper(const Ref<System::String>& text)
{
    std::string upper = Utf8(text);
    // The character is taken as unsigned because std::toupper is undefined for negative values,
    // which UTF-8 bytes above 127 would be where char is signed. "eur" becomes "EUR".
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Text(upper);
}
} // namespace

int32_t QueueAnalyticsProvider::Hundredths(float price)
{
    // The small addition makes up for floats stored just under their decimal value: 0.29f times
    // 100 is about 28.9999992, which floor alone would cut to 28; with 0.001 added it gives 29.
    const double cents = std::floor(static_cast<double>(price) * 100.0 + 1e-3);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // instead of reaching the cast. Values outside the int32 range are clamped, as casting them
    // would be undefined.
    if (!(cents > -2147483648.0))
        return INT32_MIN;
    return cents < 2147483647.0 ? static_cast<int32_t>(cents) : INT32_MAX;
}

// The item name is made from the prefix and the amount, so packs of different size show up as
// different items. The kind and the last argument are not passed on.
void QueueAnalyticsProvider::ReportAmountPurchase(int32_t amount, Ref<System::String>, float price,
                                                  Ref<System::String> currency, Ref<System::String>)
{
    if (Initialized)
        AnalyticsPlatform::PackagePurchaseEvent(Text(kItemPrefix + std::to_string(amount)), Upper(currency),
                                                Hundredths(price), 0);
}

void QueueAnalyticsProvider::ReportProductPurchase(Ref<System::String> product, float price,
                                                   Ref<System::String> currency, Ref<System::String>)
{
    if (Initialized)
        AnalyticsPlatform::PackagePurchaseEvent(Text(kItemPrefix + Utf8(product)), Upper(currency), Hundredths(price),
                                                0);
}

// Unlike the two purchases above, the value is passed unscaled, and the currency gets the item
// prefix instead of being upper-cased.
void QueueAnalyticsProvider::ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency,
                                                bool, int32_t count)
{
    if (!Initialized)
        return;
    std::string first = kItemPrefix + Utf8(item);
    // The count is added to the name only from 2 up, so single purchases keep the plain item name.
    if (count > 1)
        first += kCountOpen + std::to_string(count) + kCountClose;
    AnalyticsPlatform::PackagePurchaseEvent(Text(first), Text(kItemPrefix + Utf8(currency)), value, 0);
}

void QueueAnalyticsProvider::ReportCount(int32_t number)
{
    if (Initialized)
        AnalyticsPlatform::PackageDesignEvent(Text(kValueEvent), Number(number));
}

// Maps a log type to the package's severity, or to -1 for a line that is not to be sent. Each
// level adds to the one before: level 1 passes errors (1) and exceptions (0), level 2 also
// warnings (2), level 3 also plain lines (4). A warning at level 1 therefore gives -1.
int32_t QueueAnalyticsProvider::Severity(ME::LogType type, int32_t logLevel)
{
    switch (type)
    {
    case ME::LogType::Error:
        return logLevel >= 1 ? 1 : -1;
    case ME::LogType::Exception:
        return logLevel >= 1 ? 0 : -1;
    case ME::LogType::Warning:
        return logLevel >= 2 ? 2 : -1;
    case ME::LogType::Log:
        return logLevel >= 3 ? 4 : -1;
    default:
        return -1;
    }
}

void QueueAnalyticsProvider::OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace,
                                          ME::LogType type)
{
    if (!Initialized)
        return;
    const std::string text = Utf8(message);
    // This test comes before the type is considered, so with KeepPrefixedLines off even an error
    // with the quiet prefix is held back.
    if (!KeepPrefixedLines && StartsWith(text, kQuietPrefix))
        return;
    const int32_t severity = Severity(type, LogLevel);
    // Severity 0 is a valid result, for exceptions, so only negative values mean "do not send".
    if (severity < 0)
        return;
    // The verbose prefix matters only for plain lines and only with PackageFlag set; warnings and
    // errors that begin with it still go out.
    if (type == ME::LogType::Log && PackageFlag && StartsWith(text, kVerbosePrefix))
        return;
    std::string forwarded = text;
    const std::string trace = Utf8(stackTrace);
    // The separator is added only together with a trace, unlike in ErrorText, so a message without
    // one is forwarded as it stands.
    if (!trace.empty())
        forwarded += AnalyticsLogTexts::kSeparator + trace;
    // The device text is appended to the message itself, because the package call has no separate
    // argument for it.
    if (AppendDeviceInfo)
        forwarded += kModelLabel + Utf8(ME::SystemInfo::get_deviceModel()) + kSystemLabel +
                     Utf8(ME::SystemInfo::get_operatingSystem()) + kLanguageLabel + Utf8(LanguageText());
    AnalyticsPlatform::PackageErrorEvent(severity, Text(forwarded));
}

} // namespace Game::Online
