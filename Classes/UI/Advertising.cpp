/*
 * Puts banner and full-screen adverts over the game and turns their callbacks into engine calls:
 * pausing, resuming and queued events. A banner keeps its layout, user centre and showing flag,
 * and the methods that change them end in layoutBannerImpl, which works out the position anew. An
 * interstitial is loaded ahead, presented on request and, with automatic reload on, replaced
 * afterwards; once shown, it listens to view events until the engine's view is about to appear
 * again. The functions at the end are the entry points, and those taking a wrapper accept null.
 */
#include "Classes/UI/Advertising.h"

#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/AdvertisingBridge.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <utility>

using Mirel::Host::AdBannerView;
using Mirel::Host::AdInterstitial;
using Mirel::Host::ReportSeverity;
using Mirel::Host::Size;
using Mirel::Host::View;

MirelADBanner::MirelADBanner(View* parent, int32_t layout, int32_t type)
{
    RegisterViewControllerListener(this);
    _view = std::make_shared<AdBannerView>(type);
    const Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen();
    _view->contentScaleFactor = screen != nullptr ? screen->scale : 1.0f;
    _view->origin = parent->origin;
    _view->bounds = parent->bounds;
    _view->autoresizingMask = 18;
    _view->delegate = this;
    _bannerLayout = layout;
    _showingBanner = false;
    parent->AddSubview(_view.get());
    // Needs the superview set just above, or it returns without placing anything. As
    // _showingBanner is still false, the banner starts below the parent.
    layoutBannerImpl();
    // Touches on the banner still reach the game, in the main view's coordinates.
    HostSetTouchViewMode(_view.get(), 1);
}

MirelADBanner::~MirelADBanner()
{
    UnregisterViewControllerListener(this);
    HostRemoveTouchView(_view.get());
    _view->delegate = nullptr;
    // The removal runs later: the queued work holds the view until then, so it neither outlives
    // nor loses the view (this object is gone by the time it runs).
    Mirel::Host::DispatchToMainQueue([view = std::move(_view)] { view->RemoveFromSuperview(); });
}

void MirelADBanner::layoutBanner(int32_t layout)
{
    _bannerLayout = layout;
    layoutBannerImpl();
}

void MirelADBanner::positionForUserLayout(ADBannerCenter center)
{
    // The centre is kept in any layout, but used only by the manual one and by a rectangle whose
    // two-bit field is 3. A manual banner that is not a rectangle takes only y from it.
    _userLayoutCenter = center;
    layoutBannerImpl();
}

void MirelADBanner::showBanner(bool show)
{
    // Not showing is off screen, below the parent, not hidden.
    _view->hidden = false;
    _showingBanner = show;
    layoutBannerImpl();
}

void MirelADBanner::layoutBannerImpl()
{
    View* parent = _view->GetSuperview();
    if (parent == nullptr)
        return;
    const Size p = parent->bounds;
    // The centre is placed for the size the banner takes in this parent.
    const Size b = _view->SizeThatFits(p);
    const bool rectangle = _view->GetAdType() == Mirel::Host::kAdTypeMediumRectangle;
    const bool manual = _bannerLayout == kADBannerLayoutManual;
    // Outside the manual layout, bits 0 and 1 hold the vertical place and bits 2 and 3 the
    // horizontal. For 9 (binary 1001) that is vertical 1 and horizontal 2: a rectangle goes to the
    // bottom, centred across. Other banners use bit 0 alone and are centred across.
    const int32_t vertical = _bannerLayout & 3;
    const int32_t horizontal = (_bannerLayout >> 2) & 3;

    double x = p.width / 2.0;
    if (manual)
        x = rectangle ? _userLayoutCenter.x : p.width / 2.0;
    else if (rectangle)
    {
        switch (horizontal)
        {
        case 0:
            x = b.width / 2.0;
            break;
        case 1:
            x = p.width - b.width / 2.0;
            break;
        case 2:
            x = p.width / 2.0;
            break;
        default:
            x = _userLayoutCenter.x;
            break;
        }
    }

    double y;
    // With a parent 480 high and a banner 50 high, the centre lands at 530 and the top edge at
    // 505, 25 below the parent's bottom edge.
    if (!_showingBanner)
        y = static_cast<double>(p.height) + b.height;
    else if (manual)
        y = _userLayoutCenter.y;
    else
    {
        // A banner knows only the top and the bottom.
        switch (rectangle ? vertical : (vertical & 1))
        {
        case 0:
            y = b.height / 2.0;
            break;
        case 1:
            y = p.height - b.height / 2.0;
            break;
        case 2:
            y = p.height / 2.0;
            break;
        default:
            y = _userLayoutCenter.y;
            break;
        }
    }

    _view->bounds = b;
    // x and y are the centre within the parent, while origin is a corner that includes the
    // parent's own origin. In a parent 480 high at 0, a 50 high bottom banner has centre 455 and
    // origin 430.
    _view->origin = {static_cast<float>(parent->origin.x + x - b.width / 2.0),
                     static_cast<float>(parent->origin.y + y - b.height / 2.0)};
    parent->LayoutSubviews();
}

