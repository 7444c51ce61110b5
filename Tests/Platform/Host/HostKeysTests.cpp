#include "Platform/Host/HostBackend.h"
#include "Platform/Host/Views/HostControls.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace Mirel::Host;

TEST(HostKeys, SDLKeysTakeTheEngineNumbering)
{
    struct Case
    {
        int32_t sdl;
        int32_t code;
        uint32_t sdlModifiers;
        int32_t modifiers;
    };
    const Case cases[] = {
        {SDLK_UP, 273, 0, 64},
        {SDLK_RETURN, 13, 0, 0},
        {SDLK_a, 97, KMOD_LSHIFT, 1},
        {SDLK_F15, 296, KMOD_LCTRL | KMOD_RALT, 2 | 4 | 64},
        {SDLK_KP_0, 256, 0, 0},
        {SDLK_DELETE, 127, KMOD_LGUI, 8 | 64},
        {SDLK_AUDIOPLAY, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t code = Detail::KeyCodeOfSDLKey(c.sdl);
        EXPECT_EQ(code, c.code) << c.sdl;
        if (code != 0)
        {
            EXPECT_EQ(Detail::ModifiersOfSDLKey(code, c.sdlModifiers), c.modifiers) << c.sdl;
        }
    }
}

// Without a text field holding the keyboard, keys and typed characters go to the GUI's listener.
std::vector<std::tuple<int32_t, uint16_t, int32_t>> g_Keys;

TEST(HostKeys, KeysAndTextReachTheGUIListenerWithoutAFirstResponder)
{
    SetGUIKeyListener([](int32_t keyCode, uint16_t character, int32_t modifiers) {
        g_Keys.emplace_back(keyCode, character, modifiers);
    });
    DeliverHardwareKey(273, 64);
    DeliverHardwareKey(9, 1);
    DeliverTextInput("a\xC3\xA9");
    SetGUIKeyListener(nullptr);
    DeliverHardwareKey(13, 0);
    const std::vector<std::tuple<int32_t, uint16_t, int32_t>> expected = {
        {273, 0, 64}, {9, 9, 1}, {0, u'a', 0}, {0, u'\u00E9', 0}};
    EXPECT_EQ(g_Keys, expected);
}

// Control-A selects the focused field's whole text, as a desktop field does: the next typed text
// or backspace replaces it, and the GUI's listener hears the key so that the engine's control
// shows the selection. Other keys stay with the field; a text set from outside ends the selection.
TEST(HostKeys, ControlASelectsTheFirstRespondersTextForTheNextTypedText)
{
    g_Keys.clear();
    SetGUIKeyListener([](int32_t keyCode, uint16_t character, int32_t modifiers) {
        g_Keys.emplace_back(keyCode, character, modifiers);
    });
    struct Case
    {
        int32_t modifiers; // of the A key
        std::vector<std::string> typed; // "\b": a backspace
        const char* expected;
    };
    const Case cases[] = {
        {2, {"New"}, "New"},
        {2, {"\b"}, ""},
        {2, {"ab", "c"}, "abc"}, // the selection ends with the first change
        {2 | 1, {"x"}, "My replayx"},
        {0, {"x"}, "My replayx"},
    };
    for (const Case& c : cases)
    {
        TextField field;
        field.text = "My replay";
        ASSERT_TRUE(field.BecomeFirstResponder());
        DeliverHardwareKey(97, c.modifiers);
        for (const std::string& typed : c.typed)
            if (typed == "\b")
                DeliverHardwareKey(8, 0);
            else
                DeliverTextInput(typed.c_str());
        EXPECT_EQ(field.text, c.expected) << c.modifiers << " " << c.typed.front();
        field.ResignFirstResponder();
    }
    const std::vector<std::tuple<int32_t, uint16_t, int32_t>> heard = {{97, 0, 2}, {97, 0, 2}, {97, 0, 2}};
    EXPECT_EQ(g_Keys, heard);

    TextField field;
    field.text = "old";
    ASSERT_TRUE(field.BecomeFirstResponder());
    DeliverHardwareKey(97, 2);
    EXPECT_TRUE(field.HasSelection());
    field.text = "set by the game";
    EXPECT_FALSE(field.HasSelection());
    DeliverTextInput("!");
    EXPECT_EQ(field.text, "set by the game!");
    field.ResignFirstResponder();
    SetGUIKeyListener(nullptr);
    ResetKeyboardForTesting();
}
} // namespace
