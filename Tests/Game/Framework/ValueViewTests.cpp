/*
 * Drives views, bindings and labels from settable sources and checks what ends up on the content
 * child, the caption or the UI text. Each dependant is built on an inactive child of the root,
 * configured, and then woken, so its first refresh already sees its settings and the source's
 * value. Later changes go through Set or NotifyChanged followed by Settle, which drains the
 * deferred calls before the result is read. Failures inside scripts are looked for in the log.
 */
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/Framework/Values/TokenReplace.h"
#include "Tests/Game/Framework/UIBindTestScripts.h"

#include <gtest/gtest.h>

#include <climits>

namespace uibind_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using Tarnwell::OptionalBool;

class ValueViewTest : public UIBindTest
{
protected:
    // A view over the named source, with one content child.
    template <class View, class Configure>
    Ref<View> MakeView(const Ref<GameObject>& root, const char* sourceName, Configure configure)
    {
        // Wake runs this lambda before it activates the holder, so the content child and source
        // name are there when the view wakes. It also runs it before returning, which keeps the
        // by-reference captures valid.
        return Wake<View>(root, [&](const Ref<GameObject>& holder, View& view) {
            MakeGameObject("Content", holder);
            view.sourceName = S(sourceName);
            configure(view);
        });
    }
    static bool ContentActive(const Ref<Tarnwell::UIView>& view)
    {
        // Relies on Content being the holder's first child. It reads the child's own flag, so an
        // inactive parent would not change the answer.
        return view->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf();
    }
};

TEST_F(ValueViewTest, IntRangeViewShowsInsideItsRange)
{
    struct Case
    {
        int32_t minimum;
        int32_t maximum;
        int32_t value;
        bool shown;
    };
    // Left at its defaults the range is every value from 0.
    const Case cases[] = {{0, INT_MAX, 0, true},  {0, INT_MAX, INT_MAX, true}, {0, INT_MAX, -1, false},
                          {2, 5, 1, false},       {2, 5, 2, true},             {2, 5, 5, true},
                          {2, 5, 6, false}};
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<IntSetting> number = Service<IntSetting>(root, "number");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value);
        // The value is in place before the view exists, so the case tests the first refresh and
        // needs no Settle.
        number->SetNow(c.value);
        Ref<Tarnwell::IntRangeVisibilityView> view =
            MakeView<Tarnwell::IntRangeVisibilityView>(root, "number", [&](Tarnwell::IntRangeVisibilityView& v) {
                // The open-ended cases leave the fields alone, so the checks of minimum and
                // maximum below test the view's real defaults instead of values written here. For
                // 2..5 both ends count as inside: 2 and 5 show, 1 and 6 hide.
                if (c.minimum != 0 || c.maximum != INT_MAX)
                {
                    v.minimum = c.minimum;
                    v.maximum = c.maximum;
                }
            });
        EXPECT_EQ(view->minimum, c.minimum);
        EXPECT_EQ(view->maximum, c.maximum);
        EXPECT_EQ(view->get_IsShown(), c.shown);
        EXPECT_EQ(ContentActive(view), c.shown);
    }
}

TEST_F(ValueViewTest, AViewFollowsItsSourceAndRemembersAMissingValueAsUndecided)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<FlagSetting> flag = Service<FlagSetting>(root, "flag");
    Ref<TextSetting> text = Service<TextSetting>(root, "text");
    flag->SetNow(true);
    text->SetNow(S("x"));
    Ref<Tarnwell::InvertedBoolVisibilityView> inverted =
        MakeView<Tarnwell::InvertedBoolVisibilityView>(root, "flag", [](auto&) {});
    Ref<PlainTextView> plain = MakeView<PlainTextView>(root, "text", [](auto&) {});
    // The flag is true, so the inverted view starts hidden.
    EXPECT_FALSE(inverted->get_IsShown());
    EXPECT_FALSE(ContentActive(inverted));

    flag->Set(false);
    Settle();
    EXPECT_TRUE(inverted->get_IsShown());
    EXPECT_TRUE(ContentActive(inverted));
    EXPECT_EQ(inverted->get_Visible(), OptionalBool::Of(true));

    // The base answer hides the view whenever there is a value.
    EXPECT_FALSE(plain->get_IsShown());
    EXPECT_EQ(plain->get_Visible(), OptionalBool::Of(false));
    // A null text counts as having no value, which the view keeps apart from a decided false
    // although both hide the content.
    text->Set(nullptr);
    Settle();
    EXPECT_FALSE(plain->get_IsShown());
    EXPECT_EQ(plain->get_Visible(), OptionalBool::None()) << "no value, not false";
}

