/*
 * Converts between runtime strings, which are UTF-16 units, and byte arrays in UTF-8, UTF-16 or
 * ASCII. The GetString overrides check the range first and then decode into a temporary buffer
 * from which the string is made; two decoders at the top also serve the byte-order-mark reader.
 * The shared encodings are created when first asked for and kept in static fields, and lookup by
 * name ends in the same getters.
 */
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstring>
#include <memory>

namespace System::Text
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<ByteArray> BytesOf(std::initializer_list<uint8_t> values)
{
    Ref<ByteArray> bytes = ByteArray::New(static_cast<int32_t>(values.size()));
    std::memcpy(bytes->Data(), values.begin(), values.size());
    return bytes;
}

Ref<String> DecodeUTF8(const uint8_t* data, int32_t count, bool throwOnInvalid)
{
    if (count == 0)
        return String::Empty();
    // One unit per input byte is enough for well-formed text: an ASCII byte gives one unit, and
    // the longest sequence, four bytes, gives a surrogate pair.
    std::unique_ptr<char16_t[]> units(new char16_t[static_cast<size_t>(count)]);
    const size_t length = SR::ConvertUTF8ToUTF16(reinterpret_cast<const char*>(data), static_cast<size_t>(count), units.get());
    if (throwOnInvalid)
    {
        // Well-formed input is exactly what its units encode back to; anything replaced is not.
        std::unique_ptr<char[]> again(new char[length * 4 + 1]);
        const size_t bytes = SR::ConvertUTF16ToUTF8(units.get(), length, again.get());
        // For the bytes 41 FF the second is replaced by U+FFFD, so the text encodes back to 41 EF
        // BF BD: four bytes against two, first differing at index 1, which is the index reported.
        // A genuine U+FFFD in the input encodes back to itself and is accepted.
        if (bytes != static_cast<size_t>(count) || std::memcmp(again.get(), data, bytes) != 0)
            SR::Raise<ArgumentException>("Unable to translate bytes at index %d from specified code page to Unicode.",
                                         static_cast<int>(std::mismatch(data, data + std::min<size_t>(bytes, count),
                                                                        reinterpret_cast<const uint8_t*>(again.get()))
                                                              .first -
                                                          data));
    }
    return String::NewUTF16(units.get(), static_cast<int32_t>(length));
}

Ref<String> DecodeUTF16(const uint8_t* data, int32_t count, bool bigEndian)
{
    // Rounded up so that a lone last byte gets a unit of its own: five bytes make two whole units
    // and one replacement.
    const int32_t length = count / 2 + (count % 2);
    if (length == 0)
        return String::Empty();
    std::unique_ptr<char16_t[]> units(new char16_t[static_cast<size_t>(length)]);
    for (int32_t i = 0; i < count / 2; ++i)
    {
        const uint8_t a = data[2 * i];
        const uint8_t b = data[2 * i + 1];
        // The bytes 20 AC are U+20AC when read big-endian and U+AC20 when read little-endian.
        units[i] = bigEndian ? char16_t((a << 8) | b) : char16_t(a | (b << 8));
    }
    if (count % 2 != 0)
        units[length - 1] = 0xFFFD;
    return String::NewUTF16(units.get(), length);
}
} // namespace

Ref<Encoding> Encoding::get_UTF8()
{
    Ref<Encoding> shared = s_UTF8;
    if (shared.IsNull())
    {
        // The first argument gives the shared instance its preamble; the second makes it replace
        // malformed bytes instead of raising.
        shared = Ref<Encoding>(SR::New<UTF8Encoding>(true, false));
        s_UTF8 = shared;
    }
    return shared;
}

Ref<Encoding> Encoding::get_Unicode()
{
    Ref<Encoding> shared = s_Unicode;
    if (shared.IsNull())
    {
        shared = Ref<Encoding>(SR::New<UnicodeEncoding>());
        s_Unicode = shared;
    }
    return shared;
}

Ref<Encoding> Encoding::get_ASCII()
{
    Ref<Encoding> shared = s_ASCII;
    if (shared.IsNull())
    {
        shared = Ref<Encoding>(SR::New<ASCIIEncoding>());
        s_ASCII = shared;
    }
    return shared;
}

