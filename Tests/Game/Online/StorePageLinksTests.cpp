// The store pages the game links to: each store's rating and product page over its trimmed,
// escaped id, and the more-apps button's view over the device and the ad scheduler.
#include "Game/Online/MoreAppsButton.h"
#include "Game/Online/StorePageLinks.h"
#include "Platform/Host/OpenURL.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

namespace store_links_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::StorePageLinks;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::vector<std::string> g_Opened;
void RecordLaunch(const char* const* argv)
{
    g_Opened.push_back(argv[1] != nullptr ? argv[1] : "");
}

// The view whose device and scheduler answers the test sets; it notes each question asked.
class AnsweredMoreAppsView final : public Game::Online::MoreAppsButtonView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnsweredMoreAppsView, Game::Online::MoreAppsButtonView, "StorePageLinksTests",
                                    "AnsweredMoreAppsView")
    AnsweredMoreAppsView() : MoreAppsButtonView() {}

    MIREL_FIELD(bool, online) = false;
    MIREL_FIELD(bool, adsEnabled) = false;
    MIREL_FIELD(bool, hasMoreApps) = false;
    MIREL_FIELD(int32_t, schedulerQuestions) = 0;

protected:
    bool IsInternetReachable() override { return online; }
    bool AdsEnabled() override
    {
        ++schedulerQuestions;
        return adsEnabled;
    }
    bool HasMoreApps() override
    {
        ++schedulerQuestions;
        return hasMoreApps;
    }
    MIREL_METHOD(IsInternetReachable)
    MIREL_METHOD(AdsEnabled)
    MIREL_METHOD(HasMoreApps)
};

void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<AnsweredMoreAppsView>(image);
}

class StorePageLinksTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("StorePageLinksTests", &RegisterSuiteClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Mirel::Host::SetURLLauncherForTesting(&RecordLaunch);
        g_Opened.clear();
    }
    void TearDown() override
    {
        Mirel::Host::SetURLLauncherForTesting(nullptr);
        FrameworkTest::TearDown();
    }

    // What opening the page of the store with the id opens.
    static std::vector<std::string> Opened(bool product, int32_t store, const char* id)
    {
        g_Opened.clear();
        if (product)
            StorePageLinks::OpenStoreUrl(store, Text(id));
        else
            StorePageLinks::OpenRateUrl(store, Text(id));
        return g_Opened;
    }
};

// An id set with white space around opens the trimmed id, on the configured store's rating and
// product pages alike.
TEST_F(StorePageLinksTest, AnIdWithSpacesAroundOpensTheTrimmedId)
{
    Ref<StorePageLinks> links = AddScript<StorePageLinks>(MakeGameObject("Store"));
    links->selectedStoreKind = 3;
    links->storeId3 = Text("  Mirel.Bridges_8wekyb3d8bbwe \t");
    StorePageLinks::OpenRatePage();
    StorePageLinks::OpenStorePage();
    EXPECT_EQ(g_Opened, (std::vector<std::string>{"https://store3.mirel.example/review/Mirel.Bridges_8wekyb3d8bbwe",
                                                  "https://store3.mirel.example/product/Mirel.Bridges_8wekyb3d8bbwe"}));
    links->storeId3 = Text("   ");
    g_Opened.clear();
    StorePageLinks::OpenStorePage();
    EXPECT_TRUE(g_Opened.empty());
    EXPECT_EQ(TakeLog().find("StorePageLinks"), std::string::npos);
}

