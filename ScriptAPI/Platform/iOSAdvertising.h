#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.iOS.ADBannerView and ADInterstitialAd: the managed ends of the shell's advertisement
// banner and interstitial. Each holds the shell object in its first field and releases it from its
// finaliser. The player loop calls the static Fire members by name once a frame for each pending
// advertisement event; each invokes its slot when one is set. No member stores into the slots, so
// a fired event reaches no handler. Main thread.
namespace MirelEngine::iOS
{

// The parameterless handler type of every slot.
using AdvertEventDelegate = Mirel::ScriptRuntime::Delegate<void()>;

class ADBannerView final : public System::Object
{
    MIREL_CLASS(ADBannerView, System::Object, "MirelEngine.iOS", "ADBannerView")

    static void FireBannerWasClicked();
    static void FireBannerWasLoaded();
    static void FireBannerFailedToLoad();
    MIREL_METHOD(FireBannerWasClicked)
    MIREL_METHOD(FireBannerWasLoaded)
    MIREL_METHOD(FireBannerFailedToLoad)

    // Releases the shell's banner, then always the base finaliser.
    void Finalize() override;

    // The shell's banner view; null when there is none.
    MIREL_FIELD_F(System::IntPtr, _bannerView, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AdvertEventDelegate>, onBannerWasClicked, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AdvertEventDelegate>, onBannerWasLoaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AdvertEventDelegate>, onBannerFailedToLoad, Mirel::ScriptRuntime::kFieldPrivate);

private:
    MIREL_BOUND_MEMBER(s_NativeDestroyBanner, void(void*),
                       "MirelEngine.iOS.ADBannerView::Native_DestroyBanner(System.IntPtr)");
};

class ADInterstitialAd final : public System::Object
{
    MIREL_CLASS(ADInterstitialAd, System::Object, "MirelEngine.iOS", "ADInterstitialAd")

    static void FireInterstitialWasLoaded();
    static void FireInterstitialWasViewed();
    MIREL_METHOD(FireInterstitialWasLoaded)
    MIREL_METHOD(FireInterstitialWasViewed)

    // Releases the shell's interstitial, then always the base finaliser.
    void Finalize() override;

    // The shell's interstitial; null when there is none.
    MIREL_FIELD_F(System::IntPtr, interstitialView, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AdvertEventDelegate>, onInterstitialWasLoaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<AdvertEventDelegate>, onInterstitialWasViewed, Mirel::ScriptRuntime::kFieldPrivate);

private:
    MIREL_BOUND_MEMBER(s_NativeDestroyInterstitial, void(void*),
                       "MirelEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial(System.IntPtr)");
};

} // namespace MirelEngine::iOS
