/*
 * Checks the table of key names, the lookups in both directions and the string hash. KeyToString
 * must agree with the table for codes inside it and give an empty string outside, while
 * StringToKey leads from a name back to its code and gives 0 for text that matches none. The
 * reverse lookup can use a global map, which the second test removes halfway to reach the walk
 * over the table and then builds again for whatever runs later.
 */
#include "Runtime/Input/HashName.h"
#include "Runtime/Input/KeyNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
TEST(KeyNames, NameEveryRangeOfTheTable)
{
    struct Case { int code; const char* name; };
    // Numbered names count up from the start of their run: world n is 160 + n, and button b of
    // joystick j is 350 + (j - 1) * 20 + b, so joystick 10 button 19 is 350 + 180 + 19 = 549.
    const Case cases[] = {
        {0, ""}, {1, ""}, {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"},
        {27, "escape"}, {32, "space"}, {33, "!"}, {34, "\""}, {36, "$"}, {37, ""}, {38, "&"}, {39, "'"},
        {47, "/"}, {48, "0"}, {57, "9"}, {58, ":"}, {63, "?"}, {64, "@"}, {65, ""}, {90, ""}, {91, "["},
        {92, "\\"}, {93, "]"}, {94, "^"}, {95, "_"}, {96, "`"}, {97, "a"}, {122, "z"}, {123, ""}, {127, "delete"},
        {159, ""}, {160, "world 0"}, {169, "world 9"}, {170, "world 10"}, {255, "world 95"}, {256, "[0]"},
        {265, "[9]"}, {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"}, {270, "[+]"}, {271, "enter"},
        {272, "equals"}, {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"},
        {278, "home"}, {279, "end"}, {280, "page up"}, {281, "page down"}, {282, "f1"}, {296, "f15"},
        {297, ""}, {299, ""}, {300, "numlock"}, {301, "caps lock"}, {303, "right shift"}, {304, "left shift"},
        {306, "left ctrl"}, {308, "left alt"}, {311, "left super"}, {313, "alt gr"}, {316, "print screen"},
        {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"}, {330, "joystick button 0"},
        {349, "joystick button 19"}, {350, "joystick 1 button 0"}, {369, "joystick 1 button 19"},
        {370, "joystick 2 button 0"}, {549, "joystick 10 button 19"}, {550, "joystick 11 button 0"},
        {569, "joystick 11 button 19"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(KeyNames[c.code], c.name) << c.code;
        EXPECT_STREQ(KeyToString(c.code), c.name) << c.code;
    }

    // Every named code carries a name no other code has: 478 in all.
    std::set<std::string> names;
    int named = 0;
    for (const char* name : KeyNames)
    {
        if (*name == 0)
            continue;
        ++named;
        names.insert(name);
    }
    EXPECT_EQ(named, 478);
    // The set folds equal names together, so its size falls below the count as soon as two codes
    // share a name.
    EXPECT_EQ(names.size(), size_t(named));

    // 570 is the first code past the last name, 569.
    for (int code : {-1, 570, 100000})
        EXPECT_STREQ(KeyToString(code), "") << code;
}

TEST(KeyNames, StringToKeyMatchesNamesExactlyWithAndWithoutTheMap)
{
    struct Case { std::string name; int code; };
    // The explicit lengths keep the embedded zero bytes in the text, so "a" followed by a zero
    // must not pass for the one-character name "a".
    const Case cases[] = {
        {"left ctrl", 306}, {"Left Ctrl", 0}, {"left ctrl ", 0}, {"LEFT CTRL", 0}, {"", 0}, {"a", 97}, {"A", 0},
        {"joystick 11 button 19", 569}, {"joystick 12 button 0", 0}, {"mouse 7", 0}, {std::string("a\0b", 3), 0},
        {std::string("a\0", 2), 0}, {"\"", 34}, {"world 95", 255}, {"f15", 296}, {"f16", 0},
    };
    // The lookup exists once the classes are initialised; before that the table is walked.
    for (bool withMap : {true, false})
    {
        SCOPED_TRACE(withMap);
        // The pass with the map has to come first, because the cleanup takes it away for
        // everything after it.
        if (!withMap)
            CleanupKeyNameMap();
        for (const Case& c : cases)
        {
            EXPECT_EQ(StringToKey(c.name.data(), c.name.size()), c.code) << c.name;
            EXPECT_EQ(StringToKey(core::string(c.name.data(), c.name.size())), c.code) << c.name;
        }
        // Every name finds its own code.
        for (int code = 1; code < kKeyCodeCount; ++code)
        {
            // Unnamed codes share the empty string, which gives 0 and cannot lead back to them.
            if (*KeyNames[code] != 0)
            {
                EXPECT_EQ(StringToKey(KeyNames[code]), code) << code;
            }
        }
    }
    InitializeKeyNameMap();
    EXPECT_EQ(StringToKey("space"), 32);
}

TEST(HashName, IsSignedByteFnvWithTheFinalMix)
{
    struct Case { const char* text; uint32_t hash; };
    // In the last text the t is no hex digit and so ends the escape; 0xe9 is 233 unsigned but -23
    // as a signed byte.
    const Case cases[] = {
        {"", 1493338014u}, {"Horizontal", 4194290883u}, {"Fire1", 3379567145u},
        // Bytes above 127 count as negative.
        {"\xe9t\xe9", 3346844477u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashName(c.text), c.hash) << c.text;
}
} // namespace
