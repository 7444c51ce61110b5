/*
 * Connects the provider operations to an advertising facade and to a secondary binding. The facade
 * is a lazily made single instance that forwards to a replaceable provider object, with a null
 * provider standing in when there is no usable one. FacadeAdProvider sets up its network host
 * once, on the first enabling, and its initialized flag holds back the auxiliary and pause calls
 * until then. Callbacks come back as On... methods: most only log, while a reward is converted to
 * integers and handed to the scheduler's reward path. SecondaryAdProvider works through its own
 * binding and reports only failures to the scheduler.
 */
#include "Game/Online/Ads/AdProviderFacade.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cmath>
#include <string>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Text = Ref<System::String>;

namespace
{
Text Fixed(const char* text)
{
    return Text(System::String::New(text));
}

void Log(const char* who, const std::string& line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New((std::string(who) + ": " + line).c_str())));
}

// Text for logs and number parsing: a null reference gives "null", an object whose ToString
// returns null gives an empty text.
std::string TextOf(const Ref<System::Object>& value)
{
    if (value.IsNull())
        return "null";
    Text text = value->ToString();
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// The value as an int, as the runtime converts a number: none is 0, a fraction rounds half to
// even, a text is read as a decimal number (anything else counts 0).
int32_t ToInt(const Ref<System::Object>& value)
{
    if (value.IsNull())
        return 0;
    // The class is compared exactly, so a boxed value of another numeric type takes the text route
    // at the end.
    SR::RuntimeClass* type = value.GetObject()->GetRuntimeClass();
    double number = 0.0;
    if (type == SR::ResolveClass<int32_t>())
        return SR::Unbox<int32_t>(value);
    if (type == SR::ResolveClass<int64_t>())
        number = static_cast<double>(SR::Unbox<int64_t>(value));
    else if (type == SR::ResolveClass<double>())
        number = SR::Unbox<double>(value);
    else if (type == SR::ResolveClass<float>())
        number = SR::Unbox<float>(value);
    else if (type == SR::ResolveClass<bool>())
        return SR::Unbox<bool>(value) ? 1 : 0;
    else
    {
        const std::string text = TextOf(value);
        char* end = nullptr;
        number = std::strtod(text.c_str(), &end);
        // An unmoved end pointer means no number was read, so "abc" gives 0; strtod stops at the
        // first character that does not fit, so "12 coins" gives 12.
        if (end == text.c_str())
            return 0;
    }
    // Must come before the cast, since converting NaN or an out-of-range double to int32_t is
    // undefined in C++. 3000000000 gives 0 and is not clamped.
    if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0)
        return 0;
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return static_cast<int32_t>(std::nearbyint(number));
}

// Waits add up, as each starts after the previous call: waits of 5 and 10 seconds would give calls
// at 5 and 15. The provider is taken by value so that the coroutine holds its own reference across
// the suspensions.
Ref<System::Collections::IEnumerator> RetrySchedule(Ref<FacadeAdProvider> provider)
{
    for (const float wait : FacadeAdProvider::kRetryWaits)
    {
        co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(wait));
        provider->RunAuxiliaryB();
    }
}
} // namespace

// --- The facade ---

Ref<NullAdListener> NullAdListener::get_Instance()
{
    if (instance.IsNull())
        instance = SR::New<NullAdListener>();
    return instance;
}

// Code 3 with the message "no fill" gives "3: no fill"; without a message it gives "3: ".
Text AdError::ToString()
{
    const std::string text = std::to_string(code) + ": " + (message.IsNull() ? std::string() : message->ToUTF8());
    return Fixed(text.c_str());
}

AdProviderFacade::AdProviderFacade()
{
    // Gives Provider() a valid target before the first SetProvider.
    provider = Ref<System::Object>(SR::New<NullAdProvider>());
}

Ref<AdProviderFacade> AdProviderFacade::GetInstance()
{
    if (instance.IsNull())
        instance = SR::New<AdProviderFacade>();
    return instance;
}

Text AdProviderFacade::get_EngineVersion()
{
    return ME::Application::get_mirelVersion();
}

// The pointer is borrowed from the provider field; fetch it anew for each call and do not keep it
// across a SetProvider.
IAdProvider* AdProviderFacade::Provider()
{
    return dynamic_cast<IAdProvider*>(provider.Get());
}

void AdProviderFacade::SetProvider(Ref<System::Object> replacement)
{
    // Null and objects without the interface both become a null provider, which is why
    // SelectOption can use Provider() unchecked.
    if (replacement.IsNull() || dynamic_cast<IAdProvider*>(replacement.Get()) == nullptr)
        replacement = Ref<System::Object>(SR::New<NullAdProvider>());
    provider = replacement;
}

// Forwards an option only when it matches an entry of kOptions exactly, including case; null and
// unknown options are dropped silently.
void AdProviderFacade::SelectOption(Text option)
{
    if (option.IsNull())
        return;
    const std::string wanted = option->ToUTF8();
    for (const char* known : kOptions)
        if (wanted == known)
        {
            Provider()->SelectOption(Fixed(known));
            return;
        }
}

// --- The facade's provider ---

void FacadeAdProvider::OnSchedulerEnabled()
{
    Log("FacadeAdProvider", "enabled");
    // Later enablings end here, so there is one host object and one round of initial preloading
    // per provider.
    if (initialized)
        return;
    Ref<ME::GameObject> network = SR::New<ME::GameObject>(Fixed(kNetworkObjectName));
    network->AddComponent<FacadeAdNetworkHost>();
    // Set before FinishInitialization, so operations reached from its preloading already see the
    // provider as initialized.
    initialized = true;
    FinishInitialization();
}