bool MirelADBanner::BannerViewActionShouldBegin(AdBannerView*, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        HostSetPaused(1);
    return true;
}

void MirelADBanner::BannerViewActionDidFinish(AdBannerView*)
{
    HostSetPaused(0);
    HostQueueBannerClicked();
}

void MirelADBanner::BannerViewDidLoadAd(AdBannerView*)
{
    HostQueueBannerLoaded();
}

void MirelADBanner::BannerViewDidFailToReceiveAd(AdBannerView*, const std::string& description)
{
    ShellReport(ReportSeverity::Log, "ADBannerView error: %s\n", description.c_str());
    // Cleared before the layout, which then moves the banner off screen. A later load only queues
    // its event; showBanner(true) brings the banner back.
    _showingBanner = false;
    HostQueueBannerFailed();
    layoutBannerImpl();
}

void MirelADBanner::interfaceWillChangeOrientation(const Mirel::Host::Notification&)
{
    _view->hidden = true;
}

void MirelADBanner::interfaceDidChangeOrientation(const Mirel::Host::Notification&)
{
    // A banner not showing stays hidden until showBanner clears that. The layout runs either way,
    // because the parent's size may have changed with the turn.
    if (_showingBanner)
        _view->hidden = false;
    layoutBannerImpl();
}

MirelInterstitialAd::MirelInterstitialAd(Mirel::Host::ViewController* controller, bool autoReload)
    : _presentController(controller), _autoReload(autoReload)
{
    loadAD();
}

MirelInterstitialAd::~MirelInterstitialAd()
{
    // Unloaded first: an advert still on screen closes, and the engine's view appearing again
    // resumes the engine before this object stops listening.
    unloadAD();
    UnregisterViewControllerListener(this);
}

void MirelInterstitialAd::show()
{
    // Registered and flagged before presenting, so callbacks arriving during the call find both in
    // place. _interstitial is null after an unload without automatic reload; show then presents
    // nothing until reloadAD.
    RegisterViewControllerListener(this);
    _didShowAd = true;
    if (_interstitial == nullptr || !_interstitial->PresentFromViewController(_presentController))
    {
        // Nothing was shown: no view event is coming for it, and a later one (the application
        // leaving) must not pause the engine on its behalf.
        _didShowAd = false;
        UnregisterViewControllerListener(this);
    }
}

void MirelInterstitialAd::reloadAD()
{
    unloadAD();
    loadAD();
}

void MirelInterstitialAd::loadAD()
{
    _interstitial = std::make_unique<AdInterstitial>();
    _interstitial->delegate = this;
}

void MirelInterstitialAd::unloadAD()
{
    if (_interstitial == nullptr)
        return;
    // Cut first, so that nothing the advert does while being destroyed calls back here.
    _interstitial->delegate = nullptr;
    _interstitial.reset();
}