// The two pages are one for stores 0, 1, 4, 5 and 6 and two for stores 2 and 3; store 5 tells a
// bundle identifier from a ten-character product id by its own prefixes.
TEST_F(StorePageLinksTest, RatingAndProductPagesAgreeExceptInStoresTwoAndThree)
{
    struct Case
    {
        int32_t store;
        const char* id;
        bool samePage;
    };
    const Case cases[] = {
        {0, "123456789", true},       {1, "987654321", true},
        {2, "9a8b7c6d-0000-1111-2222-333344445555", false},
        {3, "Mirel.Bridges_8wekyb3d8bbwe", false},
        {4, "com.mirel.bridges", true}, {5, "com.mirel.bridges", true},
        {5, "B00ABCDE12", true},      {6, "com.mirel.bridges", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.store) + " " + c.id);
        const std::vector<std::string> rate = Opened(false, c.store, c.id);
        const std::vector<std::string> product = Opened(true, c.store, c.id);
        ASSERT_EQ(rate.size(), 1u);
        ASSERT_EQ(product.size(), 1u);
        EXPECT_EQ(rate[0] == product[0], c.samePage) << rate[0] << " / " << product[0];
        for (const std::string& url : {rate[0], product[0]})
            EXPECT_EQ(url.substr(url.size() - std::string(c.id).size()), c.id);
    }
    const std::string bundle = Opened(false, 5, "com.mirel.bridges")[0];
    const std::string productId = Opened(false, 5, "B00ABCDE12")[0];
    EXPECT_NE(bundle.substr(0, bundle.rfind('/')), productId.substr(0, productId.rfind('/')));
    EXPECT_EQ(TakeLog().find("StorePageLinks"), std::string::npos);
}

// A configured id cannot leave the page's path or change the address: every character outside
// the plain ones is escaped, byte by byte of its UTF-8 form.
TEST_F(StorePageLinksTest, AnIdIsEscapedBeforeItJoinsThePrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a%20b"},
        {"../../evil?x=1#top", "..%2F..%2Fevil%3Fx%3D1%23top"},
        {"id&next=@host:80", "id%26next%3D%40host%3A80"},
        {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
        {"%41", "%2541"},
    };
    for (const auto& [id, escaped] : cases)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Opened(false, 0, id), std::vector<std::string>{std::string("https://store0.mirel.example/rate/") + escaped});
        EXPECT_EQ(Opened(true, 2, id), std::vector<std::string>{std::string("https://store2.mirel.example/product/") + escaped});
    }
}

// A store outside 0 to 6 has no product page either, and its warning names the product page.
TEST_F(StorePageLinksTest, AnUnknownStoreOpensNoProductPageAndWarns)
{
    for (const int32_t store : {-1, 7, 99})
    {
        EXPECT_TRUE(Opened(true, store, "123").empty());
        EXPECT_NE(TakeLog().find(std::string(StorePageLinks::kUnknownProductStoreWarning) + std::to_string(store)),
                  std::string::npos);
    }
}

// The view shows only when the device is online, ads are enabled and the page is there; it asks
// the scheduler nothing while offline and whether it has the page only while ads are enabled.
TEST_F(StorePageLinksTest, TheMoreAppsButtonShowsOnlyWhenOnlineEnabledAndReady)
{
    struct Case
    {
        bool online, enabled, has;
        bool shown;
        int32_t questions;
    };
    const Case cases[] = {
        {false, true, true, false, 0},
        {true, false, true, false, 1},
        {true, true, false, false, 2},
        {true, true, true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.online) + std::to_string(c.enabled) + std::to_string(c.has));
        Ref<ME::GameObject> root = MakeGameObject("MoreApps");
        root->SetActive(false);
        Ref<ME::GameObject> button = MakeGameObject("Button", root);
        Ref<AnsweredMoreAppsView> view = AddScript<AnsweredMoreAppsView>(root);
        view->online = c.online;
        view->adsEnabled = c.enabled;
        view->hasMoreApps = c.has;
        root->SetActive(true);
        view->UpdateVisibility();
        EXPECT_EQ(button->get_activeSelf(), c.shown);
        EXPECT_EQ(view->schedulerQuestions, c.questions);
        ME::Object::DestroyImmediate(Ref<ME::Object>(root.Get()), false);
    }
}

} // namespace store_links_test
