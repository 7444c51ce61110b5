#include "ScriptAPI/Network/WebEscaper.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Network/WWW.h"

#include <cstring>
#include <memory>

namespace MirelEngine
{
namespace
{
Ref<WebEscaper::ByteArray> AsciiBytes(const char* text)
{
    const size_t length = std::strlen(text);
    Ref<WebEscaper::ByteArray> bytes = WebEscaper::ByteArray::New(static_cast<int32_t>(length));
    std::memcpy(bytes->Data(), text, length);
    return bytes;
}

// What a URL-encoded body must not carry as itself: every printable character but the letters,
// the digits and "-", "_", ".", "~" (the unreserved set of RFC 3986).
constexpr char kUrlReserved[] = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
// What an encoded word must not carry as itself: every printable character but the letters, the
// digits and "!", "*", "+", "-", "/" (what RFC 2047 allows in a phrase), so "=", "?", "_" and the
// quote and backslash of the quoted parameter the word sits in are escaped.
constexpr char kQReserved[] = "\"#$%&'(),.:;<=>?@[\\]^_`{|}~";
} // namespace

void WebEscaper::MakeTables()
{
    if (!s_QReserved.IsNull())
        return;
    s_UpperHexDigits = AsciiBytes("0123456789ABCDEF");
    s_LowerHexDigits = AsciiBytes("0123456789abcdef");
    s_UrlReserved = AsciiBytes(kUrlReserved);
    s_QReserved = AsciiBytes(kQReserved);
}

Ref<WebEscaper::ByteArray> WebEscaper::EscapeUrlBytes(Ref<ByteArray> bytes)
{
    MakeTables();
    return Escape(bytes, kUrlEscapeByte, kUrlSpaceByte, s_UrlReserved, false);
}

Ref<System::String> WebEscaper::EscapeQuotedPrintable(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    MakeTables();
    Ref<ByteArray> escaped = Escape(encoding->GetBytes(text), kQEscapeByte, kQSpaceByte, s_QReserved, true);
    return WWW::get_DefaultEncoding()->GetString(escaped);
}

Ref<WebEscaper::ByteArray> WebEscaper::Escape(Ref<ByteArray> bytes, uint8_t escapeByte, uint8_t spaceByte,
                                              Ref<ByteArray> reserved, bool upperCase)
{
    MakeTables();
    const Ref<ByteArray> digits = upperCase ? s_UpperHexDigits : s_LowerHexDigits;
    const int32_t length = bytes->GetLength();
    // Every byte may take three.
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(length) * 3 + 1]);
    size_t count = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t b = (*bytes)[i];
        if (b == 0x20)
            out[count++] = spaceByte;
        else if (b < 0x20 || b > 0x7E || ContainsByte(reserved, b))
        {
            out[count++] = escapeByte;
            out[count++] = (*digits)[b / 16];
            out[count++] = (*digits)[b % 16];
        }
        else
            out[count++] = b;
    }
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(count));
    if (count > 0)
        std::memcpy(result->Data(), out.get(), count);
    return result;
}

Ref<WebEscaper::ByteArray> WebEscaper::ToHexPair(uint8_t value, Ref<ByteArray> digits)
{
    Ref<ByteArray> pair = ByteArray::New(2);
    (*pair)[0] = (*digits)[value / 16];
    (*pair)[1] = (*digits)[value % 16];
    return pair;
}

bool WebEscaper::ContainsByte(Ref<ByteArray> bytes, uint8_t value)
{
    for (int32_t i = 0; i < bytes->GetLength(); ++i)
    {
        if ((*bytes)[i] == value)
            return true;
    }
    return false;
}

bool WebEscaper::IsPrintableAscii(Ref<ByteArray> bytes)
{
    for (int32_t i = 0; i < bytes->GetLength(); ++i)
    {
        const uint8_t b = (*bytes)[i];
        if (b < 0x20 || b > 0x7E)
            return false;
    }
    return true;
}

bool WebEscaper::IsPrintableAscii(Ref<System::String> text, Ref<System::Text::Encoding> encoding)
{
    return IsPrintableAscii(encoding->GetBytes(text));
}

} // namespace MirelEngine
