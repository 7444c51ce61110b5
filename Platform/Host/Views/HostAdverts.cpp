/*
 * Routes messages between the living advert views and the one installed provider. A view's
 * constructor registers it under a fresh id and asks the provider to load; the answer comes back
 * through AnswerAdvert, which finds the view by kind and id, updates its loaded and in-action
 * flags and tells its delegate. Destruction takes the view out of the registry, then has the
 * provider release the id. The registry, the provider and the two script receivers share one layer
 * object, which has no lock.
 */
#include "Platform/Host/Views/HostAdverts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Mirel::Host
{
namespace
{
// The object pointer is not owned. The kind tells AnswerAdvert which class to cast it back to, so
// the two must match.
struct LiveAdvert
{
    AdvertKind kind;
    uint64_t id;
    void* object;
};

struct AdvertLayer
{
    AdvertProvider provider;
    std::function<void(AdvertKind, AdvertAnswer)> scriptReceiver;
    std::function<void(const std::string&, int32_t)> adSdkReceiver;
    std::vector<LiveAdvert> live;
    // Both kinds draw from this counter: a banner, an interstitial and another banner get 1, 2 and
    // 3. Ids are not reused, so a late answer cannot reach a newer view.
    uint64_t nextId = 1;
};

AdvertLayer& GetLayer()
{
    static AdvertLayer layer;
    return layer;
}

// Runs inside the view's constructor, while m_Id is being set. The provider must answer after load
// returns, because the flags declared after m_Id get their starting values only then.
uint64_t Enter(AdvertKind kind, void* object)
{
    AdvertLayer& layer = GetLayer();
    const uint64_t id = layer.nextId++;
    layer.live.push_back({kind, id, object});
    // A copy: the provider may be replaced from inside its own call.
    const AdvertProvider provider = layer.provider;
    if (provider.load)
        provider.load(kind, id);
    return id;
}

// The entry goes first, so an answer given from inside release finds no view and AnswerAdvert
// returns false.
void Leave(AdvertKind kind, uint64_t id)
{
    AdvertLayer& layer = GetLayer();
    std::erase_if(layer.live, [&](const LiveAdvert& advert) { return advert.kind == kind && advert.id == id; });
    const AdvertProvider provider = layer.provider;
    if (provider.release)
        provider.release(kind, id);
}
} // namespace

AdBannerView::AdBannerView(int32_t adType)
    : m_AdType(adType == kAdTypeMediumRectangle ? kAdTypeMediumRectangle : kAdTypeBanner),
      m_Id(Enter(AdvertKind::Banner, this))
{
}

AdBannerView::~AdBannerView()
{
    Leave(AdvertKind::Banner, m_Id);
}

Size AdBannerView::SizeThatFits(Size parent) const
{
    if (m_AdType == kAdTypeMediumRectangle)
        return {300.0f, 250.0f};
    // A banner takes the parent's whole width: 768 gives 768 x 50, and a negative width gives 0 x
    // 50.
    return {std::max(0.0f, parent.width), 50.0f};
}

void AdBannerView::Answer(AdvertAnswer answer)
{
    switch (answer)
    {
    case AdvertAnswer::Loaded:
        m_Loaded = true;
        if (delegate != nullptr)
            delegate->BannerViewDidLoadAd(this);
        break;
    case AdvertAnswer::Failed:
        m_Loaded = false;
        // A failure also ends a running action without telling the delegate that it finished; a
        // Done that follows is ignored.
        m_InAction = false;
        if (delegate != nullptr)
            delegate->BannerViewDidFailToReceiveAd(this, kAdvertFailureDescription);
        break;
    case AdvertAnswer::Tap:
        // Only a loaded advert that is on screen can be tapped.
        if (!m_Loaded || hidden || m_InAction)
            break;
        // Without a delegate the action begins. A refusal leaves the flag false, so the next Done
        // does nothing.
        m_InAction = delegate == nullptr || delegate->BannerViewActionShouldBegin(this, false);
        break;
    case AdvertAnswer::Done:
        if (!m_InAction)
            break;
        m_InAction = false;
        if (delegate != nullptr)
            delegate->BannerViewActionDidFinish(this);
        break;
    }
}

AdInterstitial::AdInterstitial() : m_Id(Enter(AdvertKind::Interstitial, this))
{
}

AdInterstitial::~AdInterstitial()
{
    // The presenter still points at m_Cover, which dies with this object, so the link must be
    // undone first.
    if (m_Presenter != nullptr)
        Dismiss();
    Leave(AdvertKind::Interstitial, m_Id);
}

bool AdInterstitial::PresentFromViewController(ViewController* controller)
{
    if (controller == nullptr || !m_Loaded || m_Presenter != nullptr)
        return false;
    // Set before the disappear messages, so a nested attempt to present returns false. The
    // controller is not owned and must outlive the presentation.
    m_Presenter = controller;
    controller->presentedViewController = &m_Cover;
    controller->ViewWillDisappear(true);
    controller->ViewDidDisappear(true);
    const AdvertProvider provider = GetLayer().provider;
    if (provider.present)
        provider.present(m_Id);
    return true;
}

void AdInterstitial::Dismiss()
{
    // Needs a presenter, which both callers check.
    ViewController* presenter = std::exchange(m_Presenter, nullptr);
    // The controller may have presented something else meanwhile; that link is left alone.
    if (presenter->presentedViewController == &m_Cover)
        presenter->presentedViewController = nullptr;
    presenter->ViewWillAppear(true);
    presenter->ViewDidAppear(true);
}

void AdInterstitial::Answer(AdvertAnswer answer)
{
    switch (answer)
    {
    case AdvertAnswer::Loaded:
        m_Loaded = true;
        if (delegate != nullptr)
            delegate->InterstitialAdDidLoad(this);
        break;
    case AdvertAnswer::Failed:
        // A shown advert stays on screen until it is closed.
        if (m_Presenter != nullptr)
            break;
        m_Loaded = false;
        if (delegate != nullptr)
            delegate->InterstitialAdDidFail(this, kAdvertFailureDescription);
        break;
    case AdvertAnswer::Tap:
        if (m_Presenter == nullptr || m_InAction)
            break;
        m_InAction = delegate == nullptr || delegate->InterstitialAdActionShouldBegin(this, false);
        break;
    case AdvertAnswer::Done:
        // Closing a shown advert uses it up.
        if (m_Presenter == nullptr)
            break;
        m_InAction = false;
        // Cleared before Dismiss, so the presenter's appear handlers cannot show the used advert
        // again; another Loaded answer is needed.
        m_Loaded = false;
        Dismiss();
        if (delegate != nullptr)
            delegate->InterstitialAdActionDidFinish(this);
        break;
    }
}

void SetAdvertProvider(AdvertProvider provider)
{
    GetLayer().provider = std::move(provider);
}

void AdvanceAdverts()
{
    const auto advance = GetLayer().provider.advance;
    if (advance)
        advance();
}

bool AnswerAdvert(AdvertKind kind, uint64_t id, AdvertAnswer answer)
{
    const std::vector<LiveAdvert>& live = GetLayer().live;
    const auto found = std::find_if(live.begin(), live.end(),
                                    [&](const LiveAdvert& advert) { return advert.kind == kind && advert.id == id; });
    if (found == live.end())
        return false;
    // The iterator is not used after Answer, since a delegate may make or destroy views and so
    // change the vector.
    if (kind == AdvertKind::Banner)
        static_cast<AdBannerView*>(found->object)->Answer(answer);
    else
        static_cast<AdInterstitial*>(found->object)->Answer(answer);
    return true;
}

void DeliverAdvertScriptEvent(AdvertKind kind, AdvertAnswer answer)
{
    const auto receiver = GetLayer().scriptReceiver;
    if (receiver)
        receiver(kind, answer);
}

void SetAdvertScriptReceiver(std::function<void(AdvertKind, AdvertAnswer)> receiver)
{
    GetLayer().scriptReceiver = std::move(receiver);
}

void DeliverAdSdkScriptEvent(const std::string& location, int32_t answer)
{
    const auto receiver = GetLayer().adSdkReceiver;
    if (receiver)
        receiver(location, answer);
}

void SetAdSdkScriptReceiver(std::function<void(const std::string&, int32_t)> receiver)
{
    GetLayer().adSdkReceiver = std::move(receiver);
}

size_t GetLiveAdvertViewCount()
{
    return GetLayer().live.size();
}

} // namespace Mirel::Host
