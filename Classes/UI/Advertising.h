#pragma once

// The shell's wrappers of the advertisement views for the engine's banner and interstitial
// scripts: MirelADBanner places a banner view in a parent view and lays it out by a layout code,
// MirelInterstitialAd loads an interstitial and presents it from a view controller. Both pause the
// engine while the user is in an advert and queue their events for the engine's next frame. The
// engine reaches them through the advertising bridge (Runtime/PlayerHost/Boundary). Main thread.
#include "Classes/AppDelegateListener.h"
#include "Platform/Host/Views/HostAdverts.h"

#include <cstdint>
#include <memory>

// Layout codes: -1 manual (the centre is the user's); otherwise bits 0-1 the vertical place and
// bits 2-3 the horizontal one.
constexpr int32_t kADBannerLayoutManual = -1;

// The centre of a manual layout, in the parent's points.
struct ADBannerCenter
{
    double x = 0.0;
    double y = 0.0;
};

class MirelADBanner final : public MirelViewControllerListener, public Mirel::Host::AdBannerViewDelegate
{
public:
    MirelADBanner(Mirel::Host::View* parent, int32_t layout, int32_t type);
    MirelADBanner(Mirel::Host::View* parent, int32_t layout) : MirelADBanner(parent, layout, Mirel::Host::kAdTypeBanner)
    {
    }
    ~MirelADBanner() override;

    MirelADBanner(const MirelADBanner&) = delete;
    MirelADBanner& operator=(const MirelADBanner&) = delete;

    void layoutBanner(int32_t layout);
    void positionForUserLayout(ADBannerCenter center);
    void showBanner(bool show);
    Mirel::Host::AdBannerView* view() const { return _view.get(); }
    bool adVisible() const { return _showingBanner; }

    // The banner view's delegate.
    bool BannerViewActionShouldBegin(Mirel::Host::AdBannerView* banner, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(Mirel::Host::AdBannerView* banner) override;
    void BannerViewDidLoadAd(Mirel::Host::AdBannerView* banner) override;
    void BannerViewDidFailToReceiveAd(Mirel::Host::AdBannerView* banner, const std::string& description) override;

    // The view events.
    uint32_t RespondsToViewControllerMessages() const override
    {
        return kRespondsToInterfaceWillChangeOrientation | kRespondsToInterfaceDidChangeOrientation;
    }
    void interfaceWillChangeOrientation(const Mirel::Host::Notification&) override;
    void interfaceDidChangeOrientation(const Mirel::Host::Notification&) override;

private:
    void layoutBannerImpl();

    // Shared: the view's removal at destruction is queued, and the queued work keeps it alive.
    std::shared_ptr<Mirel::Host::AdBannerView> _view;
    ADBannerCenter _userLayoutCenter;
    int32_t _bannerLayout = 0;
    bool _showingBanner = false;
};

class MirelInterstitialAd final : public MirelViewControllerListener, public Mirel::Host::AdInterstitialDelegate
{
public:
    MirelInterstitialAd(Mirel::Host::ViewController* controller, bool autoReload);
    ~MirelInterstitialAd() override;

    MirelInterstitialAd(const MirelInterstitialAd&) = delete;
    MirelInterstitialAd& operator=(const MirelInterstitialAd&) = delete;

    void show();
    void reloadAD();
    Mirel::Host::AdInterstitial* interstitial() const { return _interstitial.get(); }

    // The interstitial's delegate.
    void InterstitialAdDidLoad(Mirel::Host::AdInterstitial*) override;
    void InterstitialAdDidUnload(Mirel::Host::AdInterstitial*) override;
    void InterstitialAdDidFail(Mirel::Host::AdInterstitial*, const std::string& description) override;
    bool InterstitialAdActionShouldBegin(Mirel::Host::AdInterstitial*, bool willLeaveApplication) override;
    void InterstitialAdActionDidFinish(Mirel::Host::AdInterstitial*) override;

    // The view events, heard while the advert is shown.
    uint32_t RespondsToViewControllerMessages() const override
    {
        return kRespondsToViewDidDisappear | kRespondsToViewWillAppear;
    }
    void viewDidDisappear(const Mirel::Host::Notification&) override;
    void viewWillAppear(const Mirel::Host::Notification&) override;

private:
    void loadAD();
    void unloadAD();
    void handleReloadAD();

    std::unique_ptr<Mirel::Host::AdInterstitial> _interstitial;
    Mirel::Host::ViewController* _presentController;
    bool _autoReload;
    bool _didShowAd = false;
    // Lives as long as this object: a reload queued for later runs only while it does.
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

// The scripts' releases (null: nothing to release).
void DestroyADBanner(MirelADBanner* banner);
void DestroyInterstitialAd(MirelInterstitialAd* interstitial);
