/*
 * Puts a scheduler-facing provider in front of each of two ad networks. Calls flow from the
 * scheduler into the provider's overrides and on to the network's side, a facade or a static
 * binding; notices come back through the public On... methods. The facade resolves its target anew
 * for each forwarded call, so it keeps nothing of a call itself. The two providers share no state
 * with each other, and both answer a placement query with a fixed false, so readiness has to be
 * read from their own flags.
 */
#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/Ads/AdProviderBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/Coroutine.h"

#include <cstdint>

// Two providers whose networks do nothing on this platform. FacadeAdProvider serves the auxiliary
// role and shows interstitials once its network said it is ready; it reaches the network through
// AdProviderFacade, which forwards every call to an IAdProvider, here always the NullAdProvider, so
// every call is a no-op with a fixed answer. SecondaryAdProvider reaches its network through
// SecondaryAdBinding, whose two calls are empty here. Both keep their own state, log, answer the
// scheduler and react to the callbacks they receive. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// An ad network's interface, operations 0 ... 26.
class IAdProvider
{
    // Declaration order gives the operation numbers: Initialize is 0, HasInterstitialAd 17 and
    // AuxiliaryB 26. The MIREL_METHOD list below repeats the same order, so an operation put in
    // the middle shifts the number of those after it in both lists.
    MIREL_INTERFACE(IAdProvider, "Game.Online", "IAdProvider")
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual void SetListener(Ref<System::Object> listener) = 0;
    virtual void SelectOption(Ref<System::String> option) = 0;
    virtual void SetUserId(Ref<System::String> userId) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool IsSupported() = 0;
    virtual void SetTestMode(bool on) = 0;
    virtual void SetConsent(Ref<System::String> scope, bool granted) = 0;
    virtual Ref<System::String> GetVersion() = 0;
    virtual void CacheInterstitialAd() = 0;
    virtual void SetKeywords(Ref<System::String> keywords) = 0;
    virtual void SetAge(int32_t age) = 0;
    virtual void SetGender(int32_t gender) = 0;
    virtual void SetExtra(Ref<System::String> key, Ref<System::String> value) = 0;
    virtual bool HasInterstitialAd() = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual void CacheRewardedAd(Ref<System::String> location) = 0;
    virtual int32_t GetRewardedAdCount() = 0;
    virtual void ShowRewardedAd(Ref<System::String> location) = 0;
    virtual void TrackEvent(Ref<System::String> name, Ref<System::String> value) = 0;
    virtual void AuxiliaryA() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool AuxiliaryAvailable() = 0;
    virtual void AuxiliaryB() = 0;
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Resume)
    MIREL_METHOD(Pause)
    MIREL_METHOD(SetListener)
    MIREL_METHOD(SelectOption)
    MIREL_METHOD(SetUserId)
    MIREL_METHOD(IsInitialized)
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(SetTestMode)
    MIREL_METHOD(SetConsent)
    MIREL_METHOD(GetVersion)
    MIREL_METHOD(CacheInterstitialAd)
    MIREL_METHOD(SetKeywords)
    MIREL_METHOD(SetAge)
    MIREL_METHOD(SetGender)
    MIREL_METHOD(SetExtra)
    MIREL_METHOD(HasInterstitialAd)
    MIREL_METHOD(ShowInterstitialAd)
    MIREL_METHOD(CacheRewardedAd)
    MIREL_METHOD(GetRewardedAdCount)
    MIREL_METHOD(ShowRewardedAd)
    MIREL_METHOD(TrackEvent)
    MIREL_METHOD(AuxiliaryA)
    MIREL_METHOD(SetVolume)
    MIREL_METHOD(AuxiliaryAvailable)
    MIREL_METHOD(AuxiliaryB)

protected:
    // Protected and not virtual: nobody can delete a provider through an IAdProvider pointer. Its
    // lifetime belongs to the managed references to the object.
    ~IAdProvider() = default;
};

