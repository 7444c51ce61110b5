/*
 * Turns launches, purchases, credits and level moments into named events with text parameters and
 * hands them to one analytics service. The first enabling finds or makes that service, stores it,
 * then sends the session start and, where due, the first launch. The report methods share one
 * path: ask Ready for the service, return if there is none, fill a fresh parameter set, report it.
 * Purchases and credits put a revenue report ahead of their event. The injected collaborators may
 * be null, and their figures then go out as 0 or empty text.
 */
#include "Game/Online/AnalyticsEventReporter.h"

#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Game/Online/CalendarWeek.h"
#include "Game/UI/Text/LanguageSelector.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Persistence/PrefsValue.h"

#include <cmath>
#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr int32_t kIosPlatform = 8;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// A null value is stored as empty text, so the key is still present in the event.
void Add(const Ref<Tarnwell::AnalyticsParameters>& parameters, const char* key, const Ref<System::String>& value)
{
    parameters->Set(Text(key), value.IsNull() ? System::String::Empty() : value);
}

// Counts are sent as the dispatcher's bucket label for the given maximum and number of buckets,
// not as plain numbers.
Ref<System::String> Bucket(int32_t value, int32_t max, int32_t buckets)
{
    return Tarnwell::AnalyticsDispatcher::LogBucketLabel(value, max, buckets);
}
} // namespace

// All three are declared with a null fallback, so code that reads Startup, Profile or Progress has
// to test for null first.
Ref<Tarnwell::DependencySet> AnalyticsEventReporter::DeclareDependencies()
{
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine3(InjectWithFallback<IStartupInfo>(self, Startup, nullptr, false),
                    InjectWithFallback<Persistence::PlayerProfile>(self, Profile, nullptr, false),
                    InjectWithFallback<Game::LevelRegistry>(self, Progress, nullptr, false));
}

// Enabling can happen again after a disable; the test on Service keeps the start, and with it the
// session event, to a single run.
void AnalyticsEventReporter::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (Service.IsNull())
        StartService();
}

void AnalyticsEventReporter::StartService()
{
    FirstLaunchSent = SR::New<Persistence::PrefsBool>(Text(kFirstLaunchKey), false);
    InstallWeek = SR::New<Persistence::PrefsString>(Text(kInstallWeekKey), System::String::Empty());
    // Only read here. ReportFirstLaunch sets the flag, and only once the service is ready, so a
    // start that cannot send leaves the next launch still counting as the first.
    const bool firstRun = !FirstLaunchSent->Get();
    if (static_cast<int32_t>(ME::Application::get_platform()) == kIosPlatform)
        Tarnwell::LogCallbackHook::AddFilter(Text(kRepeatedLinePrefix), true);

    // The service of this game object (else the running one, else a new one here) starts the
    // enabled sinks beside it, in component order; none of them can be asked for a player id, so
    // the first launch goes with the default one.
    Ref<Tarnwell::AnalyticsService> service =
        SR::RefCast<Tarnwell::AnalyticsService>(GetComponent(SR::TypeOf<Tarnwell::AnalyticsService>()));
    if (service.IsNull())
        service = Tarnwell::AnalyticsService::get_InstanceIfExists();
    if (service.IsNull())
    {
        service = SR::RefCast<Tarnwell::AnalyticsService>(
            get_gameObject()->AddComponent(SR::TypeOf<Tarnwell::AnalyticsService>()));
    }
    // A service that already has a dispatcher is running and is not initialised a second time.
    if (service->get_dispatcher().IsNull())
    {
        service->initializeAutomatically = false;
        service->Initialize();
    }
    // Logs the type name of each sink; a sink that is not a component shows as "?".
    Ref<Tarnwell::AnalyticsSinkArray> sinks = service->get_dispatcher()->get_sinks();
    for (int32_t i = 0; i < sinks->GetLength(); ++i)
    {
        Ref<ME::Component> component = SR::RefCast<ME::Component>(Ref<System::Object>((*sinks)[i].GetObject()));
        ME::Debug::DebugLogMessage(Ref<System::Object>(
            Text("Analytics provider: " +
                 (component.IsNull() ? std::string("?") : Utf8(component->GetType()->get_Name())))));
    }
    // Has to be stored before the two reports below: they get the service through Ready, which
    // gives null while this field is empty.
    Service = service;

    // In the editor the session start goes out only with SendInEditor set; in a player build it
    // goes out regardless of that switch.
    if (!ME::Application::get_isEditor() || SendInEditor)
        ReportSessionStart();
    if (firstRun)
        ReportFirstLaunch(Text(kDefaultPlayerId));
}

// The gate in front of every report method. It needs both the service and its dispatcher, so a
// report made before StartService has finished its set-up returns without effect.
Ref<Tarnwell::AnalyticsService> AnalyticsEventReporter::Ready()
{
    if (Service.IsNull() || Service->get_dispatcher().IsNull())
        return nullptr;
    return Service;
}

// Sets a static switch of the dispatcher and leaves Service alone, so Ready still succeeds and the
// report methods still run. Nothing in this class turns the switch on again.
void AnalyticsEventReporter::DisableSending()
{
    Tarnwell::AnalyticsDispatcher::Enabled = false;
}

Ref<System::String> AnalyticsEventReporter::StartupText()
{
    return Startup.IsNull() ? nullptr : Startup->get_InfoText();
}