TEST_F(ValueViewTest, AViewWithoutItsSourceReportsItAndFailsItsRefresh)
{
    Ref<GameObject> root = MakeGameObject("Root");
    // The call still returns normally; the missing source and the failed refresh are visible in
    // the log alone.
    MakeView<Tarnwell::InvertedBoolVisibilityView>(root, "absent", [](auto&) {});
    const std::string log = TakeLog();
    EXPECT_NE(log.find("Missing dependency"), std::string::npos) << log;
    EXPECT_NE(log.find("\"absent\""), std::string::npos) << log;
    EXPECT_TRUE(HasScriptFailure(log)) << log;
}

TEST_F(ValueViewTest, SetVisibleShowsHidesAndInvertsTheContent)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<FlagSetting> flag = Service<FlagSetting>(root, "flag");
    flag->SetNow(true);
    Ref<Tarnwell::InvertedBoolVisibilityView> view =
        MakeView<Tarnwell::InvertedBoolVisibilityView>(root, "flag", [](auto&) {});
    // Overrides by hand what the source decided: the flag is true, so this inverted view was
    // hidden until now.
    view->SetVisible(OptionalBool::Of(true));
    EXPECT_TRUE(ContentActive(view));
    view->SetVisible(OptionalBool::None());
    EXPECT_FALSE(ContentActive(view));
    view->invertVisibility = true;
    // With inversion on, an asked false is shown.
    view->SetVisible(OptionalBool::Of(false));
    EXPECT_TRUE(view->get_IsShown());
    // Disabling forgets the asked visibility and hides the content.
    view->set_enabled(false);
    EXPECT_EQ(view->get_Visible(), OptionalBool::None());
    // Hidden even though invertVisibility is still on, so disabling is not treated like an asked
    // false, which would show the content.
    EXPECT_FALSE(ContentActive(view));
}

TEST_F(ValueViewTest, ABindingSetsConvertedValuesAndClearsTheTarget)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<TextSetting> text = Service<TextSetting>(root, "text");
    Ref<Caption> caption = Service<Caption>(root);
    text->SetNow(S("abc"));
    Ref<CaptionBinding> binding = Wake<CaptionBinding>(
        root, [&](const Ref<GameObject>&, CaptionBinding& b) { b.sourceName = S("text"); });
    // Stops the test here on null, since the next line reads through the reference.
    ASSERT_FALSE(caption->shown.IsNull());
    EXPECT_EQ(caption->shown->ToUTF8(), "ABC");

    text->Set(S("de"));
    Settle();
    EXPECT_EQ(caption->shown->ToUTF8(), "DE");
    text->Set(nullptr);
    Settle();
    EXPECT_TRUE(caption->shown.IsNull());
    // Exactly one clear, from the null text; neither waking nor the change to "de" cleared the
    // caption.
    EXPECT_EQ(caption->clears, 1);

    binding->set_enabled(false);
    // Checked without Settle: the clear happens during the disabling itself.
    EXPECT_EQ(caption->clears, 2) << "disabling clears the target";
}

class TextBindingTest : public UIBindTest
{
protected:
    template <class L, class Configure>
    Ref<L> MakeLabel(const Ref<GameObject>& root, Configure configure, bool withText = true)
    {
        return Wake<L>(root, [&](const Ref<GameObject>& holder, L& label) {
            // Leaving the text component out produces a label with nothing to write to, which the
            // failure test needs.
            if (withText)
                AddScript<MirelEngine::UI::Text>(holder);
            configure(label);
        });
    }
    static Ref<MirelEngine::UI::Text> TextOf(const Ref<MirelEngine::Component>& label)
    {
        return label->GetComponent<MirelEngine::UI::Text>();
    }
};

