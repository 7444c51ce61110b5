#pragma once

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/Views/HostViewControllers.h"

#include <cstdint>
#include <functional>
#include <string>

// The phone's advertisement views on Linux: a banner view placed in the game's view and a
// full-screen interstitial presented from a view controller. Nothing is fetched or drawn here:
// each view asks the installed advert provider (the advert stand-in of the services) to load it,
// and the provider answers later by the view's id, as the advertising framework answers from its
// own threads: loaded, failed, the user tapped the advert, the user is done with it. An answer for
// a view that no longer exists is dropped. Main thread only.
namespace Mirel::Host
{

enum class AdvertKind : uint8_t
{
    Banner,
    Interstitial,
};

enum class AdvertAnswer : uint8_t
{
    Loaded,
    Failed,
    Tap,  // the user taps the advert: its action begins
    Done, // the user is done with it: the action finishes (an interstitial closes)
};

// The advertisement types of a banner view.
constexpr int32_t kAdTypeBanner = 0;
constexpr int32_t kAdTypeMediumRectangle = 1;

// The description a failed load carries.
constexpr const char* kAdvertFailureDescription = "No advertisement is available.";

class AdBannerView;
class AdInterstitial;

class AdBannerViewDelegate
{
public:
    virtual ~AdBannerViewDelegate() = default;
    virtual void BannerViewDidLoadAd(AdBannerView*) {}
    virtual void BannerViewDidFailToReceiveAd(AdBannerView*, const std::string& /*description*/) {}
    // False refuses the action.
    virtual bool BannerViewActionShouldBegin(AdBannerView*, bool /*willLeaveApplication*/) { return true; }
    virtual void BannerViewActionDidFinish(AdBannerView*) {}
};

// A banner (320 x 50 points at most the parent's width) or a medium rectangle (300 x 250). It asks
// for an advert when it is made.
class AdBannerView : public View
{
public:
    explicit AdBannerView(int32_t adType);
    ~AdBannerView() override;

    AdBannerView(const AdBannerView&) = delete;
    AdBannerView& operator=(const AdBannerView&) = delete;

    int32_t GetAdType() const { return m_AdType; }
    uint64_t GetAdvertId() const { return m_Id; }
    bool IsBannerLoaded() const { return m_Loaded; }
    bool IsActionInProgress() const { return m_InAction; }
    // The size the view takes in a parent of this size.
    Size SizeThatFits(Size parent) const;

    AdBannerViewDelegate* delegate = nullptr; // not owned

    void Answer(AdvertAnswer answer);

private:
    int32_t m_AdType;
    uint64_t m_Id;
    bool m_Loaded = false;
    bool m_InAction = false;
};

class AdInterstitialDelegate
{
public:
    virtual ~AdInterstitialDelegate() = default;
    virtual void InterstitialAdDidLoad(AdInterstitial*) {}
    virtual void InterstitialAdDidUnload(AdInterstitial*) {}
    virtual void InterstitialAdDidFail(AdInterstitial*, const std::string& /*description*/) {}
    virtual bool InterstitialAdActionShouldBegin(AdInterstitial*, bool /*willLeaveApplication*/) { return true; }
    virtual void InterstitialAdActionDidFinish(AdInterstitial*) {}
};

// A full-screen advert. Presenting it covers the presenting controller's view (that controller's
// view disappears), closing it brings the view back (it appears again). It asks for an advert when
// it is made.
class AdInterstitial
{
public:
    AdInterstitial();
    ~AdInterstitial();

    AdInterstitial(const AdInterstitial&) = delete;
    AdInterstitial& operator=(const AdInterstitial&) = delete;

    uint64_t GetAdvertId() const { return m_Id; }
    bool IsLoaded() const { return m_Loaded; }
    bool IsPresented() const { return m_Presenter != nullptr; }
    // False, showing nothing, unless it is loaded and not shown already.
    bool PresentFromViewController(ViewController* controller);

    AdInterstitialDelegate* delegate = nullptr; // not owned

    void Answer(AdvertAnswer answer);

private:
    void Dismiss();

    uint64_t m_Id;
    bool m_Loaded = false;
    bool m_InAction = false;
    ViewController* m_Presenter = nullptr;
    ViewController m_Cover;
};

// The provider the views ask: load makes the view's advert (its answer comes later through
// AnswerAdvert), release forgets it, present tells that an interstitial is shown; advance gives
// the answers due, once every pass of the main run loop.
struct AdvertProvider
{
    std::function<void(AdvertKind, uint64_t id)> load;
    std::function<void(AdvertKind, uint64_t id)> release;
    std::function<void(uint64_t id)> present;
    std::function<void()> advance;
};
// Replaces the provider (an empty one: requests go nowhere and nothing ever loads).
void SetAdvertProvider(AdvertProvider provider);

// The run loop's advert step (and tests driving it by hand): the provider's advance.
void AdvanceAdverts();

// The provider's answer for the view of that kind and id; false when no such view exists.
bool AnswerAdvert(AdvertKind kind, uint64_t id, AdvertAnswer answer);

// The headless script's "ad" lines: to the installed receiver (the advert stand-in).
void DeliverAdvertScriptEvent(AdvertKind kind, AdvertAnswer answer);
void SetAdvertScriptReceiver(std::function<void(AdvertKind, AdvertAnswer)> receiver);
// The headless script's "ads" lines: the location and the answer's number in the script's order
// (loaded, failed, shown, closed, reward), to the installed receiver (the advertising SDK stand-in).
void DeliverAdSdkScriptEvent(const std::string& location, int32_t answer);
void SetAdSdkScriptReceiver(std::function<void(const std::string&, int32_t)> receiver);

size_t GetLiveAdvertViewCount();

} // namespace Mirel::Host
