// The web game portal's API over the engine's external evaluation, whose scripts reach the log as
// "External Call: " lines: the page's answers, the lists, the one instance and the scripts sent.
#include "Game/Online/OnlineNames.h"
#include "Game/Online/WebPortalApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace web_portal_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::WebPortalApi;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// The scripts the log shows as evaluated, in order.
std::vector<std::string> Evaluated(const std::string& log)
{
    std::vector<std::string> scripts;
    const std::string marker = "External Call: ";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
    {
        const size_t start = at + marker.size();
        scripts.push_back(log.substr(start, log.find('\n', start) - start));
    }
    return scripts;
}

class WebPortalApiTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        WebPortalApi::isGuest = false;
        WebPortalApi::userName = nullptr;
        WebPortalApi::userId = nullptr;
        WebPortalApi::itemList = nullptr;
        WebPortalApi::secondItemList = nullptr;
        WebPortalApi::purchaseCallback = nullptr;
    }
    void TearDown() override
    {
        for (Ref<ME::GameObject> made = ME::GameObject::Find(Text(Game::OnlineNames::kPortalObjectName)); !made.IsNull();
             made = ME::GameObject::Find(Text(Game::OnlineNames::kPortalObjectName)))
            ME::Object::DestroyImmediate(Ref<ME::Object>(made.Get()), false);
        WebPortalApi::purchaseCallback = nullptr;
        FrameworkTest::TearDown();
    }
};

// "<id>|<name>" signs the player in, id 0 makes a guest without a name; any other form is refused
// with an error line, leaves the player as it was and still marks the page's API as answered.
TEST_F(WebPortalApiTest, UserInfoSignsInMakesAGuestOrIsRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
        bool guest;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"7|Ann", true, false, "7", "Ann"},
        {"0|Bob", true, true, "before", ""},
        {"0|", true, true, "before", ""},
        {"0", true, true, "before", ""},
        {"-12|Cy", true, false, "-12", "Cy"},
        {"7", false, false, "before", "Zed"},
        {"7|Ann|extra", false, false, "before", "Zed"},
        {"x|Ann", false, false, "before", "Zed"},
        {"|Ann", false, false, "before", "Zed"},
        {" 7|Ann", false, false, "before", "Zed"},
        {"99999999999|Ann", false, false, "before", "Zed"},
        {"", false, false, "before", "Zed"},
    };
    Ref<WebPortalApi> api = WebPortalApi::get_Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        api->ready = false;
        WebPortalApi::isGuest = false;
        WebPortalApi::userId = Text("before");
        WebPortalApi::userName = Text("Zed");
        TakeLog();
        api->OnUserInfo(Text(c.text));
        EXPECT_TRUE(api->ready);
        EXPECT_EQ(WebPortalApi::isGuest, c.guest);
        EXPECT_EQ(Utf8(WebPortalApi::userId), c.id);
        EXPECT_EQ(Utf8(WebPortalApi::userName), c.name);
        EXPECT_EQ(TakeLog().find(Game::OnlineNames::kPortalBadUserInfo) != std::string::npos, !c.accepted);
    }
}

// The lists split at every comma, empty entries kept; no list is no items.
TEST_F(WebPortalApiTest, ItemListsSplitAtEveryComma)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}}, {"one", {"one"}}, {",", {"", ""}}, {"", {}}, {nullptr, {}},
    };
    Ref<WebPortalApi> api = WebPortalApi::get_Instance();
    for (const auto& [list, expected] : cases)
    {
        SCOPED_TRACE(list != nullptr ? list : "<none>");
        api->OnItems(list != nullptr ? Text(list) : nullptr);
        api->OnSecondItems(list != nullptr ? Text(list) : nullptr);
        for (const Ref<WebPortalApi::TextArray>& items : {WebPortalApi::GetItems(), WebPortalApi::GetSecondItems()})
        {
            std::vector<std::string> got;
            for (int32_t i = 0; i < items->GetLength(); ++i)
                got.push_back(Utf8((*items)[i]));
            EXPECT_EQ(got, expected);
        }
    }
}

// The first instance is kept; a second one made while it exists removes its own object.
TEST_F(WebPortalApiTest, ASecondInstanceRemovesItsOwnObject)
{
    Ref<WebPortalApi> first = WebPortalApi::get_Instance();
    Ref<ME::GameObject> other = MakeGameObject("Other");
    other->AddComponent<WebPortalApi>();
    Frames(2);
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(other.Get())));
    EXPECT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(first.Get())));
    EXPECT_EQ(WebPortalApi::get_Instance().Get(), first.Get());
}

// Nothing reaches the page before its API answers; then each query runs its page function, and
// texts joined into a script stay inside their string literal.
TEST_F(WebPortalApiTest, ScriptsWaitForThePageAndQuoteTheirTexts)
{
    Ref<WebPortalApi> api = WebPortalApi::get_Instance();
    Frame();
    EXPECT_EQ(Evaluated(TakeLog()), std::vector<std::string>{std::string(Game::OnlineNames::kPortalInitScript) + ";"});

    std::vector<std::string> results;
    Ref<WebPortalApi::TextCallback> callback = WebPortalApi::TextCallback::FromLambda(
        [&results](Ref<System::String> result) { results.push_back(Utf8(result)); });
    WebPortalApi::IsGuest();
    WebPortalApi::GetItems();
    WebPortalApi::SubmitStatistic(Text("score"), 5);
    WebPortalApi::Purchase(Text("coins"), callback);
    EXPECT_EQ(Evaluated(TakeLog()), std::vector<std::string>{});

    api->OnApiInitialized(Text(""));
    EXPECT_TRUE(WebPortalApi::IsReady());
    TakeLog();
    WebPortalApi::IsGuest();
    WebPortalApi::GetUserName();
    WebPortalApi::GetItems();
    WebPortalApi::SubmitStatistic(Text("best'score"), -3);
    WebPortalApi::Purchase(Text("x');steal();('"), callback);
    EXPECT_EQ(Evaluated(TakeLog()),
              (std::vector<std::string>{
                  "mirelPortal.isGuest('SetGuest');",
                  "mirelPortal.getUserName('OnUserName');",
                  "mirelPortal.getItems();",
                  "mirelPortal.submitStatistic('best\\u0027score',-3);",
                  "mirelPortal.purchase('x\\u0027\\u0029\\u003bsteal\\u0028\\u0029\\u003b\\u0028\\u0027');",
              }));

    api->OnPurchaseResult(Text("ok"));
    api->OnPurchaseResult(Text("again"));
    EXPECT_EQ(results, (std::vector<std::string>{"ok", "again"}));
}

} // namespace web_portal_test
