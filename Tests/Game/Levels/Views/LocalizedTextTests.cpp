// The localized texts that choose their key or fill their text, and the platform's key selector,
// on a localization whose tables the suite fills itself.
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Levels/Views/LocalizedTextVariants.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Replay/Video/VideoRecordingService.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// A null pointer becomes a null reference, not an empty string, so a test can tell a missing key
// from "".
Ref<System::String> Text(const char* text)
{
    return text ? Ref<System::String>(System::String::New(text)) : Ref<System::String>();
}

// A null string prints as "<null>", so a failed comparison shows it apart from an empty text and
// nothing dereferences it.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// One English table from the text the suite gives.
class SuiteLocalization final : public Game::LocalizationService
{
    MIREL_CLASS(SuiteLocalization, Game::LocalizationService, "LocalizedTextTests", "SuiteLocalization")

    MIREL_FIELD(Ref<System::String>, tableText);

    // The first request for a language builds its table from tableText and registers it; later
    // requests find that same table. The content is the same whatever the language, and tableText
    // must be set before the first load, since a table already registered is not filled again.
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        if (FindLanguage(language).IsNull())
        {
            Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), language);
            table->Load(tableText);
            AddLanguage(table);
        }
        return FindLanguage(language);
    }
    MIREL_METHOD(LoadTable)
};

// A back end that names its service.
class NamedBackend final : public Game::Online::LudovaneBackend
{
    MIREL_CLASS(NamedBackend, Game::Online::LudovaneBackend, "LocalizedTextTests", "NamedBackend")
    Ref<System::String> GetServiceName() override { return Text("Arcade Hub"); }
    MIREL_METHOD(GetServiceName)
};

void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<SuiteLocalization>(image);
    SR::RegisterClass<NamedBackend>(image);
}

class LocalizedTextTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LocalizedTextTests", &RegisterSuiteClasses); }

    // The localization on the root, loaded with the table text; scripts are added below it.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Root = MakeGameObject("Localization");
        m_Localization = AddScript<SuiteLocalization>(m_Root);
        // Each row is a key, a tab and the text. The tests ask for "hello" and "signin", so
        // finding a row must not depend on case. The \\n in the first row is a backslash and an n
        // in the table, not a line break. A hex escape runs on over following hex digits, so the
        // character after \xa9 must not be one; "t" and the blank are not.
        m_Localization->tableText = Text("Hello\tSay hi\\nnow\r\nBye\tSee you\r\nMixed\tMiXed \xc3\xa9t\xc3\xa9 ok\r\n"
                                         "Record\tRecord a video\r\nShare\tShare a picture\r\n"
                                         "SignIn\tSign in to {service}, {service} awaits\r\n"
                                         "Pc\tClick\r\nPhone\tTap\r\nAny\tPress\r\n");
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // unloaded localization.
        ASSERT_TRUE(m_Localization->Load(Text("en")));
    }

    // A text element with the script T beside it, inactive so that its fields can be set first.
    template <class T>
    Ref<T> Label(Ref<ME::UI::Text>& element, const char* name = "Label")
    {
        Ref<ME::GameObject> holder = MakeGameObject(name, m_Root);
        holder->SetActive(false);
        element = AddScript<ME::UI::Text>(holder);
        return AddScript<T>(holder);
    }

    static void Show(const Ref<ME::Component>& script)
    {
        script->get_gameObject()->SetActive(true);
    }

    Ref<ME::GameObject> m_Root;
    Ref<SuiteLocalization> m_Localization;
};

// The text decodes a backslash n into a line break, upper-cases a mixed-case text when asked, and
// follows a key set later.
TEST_F(LocalizedTextTest, LocalizedTextBreaksLinesUpperCasesAndFollowsItsKey)
{
    Ref<ME::UI::Text> element;
    Ref<Game::LocalizedText> text = Label<Game::LocalizedText>(element);
    text->key = Text("hello");
    Show(text);
    Frame();
    EXPECT_EQ(Utf8(element->get_text()), "Say hi\nnow");
    // The flag is a plain field; the SetKey below composes the text again and picks it up. No
    // frame runs between SetKey and the check, so the element must change within the call.
    text->upperCase = true;
    text->SetKey(Text("Mixed"));
    // The two accented letters go from c3 a9 to c3 89, so the upper-casing has to reach beyond
    // ASCII.
    EXPECT_EQ(Utf8(element->get_text()), "MIXED \xc3\x89T\xc3\x89 OK");
    text->SetKey(Text("bye"));
    EXPECT_EQ(Utf8(element->get_text()), "SEE YOU");
    EXPECT_EQ(TakeLog(), "");
}