// Counts by walking the registry's list at each call. A missing registry or list gives "0", and
// null entries are passed over: a completed level, a null and an open level give "1".
Ref<System::String> AnalyticsEventReporter::LevelsCompletedText()
{
    int32_t completed = 0;
    Ref<Game::LevelRegistry::LevelList> levels = Progress.IsNull() ? nullptr : Progress->get_Levels();
    const int32_t count = levels.IsNull() ? 0 : levels->Count();
    for (int32_t i = 0; i < count; ++i)
        if (!(*levels)[i].IsNull() && (*levels)[i]->get_Completed())
            ++completed;
    return Text(std::to_string(completed));
}

Ref<System::String> AnalyticsEventReporter::StarsText()
{
    return Text(std::to_string(Progress.IsNull() ? 0 : Progress->get_TotalEarnedStars()));
}

void AnalyticsEventReporter::AddContext(const Ref<Tarnwell::AnalyticsParameters>& parameters)
{
    Add(parameters, "levelsCompleted", LevelsCompletedText());
    Add(parameters, "stars", StarsText());
    Add(parameters, "installWeek", InstallWeek.IsNull() ? nullptr : InstallWeek->Get());
}

// Does not look at the stored flag itself; StartService decides whether this is a first run. A
// further call therefore sends the event again and overwrites the install week.
void AnalyticsEventReporter::ReportFirstLaunch(Ref<System::String> playerId)
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    if (service.IsNull())
        return;
    // Both values are stored before the event is reported, so the following launch no longer
    // counts as the first, and later events find the week in InstallWeek.
    FirstLaunchSent->Set(true);
    Ref<System::String> week = Game::CalendarWeek::CurrentStamp();
    InstallWeek->Set(week);
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text("Install week: " + Utf8(week))));
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, "startup", StartupText());
    Add(parameters, "installWeek", week);
    Add(parameters, "playerId", playerId);
    service->ReportEventWithParameters(Text(kFirstLaunchEvent), parameters);
}

void AnalyticsEventReporter::ReportSessionStart()
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    if (service.IsNull())
        return;
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, "startup", StartupText());
    Add(parameters, "build", StartupText());
    Add(parameters, "language",
        Levels::LanguageSelector::SystemLanguageName(static_cast<int32_t>(ME::Application::get_systemLanguage())));
    service->ReportEventWithParameters(Text(kSessionEvent), parameters);
}

void AnalyticsEventReporter::ReportRewardEvent(int32_t amount)
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    if (service.IsNull())
        return;
    // Hundredths to whole units: an amount of 250 gives 2.5. An amount of 0 or less reports no
    // revenue, but the credit event below still goes out.
    const float revenue = static_cast<float>(amount) / 100.0f;
    if (revenue > 0.0f && kCreditCurrency[0] != '\0')
        service->ReportAmountPurchase(amount, Text(kRevenueLabel), revenue, Text(kCreditCurrency), nullptr);
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, "amount", Bucket(amount, 1000, 20));
    AddContext(parameters);
    // Without a profile both totals count as 0 and still go through Bucket, so the event keeps the
    // same keys.
    Add(parameters, "grants", Bucket(Profile.IsNull() ? 0 : Profile->get_RewardGrantCount(), 50, 20));
    Add(parameters, "deviceTotal", Bucket(Profile.IsNull() ? 0 : Profile->get_DeviceRewardTotal(), 10000, 30));
    service->ReportEventWithParameters(Text(kCreditEvent), parameters);
}

void AnalyticsEventReporter::ReportCurrencyPackPurchase(Ref<Game::CurrencyPackRecord> pack, float price)
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    if (service.IsNull() || pack.IsNull())
        return;
    // The revenue is counted in the pack's own currency, unlike a credit. The last argument, the
    // receipt, is left null.
    if (price > 0.0f && !System::String::IsNullOrEmpty(pack->CurrencyCode))
        service->ReportAmountPurchase(pack->Amount, Text(kRevenueLabel), price, pack->CurrencyCode, nullptr);
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, kProductKey, pack->ProductId);
    AddContext(parameters);
    Add(parameters, "purchases", Bucket(Profile.IsNull() ? 0 : Profile->get_PurchaseCount(), 50, 20));
    Add(parameters, "currencyBought", Bucket(Profile.IsNull() ? 0 : Profile->get_PurchasedCurrency(), 10000, 30));
    service->ReportEventWithParameters(Text(kCurrencyPackEvent), parameters);
}

void AnalyticsEventReporter::ReportUnlockPurchase(Ref<Game::UnlockRecord> unlock, float price)
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    if (service.IsNull() || unlock.IsNull())
        return;
    // An unlock has no currency amount, so it is reported by its product identifier instead of as
    // an amount purchase.
    if (price > 0.0f && !System::String::IsNullOrEmpty(unlock->CurrencyCode))
        service->ReportProductPurchase(unlock->ProductId, price, unlock->CurrencyCode, nullptr);
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, kProductKey, unlock->ProductId);
    AddContext(parameters);
    service->ReportEventWithParameters(Text(kUnlockEvent), parameters);
}

void AnalyticsEventReporter::ReportLevelEvent(int32_t number, Ref<System::String> levelId)
{
    Ref<Tarnwell::AnalyticsService> service = Ready();
    // The range test must come before the table lookup below, which would otherwise read outside
    // the eight entries.
    if (service.IsNull() || number < 1 || number > 8)
        return;
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    Add(parameters, kLevelKey, levelId);
    AddContext(parameters);
    // The numbers start at 1 and the table at 0: number 3 reads entry 2, "RunStarted".
    service->ReportEventWithParameters(Text(kLevelEvents[number - 1]), parameters);
}

} // namespace Game::Online
