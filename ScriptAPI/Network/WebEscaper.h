#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.WebEscaper: the two byte escapes that web forms need: URL escaping of form names and
// values ("%" and lower-case hex, space as "+"), and the Q escaping inside RFC 2047 encoded words
// ("=" and upper-case hex, space as "_"). Printable bytes outside each scheme's reserved set pass
// as they are; a control byte, 0x7F and every byte above it are always escaped. The tables are
// made on first use and never change. Pure managed code.
namespace MirelEngine
{

class WebEscaper final : public System::Object
{
    MIREL_CLASS(WebEscaper, System::Object, "MirelEngine", "WebEscaper")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static Ref<ByteArray> EscapeUrlBytes(Ref<ByteArray> bytes);
    // The text's bytes in the encoding, Q-escaped, as US-ASCII text.
    static Ref<System::String> EscapeQuotedPrintable(Ref<System::String> text, Ref<System::Text::Encoding> encoding);
    static Ref<ByteArray> Escape(Ref<ByteArray> bytes, uint8_t escapeByte, uint8_t spaceByte, Ref<ByteArray> reserved,
                                 bool upperCase);
    // The two bytes digits[b / 16] and digits[b % 16].
    static Ref<ByteArray> ToHexPair(uint8_t value, Ref<ByteArray> digits);
    static bool ContainsByte(Ref<ByteArray> bytes, uint8_t value);
    // Every byte between 0x20 and 0x7E (an empty array is printable).
    static bool IsPrintableAscii(Ref<ByteArray> bytes);
    static bool IsPrintableAscii(Ref<System::String> text, Ref<System::Text::Encoding> encoding);

    MIREL_METHOD(EscapeUrlBytes)
    MIREL_METHOD(EscapeQuotedPrintable)
    MIREL_METHOD(Escape)
    MIREL_METHOD(ToHexPair)
    MIREL_METHOD(ContainsByte)
    MIREL_METHOD_SIG(IsPrintableAscii, bool (*)(Ref<ByteArray>))
    MIREL_METHOD_SIG(IsPrintableAscii, bool (*)(Ref<System::String>, Ref<System::Text::Encoding>))

    static constexpr uint8_t kUrlEscapeByte = 0x25;
    static constexpr uint8_t kUrlSpaceByte = 0x2B;
    static constexpr uint8_t kQEscapeByte = 0x3D;
    static constexpr uint8_t kQSpaceByte = 0x5F;

    MIREL_STATIC_FIELD_F(Ref<ByteArray>, s_UpperHexDigits, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ByteArray>, s_LowerHexDigits, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ByteArray>, s_UrlReserved, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ByteArray>, s_QReserved, Mirel::ScriptRuntime::kFieldPrivate);

private:
    // Fills the tables once.
    static void MakeTables();
};

} // namespace MirelEngine
