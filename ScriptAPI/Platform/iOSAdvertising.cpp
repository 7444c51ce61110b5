#include "ScriptAPI/Platform/iOSAdvertising.h"

namespace MirelEngine::iOS
{
namespace
{
void InvokeIfSet(const Ref<AdvertEventDelegate>& slot)
{
    if (!slot.IsNull())
        slot->Invoke();
}

// The release, then always the base finaliser; an exception of the first is raised again after
// the second.
template <class Release>
void FinalizeAfter(System::Object& object, Release release)
{
    try
    {
        release();
    }
    catch (...)
    {
        object.System::Object::Finalize();
        throw;
    }
    object.System::Object::Finalize();
}
} // namespace

static_assert(offsetof(ADBannerView, _bannerView) == 16);
static_assert(offsetof(ADInterstitialAd, interstitialView) == 16);

void ADBannerView::FireBannerWasClicked()
{
    InvokeIfSet(onBannerWasClicked);
}

void ADBannerView::FireBannerWasLoaded()
{
    InvokeIfSet(onBannerWasLoaded);
}

void ADBannerView::FireBannerFailedToLoad()
{
    InvokeIfSet(onBannerFailedToLoad);
}

void ADBannerView::Finalize()
{
    FinalizeAfter(*this, [this] { s_NativeDestroyBanner(_bannerView.value); });
}

void ADInterstitialAd::FireInterstitialWasLoaded()
{
    InvokeIfSet(onInterstitialWasLoaded);
}

void ADInterstitialAd::FireInterstitialWasViewed()
{
    InvokeIfSet(onInterstitialWasViewed);
}

void ADInterstitialAd::Finalize()
{
    FinalizeAfter(*this, [this] { s_NativeDestroyInterstitial(interstitialView.value); });
}

} // namespace MirelEngine::iOS