// Does nothing; its queries answer false, 0 and the empty text, except IsInitialized and
// IsSupported, which answer true.
class NullAdProvider final : public System::Object, public IAdProvider
{
    // Derives from System::Object as well as the interface, so that a reference to it fits the
    // facade's provider field, which is typed as a plain object.
    MIREL_CLASS(NullAdProvider, System::Object, "Game.Online", "NullAdProvider")
    MIREL_IMPLEMENTS(IAdProvider)
    void Initialize() override {}
    void Shutdown() override {}
    void Resume() override {}
    void Pause() override {}
    void SetListener(Ref<System::Object>) override {}
    void SelectOption(Ref<System::String>) override {}
    void SetUserId(Ref<System::String>) override {}
    // True even before Initialize is called, so code that waits for the network to come up goes
    // straight on.
    bool IsInitialized() override { return true; }
    bool IsSupported() override { return true; }
    void SetTestMode(bool) override {}
    void SetConsent(Ref<System::String>, bool) override {}
    // An empty text object and not a null reference, so a caller may use the result without a null
    // test.
    Ref<System::String> GetVersion() override { return Ref<System::String>(System::String::New("")); }
    void CacheInterstitialAd() override {}
    void SetKeywords(Ref<System::String>) override {}
    void SetAge(int32_t) override {}
    void SetGender(int32_t) override {}
    void SetExtra(Ref<System::String>, Ref<System::String>) override {}
    // Stays false after CacheInterstitialAd too, since caching is empty here; a loop that waits
    // for a cached ad would not end.
    bool HasInterstitialAd() override { return false; }
    void ShowInterstitialAd() override {}
    void CacheRewardedAd(Ref<System::String>) override {}
    // Matches the empty CacheRewardedAd: however many locations are cached, the count stays 0.
    int32_t GetRewardedAdCount() override { return 0; }
    void ShowRewardedAd(Ref<System::String>) override {}
    void TrackEvent(Ref<System::String>, Ref<System::String>) override {}
    void AuxiliaryA() override {}
    void SetVolume(float) override {}
    bool AuxiliaryAvailable() override { return false; }
    void AuxiliaryB() override {}
};