Ref<Encoding> Encoding::GetEncoding(Ref<String> name)
{
    if (name.IsNull())
        SR::Raise<ArgumentNullException>("name");
    struct Alias
    {
        const char* name;
        Ref<Encoding> (*encoding)();
    };
    // The table holds the getters, not the encodings, so looking up a name creates only the
    // instance that matches.
    static const Alias kAliases[] = {
        {"utf-8", &get_UTF8},
        {"unicode-1-1-utf-8", &get_UTF8},
        {"unicode-2-0-utf-8", &get_UTF8},
        {"x-unicode20utf8", &get_UTF8},
        {"us-ascii", &get_ASCII},
        {"ascii", &get_ASCII},
        {"us", &get_ASCII},
        {"ansi_x3.4-1968", &get_ASCII},
        {"ansi_x3.4-1986", &get_ASCII},
        {"iso646-us", &get_ASCII},
        {"csascii", &get_ASCII},
        {"utf-16", &get_Unicode},
        {"utf-16le", &get_Unicode},
        {"unicode", &get_Unicode},
        {"ucs-2", &get_Unicode},
        {"iso-10646-ucs-2", &get_Unicode},
    };
    for (const Alias& alias : kAliases)
    {
        // The whole name must match apart from case; a name with surrounding spaces is not trimmed
        // and ends in the exception below.
        if (String::Equals(name, Ref<String>(String::New(alias.name)), StringComparison::OrdinalIgnoreCase))
            return alias.encoding();
    }
    SR::Raise<ArgumentException>("'%s' is not a supported encoding name.", name->ToUTF8().c_str());
}

Ref<String> Encoding::GetString(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::Raise<ArgumentNullException>("bytes");
    // The full range goes to the virtual overload, so the derived class chooses the decoding.
    return GetString(bytes, 0, bytes->GetLength());
}

void Encoding::CheckRange(const Ref<ByteArray>& bytes, int32_t index, int32_t count)
{
    if (bytes.IsNull())
        SR::Raise<ArgumentNullException>("bytes");
    if (index < 0)
        SR::Raise<ArgumentOutOfRangeException>("index");
    if (count < 0)
        SR::Raise<ArgumentOutOfRangeException>("count");
    // Subtracting avoids the overflow that index + count could have with a count near the int32_t
    // maximum. An index past the end makes the left side negative, which is below any count let
    // through above; an index equal to the length passes with a count of 0.
    if (bytes->GetLength() - index < count)
        SR::Raise<ArgumentOutOfRangeException>("bytes");
}

Ref<String> Encoding::DecodeWithByteOrderMark(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::Raise<ArgumentNullException>("bytes");
    const uint8_t* data = bytes->Data();
    const int32_t count = bytes->GetLength();
    // The three marks differ in their first byte, so the order of these tests does not matter. A
    // file holding nothing but its mark decodes to an empty string.
    if (count >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return DecodeUTF8(data + 3, count - 3, false);
    if (count >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return DecodeUTF16(data + 2, count - 2, false);
    if (count >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return DecodeUTF16(data + 2, count - 2, true);
    // Malformed bytes are replaced here and in the marked UTF-8 case, so unknown file content does
    // not raise.
    return DecodeUTF8(data, count, false);
}

// --- UTF8Encoding ---

Ref<ByteArray> UTF8Encoding::Encode(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return ByteArray::New(0);
    // Four bytes per unit is more than enough: a single unit needs at most three, and a surrogate
    // pair needs four for its two units. The managed array is made afterwards, at the exact
    // length.
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(count) * 4]);
    const size_t length = SR::ConvertUTF16ToUTF8(units, static_cast<size_t>(count), bytes.get());
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(length));
    std::memcpy(result->Data(), bytes.get(), length);
    return result;
}

Ref<ByteArray> UTF8Encoding::GetBytes(Ref<String> text)
{
    if (text.IsNull())
        SR::Raise<ArgumentNullException>("s");
    return Encode(&text->m_FirstChar, text->get_Length());
}

