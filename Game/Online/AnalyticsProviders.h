#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstdint>

// The roads analytics reports take out of the game: the session component AnalyticsWrapper with
// its static entry points, and two sinks of the analytics service, SessionAnalyticsProvider (over a
// session back end, as the component) and QueueAnalyticsProvider (over the analytics package with
// its queue). Each can forward the engine's log errors. Keys and credentials are settings of the
// scene: none is built in, and none is ever logged (the platform journal redacts them). Texts
// forwarded from the log leave bounded and without the user's home folder (the platform's helper
// cuts and strips them). Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;
using Tarnwell::AnalyticsParameters;

// The platform's analytics SDK binding, the analytics package and the native analytics helper.
class AnalyticsPlatform final : public System::Object
{
    MIREL_CLASS(AnalyticsPlatform, System::Object, "Game.Online", "AnalyticsPlatform")

    static void StartSession(Ref<System::String> key) { s_StartSession(key.Get()); }
    // Parameters cross as keys and values in the dictionary's order; null for none.
    static void LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed);
    static void EndTimedEvent(Ref<System::String> name) { s_EndTimedEvent(name.Get()); }
    static void ConfigurePackage(bool flag, float sessionTimeout) { s_Configure(flag ? 1 : 0, sessionTimeout); }
    static void InitializePackage(Ref<System::String> keyA, Ref<System::String> keyB, Ref<System::String> build)
    {
        s_Initialize(keyA.Get(), keyB.Get(), build.Get());
    }
    static void PackageDesignEvent(Ref<System::String> name, Ref<System::String> value)
    {
        s_DesignEvent(name.Get(), value.Get());
    }
    static void PackageErrorEvent(int32_t severity, Ref<System::String> text) { s_ErrorEvent(severity, text.Get()); }
    static void PackagePurchaseEvent(Ref<System::String> item, Ref<System::String> currency, int32_t amount,
                                     int32_t cart)
    {
        s_PurchaseEvent(item.Get(), currency.Get(), amount, cart);
    }
    static void SetCrashReporting(bool enabled) { s_SetCrashReporting(enabled ? 1 : 0); }
    static void ReportError(Ref<System::String> errorId, Ref<System::String> message, Ref<System::String> info)
    {
        s_ReportError(errorId.Get(), message.Get(), info.Get());
    }
    static Ref<System::String> GetAdvertisingId() { return s_GetAdvertisingId(); }
    MIREL_METHOD(StartSession)
    MIREL_METHOD(LogEvent)
    MIREL_METHOD(EndTimedEvent)
    MIREL_METHOD(ConfigurePackage)
    MIREL_METHOD(InitializePackage)
    MIREL_METHOD(PackageDesignEvent)
    MIREL_METHOD(PackageErrorEvent)
    MIREL_METHOD(PackagePurchaseEvent)
    MIREL_METHOD(SetCrashReporting)
    MIREL_METHOD(ReportError)
    MIREL_METHOD(GetAdvertisingId)

    MIREL_BOUND_MEMBER(s_StartSession, void(System::String*), "Mirel.Services.AnalyticsBinding::StartSession(System.String)");
    MIREL_BOUND_MEMBER(s_LogEvent, void(System::String*, System::Array*, System::Array*, int32_t),
                       "Mirel.Services.AnalyticsBinding::LogEvent(System.String,System.String[],System.String[],"
                       "System.Boolean)");
    MIREL_BOUND_MEMBER(s_EndTimedEvent, void(System::String*),
                       "Mirel.Services.AnalyticsBinding::EndTimedEvent(System.String)");
    MIREL_BOUND_MEMBER(s_Configure, void(int32_t, float),
                       "Mirel.Services.AnalyticsPackage::Configure(System.Boolean,System.Single)");
    MIREL_BOUND_MEMBER(s_Initialize, void(System::String*, System::String*, System::String*),
                       "Mirel.Services.AnalyticsPackage::Initialize(System.String,System.String,System.String)");
    MIREL_BOUND_MEMBER(s_DesignEvent, void(System::String*, System::String*),
                       "Mirel.Services.AnalyticsPackage::DesignEvent(System.String,System.String)");
    MIREL_BOUND_MEMBER(s_ErrorEvent, void(int32_t, System::String*),
                       "Mirel.Services.AnalyticsPackage::ErrorEvent(System.Int32,System.String)");
    MIREL_BOUND_MEMBER(s_PurchaseEvent, void(System::String*, System::String*, int32_t, int32_t),
                       "Mirel.Services.AnalyticsPackage::PurchaseEvent(System.String,System.String,System.Int32,"
                       "System.Int32)");
    MIREL_BOUND_MEMBER(s_SetCrashReporting, void(int32_t),
                       "Mirel.Services.NativeAnalytics::SetCrashReporting(System.Boolean)");
    MIREL_BOUND_MEMBER(s_ReportError, void(System::String*, System::String*, System::String*),
                       "Mirel.Services.NativeAnalytics::ReportError(System.String,System.String,System.String)");
    MIREL_BOUND_MEMBER(s_GetAdvertisingId, System::String*(), "Mirel.Services.NativeAnalytics::GetAdvertisingId()");
};

