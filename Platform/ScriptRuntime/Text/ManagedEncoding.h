#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.Text.Encoding with the encodings script code uses: UTF-8 (UTF8Encoding), UTF-16
// little-endian (UnicodeEncoding) and US-ASCII (ASCIIEncoding, code page 20127). Encoding never writes a byte-order mark; GetPreamble gives the
// one a writer may put first. Decoding replaces malformed input with U+FFFD, except for a UTF-8
// encoding made to throw, which raises ArgumentException instead. UTF-16 keeps unpaired surrogates
// as they are, in both directions. The shared instances are made on first use; the encodings hold
// no state of their own, so any thread may use them.
namespace System::Text
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

class Encoding : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Encoding, Object, "System.Text", "Encoding")
    Encoding() = default;

    // UTF-8 with a byte-order mark as its preamble, not throwing.
    static Ref<Encoding> get_UTF8();
    // UTF-16 little-endian with its byte-order mark as its preamble.
    static Ref<Encoding> get_Unicode();
    // US-ASCII: what lies outside 0 to 0x7F becomes "?" either way.
    static Ref<Encoding> get_ASCII();
    // The encoding of a registered charset name, ignoring case ("utf-8", "us-ascii", "utf-16" and
    // their aliases); a name this library does not have raises ArgumentException, null
    // ArgumentNullException.
    static Ref<Encoding> GetEncoding(Ref<String> name);
    MIREL_METHOD(get_UTF8)
    MIREL_METHOD(get_Unicode)
    MIREL_METHOD(get_ASCII)
    MIREL_METHOD_SIG(GetEncoding, Ref<Encoding> (*)(Ref<String>))

    // The registered charset name, as web headers carry it.
    virtual Ref<String> get_WebName() = 0;
    virtual int32_t get_CodePage() = 0;
    MIREL_METHOD(get_WebName)
    MIREL_METHOD(get_CodePage)

    // A null text raises ArgumentNullException.
    virtual Ref<ByteArray> GetBytes(Ref<String> text) = 0;
    // A null array raises ArgumentNullException; a range outside it ArgumentOutOfRangeException.
    virtual Ref<String> GetString(Ref<ByteArray> bytes, int32_t index, int32_t count) = 0;
    Ref<String> GetString(Ref<ByteArray> bytes);
    virtual Ref<ByteArray> GetPreamble() = 0;
    MIREL_METHOD(GetBytes)
    MIREL_METHOD_SIG(GetString, Ref<String> (Encoding::*)(Ref<ByteArray>, int32_t, int32_t))
    MIREL_METHOD_SIG(GetString, Ref<String> (Encoding::*)(Ref<ByteArray>))
    MIREL_METHOD(GetPreamble)

    // The text of a file's bytes as the class library's readers find it: a UTF-8, UTF-16 LE or
    // UTF-16 BE byte-order mark chooses that encoding and is dropped; without one, UTF-8.
    static Ref<String> DecodeWithByteOrderMark(Ref<ByteArray> bytes);

    MIREL_STATIC_FIELD_F(Ref<Encoding>, s_UTF8, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Encoding>, s_Unicode, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Encoding>, s_ASCII, Mirel::ScriptRuntime::kFieldPrivate);

protected:
    static void CheckRange(const Ref<ByteArray>& bytes, int32_t index, int32_t count);
};

class UTF8Encoding final : public Encoding
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UTF8Encoding, Encoding, "System.Text", "UTF8Encoding")
    UTF8Encoding() = default;
    explicit UTF8Encoding(bool encoderShouldEmitUTF8Identifier)
        : emitIdentifier(encoderShouldEmitUTF8Identifier)
    {
    }
    UTF8Encoding(bool encoderShouldEmitUTF8Identifier, bool throwOnInvalidBytes)
        : emitIdentifier(encoderShouldEmitUTF8Identifier)
        , throwOnInvalid(throwOnInvalidBytes)
    {
    }

    MIREL_FIELD_F(bool, emitIdentifier, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, throwOnInvalid, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<ByteArray> GetBytes(Ref<String> text) override;
    Ref<String> GetString(Ref<ByteArray> bytes, int32_t index, int32_t count) override;
    using Encoding::GetString;
    // The three bytes EF BB BF when made to emit the identifier, else none.
    Ref<ByteArray> GetPreamble() override;
    Ref<String> get_WebName() override;
    int32_t get_CodePage() override { return 65001; }

    // The UTF-8 form of raw units, for native callers.
    static Ref<ByteArray> Encode(const char16_t* units, int32_t count);
};

// UTF-16 little-endian: two bytes per unit, low byte first. An odd last byte decodes as U+FFFD.
class UnicodeEncoding final : public Encoding
{
    MIREL_CLASS(UnicodeEncoding, Encoding, "System.Text", "UnicodeEncoding")

    Ref<ByteArray> GetBytes(Ref<String> text) override;
    Ref<String> GetString(Ref<ByteArray> bytes, int32_t index, int32_t count) override;
    using Encoding::GetString;
    // FF FE.
    Ref<ByteArray> GetPreamble() override;
    Ref<String> get_WebName() override;
    int32_t get_CodePage() override { return 1200; }
};

// US-ASCII: one byte per unit; a unit above 0x7F (a surrogate pair as one) encodes as "?", a byte
// above 0x7F decodes as "?". No preamble.
class ASCIIEncoding final : public Encoding
{
    MIREL_CLASS(ASCIIEncoding, Encoding, "System.Text", "ASCIIEncoding")

    Ref<ByteArray> GetBytes(Ref<String> text) override;
    Ref<String> GetString(Ref<ByteArray> bytes, int32_t index, int32_t count) override;
    using Encoding::GetString;
    Ref<ByteArray> GetPreamble() override;
    Ref<String> get_WebName() override;
    int32_t get_CodePage() override { return 20127; }
};

} // namespace System::Text

namespace Mirel::ScriptRuntime
{
void RegisterEncodingClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