Ref<String> UTF8Encoding::GetString(Ref<ByteArray> bytes, int32_t index, int32_t count)
{
    // Must come before the next line, which reads the array and offsets its data pointer without
    // further tests.
    CheckRange(bytes, index, count);
    return DecodeUTF8(bytes->Data() + index, count, throwOnInvalid);
}

Ref<ByteArray> UTF8Encoding::GetPreamble()
{
    // Without the identifier the result is an empty array, not null, so a caller can write it out
    // unconditionally.
    return emitIdentifier ? BytesOf({0xEF, 0xBB, 0xBF}) : ByteArray::New(0);
}

Ref<String> UTF8Encoding::get_WebName()
{
    return String::New("utf-8");
}

// --- UnicodeEncoding ---

Ref<ByteArray> UnicodeEncoding::GetBytes(Ref<String> text)
{
    if (text.IsNull())
        SR::Raise<ArgumentNullException>("s");
    const int32_t length = text->get_Length();
    // Units are copied one by one without looking at surrogates, so a pair takes four bytes and an
    // unpaired half survives a round trip.
    Ref<ByteArray> bytes = ByteArray::New(length * 2);
    const char16_t* units = &text->m_FirstChar;
    uint8_t* out = bytes->Data();
    for (int32_t i = 0; i < length; ++i)
    {
        // Split by shifts, so the low byte comes first whatever the machine's own byte order:
        // U+20AC is written as AC 20.
        out[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    return bytes;
}

Ref<String> UnicodeEncoding::GetString(Ref<ByteArray> bytes, int32_t index, int32_t count)
{
    CheckRange(bytes, index, count);
    return DecodeUTF16(bytes->Data() + index, count, false);
}

Ref<ByteArray> UnicodeEncoding::GetPreamble()
{
    return BytesOf({0xFF, 0xFE});
}

Ref<String> UnicodeEncoding::get_WebName()
{
    return String::New("utf-16");
}

// --- ASCIIEncoding ---

Ref<ByteArray> ASCIIEncoding::GetBytes(Ref<String> text)
{
    if (text.IsNull())
        SR::Raise<ArgumentNullException>("s");
    const int32_t length = text->get_Length();
    const char16_t* units = &text->m_FirstChar;
    // The output never has more bytes than the text has units, though pairs can make it shorter.
    // It is therefore collected here and copied once the count is known.
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(length) + 1]);
    int32_t count = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t unit = units[i];
        // A whole surrogate pair is one character, replaced once.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        // For a pair, unit is still the high surrogate, which is above 0x7F, so the pair gives one
        // "?". The letter A, an emoji outside the BMP and the letter B are four units and become
        // the three bytes of "A?B".
        out[count++] = unit <= 0x7F ? static_cast<uint8_t>(unit) : uint8_t('?');
    }
    Ref<ByteArray> bytes = ByteArray::New(count);
    if (count > 0)
        std::memcpy(bytes->Data(), out.get(), static_cast<size_t>(count));
    return bytes;
}

Ref<String> ASCIIEncoding::GetString(Ref<ByteArray> bytes, int32_t index, int32_t count)
{
    CheckRange(bytes, index, count);
    if (count == 0)
        return String::Empty();
    std::unique_ptr<char16_t[]> units(new char16_t[static_cast<size_t>(count)]);
    const uint8_t* data = bytes->Data() + index;
    for (int32_t i = 0; i < count; ++i)
        units[i] = data[i] <= 0x7F ? char16_t(data[i]) : u'?';
    return String::NewUTF16(units.get(), count);
}

Ref<ByteArray> ASCIIEncoding::GetPreamble()
{
    return ByteArray::New(0);
}

Ref<String> ASCIIEncoding::get_WebName()
{
    return String::New("us-ascii");
}

} // namespace System::Text

namespace Mirel::ScriptRuntime
{
void RegisterEncodingClasses(AssemblyImage* image)
{
    // The base class is registered ahead of the three that derive from it.
    RegisterClass<System::Text::Encoding>(image);
    RegisterClass<System::Text::UTF8Encoding>(image);
    RegisterClass<System::Text::UnicodeEncoding>(image);
    RegisterClass<System::Text::ASCIIEncoding>(image);
}
} // namespace Mirel::ScriptRuntime
