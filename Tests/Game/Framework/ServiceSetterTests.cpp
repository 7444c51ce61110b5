/*
 * Checks small scene components that carry a service's answer into a view, a text, a named
 * reference or an ad request. A typical test puts the service on the root, drains the deferred
 * queue so that it is ready, and then wakes the component under test on a child holder. The
 * outcome is read from the target object, or from the log when a message is the visible effect.
 * The log is state that a whole test shares, so it is taken before a step whose messages matter.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/Invites/InviteCounterBadge.h"
#include "Game/Online/Invites/InviteViews.h"
#include "Game/Online/Invites/SocialNetworkWrapper.h"
#include "Game/Replay/Video/RecordingProviders.h"
#include "Game/Levels/Setters/ServiceSetters.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// Supplies the root object and the wake sequence. Wake gives each member a holder of its own, so
// one test can wake several without their content or neighbouring components mixing.
class SetterComponentsServiceTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    // The base set-up comes first because the object helpers belong to it. Taking the log last
    // drops whatever building the root wrote, so later searches see the test's own messages.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Root = MakeGameObject("Root");
        TakeLog();
    }
    template <class T>
    static Ref<T> Add(const Ref<ME::GameObject>& object)
    {
        // AddComponent takes a runtime type, so its result is cast back to T for the caller.
        return SR::RefCast<T>(object->AddComponent(SR::TypeOf<T>()));
    }
    // A member on a new child of the root with a content child, configured before it wakes.
    template <class T, class Setup>
    Ref<T> Wake(Setup setup)
    {
        return Wake<T>(setup, [](T&) {});
    }
    // Setup receives the holder before the member exists, configure receives the member before it
    // is active. Anything the member looks for while waking belongs in setup, and its own fields
    // belong in configure.
    template <class T, class Setup, class Configure>
    Ref<T> Wake(Setup setup, Configure configure)
    {
        Ref<ME::GameObject> holder = MakeGameObject("Setter", m_Root);
        // Made before setup runs, so it stays child 0, the one ContentShown reads, even if setup
        // adds more children.
        MakeGameObject("Content", holder);
        // Adding the script to an inactive holder holds back its waking until SetActive(true), by
        // which time configure has filled its fields.
        holder->SetActive(false);
        setup(holder);
        Ref<T> member = AddScript<T>(holder);
        configure(*member);
        holder->SetActive(true);
        // The drain runs work that waking put off, and the frame then gives start steps and
        // routines a turn. Checks made after Wake rely on both having run.
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
        return member;
    }
    // Reads the child's own active flag, so an inactive ancestor does not change the answer. The
    // view needs at least one child, which Wake provides.
    static bool ContentShown(const Ref<Tarnwell::UIView>& view)
    {
        return view->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }

    // Parent of the holders Wake makes, and the place where most tests put their services. The
    // recording test points it at a new object for each case.
    Ref<ME::GameObject> m_Root;
};

TEST_F(SetterComponentsServiceTest, InviteMembersWithoutAnInviteComponent)
{
    Ref<Tarnwell::SetInviteViewVisible> view = Wake<Tarnwell::SetInviteViewVisible>([](auto&) {});
    // Without a service the view still settles on a value, and that value is hidden. It is not
    // left undecided.
    EXPECT_TRUE(view->get_Visible().hasValue);
    EXPECT_FALSE(ContentShown(view));
    Ref<Tarnwell::SetInviteViewAvailable> available = Wake<Tarnwell::SetInviteViewAvailable>([](auto&) {});
    EXPECT_FALSE(ContentShown(available));
    // The fader is left as the scene made it.
    Ref<ME::CanvasGroup> group;
    Wake<Tarnwell::SetInviteFaderVisible>([&](const Ref<ME::GameObject>& holder) {
        group = Add<ME::CanvasGroup>(holder);
        // An alpha of 0.3 is neither fully hidden nor fully shown, so a fade in either direction
        // would be noticed.
        group->set_alpha(0.3f);
        group->set_interactable(true);
    });
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.3f);
    EXPECT_TRUE(group->get_interactable());
    // The missing service is an accepted state here, so the log must not name it.
    EXPECT_EQ(TakeLog().find("InviteFriendsWrapper"), std::string::npos);
}

TEST_F(SetterComponentsServiceTest, InviteViewListensOnceToItsComponentWhileInvitesAreOff)
{
    // The component has to be in place before the view wakes, because the view looks up its source
    // then.
    Ref<Tarnwell::InviteComponent> invites = AddScript<Tarnwell::InviteComponent>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Ref<Tarnwell::SetInviteViewVisible> view = Wake<Tarnwell::SetInviteViewVisible>([](auto&) {});
    EXPECT_EQ(view->inviteSource.Get(), invites.Get());
    EXPECT_FALSE(ContentShown(view));
    // The refresh dropped the subscription, so the event reaches nobody now.
    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    // A handler still subscribed would refresh the view and hide the content again. Content that
    // stays shown after the event proves that the subscription is gone.
    invites->RaiseChanged();
    EXPECT_TRUE(ContentShown(view));
}

// The badge shows the sum of two counts. Events reach it while it is enabled, stop while it is
// disabled, and reach it again after it is enabled once more.
TEST_F(SetterComponentsServiceTest, InviteBadgeFollowsTheCountsWhileEnabled)
{
    Ref<Tarnwell::InviteComponent> invites = AddScript<Tarnwell::InviteComponent>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Ref<ME::GameObject> shown = MakeGameObject("Badge", m_Root);
    Ref<ME::UI::Text> label = AddScript<ME::UI::Text>(MakeGameObject("Label", m_Root));
    // Both targets are handed over while the holder is inactive, so the badge has them when it
    // wakes.
    Ref<Tarnwell::InviteCounterBadge> badge = Wake<Tarnwell::InviteCounterBadge>([](auto&) {}, [&](auto& member) {
        member.badge = shown;
        member.label = label;
    });
    ASSERT_EQ(badge->invites.Get(), invites.Get());
    struct Case
    {
        int32_t first, second;
        bool active;
        const char* text;
    };
    // The text is the sum and the badge is active when the sum is above zero. 9 + 0 is still
    // written as a number while 6 + 4 = 10 gives the overflow text, so the limit lies between
    // them. -5 + 2 = -3 hides the badge, yet the label is still written.
    const Case cases[] = {{3, 4, true, "7"}, {0, 0, false, "0"}, {6, 4, true, Tarnwell::InviteCounterBadge::kOverflowText},
                          {9, 0, true, "9"}, {-5, 2, false, "-3"}};
    for (const Case& c : cases)
    {
        invites->RaiseCountsChanged(c.first, c.second);
        EXPECT_EQ(shown->get_activeSelf(), c.active) << c.first << "+" << c.second;
        EXPECT_EQ(label->get_text()->ToUTF8(), c.text) << c.first << "+" << c.second;
    }
    badge->set_enabled(false);
    invites->RaiseCountsChanged(1, 1);
    // The label keeps the last case's text, since 1 + 1 would have made it 2.
    EXPECT_EQ(label->get_text()->ToUTF8(), "-3");
    badge->set_enabled(true);
    // The drain and the frame come before the next event, so a subscription that is renewed later
    // than the enable call itself is in place.
    Tarnwell::DeferredCallQueue::Drain();
    Frame();
    invites->RaiseCountsChanged(1, 1);
    EXPECT_EQ(label->get_text()->ToUTF8(), "2");
    EXPECT_TRUE(shown->get_activeSelf());
}

// Two questions are told apart: whether recording is on offer, which drives the available view,
// and whether it is ready, which drives the visible view and the fader.
TEST_F(SetterComponentsServiceTest, RecordingMembersFollowTheRecordingServicesAnswers)
{
    struct Case
    {
        bool onOffer, chosen, providerAvailable;
        bool ready, available;
    };
    // Available follows the first flag alone, while ready needs all three. In the third case
    // recording is on offer with a provider chosen, but that provider is unavailable, so available
    // is true and ready is false.
    const Case cases[] = {{false, true, true, false, false},
                          {true, false, true, false, true},
                          {true, true, false, false, true},
                          {true, true, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.onOffer << c.chosen << c.providerAvailable);
        Ref<ME::GameObject> service = MakeGameObject("Recording");
        // Wake parents its holders to m_Root, so this places the setters beneath the service of
        // the current case.
        m_Root = service;
        Add<Game::VideoRecordingService>(service)->available = c.onOffer;
        Ref<Game::RecordingWrapper> wrapper = Add<Game::RecordingWrapper>(service);
        // With no provider chosen the wrapper's field is left as created, and the case's
        // providerAvailable value goes unused.
        if (c.chosen)
        {
            wrapper->provider = Add<Game::DefaultRecordingProvider>(service);
            wrapper->provider->available = c.providerAvailable;
        }
        // Added after the wrapper and the provider, so both are already on the object when the
        // service arrives.
        Add<Game::RecordingService>(service);
        Tarnwell::DeferredCallQueue::Drain();
        Ref<Tarnwell::SetRecordingViewVisible> visible = Wake<Tarnwell::SetRecordingViewVisible>([](auto&) {});
        Ref<Tarnwell::SetRecordingViewAvailable> available = Wake<Tarnwell::SetRecordingViewAvailable>([](auto&) {});
        Ref<ME::CanvasGroup> group;
        Wake<Tarnwell::SetRecordingFaderState>(
            [&](const Ref<ME::GameObject>& holder) { group = Add<ME::CanvasGroup>(holder); });
        EXPECT_EQ(ContentShown(visible), c.ready);
        EXPECT_EQ(ContentShown(available), c.available);
        EXPECT_EQ(group->get_interactable(), c.ready);
        // Takes the case's holders away along with the service, so the next case cannot find an
        // old one. After the loop m_Root refers to a destroyed object, so nothing may be woken
        // under it there.
        ME::Object::DestroyImmediate(Ref<ME::Object>(service.Get()), false);
    }
}

TEST_F(SetterComponentsServiceTest, SetViewHiddenHidesAndSetLevelModeSetsModeThree)
{
    Ref<Tarnwell::SetViewHidden> hidden = Wake<Tarnwell::SetViewHidden>([](auto&) {});
    // Its one null step is an engine yield.
    Frame();
    // Its own declaration skips the view's set-up, so only the asked state changes.
    EXPECT_FALSE(hidden->get_IsShown());
    EXPECT_TRUE(hidden->get_Visible().hasValue);

    // The flow mode sits on the root and the setter on a child holder, so the setter has to reach
    // beyond its own object to set the mode.
    Ref<Game::LevelFlowMode> flow = AddScript<Game::LevelFlowMode>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Wake<Tarnwell::SetLevelMode>([](auto&) {});
    EXPECT_EQ(flow->get_Mode(), 3);
}

// Each setter finds its target by name when it is enabled and writes one object into one slot. A
// and B fill the scene pair, C and D the asset pair.
TEST_F(SetterComponentsServiceTest, ReferenceSettersWriteTheirValueIntoTheNamedTargetOnEnable)
{
    Ref<Tarnwell::SceneReferencePair> scene = AddScript<Tarnwell::SceneReferencePair>(m_Root);
    scene->injectName = System::String::New("pair");
    Ref<Tarnwell::AssetReferencePair> asset = AddScript<Tarnwell::AssetReferencePair>(m_Root);
    // Both targets carry the same name, so the name alone cannot decide. The setter's type has to
    // pick the right kind of pair.
    asset->injectName = System::String::New("pair");
    Tarnwell::DeferredCallQueue::Drain();
    Ref<ME::GameObject> a = MakeGameObject("A");
    Ref<ME::GameObject> b = MakeGameObject("B");
    Ref<ME::GameObject> c = MakeGameObject("C");
    Ref<ME::GameObject> d = MakeGameObject("D");
    // The tag is a null reference passed for its type alone. Get() appears inside decltype, which
    // is not evaluated, so nothing is called on the null.
    auto wake = [&](auto tag, const Ref<ME::GameObject>& value) {
        using Setter = std::remove_pointer_t<decltype(tag.Get())>;
        return Wake<Setter>([](const Ref<ME::GameObject>& holder) { Add<ME::UI::Button>(holder); },
                            [&](Setter& setter) {
                                setter.injectName = System::String::New("pair");
                                setter.value = Ref<ME::Object>(value.Get());
                            });
    };
    wake(Ref<Tarnwell::SetTargetReferenceA>(), a);
    wake(Ref<Tarnwell::SetTargetReferenceB>(), b);
    wake(Ref<Tarnwell::SetTargetReferenceC>(), c);
    Ref<Tarnwell::SetTargetReferenceD> last = wake(Ref<Tarnwell::SetTargetReferenceD>(), d);
    // Four different objects are used so that a value landing in the wrong slot or the wrong pair
    // would fail a check.
    EXPECT_EQ(scene->first.Get(), a.Get());
    EXPECT_EQ(scene->second.Get(), b.Get());
    EXPECT_EQ(asset->first.Get(), c.Get());
    EXPECT_EQ(asset->second.Get(), d.Get());

    // A target destroyed since: nothing is written, and one warning however often it is enabled.
    ME::Object::DestroyImmediate(Ref<ME::Object>(asset.Get()), false);
    TakeLog();
    // Enabling twice gives a second warning the chance to appear. The search from first + 1 below
    // fails if it does.
    for (int i = 0; i < 2; ++i)
    {
        last->set_enabled(false);
        last->set_enabled(true);
    }
    const std::string log = TakeLog();
    const size_t first = log.find("The target of a reference setter is gone");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("The target of a reference setter is gone", first + 1), std::string::npos) << log;
    // The lost target must be noticed and reported as a warning, not run into as an exception.
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// Covers both ends of the wait: no advertising at all, where the component gives up after its
// retries, and advertising present, where it decides during the wake itself.
TEST_F(SetterComponentsServiceTest, ShowAdWhenReadyShowsAtOnceOrGivesUpAfterItsRetries)
{
    Ref<Game::GameConfiguration> configuration = AddScript<Game::GameConfiguration>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    // Without advertising: the member waits in its injection, and warns after about ten seconds.
    Ref<Tarnwell::ShowAdWhenReady> waiting = Wake<Tarnwell::ShowAdWhenReady>([](auto&) {});
    // The component is disabled while it waits for its injection, and the last check of this part
    // shows it enabled again after giving up.
    EXPECT_FALSE(waiting->get_enabled());
    // Brackets the moment of giving up. Wake has run one frame, so after 581 frames there must be
    // no warning yet, and after 781 there must be one.
    Frames(580);
    EXPECT_EQ(TakeLog().find(Tarnwell::ShowAdWhenReady::kGaveUp), std::string::npos);
    Frames(200);
    EXPECT_EQ(waiting->retries, Tarnwell::ShowAdWhenReady::kMaxRetries);
    EXPECT_NE(TakeLog().find(Tarnwell::ShowAdWhenReady::kGaveUp), std::string::npos);
    EXPECT_TRUE(waiting->get_enabled());

    // Created only now, because the part above depends on there being no scheduler.
    AddScript<Game::Online::AdScheduler>(MakeGameObject("Ads"));
    Frames(2);
    // The cases below mean nothing unless ads are enabled, so the test stops here if they are not.
    ASSERT_TRUE(Game::Online::AdScheduler::AdsEnabled());
    TakeLog();
    struct Case
    {
        bool requireVariant, variant, shown;
    };
    // The variant flag counts only when the component asks for it. With {true, false} the
    // requirement is unmet and nothing is shown, while {false, false} shows because nothing is
    // required.
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requireVariant << c.variant);
        configuration->variantFlag = c.variant;
        Wake<Tarnwell::ShowAdWhenReady>([](auto&) {},
                                        [&](Tarnwell::ShowAdWhenReady& m) { m.requireVariantFlag = c.requireVariant; });
        // Taken straight after Wake with no further frames, so a showing that came later would be
        // missed and fail the case.
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(Tarnwell::ShowAdWhenReady::kShowing) != std::string::npos, c.shown) << log;
        EXPECT_EQ(log.find("standard request of type 0") != std::string::npos, c.shown) << log;
    }
}

TEST_F(SetterComponentsServiceTest, SetSocialTextPicksTheShareTextByTheVariantFlag)
{
    Ref<Game::GameConfiguration> configuration = AddScript<Game::GameConfiguration>(m_Root);
    Ref<Tarnwell::SocialNetworkWrapper> social = AddScript<Tarnwell::SocialNetworkWrapper>(m_Root);
    Frame();
    for (bool variant : {false, true})
    {
        SCOPED_TRACE(variant);
        // The flag is set before the setter is added, because a setter picks its text once, when
        // it starts. That is why each pass adds a new one.
        configuration->variantFlag = variant;
        AddScript<Tarnwell::SetSocialText>(MakeGameObject("Share", m_Root));
        Frame();
        // The wrapper is shared by both passes, so the second one also shows that a later setter
        // replaces the earlier text.
        EXPECT_EQ(social->shareText->ToUTF8(),
                  variant ? Tarnwell::SetSocialText::kVariantText : Tarnwell::SetSocialText::kPlainText);
    }
}

// The client tokens are the scene's: the setter passes on the one its flag picks, and none when
// the scene gives none.
TEST_F(SetterComponentsServiceTest, SetSocialTextGivesTheWrapperTheSceneClientTokenOfTheFlag)
{
    Ref<Game::GameConfiguration> configuration = AddScript<Game::GameConfiguration>(m_Root);
    Ref<Tarnwell::SocialNetworkWrapper> social = AddScript<Tarnwell::SocialNetworkWrapper>(m_Root);
    Frame();
    struct Case
    {
        bool variant;
        bool configured;
        const char* token;
    } const cases[] = {{false, true, "plain-token"}, {true, true, "variant-token"}, {true, false, ""}};
    // The unconfigured case comes last on purpose of order: the wrapper still holds the token of
    // the case before, so the setter has to replace it and not merely skip the write.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.variant << c.configured);
        configuration->variantFlag = c.variant;
        Ref<Tarnwell::SetSocialText> setter = AddScript<Tarnwell::SetSocialText>(MakeGameObject("Share", m_Root));
        // The fields are filled after the setter was added to an active object, so this relies on
        // the tokens being read no earlier than the next frame.
        if (c.configured)
        {
            setter->plainClientToken = System::String::New("plain-token");
            setter->variantClientToken = System::String::New("variant-token");
        }
        Frame();
        // A null token is turned into empty text first, since ToUTF8 cannot be called through a
        // null reference.
        EXPECT_EQ(social->clientToken.IsNull() ? "" : social->clientToken->ToUTF8(), c.token);
    }
}

TEST_F(SetterComponentsServiceTest, InviteTextDiffersByTheVariantFlagOnlyInItsMiddle)
{
    Ref<Game::GameConfiguration> configuration = AddScript<Game::GameConfiguration>(m_Root);
    AddScript<Tarnwell::InviteFriendsWrapper>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Ref<Tarnwell::InviteTextComposer> composer = Wake<Tarnwell::InviteTextComposer>([](auto&) {});
    // InviteText needs the service, as the end of this test shows, so a failed lookup stops the
    // test before the comparisons.
    ASSERT_FALSE(composer->service.IsNull());
    using Composer = Tarnwell::InviteTextComposer;
    for (bool variant : {false, true})
    {
        // The same composer serves both passes, so the flag has to be read on each call and not
        // kept from waking.
        configuration->variantFlag = variant;
        EXPECT_EQ(composer->InviteText()->ToUTF8(), std::string(Composer::kOpening) +
                                                        (variant ? Composer::kVariantMiddle : Composer::kPlainMiddle) +
                                                        Composer::kClosing);
    }
    // If the two middles were equal, the loop would pass even with the flag ignored.
    EXPECT_STRNE(Composer::kVariantMiddle, Composer::kPlainMiddle);
    // A composer without its service raises a managed exception; it does not return a partial
    // text.
    composer->service = nullptr;
    EXPECT_THROW(composer->InviteText(), SR::ManagedException);
}

// The service's queries answer false, so the setters that ask them take their false branch even
// when the service raises its state-changed event.
TEST_F(SetterComponentsServiceTest, InviteSettersTakeTheirFalseBranchWithTheService)
{
    Ref<Tarnwell::InviteFriendsWrapper> invites = AddScript<Tarnwell::InviteFriendsWrapper>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Ref<Tarnwell::SetInviteViewAvailable> available = Wake<Tarnwell::SetInviteViewAvailable>([](auto&) {});
    Ref<Tarnwell::SetInviteViewVisible> visible = Wake<Tarnwell::SetInviteViewVisible>([](auto&) {});
    // Confirms that the view is bound to this service, so that raising the event below really
    // concerns it.
    ASSERT_EQ(visible->inviteSource.Get(), invites.Get());
    invites->RaiseChanged();
    Frame();
    EXPECT_FALSE(ContentShown(available));
    EXPECT_FALSE(ContentShown(visible));
    // The screen hands the active scene to a live service and stays quiet without one.
    Ref<Tarnwell::InviteScreen> screen = Wake<Tarnwell::InviteScreen>([](auto&) {});
    ASSERT_EQ(screen->service.Get(), invites.Get());
    screen->ReportActiveScene();
    // The first report ran with a live service and this one runs with none. The log check at the
    // end covers both calls.
    screen->service = nullptr;
    screen->ReportActiveScene();
    EXPECT_EQ(TakeLog().find("Exception"), std::string::npos);
}
// The invite settings carry their fields' tooltips.
TEST_F(SetterComponentsServiceTest, InviteSettingsFieldsCarryTheirTooltips)
{
    struct Case
    {
        const char* field;
        const char* tooltip;
    };
    const Case cases[] = {
        {"inviteImage", "Image to add to the invite message - READ/WRITE MUST BE ENABLED IN THE IMPORT SETTINGS!"},
        {"subject", "Text of the Invite Message Header or Subject!"},
        {"windowTitle", "The title of the window to invite friends. Can be set via other scripts for loca for example."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        // The tooltip is reached through the class's field records, the route by which the runtime
        // finds a field by name, so the field must be registered under exactly this name.
        const Mirel::ScriptRuntime::FieldRecord* field =
            Mirel::ScriptRuntime::RuntimeApiClassGetFieldFromName(Tarnwell::InviteFriendsWrapper::StaticClass(), c.field);
        ASSERT_NE(field, nullptr);
        // Exactly one attribute is expected, which guards the index below. The static_cast checks
        // nothing, so that one attribute has to be the tooltip.
        ASSERT_EQ(field->attributes.size(), 1u);
        auto* tooltip = static_cast<MirelEngine::TooltipAttribute*>(field->attributes[0].create());
        EXPECT_EQ(tooltip->tooltip->ToUTF8(), c.tooltip);
    }
}
} // namespace
