/*
 * Builds the key names at compile time and translates between codes and names. BuildKeyNames fills
 * a constant character table, KeyNames points into it, and KeyToString indexes those pointers. In
 * the other direction StringToKey uses a binary search in a sorted map once InitializeKeyNameMap
 * has run, and a walk over the table before that or after cleanup. Both searches prefer the higher
 * code among equal names, so they give the same answer.
 */
#include "Runtime/Input/KeyNames.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
// The longest name, "joystick 11 button 19", and its terminator fit.
constexpr size_t kNameCapacity = 24;

struct KeyNameStorage
{
    // Zero-filled, which gives each name its terminator and leaves codes without a name as "".
    char names[kKeyCodeCount][kNameCapacity] = {};
};

// Returns the position after the text, so that calls can be chained. It writes no terminator and
// checks no bound; as the table is a constant expression, a write past a name's 24 characters
// stops the build.
constexpr size_t Append(char* name, size_t at, std::string_view text)
{
    for (char c : text)
        name[at++] = c;
    return at;
}

// Takes numbers from 0 to 9999. Digits come out lowest first and are copied back in reverse: 95 is
// collected as '5', '9' and written as "95". The do loop makes 0 yield "0" rather than nothing.
constexpr size_t AppendNumber(char* name, size_t at, int number)
{
    char digits[4] = {};
    size_t count = 0;
    do
    {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count != 0)
        name[at++] = digits[--count];
    return at;
}

constexpr void Put(KeyNameStorage& storage, int code, std::string_view text)
{
    Append(storage.names[code], 0, text);
}

// prefix + number + suffix, the number in decimal.
constexpr void PutNumbered(KeyNameStorage& storage, int code, std::string_view prefix, int number,
                           std::string_view suffix = {})
{
    char* name = storage.names[code];
    Append(name, AppendNumber(name, Append(name, 0, prefix), number), suffix);
}

constexpr KeyNameStorage BuildKeyNames()
{
    KeyNameStorage s;
    Put(s, 8, "backspace");
    Put(s, 9, "tab");
    Put(s, 12, "clear");
    Put(s, 13, "return");
    Put(s, 19, "pause");
    Put(s, 27, "escape");
    Put(s, 32, "space");
    // Printable keys are named by their character; 37 has no key.
    for (int code = 33; code <= 64; ++code)
    {
        if (code != 37)
            s.names[code][0] = char(code);
    }
    // Codes 65 to 90 stay without a name. Letters are named in lower case only, at 97 to 122, so
    // looking up "A" gives 0.
    for (int code = 91; code <= 96; ++code)
        s.names[code][0] = char(code);
    for (int code = 97; code <= 122; ++code)
        s.names[code][0] = char(code);
    Put(s, 127, "delete");
    for (int i = 0; i <= 95; ++i)
        PutNumbered(s, 160 + i, "world ", i);
    for (int i = 0; i <= 9; ++i)
        PutNumbered(s, 256 + i, "[", i, "]");
    constexpr std::string_view kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        Put(s, 266 + i, kKeypad[i]);
    // In these lists the position decides the code: "enter" is 271 and "page down" 281. Inserting
    // a name in the middle would shift the codes of all that follow.
    constexpr std::string_view kNavigation[] = {"enter", "equals", "up",   "down", "right",   "left",
                                                "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 11; ++i)
        Put(s, 271 + i, kNavigation[i]);
    // Counts from 1, so "f1" is 282 and "f15" is 296; 297 to 299 have no name.
    for (int i = 1; i <= 15; ++i)
        PutNumbered(s, 281 + i, "f", i);
    // Fills 300 to 322, right up to the first mouse button at 323; "left ctrl", at index 6, is
    // 306.
    constexpr std::string_view kModifiers[] = {
        "numlock",   "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
        "left ctrl", "right alt", "left alt",    "right cmd",   "left cmd",   "left super",
        "right super", "alt gr",  "compose",     "help",        "print screen", "sys req",
        "break",     "menu",      "power",       "euro",        "undo"};
    for (int i = 0; i < 23; ++i)
        Put(s, 300 + i, kModifiers[i]);
    for (int i = 0; i < kMouseButtonCount; ++i)
        PutNumbered(s, kKeyMouseButton0 + i, "mouse ", i);
    for (int i = 0; i < kJoystickButtonCount; ++i)
        PutNumbered(s, kKeyJoystickButton0 + i, "joystick button ", i);
    for (int joystick = 1; joystick <= 11; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            // Joystick 2 button 14 is 350 + 20 * 1 + 14 = 384. The last one, joystick 11 button
            // 19, is 569, the highest code below kKeyCodeCount.
            const int code = kKeyJoystick1Button0 + kJoystickButtonCount * (joystick - 1) + button;
            char* name = s.names[code];
            size_t at = AppendNumber(name, Append(name, 0, "joystick "), joystick);
            AppendNumber(name, Append(name, at, " button "), button);
        }
    }
    return s;
}