void FacadeAdProvider::RunAuxiliaryA()
{
    if (!initialized)
        return;
    Log("FacadeAdProvider", "auxiliary A");
    AdProviderFacade::GetInstance()->AuxiliaryA();
}

void FacadeAdProvider::RunAuxiliaryB()
{
    AdProviderBehaviour::RunAuxiliaryB();
    if (!initialized)
        return;
    Log("FacadeAdProvider", "auxiliary B");
    AdProviderFacade::GetInstance()->AuxiliaryB();
}

bool FacadeAdProvider::IsAuxiliaryAvailable()
{
    // The flag is tested first, so asking early does not create the facade instance.
    return initialized && AdProviderFacade::GetInstance()->AuxiliaryAvailable();
}

Ref<AdProviderFeatures> FacadeAdProvider::GetFeatures()
{
    Ref<AdProviderFeatures> features = SR::New<AdProviderFeatures>();
    features->interstitials = true;
    features->auxiliary = true;
    return features;
}

void FacadeAdProvider::ShowPlacementInterstitial(Text placement)
{
    (void)placement;
    // Until OnInterstitialReady has come, the request is dropped without a failure report.
    if (interstitialReady)
        AdProviderFacade::GetInstance()->ShowInterstitialAd();
}

// A resume that follows a pause also runs auxiliary B. The sequence resume, pause, resume
// therefore runs it once, after the last step.
void FacadeAdProvider::OnApplicationPause(bool pausing)
{
    if (!initialized)
        return;
    if (pausing)
    {
        AdProviderFacade::GetInstance()->Pause();
        paused = true;
        return;
    }
    AdProviderFacade::GetInstance()->Resume();
    if (paused)
    {
        paused = false;
        RunAuxiliaryB();
    }
}

// Both values must be present; if either is missing, an error is logged and no reward is reported.
// A value that is present but unreadable counts as 0 and is still reported.
void FacadeAdProvider::OnReward(Ref<RewardMap> values)
{
    Ref<System::Object> amountValue;
    Ref<System::Object> secondValue;
    if (values.IsNull() || !values->TryGetValue(Fixed(kAmountKey), amountValue) ||
        !values->TryGetValue(Fixed(kSecondKey), secondValue))
    {
        ME::Debug::DebugLogErrorMessage(
            Ref<System::Object>(Fixed("FacadeAdProvider: a reward without its amount or total")));
        return;
    }
    const int32_t amount = ToInt(amountValue);
    const int32_t second = ToInt(secondValue);
    Log("FacadeAdProvider", "reward " + std::to_string(amount) + ", total " + std::to_string(second));
    // The amount key doubles as the reward's first argument. An amount of "25" as text and a total
    // of 140.0 are reported as 25 and 140.
    AdScheduler::ReportReward(SR::New<AdReward>(Fixed(kAmountKey), amount, second));
}

void FacadeAdProvider::OnInterstitialReady()
{
    Log("FacadeAdProvider", "interstitial ready");
    interstitialReady = true;
}

void FacadeAdProvider::OnConnectionLost()
{
    Log("FacadeAdProvider", "connection lost, retrying");
    // Returns at once; the retries run later from the coroutine, in all the steps of kRetryWaits,
    // whether or not an earlier one helped.
    StartCoroutine(RetrySchedule(Ref<FacadeAdProvider>(this)));
}

void FacadeAdProvider::OnInterstitialShown(Ref<System::Object> value)
{
    Log("FacadeAdProvider", "interstitial shown " + TextOf(value));
}

void FacadeAdProvider::OnInterstitialClosed(Ref<System::Object> value)
{
    Log("FacadeAdProvider", "interstitial closed " + TextOf(value));
}

void FacadeAdProvider::OnInterstitialFailed(Ref<System::Object> value)
{
    Log("FacadeAdProvider", "interstitial failed " + TextOf(value));
}

void FacadeAdProvider::OnAuxiliaryResult(Ref<System::Object> value)
{
    Log("FacadeAdProvider", "auxiliary result " + TextOf(value));
}

void FacadeAdProvider::OnInitialized()
{
    Log("FacadeAdProvider", "network initialized");
}

void FacadeAdProvider::OnClicked()
{
    Log("FacadeAdProvider", "clicked");
}

void FacadeAdProvider::OnLeftApplication()
{
    Log("FacadeAdProvider", "left the application");
}

// --- The secondary provider ---

void SecondaryAdProvider::OnSchedulerEnabled()
{
    Log("SecondaryAdProvider", "enabled");
    started = true;
    SecondaryAdBinding::Start();
}

void SecondaryAdProvider::ShowPlacementInterstitial(Text placement)
{
    (void)placement;
    Log("SecondaryAdProvider", "show interstitial");
    // The show request goes out as an Init call carrying this provider itself; the placement plays
    // no part.
    SecondaryAdBinding::Init(Fixed(SecondaryAdBinding::kKey), Ref<System::Object>(this));
}

Ref<AdProviderFeatures> SecondaryAdProvider::GetFeatures()
{
    Ref<AdProviderFeatures> features = SR::New<AdProviderFeatures>();
    features->interstitials = true;
    return features;
}

void SecondaryAdProvider::OnAdFailed()
{
    Log("SecondaryAdProvider", "ad failed");
    // The callback carries no ad type, so the failure is reported with -1.
    RaiseInterstitialFailed(-1);
}

void SecondaryAdProvider::OnAdShown()
{
    Log("SecondaryAdProvider", "ad shown");
}

void SecondaryAdProvider::OnAdClosed()
{
    Log("SecondaryAdProvider", "ad closed");
}

} // namespace Game::Online