TEST_F(TextBindingTest, LabelsShowDecodedTextsAndKeepTheirTextForNull)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Score> a = Service<Score>(root, "a");
    Ref<Score> b = Service<Score>(root, "b");
    // The doubled backslash puts two characters, a backslash and an n, in the source text; the
    // label must show one newline instead.
    a->text = S("line\\nnext");
    b->text = S("2");
    Ref<ScoreLabel> label = MakeLabel<ScoreLabel>(root, [](ScoreLabel& l) { l.firstName = S("a"); });
    EXPECT_EQ(TextOf(label)->get_text()->ToUTF8(), "line\nnext");

    a->text = nullptr;
    // Writing the field alone tells no dependant, so the change has to be announced before Settle
    // can deliver it.
    a->NotifyChanged();
    Settle();
    EXPECT_EQ(TextOf(label)->get_text()->ToUTF8(), "line\nnext") << "a null text changes nothing";

    // Not announced, and it need not be: the pair label made next reads the text when it wakes.
    a->text = S("1");
    Ref<PairLabel> pair = MakeLabel<PairLabel>(root, [](PairLabel& l) {
        l.firstName = S("a");
        l.secondName = S("b");
    });
    EXPECT_EQ(TextOf(pair)->get_text()->ToUTF8(), "1/2");
    b->text = S("3");
    // Just the second score reports a change, yet the label rebuilds the whole text from both.
    b->NotifyChanged();
    Settle();
    EXPECT_EQ(TextOf(pair)->get_text()->ToUTF8(), "1/3");
}

TEST_F(TextBindingTest, AColourAlreadyShownMarksNothing)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<Score> score = Service<Score>(root);
    score->color = MirelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
    Ref<ScoreColor> label = MakeLabel<ScoreColor>(root, [](ScoreColor&) {});
    Ref<MirelEngine::UI::Text> text = TextOf(label);
    EXPECT_EQ(text->get_color().r, 1.0f);
    EXPECT_EQ(text->get_color().g, 0.0f);
    EXPECT_TRUE(text->m_VertsDirty);
    // Reset by hand, so the flag shows what the next refresh does and not what the first one left
    // behind.
    text->m_VertsDirty = false;
    score->NotifyChanged();
    Settle();
    // The refresh ran with the same colour, and setting an equal colour does not dirty the
    // vertices. Raising green from 0 to 1 below does.
    EXPECT_FALSE(text->m_VertsDirty);
    score->color.g = 1.0f;
    score->NotifyChanged();
    Settle();
    EXPECT_TRUE(text->m_VertsDirty);
}

TEST_F(TextBindingTest, AMissingProviderOrLabelFailsTheRefresh)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Service<Score>(root)->text = S("x");
    // Its GetText is not overridden, so the base version raises the not-implemented error during
    // the refresh.
    MakeLabel<ForgetfulLabel>(root, [](ForgetfulLabel&) {});
    std::string log = TakeLog();
    EXPECT_NE(log.find("The method or operation is not implemented."), std::string::npos) << log;
    // Here the text is supplied but the holder has no UI text component.
    MakeLabel<ScoreLabel>(root, [](ScoreLabel&) {}, false);
    log = TakeLog();
    EXPECT_TRUE(HasScriptFailure(log)) << log;
}

TEST_F(TextBindingTest, TokensAreReplacedInOrderAndAnEmptyTokenIsSkippedWithAWarning)
{
    using Tarnwell::TokenReplace;
    Ref<GameObject> context = MakeGameObject("Label");
    // The second replacement runs on the first one's result, so a second token inside the first
    // value is replaced too.
    Text once = TokenReplace::Replace(S("{a} of {b}"), S("{a}"), S("{b}!"), context);
    // The first call gave "{b}! of {b}", so both places become 3.
    EXPECT_EQ(TokenReplace::Replace(once, S("{b}"), S("3"), context)->ToUTF8(), "3! of 3");
    EXPECT_EQ(TakeLog(), "");
    // Null and empty tokens are treated alike: the text comes back unchanged. The log is taken in
    // each pass, so each has to produce its own warning.
    for (Text token : {Text(), S("")})
    {
        EXPECT_EQ(TokenReplace::Replace(S("x {a}"), token, S("1"), context)->ToUTF8(), "x {a}");
        EXPECT_NE(TakeLog().find(TokenReplace::kEmptyToken), std::string::npos);
    }
}