constexpr KeyNameStorage kKeyNameStorage = BuildKeyNames();

constexpr std::array<const char*, kKeyCodeCount> BuildKeyNamePointers()
{
    std::array<const char*, kKeyCodeCount> pointers{};
    for (int code = 0; code < kKeyCodeCount; ++code)
        pointers[code] = kKeyNameStorage.names[code];
    return pointers;
}

// The named codes sorted by name; among equal names the later code comes last and wins.
struct KeyNameMap
{
    // The view refers to the constant name table, so an entry owns no text.
    struct Entry
    {
        std::string_view name;
        int code;
    };
    Entry entries[kKeyCodeCount];
    int count = 0;
};

KeyNameMap* s_KeyNameMap = nullptr;

int FindInTable(std::string_view name)
{
    // Runs downwards so that the highest code among equal names is met first, matching FindInMap.
    for (int code = kKeyCodeCount - 1; code >= 0; --code)
    {
        if (name == KeyNames[code])
            return code;
    }
    return 0;
}

int FindInMap(const KeyNameMap& map, std::string_view name)
{
    const KeyNameMap::Entry* end = map.entries + map.count;
    // The last entry whose name is not greater: the later code among equal names.
    const KeyNameMap::Entry* it = std::upper_bound(
        map.entries, end, name, [](std::string_view value, const KeyNameMap::Entry& entry) { return value < entry.name; });
    // The first test covers a text that sorts before all entries, where it - 1 would lie outside
    // the array.
    if (it == map.entries || (it - 1)->name != name)
        return 0;
    return (it - 1)->code;
}
} // namespace

// Constant initialisation makes the names usable from the constructors of other static objects,
// whatever their order.
constinit const std::array<const char*, kKeyCodeCount> KeyNames = BuildKeyNamePointers();

const char* KeyToString(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return KeyNames[code];
}

int StringToKey(const char* name, size_t length)
{
    // Codes without a name are stored as "", so the empty text would otherwise match one of them,
    // 299 being the highest. Returning here also means that name is not read when the length is 0.
    if (length == 0)
        return 0;
    const std::string_view text(name, length);
    return s_KeyNameMap != nullptr ? FindInMap(*s_KeyNameMap, text) : FindInTable(text);
}

int StringToKey(const char* name)
{
    return StringToKey(name, std::strlen(name));
}

int StringToKey(const core::string& name)
{
    return StringToKey(name.data(), name.size());
}

void InitializeKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    KeyNameMap* map = MIREL_NEW(KeyNameMap, kMemInput);
    // Unnamed codes are entered too and sort to the front.
    for (int code = 0; code < kKeyCodeCount; ++code)
        map->entries[map->count++] = {KeyNames[code], code};
    // The sort must be stable: entries go in by rising code, and FindInMap relies on equal names
    // keeping that order.
    std::stable_sort(map->entries, map->entries + map->count,
                     [](const KeyNameMap::Entry& a, const KeyNameMap::Entry& b) { return a.name < b.name; });
    s_KeyNameMap = map;
}

void CleanupKeyNameMap()
{
    MIREL_DELETE(s_KeyNameMap, kMemInput);
    // Null sends StringToKey back to the table walk and lets InitializeKeyNameMap build the map
    // again.
    s_KeyNameMap = nullptr;
}