// One analytics session: started once with its key; events with text parameters (or none), plain
// or timed; timed ends; errors.
class AnalyticsSessionBackend
{
    MIREL_INTERFACE(AnalyticsSessionBackend, "Game.Online", "AnalyticsSessionBackend")
    virtual void StartSession(Ref<System::String> key, bool crashReports) = 0;
    virtual void LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed) = 0;
    virtual void EndTimedEvent(Ref<System::String> name) = 0;
    virtual void LogError(Ref<System::String> id, Ref<System::String> message) = 0;
    MIREL_METHOD(StartSession)
    MIREL_METHOD(LogEvent)
    MIREL_METHOD(EndTimedEvent)
    MIREL_METHOD(LogError)

protected:
    ~AnalyticsSessionBackend() = default;
};

// The session over the SDK's binding and the native helper.
class NativeAnalyticsSession final : public System::Object, public AnalyticsSessionBackend
{
    MIREL_CLASS(NativeAnalyticsSession, System::Object, "Game.Online", "NativeAnalyticsSession")
    MIREL_IMPLEMENTS(AnalyticsSessionBackend)

    static constexpr const char* kModelLabel = "Model: ";
    static constexpr const char* kGenerationLabel = " Generation: ";
    static constexpr const char* kSystemLabel = " OS: ";
    static constexpr const char* kLanguageLabel = " Language: ";

    MIREL_FIELD(bool, Started) = false;

    // Once only: the session, then the crash-reporting switch.
    void StartSession(Ref<System::String> key, bool crashReports) override;
    void LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed) override
    {
        AnalyticsPlatform::LogEvent(name, parameters, timed);
    }
    void EndTimedEvent(Ref<System::String> name) override { AnalyticsPlatform::EndTimedEvent(name); }
    // The device's model, generation, system and language go along as the report's details.
    void LogError(Ref<System::String> id, Ref<System::String> message) override;
    MIREL_METHOD(StartSession)
    MIREL_METHOD(LogEvent)
    MIREL_METHOD(EndTimedEvent)
    MIREL_METHOD(LogError)

    static Ref<System::String> DeviceDetails();
};

// The session over the second analytics API, whose operations are empty on this platform: it only
// keeps its started flag.
class PackageAnalyticsSession final : public System::Object, public AnalyticsSessionBackend
{
    MIREL_CLASS(PackageAnalyticsSession, System::Object, "Game.Online", "PackageAnalyticsSession")
    MIREL_IMPLEMENTS(AnalyticsSessionBackend)

    MIREL_FIELD(bool, Started) = false;

    void StartSession(Ref<System::String>, bool) override { Started = true; }
    void LogEvent(Ref<System::String>, Ref<AnalyticsParameters>, bool) override {}
    void EndTimedEvent(Ref<System::String>) override {}
    void LogError(Ref<System::String>, Ref<System::String>) override {}
    MIREL_METHOD(StartSession)
    MIREL_METHOD(LogEvent)
    MIREL_METHOD(EndTimedEvent)
    MIREL_METHOD(LogError)
};

// What a provider tells the event reporter about itself: whether it can be asked for a player id.
class AnalyticsProviderInfo final : public System::Object
{
    MIREL_CLASS(AnalyticsProviderInfo, System::Object, "Game.Online", "AnalyticsProviderInfo")
    MIREL_FIELD(bool, ProvidesPlayerId) = false;
};

// The fixed texts the two log forwarders use.
struct AnalyticsLogTexts
{
    static constexpr const char* kErrorId = "LogError";
    static constexpr const char* kExceptionId = "LogException";
    static constexpr const char* kSeparator = "\n";
};

class AnalyticsWrapper final : public Tarnwell::SingletonComponent<AnalyticsWrapper>
{
    MIREL_CLASS(AnalyticsWrapper, Tarnwell::SingletonComponent<AnalyticsWrapper>, "Game.Online", "AnalyticsWrapper")

    static constexpr int32_t kIosPlatform = 8;
    static constexpr int32_t kAndroidPlatform = 11;
    static constexpr int32_t kThirdPlatform = 21;
    static constexpr const char* kEventLine = "Analytics event: ";

    MIREL_FIELD(Ref<System::String>, IosKey);
    MIREL_FIELD(Ref<System::String>, AndroidKey);
    MIREL_FIELD(Ref<System::String>, ThirdPlatformKey);
    MIREL_FIELD(bool, ForwardLogErrors) = true;
    MIREL_FIELD(bool, CrashReports) = true;
    MIREL_FIELD(bool, Persistent) = true;
    MIREL_FIELD(bool, Verbose) = true;
    MIREL_FIELD(bool, NoBackend) = false;
    MIREL_FIELD(Ref<AnalyticsSessionBackend>, Backend);
    MIREL_FIELD(bool, SessionStarted) = false;
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, logListener, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void OnDestroy();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDestroy)

    // Each does nothing without the live instance.
    static void LogEvent(Ref<System::String> name, Ref<AnalyticsParameters> parameters, bool timed);
    static void EndTimedEvent(Ref<System::String> name);
    static void ReportError(Ref<System::String> id, Ref<System::String> message);
    MIREL_METHOD(LogEvent)
    MIREL_METHOD(EndTimedEvent)
    MIREL_METHOD(ReportError)

    void StartSession();
    void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(StartSession)
    MIREL_METHOD(OnLogMessage)
};

