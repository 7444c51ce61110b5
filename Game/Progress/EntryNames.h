#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"

// The names the player gives a level's saved entries (bridges, replays). Other parts of the game
// take such a name for a file name, so a name may hold no path separator, no ".." and no control
// character (C0, DEL and C1), and there must be one that is not blank: a list row under an empty
// name shows only its date. Main thread.
namespace Game::EntryNames
{

// Why the name cannot be an entry's, or null when it can; beyond the rules above, a name longer
// than maxLength UTF-16 units (when maxLength is not negative) is refused with longerText.
inline const char* Refusal(const Mirel::ScriptRuntime::Ref<System::String>& name, int32_t maxLength = -1,
                           const char* longerText = nullptr)
{
    if (name.IsNull())
        return "there is no name";
    const int32_t length = name->get_Length();
    bool blank = true;
    for (int32_t i = 0; i < length; ++i)
        blank = blank && (name->get_Chars(i) == u' ' || name->get_Chars(i) == u'\t');
    if (blank)
        return "it is empty";
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t unit = name->get_Chars(i);
        if (unit == u'/' || unit == u'\\')
            return "it holds a path separator";
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            return "it holds a control character";
        if (unit == u'.' && i + 1 < length && name->get_Chars(i + 1) == u'.')
            return "it holds \"..\"";
    }
    if (maxLength >= 0 && length > maxLength)
        return longerText;
    return nullptr;
}

} // namespace Game::EntryNames