// A listener that does nothing, made on first use.
class NullAdListener final : public System::Object
{
    MIREL_CLASS(NullAdListener, System::Object, "Game.Online", "NullAdListener")
    MIREL_STATIC_FIELD_F(Ref<NullAdListener>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    // Hands out the object behind the static field. The handlers have no state to mix up, so any
    // number of callers can share the one listener.
    static Ref<NullAdListener> get_Instance();
    void OnInitialized() {}
    void OnInterstitialLoaded() {}
    void OnInterstitialFailed() {}
    void OnInterstitialShown() {}
    void OnInterstitialClosed() {}
    void OnRewardedLoaded() {}
    void OnRewardedClosed() {}
    void OnReward() {}
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(OnInitialized)
    MIREL_METHOD(OnInterstitialLoaded)
    MIREL_METHOD(OnInterstitialFailed)
    MIREL_METHOD(OnInterstitialShown)
    MIREL_METHOD(OnInterstitialClosed)
    MIREL_METHOD(OnRewardedLoaded)
    MIREL_METHOD(OnRewardedClosed)
    MIREL_METHOD(OnReward)
};

// An ad network's error: its text form is "<code>: <message>".
class AdError final : public System::Object
{
    MIREL_CLASS(AdError, System::Object, "Game.Online", "AdError")
    MIREL_FIELD(Ref<System::String>, message);
    MIREL_FIELD(int32_t, code) = 0;
    Ref<System::String> get_Message() { return message; }
    int32_t get_Code() { return code; }
    // Overrides the root class's text form, so code that knows the error only as a System::Object
    // prints the code and message as well.
    Ref<System::String> ToString() override;
    MIREL_METHOD(get_Message)
    MIREL_METHOD(get_Code)
    MIREL_METHOD(ToString)
};

// Forwards every call to its provider, made on first use and kept to the end of the process.
class AdProviderFacade final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdProviderFacade, System::Object, "Game.Online", "AdProviderFacade")
    AdProviderFacade();

    // The three options SelectOption hands on.
    static constexpr const char* kOptions[] = {"standard", "reduced", "none"};
    // The facade's own version, which get_FacadeVersion reports. GetVersion asks the provider
    // instead, so the two answers differ: with NullAdProvider the second is empty.
    static constexpr const char* kVersion = "1.0.0";

    // Held as a plain object, the type SetProvider accepts, while forwarding needs an IAdProvider
    // pointer. Provider() bridges the two, so new forwarders should go through it and not through
    // this field.
    MIREL_FIELD_F(Ref<System::Object>, provider, Mirel::ScriptRuntime::kFieldPrivate);
    // Static, so users of GetInstance share one facade, and a provider set by one of them serves
    // the others too.
    MIREL_STATIC_FIELD_F(Ref<AdProviderFacade>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<AdProviderFacade> GetInstance();
    static Ref<System::String> get_FacadeVersion() { return Ref<System::String>(System::String::New(kVersion)); }
    static Ref<System::String> get_EngineVersion();
    MIREL_METHOD(GetInstance)
    MIREL_METHOD(get_FacadeVersion)
    MIREL_METHOD(get_EngineVersion)

    void Initialize() { Provider()->Initialize(); }
    void Shutdown() { Provider()->Shutdown(); }
    void Resume() { Provider()->Resume(); }
    void Pause() { Provider()->Pause(); }
    // The facade has no field for the listener, and IAdProvider has no way to read it back. A
    // provider put in later by SetProvider must therefore be given its listener again, and
    // likewise its user id, consent and keywords.
    void SetListener(Ref<System::Object> listener) { Provider()->SetListener(listener); }
    // Hands on only one of the three options.
    void SelectOption(Ref<System::String> option);
    void SetUserId(Ref<System::String> userId) { Provider()->SetUserId(userId); }
    bool IsInitialized() { return Provider()->IsInitialized(); }
    bool IsSupported() { return Provider()->IsSupported(); }
    void SetTestMode(bool on) { Provider()->SetTestMode(on); }
    // Scope and flag pass through unchecked and unrecorded; the facade cannot tell later which
    // scopes were granted.
    void SetConsent(Ref<System::String> scope, bool granted) { Provider()->SetConsent(scope, granted); }
    Ref<System::String> GetVersion() { return Provider()->GetVersion(); }
    void CacheInterstitialAd() { Provider()->CacheInterstitialAd(); }
    void SetKeywords(Ref<System::String> keywords) { Provider()->SetKeywords(keywords); }
    void SetAge(int32_t age) { Provider()->SetAge(age); }
    void SetGender(int32_t gender) { Provider()->SetGender(gender); }
    void SetExtra(Ref<System::String> key, Ref<System::String> value) { Provider()->SetExtra(key, value); }
    bool HasInterstitialAd() { return Provider()->HasInterstitialAd(); }
    // Goes to the provider without asking HasInterstitialAd first; whether there is an ad to show
    // is for the caller or the provider to settle.
    void ShowInterstitialAd() { Provider()->ShowInterstitialAd(); }
    void CacheRewardedAd(Ref<System::String> location) { Provider()->CacheRewardedAd(location); }
    int32_t GetRewardedAdCount() { return Provider()->GetRewardedAdCount(); }
    void ShowRewardedAd(Ref<System::String> location) { Provider()->ShowRewardedAd(location); }
    void TrackEvent(Ref<System::String> name, Ref<System::String> value) { Provider()->TrackEvent(name, value); }
    void AuxiliaryA() { Provider()->AuxiliaryA(); }
    void SetVolume(float volume) { Provider()->SetVolume(volume); }
    bool AuxiliaryAvailable() { return Provider()->AuxiliaryAvailable(); }
    void AuxiliaryB() { Provider()->AuxiliaryB(); }
    // Only these seven forwarders are registered with the script runtime here. The others are
    // plain C++ members, and a new forwarder needs its own entry if it is to be listed.
    MIREL_METHOD(SelectOption)
    MIREL_METHOD(ShowInterstitialAd)
    MIREL_METHOD(Resume)
    MIREL_METHOD(Pause)
    MIREL_METHOD(AuxiliaryA)
    MIREL_METHOD(AuxiliaryB)
    MIREL_METHOD(AuxiliaryAvailable)

    // For tests: the provider the calls go to (null: a new NullAdProvider).
    void SetProvider(Ref<System::Object> replacement);

private:
    // The raw pointer owns nothing: the provider field keeps the object alive. Use it for one call
    // and ask again, because a pointer kept across SetProvider may refer to a provider that has
    // been replaced.
    IAdProvider* Provider();
};