// The placeholder stays in the text in two cases, no service at all and a service without a back
// end, and each logs its warning. Once a back end gives a name, both occurrences are replaced.
TEST_F(LocalizedTextTest, LocalizedTextPlaceholderIsTheServiceNameOrLeftWithOneWarning)
{
    Ref<ME::UI::Text> element;
    Ref<Game::PlaceholderLocalizedText> text = Label<Game::PlaceholderLocalizedText>(element);
    text->key = Text("signin");
    // With upper case on, the unfilled placeholder shows as {SERVICE}, so the fallback text goes
    // through the same upper-casing as the rest.
    text->upperCase = true;
    Show(text);
    Frame();
    EXPECT_EQ(Utf8(element->get_text()), "SIGN IN TO {SERVICE}, {SERVICE} AWAITS") << "no service: base text";
    EXPECT_EQ(CountOf(TakeLog(), Game::PlaceholderLocalizedText::kNoServiceWarning), 1u);

    Ref<ME::GameObject> services = MakeGameObject("Services");
    Ref<Game::Online::Ludovane> service = AddScript<Game::Online::Ludovane>(services);
    // Compose returns the text directly, so this case is checked without going through the
    // element.
    EXPECT_EQ(Utf8(text->Compose()), "SIGN IN TO {SERVICE}, {SERVICE} AWAITS") << "a service without a back end";
    EXPECT_EQ(CountOf(TakeLog(), Game::PlaceholderLocalizedText::kNoServiceWarning), 1u);
    service->set_Backend(AddScript<NamedBackend>(services));
    text->upperCase = false;
    // The refresh is asked for here, so the check does not depend on the new back end causing one.
    text->UpdateText();
    EXPECT_EQ(Utf8(element->get_text()), "Sign in to Arcade Hub, Arcade Hub awaits");
}

// The key while the video recording service is available, else the alternate key; the text shows
// the key the condition answers at its update.
TEST_F(LocalizedTextTest, LocalizedTextAlternateKeyFollowsTheRecordingService)
{
    // The service's availability is left at its initial value, for which the first check expects
    // the alternate key.
    Ref<Game::VideoRecordingService> recording = AddScript<Game::VideoRecordingService>(m_Root);
    Ref<ME::UI::Text> element;
    Ref<Game::AlternateKeyText> text = Label<Game::AlternateKeyText>(element);
    text->key = Text("record");
    text->alternateKey = Text("share");
    Show(text);
    Frame();
    EXPECT_EQ(Utf8(element->get_text()), "Share a picture");
    recording->available = true;
    text->UpdateText();
    EXPECT_EQ(Utf8(element->get_text()), "Record a video");
    EXPECT_EQ(TakeLog(), "");
}

// KeyFor is first checked alone over platform numbers; then the label is activated, and the
// selector must put its choice into the text's key before the text is shown.
TEST_F(LocalizedTextTest, LocalizedTextPlatformKeysFallBackToTheDefaultKey)
{
    Ref<ME::UI::Text> element;
    Ref<Game::LocalizedText> text = Label<Game::LocalizedText>(element);
    Ref<Game::PlatformKeySelector> selector = AddScript<Game::PlatformKeySelector>(text->get_gameObject());
    selector->defaultKey = Text("any");
    selector->windowsKey = Text("pc");
    selector->macKey = Text("pc");
    selector->linuxKey = Text("pc");
    selector->androidKey = Text("phone");
    struct Case
    {
        int32_t platform;
        const char* key;
    };
    // The three desktop keys hold the same text, so "pc" shows that a desktop key was chosen, not
    // which one. Numbers without a filled key, such as -1 and 99, answer the default key.
    const Case cases[] = {{0, "pc"},     {1, "pc"},     {3, "pc"},  {2, "pc"},  {5, "pc"},  {7, "pc"},
                          {13, "pc"},    {11, "phone"}, {8, "any"}, {4, "any"}, {-1, "any"}, {99, "any"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(selector->KeyFor(c.platform)), c.key) << c.platform;
    // Platform 11 answered "phone" above; with its key emptied it must fall back like a platform
    // that has none.
    selector->androidKey = Text("");
    EXPECT_EQ(Utf8(selector->KeyFor(11)), "any") << "an empty platform key";

    // The player reports iOS, whose key is left empty here: the default key's text is shown.
    Show(text);
    Frame();
    // The text was given no key of its own, so "any" can only come from the selector.
    EXPECT_EQ(Utf8(text->key), "any");
    EXPECT_EQ(Utf8(element->get_text()), "Press");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LocalizedTextTest, LocalizedTextSelectorWithoutDefaultKeyLogsAndLeavesTheKey)
{
    // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
    // the list's type undeducible. Null and empty must both count as no default key.
    for (const char* defaultKey : {static_cast<const char*>(nullptr), ""})
    {
        Ref<ME::UI::Text> element;
        Ref<Game::LocalizedText> text = Label<Game::LocalizedText>(element);
        text->key = Text("hello");
        Ref<Game::PlatformKeySelector> selector = AddScript<Game::PlatformKeySelector>(text->get_gameObject());
        selector->defaultKey = Text(defaultKey);
        // The key for the reported platform is filled, yet "hello" has to stay: without a default
        // key the selector does not apply even a matching platform key.
        selector->iosKey = Text("phone");
        Show(text);
        Frame();
        EXPECT_EQ(Utf8(text->key), "hello");
        EXPECT_EQ(Utf8(element->get_text()), "Say hi\nnow");
        EXPECT_EQ(CountOf(TakeLog(), Game::PlatformKeySelector::kNoDefaultKeyError), 1u);
    }
}

} // namespace
