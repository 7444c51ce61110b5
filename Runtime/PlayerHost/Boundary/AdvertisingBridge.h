#pragma once

// The advertisement wrappers of the shell (Classes/UI/Advertising.h) for the engine's banner and
// interstitial scripts: each script object holds one wrapper from its creation to its release.
// The wrappers report back through the host interface's queued advertisement events. Main thread;
// a null wrapper is ignored (the queries answer false).
#include <cstdint>

class MirelADBanner;
class MirelInterstitialAd;

// A banner in the main view by its layout code (-1 manual; bits 0-1 vertical, 2-3 horizontal) and
// type (0 banner, 1 medium rectangle), hidden below the view until shown; null before the shell
// has a main view.
MirelADBanner* CreateADBanner(int32_t layout, int32_t type);
void ADBannerShow(MirelADBanner* banner, bool show);
void ADBannerSetLayout(MirelADBanner* banner, int32_t layout);
// The centre of a manual layout, in the main view's points.
void ADBannerSetPosition(MirelADBanner* banner, float x, float y);
bool ADBannerIsVisible(const MirelADBanner* banner);
bool ADBannerIsLoaded(const MirelADBanner* banner);
void DestroyADBanner(MirelADBanner* banner);

// An interstitial presented from the root view controller, loading at once; with autoReload a new
// one loads after each shown advert; null before the shell has a root controller.
MirelInterstitialAd* CreateInterstitialAd(bool autoReload);
void InterstitialAdShow(MirelInterstitialAd* interstitial);
void InterstitialAdReload(MirelInterstitialAd* interstitial);
bool InterstitialAdIsLoaded(const MirelInterstitialAd* interstitial);
void DestroyInterstitialAd(MirelInterstitialAd* interstitial);