// The component the facade provider's network object carries; it has no behaviour of its own.
class FacadeAdNetworkHost final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FacadeAdNetworkHost, Tarnwell::InjectableBehaviour, "Game.Online", "FacadeAdNetworkHost")
    FacadeAdNetworkHost() : InjectableBehaviour() {}
    // The class has no field for injection to fill, so the set is empty.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    // Accepts the message and drops it; nothing travels from here to FacadeAdProvider, whose
    // callbacks have to be called directly.
    void OnNetworkMessage() {}
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnNetworkMessage)
};

// Marks the objects of the ad family; no behaviour.
class AdComponentMarker final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdComponentMarker, Tarnwell::InjectableBehaviour, "Game.Online", "AdComponentMarker")
    AdComponentMarker() : InjectableBehaviour() {}
    // Declares nothing to inject; the type of the component is all it contributes.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// Stands between the scheduler, which calls the overrides, and the network, which calls the On...
// methods; the three flags carry what one side said to the other. The class is not final, because
// PromotionAdProvider derives from it and supplies the provider name.
class FacadeAdProvider : public AdProviderBehaviour
{
    MIREL_CLASS(FacadeAdProvider, AdProviderBehaviour, "Game.Online", "FacadeAdProvider")

    using RewardMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    static constexpr const char* kNetworkObjectName = "FacadeAdNetwork";
    static constexpr const char* kAmountKey = "amount";
    static constexpr const char* kSecondKey = "total";
    // The waits of the retry schedule, seconds of game time.
    static constexpr float kRetryWaits[] = {1.0f, 3.0f, 10.0f, 30.0f, 60.0f};

