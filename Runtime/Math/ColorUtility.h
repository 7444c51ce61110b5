#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <cstdint>
#include <string_view>

// The stored form of 32-bit colours, and rich-text colour parsing.

template <class TransferFunction>
void ColorRGBA32::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    uint32_t word = GetUInt32();
    if constexpr (TransferFunction::IsReading())
    {
        // A big-endian file keeps the four bytes in memory order, so the swap the read applies to
        // the word is undone. Swapping before as well leaves an absent field's colour as it was.
        if (transfer.ConvertEndianess())
            word = __builtin_bswap32(word);
        transfer.Transfer(word, "rgba", kAcceptAnyTypeNameMetaFlag);
        if (transfer.ConvertEndianess())
            word = __builtin_bswap32(word);
        *this = FromUInt32(word);
    }
    else
    {
        transfer.Transfer(word, "rgba", kAcceptAnyTypeNameMetaFlag);
    }
}

// Parses a rich-text colour: "#" with 3, 4, 6 or 8 hexadecimal digits (r, g, b and optionally a),
// or one of the colour names ("red", "cyan", ...; letter case ignored). *out is white first, and
// stays white when the text is not a colour (false). Any thread.
bool ParseHtmlColor(std::string_view text, ColorRGBA32* out);
