#pragma once

// The one-letter escapes every JSON text reader of the game shares; each reader keeps its own
// "\u" handling and its own answer to an unknown escape, as their formats differ there.

namespace Game
{

// The character a one-letter escape stands for ('"', '\\', '/', 'b', 'f', 'n', 'r', 't'), or 0 for
// any other letter ('u' included).
constexpr char16_t JsonEscapedCharacter(char16_t letter)
{
    switch (letter)
    {
    case u'"':
    case u'\\':
    case u'/':
        return letter;
    case u'b':
        return u'\b';
    case u'f':
        return u'\f';
    case u'n':
        return u'\n';
    case u'r':
        return u'\r';
    case u't':
        return u'\t';
    default:
        return 0;
    }
}

} // namespace Game