class SessionAnalyticsProvider final : public MirelEngine::MonoBehaviour, public Tarnwell::IAnalyticsSink
{
    MIREL_CLASS(SessionAnalyticsProvider, MirelEngine::MonoBehaviour, "Game.Online", "SessionAnalyticsProvider")
    MIREL_IMPLEMENTS(Tarnwell::IAnalyticsSink)

    static constexpr const char* kNoKeyLine = "The analytics session has no key: it is not started.";
    static constexpr const char* kRevenueEvent = "Revenue";
    static constexpr const char* kPurchaseEvent = "Purchase";
    static constexpr const char* kItemEvent = "ItemPurchase";
    static constexpr const char* kValueEvent = "Value";

    MIREL_FIELD(Ref<System::String>, Key);
    MIREL_FIELD(bool, CrashReports) = false;
    MIREL_FIELD(bool, ForwardLogErrors) = false;
    MIREL_FIELD(Ref<AnalyticsSessionBackend>, Backend);
    MIREL_FIELD(bool, Started) = false;
    MIREL_FIELD(bool, ListenerAttached) = false;
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, logListener, Mirel::ScriptRuntime::kFieldPrivate);

    void OnEnable();
    void OnDisable();
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)

    Ref<System::Object> Settings() override;
    void Initialize(Ref<System::String> text) override;
    // Notes are no report of this provider's. The receipt never leaves in an event parameter: a
    // purchase's goes with the empty text.
    TARNWELL_ANALYTICS_DECLARE_REPORTS(OVERRIDE)
    MIREL_METHOD(Settings)
    MIREL_METHOD(Initialize)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()

    void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(OnLogMessage)
};

class QueueAnalyticsProvider final : public MirelEngine::MonoBehaviour, public Tarnwell::IAnalyticsSink
{
    MIREL_CLASS(QueueAnalyticsProvider, MirelEngine::MonoBehaviour, "Game.Online", "QueueAnalyticsProvider")
    MIREL_IMPLEMENTS(Tarnwell::IAnalyticsSink)

    static constexpr const char* kNoCredentialsLine = "The analytics package has no credentials: it is not started.";
    static constexpr const char* kDefaultBuild = "unknown build";
    static constexpr const char* kEventSeparator = ":";
    static constexpr const char* kItemPrefix = "Game:";
    static constexpr const char* kCountOpen = " (x";
    static constexpr const char* kCountClose = ")";
    static constexpr const char* kValueEvent = "Value";
    // Log lines that begin with kQuietPrefix are not forwarded unless KeepPrefixedLines; with
    // PackageFlag, plain lines that begin with kVerbosePrefix are not either.
    static constexpr const char* kQuietPrefix = "[NoAnalytics]";
    static constexpr const char* kVerbosePrefix = "[Verbose]";
    static constexpr const char* kModelLabel = " Model: ";
    static constexpr const char* kSystemLabel = " OS: ";
    static constexpr const char* kLanguageLabel = " Language: ";

    MIREL_FIELD(float, SessionTimeout) = 30.0f;
    MIREL_FIELD(Ref<System::String>, PackageKeyA);
    MIREL_FIELD(Ref<System::String>, PackageKeyB);
    MIREL_FIELD(bool, PackageFlag) = false;
    MIREL_FIELD(int32_t, LogLevel) = 1;
    MIREL_FIELD(bool, KeepPrefixedLines) = false;
    MIREL_FIELD(bool, AppendDeviceInfo) = false;
    MIREL_FIELD(bool, Initialized) = false;
    MIREL_FIELD(bool, ListenerAttached) = false;
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, logListener, Mirel::ScriptRuntime::kFieldPrivate);

    void OnEnable();
    void OnDisable();
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)

    Ref<System::Object> Settings() override;
    void Initialize(Ref<System::String> text) override;
    // Notes are no report of this provider's either.
    TARNWELL_ANALYTICS_DECLARE_REPORTS(OVERRIDE)
    MIREL_METHOD(Settings)
    MIREL_METHOD(Initialize)
    TARNWELL_ANALYTICS_REGISTER_REPORTS()

    void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(OnLogMessage)

    // The price in whole hundredths, rounded down (0.999 gives 99); to the nearest thousandth of a
    // hundredth first, so that a price a float cannot hold exactly (0.29) is not one short.
    static int32_t Hundredths(float price);
    // -1 when the log type at LogLevel is not forwarded.
    static int32_t Severity(MirelEngine::LogType type, int32_t logLevel);
};

} // namespace Game::Online