void MirelInterstitialAd::handleReloadAD()
{
    unloadAD();
    if (_autoReload)
        loadAD();
}

void MirelInterstitialAd::InterstitialAdDidLoad(AdInterstitial*)
{
    HostQueueInterstitialLoaded();
}

void MirelInterstitialAd::InterstitialAdDidUnload(AdInterstitial*)
{
    handleReloadAD();
}

void MirelInterstitialAd::InterstitialAdDidFail(AdInterstitial*, const std::string& description)
{
    ShellReport(ReportSeverity::Log, "ADInterstitialAd error: %s\n", description.c_str());
    reloadAD();
}

bool MirelInterstitialAd::InterstitialAdActionShouldBegin(AdInterstitial*, bool)
{
    HostQueueInterstitialViewed();
    return true;
}

void MirelInterstitialAd::InterstitialAdActionDidFinish(AdInterstitial*)
{
    // Ignores a finish with no show behind it; clearing the flag also keeps a second finish from
    // queuing another reload.
    if (!_didShowAd)
        return;
    _didShowAd = false;
    // Later, outside the advert's own call; a wrapper destroyed meanwhile cancels it.
    Mirel::Host::DispatchToMainQueue([this, alive = std::weak_ptr<char>(_alive)] {
        if (!alive.expired())
            handleReloadAD();
    });
}

void MirelInterstitialAd::viewDidDisappear(const Mirel::Host::Notification&)
{
    HostSetPaused(1);
}

void MirelInterstitialAd::viewWillAppear(const Mirel::Host::Notification&)
{
    HostSetPaused(0);
    // The first resume ends the listening, so later view changes do not pause the engine; the next
    // show registers again.
    UnregisterViewControllerListener(this);
}

void DestroyADBanner(MirelADBanner* banner)
{
    delete banner;
}

void DestroyInterstitialAd(MirelInterstitialAd* interstitial)
{
    if (interstitial != nullptr)
        delete interstitial;
}

MirelADBanner* CreateADBanner(int32_t layout, int32_t type)
{
    View* parent = ShellMainView();
    // The caller owns the result and ends it with DestroyADBanner; without a main view it is null.
    return parent != nullptr ? new MirelADBanner(parent, layout, type) : nullptr;
}

void ADBannerShow(MirelADBanner* banner, bool show)
{
    if (banner != nullptr)
        banner->showBanner(show);
}

void ADBannerSetLayout(MirelADBanner* banner, int32_t layout)
{
    if (banner != nullptr)
        banner->layoutBanner(layout);
}

void ADBannerSetPosition(MirelADBanner* banner, float x, float y)
{
    if (banner != nullptr)
        banner->positionForUserLayout({double(x), double(y)});
}

bool ADBannerIsVisible(const MirelADBanner* banner)
{
    return banner != nullptr && banner->adVisible();
}

bool ADBannerIsLoaded(const MirelADBanner* banner)
{
    return banner != nullptr && banner->view()->IsBannerLoaded();
}

MirelInterstitialAd* CreateInterstitialAd(bool autoReload)
{
    Mirel::Host::ViewController* controller = ShellRootViewController();
    return controller != nullptr ? new MirelInterstitialAd(controller, autoReload) : nullptr;
}

void InterstitialAdShow(MirelInterstitialAd* interstitial)
{
    if (interstitial != nullptr)
        interstitial->show();
}

void InterstitialAdReload(MirelInterstitialAd* interstitial)
{
    if (interstitial != nullptr)
        interstitial->reloadAD();
}

bool InterstitialAdIsLoaded(const MirelInterstitialAd* interstitial)
{
    // The wrapper can exist without an advert, after an unload with automatic reload off, hence
    // the second test.
    return interstitial != nullptr && interstitial->interstitial() != nullptr &&
           interstitial->interstitial()->IsLoaded();
}
