// The theme colour setters: once the theme is injected by its name, a graphic takes the entry's
// second colour and a control the whole colour set.
#include "Game/Online/Components/ThemeColorSetters.h"
#include "Game/Online/OnlineNames.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Image.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <utility>

namespace theme_colors_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::ThemeColors;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class ThemeColorSettersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // Puts the shade in a different channel for the normal, highlighted and pressed colours: red,
    // green and blue. One channel of a result therefore tells which colour was taken, and its
    // value tells from which entry.
    static ThemeColors Colors(float shade)
    {
        ThemeColors colors;
        colors.m_NormalColor = {shade, 0.0f, 0.0f, 1.0f};
        colors.m_HighlightedColor = {0.0f, shade, 0.0f, 1.0f};
        colors.m_PressedColor = {0.0f, 0.0f, shade, 1.0f};
        colors.m_DisabledColor = {shade, shade, shade, 0.5f};
        colors.m_ColorMultiplier = 2.0f;
        colors.m_FadeDuration = shade;
        return colors;
    }

    Ref<ME::GameObject> MakeTheme()
    {
        // The object's name is what the setters' injection looks the theme up by, so it has to be
        // this constant.
        Ref<ME::GameObject> object = MakeGameObject(Game::OnlineNames::kColorThemeDependencyName);
        Ref<Game::Online::ColorTheme> theme = AddScript<Game::Online::ColorTheme>(object);
        // The first pair fixes the element type, which lets the second be a plain brace list. The
        // shades differ, so 0.25 always means the default entry and 0.75 "Accent".
        for (const auto& [key, shade] : {std::pair{Game::OnlineNames::kDefaultThemeColorKey, 0.25f}, {"Accent", 0.75f}})
        {
            Ref<Game::Online::ThemeColorEntry> entry(SR::New<Game::Online::ThemeColorEntry>());
            entry->key = Text(key);
            entry->colors = Colors(shade);
            theme->entries->Add(entry);
        }
        return object;
    }
};

TEST_F(ThemeColorSettersTest, AGraphicTakesTheSecondColourAndAControlTheWholeSet)
{
    Ref<ME::GameObject> theme = MakeTheme();
    Ref<ME::GameObject> label = MakeGameObject("Label", theme);
    // Kept inactive while it is put together, so the setter first runs with its Key and the image
    // in place.
    label->SetActive(false);
    Ref<ME::UI::Image> image = AddScript<ME::UI::Image>(label);
    AddScript<Game::Online::ThemeColorSetter>(label)->Key = Text("Accent");
    Ref<ME::GameObject> control = MakeGameObject("Control", theme);
    control->SetActive(false);
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(control);
    // No key is set on this one, so it has to fall back to the default entry; the checks below
    // expect shade 0.25.
    AddScript<Game::Online::ThemeColorBlockSetter>(control);
    label->SetActive(true);
    control->SetActive(true);
    Frames(3);

    const ME::Color shown = image->get_color();
    // Green at 0.75 is the highlighted colour of "Accent". Red at 0 rules out the normal colour,
    // which would show 0.75 there.
    EXPECT_FLOAT_EQ(shown.g, 0.75f);
    EXPECT_FLOAT_EQ(shown.r, 0.0f);
    const ThemeColors block = button->get_colors();
    const ThemeColors expected = Colors(0.25f);
    EXPECT_FLOAT_EQ(block.m_NormalColor.r, expected.m_NormalColor.r);
    EXPECT_FLOAT_EQ(block.m_PressedColor.b, expected.m_PressedColor.b);
    EXPECT_FLOAT_EQ(block.m_DisabledColor.a, expected.m_DisabledColor.a);
    EXPECT_FLOAT_EQ(block.m_ColorMultiplier, 2.0f);
    EXPECT_FLOAT_EQ(block.m_FadeDuration, 0.25f);
    TakeLog();
}

} // namespace theme_colors_test