// The localization the token texts translate with: one English table.
class TokenTextTest : public TextBindingTest
{
protected:
    Ref<GameObject> Localized()
    {
        Ref<GameObject> root = MakeGameObject("Root");
        Ref<Tarnwell::LanguageTableLoader> localization = AddScript<Tarnwell::LanguageTableLoader>(root);
        Ref<Game::LanguageTable> table = Mirel::ScriptRuntime::New<Game::LanguageTable>(nullptr, S("en"));
        // A tab parts the key from its text and a line break ends the row. The \\n stays as two
        // characters in the table and becomes a newline when a label decodes it.
        table->Load(S("Greeting\tHello {name}\\n!\r\nPair\t{a} and {b}\r\n"));
        localization->AddLanguage(table);
        // The table was made as "en" and is found as "EN", so the case of the language name does
        // not matter. The table has to be added before this call.
        EXPECT_TRUE(localization->Load(S("EN")));
        // The loader has no entries of its own: the table above is the only one.
        EXPECT_NE(TakeLog().find("No language tables to load"), std::string::npos);
        // The log has just been emptied, so tests that expect an empty or specific log are not
        // disturbed by the loader's message.
        return root;
    }
};

TEST_F(TokenTextTest, TokensAreReplacedInTheDecodedTranslationWithoutUpperCasing)
{
    Ref<GameObject> root = Localized();
    Ref<Score> score = Service<Score>(root);
    // With a single token to replace, the braces in this value must reach the label untouched.
    score->text = S("{b}x");
    Service<Caption>(root)->shown = S("2");
    Ref<NameText> name = MakeLabel<NameText>(root, [](NameText& t) {
        // The table spells this key "Greeting"; the lookup ignores case.
        t.key = S("greeting");
        t.token = S("{name}");
        // Set to show that it has no effect on a token text: the label still reads "Hello", not
        // "HELLO".
        t.upperCase = true;
    });
    EXPECT_EQ(TextOf(name)->get_text()->ToUTF8(), "Hello {b}x\n!");
    score->text = S("Ann");
    score->NotifyChanged();
    Settle();
    EXPECT_EQ(TextOf(name)->get_text()->ToUTF8(), "Hello Ann\n!");

    // The second token is replaced in the first replacement's result too.
    score->text = S("{b}x");
    Ref<PairText> pair = MakeLabel<PairText>(root, [](PairText& t) {
        t.key = S("Pair");
        t.firstToken = S("{a}");
        t.secondToken = S("{b}");
    });
    // "{a} and {b}" first becomes "{b}x and {b}", then the caption's 2 fills both places.
    EXPECT_EQ(TextOf(pair)->get_text()->ToUTF8(), "2x and 2");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TokenTextTest, AnEmptyTokenIsSkippedWithAWarningAndAMissingProviderFails)
{
    Ref<GameObject> root = Localized();
    Service<Score>(root)->text = S("Ann");
    // No token is set, so the translation is shown with its placeholder still in it.
    Ref<NameText> name = MakeLabel<NameText>(root, [](NameText& t) { t.key = S("greeting"); });
    EXPECT_EQ(TextOf(name)->get_text()->ToUTF8(), "Hello {name}\n!");
    std::string log = TakeLog();
    EXPECT_NE(log.find(Tarnwell::TokenReplace::kEmptyToken), std::string::npos) << log;
    // A skipped token is a warning; the refresh itself completes.
    EXPECT_FALSE(HasScriptFailure(log)) << log;

    // The key is valid, so the failure comes from the missing GetTokenValues override.
    MakeLabel<ForgetfulTokenText>(root, [](ForgetfulTokenText& t) { t.key = S("greeting"); });
    log = TakeLog();
    EXPECT_NE(log.find("The method or operation is not implemented."), std::string::npos) << log;
}

} // namespace
} // namespace uibind_test