    // The provider's own view, apart from AdProviderFacade::IsInitialized, which asks the network.
    // The two can disagree: after a disable this one is false while NullAdProvider still answers
    // true.
    MIREL_FIELD_F(bool, initialized, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, paused, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Readable through get_InterstitialReady. HasPlacementInterstitial does not consult it, so a
    // true value here does not change that answer.
    MIREL_FIELD_F(bool, interstitialReady, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_Initialized() { return initialized; }
    bool get_InterstitialReady() { return interstitialReady; }
    MIREL_METHOD(get_Initialized)
    MIREL_METHOD(get_InterstitialReady)

    void OnSchedulerEnabled() override;
    // Clears this one flag. It sends no Shutdown to the network and leaves paused and
    // interstitialReady as they were, so a later enable starts with whatever those two last held.
    void OnSchedulerDisabled() override { initialized = false; }
    void RunAuxiliaryA() override;
    void RunAuxiliaryB() override;
    bool IsAuxiliaryAvailable() override;
    Ref<AdProviderFeatures> GetFeatures() override;
    // Starts no request: this network's interstitial is not tied to a placement, so the name is
    // ignored.
    void CachePlacementInterstitial(Ref<System::String> placement) override { (void)placement; }
    void ShowPlacementInterstitial(Ref<System::String> placement) override;
    // A caller that tests this before showing will not show anything through this provider, even
    // while interstitialReady is true.
    bool HasPlacementInterstitial(Ref<System::String> placement) override
    {
        (void)placement;
        return false;
    }
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(RunAuxiliaryA)
    MIREL_METHOD(RunAuxiliaryB)
    MIREL_METHOD(IsAuxiliaryAvailable)
    MIREL_METHOD(GetFeatures)
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)

    // The engine's application-pause message.
    void OnApplicationPause(bool pausing);
    MIREL_METHOD(OnApplicationPause)

    // The network's callbacks: the reward, the ready notice, the notice that starts the retry
    // schedule, four notices with an object and three without.
    void OnReward(Ref<RewardMap> values);
    void OnInterstitialReady();
    // If the waits of kRetryWaits run back to back from this notice, they end after 1, 4, 14, 44
    // and 104 seconds. They are in game time, so a stopped game clock stretches them.
    void OnConnectionLost();
    void OnInterstitialShown(Ref<System::Object> value);
    void OnInterstitialClosed(Ref<System::Object> value);
    void OnInterstitialFailed(Ref<System::Object> value);
    void OnAuxiliaryResult(Ref<System::Object> value);
    void OnInitialized();
    void OnClicked();
    void OnLeftApplication();
    MIREL_METHOD(OnReward)
    MIREL_METHOD(OnInterstitialReady)
    MIREL_METHOD(OnConnectionLost)
    MIREL_METHOD(OnInterstitialShown)
    MIREL_METHOD(OnInterstitialClosed)
    MIREL_METHOD(OnInterstitialFailed)
    MIREL_METHOD(OnAuxiliaryResult)
    MIREL_METHOD(OnInitialized)
    MIREL_METHOD(OnClicked)
    MIREL_METHOD(OnLeftApplication)
};

// The secondary network's binding: both calls are empty on this platform.
class SecondaryAdBinding final : public System::Object
{
    MIREL_CLASS(SecondaryAdBinding, System::Object, "Game.Online", "SecondaryAdBinding")
    static constexpr const char* kKey = "secondary-ads";
    // Neither keeps nor calls the listener, so no callback of SecondaryAdProvider is raised from
    // here.
    static void Init(Ref<System::String> key, Ref<System::Object> listener)
    {
        (void)key;
        (void)listener;
    }
    // Returns at once and reports nothing. With both calls empty, their order has no effect on
    // this platform.
    static void Start() {}
    MIREL_METHOD(Init)
    MIREL_METHOD(Start)
};

// Tracks a single flag, started, between the scheduler's enable and disable calls. It overrides
// none of the auxiliary operations, so those keep whatever AdProviderBehaviour does. Since the
// binding raises no callbacks, the On... methods below run only when other code calls them.
// VideoAdProvider derives from it and adds the name.
class SecondaryAdProvider : public AdProviderBehaviour
{
    MIREL_CLASS(SecondaryAdProvider, AdProviderBehaviour, "Game.Online", "SecondaryAdProvider")

    MIREL_FIELD_F(bool, started, Mirel::ScriptRuntime::kFieldPrivate) = false;
    bool get_Started() { return started; }
    MIREL_METHOD(get_Started)

    void OnSchedulerEnabled() override;
    // The binding has no call to stop the network, so disabling comes down to dropping the flag.
    void OnSchedulerDisabled() override { started = false; }
    void CachePlacementInterstitial(Ref<System::String> placement) override { (void)placement; }
    void ShowPlacementInterstitial(Ref<System::String> placement) override;
    // The binding offers no readiness query to pass on, hence the fixed answer for every
    // placement.
    bool HasPlacementInterstitial(Ref<System::String> placement) override
    {
        (void)placement;
        return false;
    }
    Ref<AdProviderFeatures> GetFeatures() override;
    MIREL_METHOD(OnSchedulerEnabled)
    MIREL_METHOD(OnSchedulerDisabled)
    MIREL_METHOD(CachePlacementInterstitial)
    MIREL_METHOD(ShowPlacementInterstitial)
    MIREL_METHOD(HasPlacementInterstitial)
    MIREL_METHOD(GetFeatures)

    // The network's callbacks: one failure, two notices.
    void OnAdFailed();
    void OnAdShown();
    void OnAdClosed();
    MIREL_METHOD(OnAdFailed)
    MIREL_METHOD(OnAdShown)
    MIREL_METHOD(OnAdClosed)
};

} // namespace Game::Online
