#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The kit's own MD5 digest (RFC 1321) of bytes and text: static one-call forms (Md5Digest), an
// incremental object fed in pieces (Md5HashAlgorithm) and a lower-case hexadecimal form of a text's
// digest (Md5TextHelper). Not for anything that must resist an attacker. Any thread; an
// Md5HashAlgorithm is one caller's.
namespace System::Text
{
class Encoding;
} // namespace System::Text

namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class Md5Digest : public System::Object
{
    MIREL_CLASS(Md5Digest, System::Object, "Kits.Splines", "Md5Digest")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    // The 16-byte digest. A null argument raises ArgumentNullException naming it.
    static Ref<ByteArray> Hash(const Ref<ByteArray>& bytes);
    static Ref<ByteArray> Hash(const Ref<System::String>& text, const Ref<System::Text::Encoding>& encoding);
    // UTF-8 without a byte-order mark.
    static Ref<ByteArray> Hash(const Ref<System::String>& text);
    // 32 upper-case hexadecimal digits, no separators.
    static Ref<System::String> HashToText(const Ref<ByteArray>& bytes);
    static Ref<System::String> HashToText(const Ref<System::String>& text, const Ref<System::Text::Encoding>& encoding);
    static Ref<System::String> HashToText(const Ref<System::String>& text);
};

// Bytes fed in any number of HashCore calls digest as one run; HashFinal pads and leaves the
// result in `hashValue`. Initialize starts over.
class Md5HashAlgorithm : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Md5HashAlgorithm, System::Object, "Kits.Splines", "Md5HashAlgorithm")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using WordArray = Mirel::ScriptRuntime::ManagedArray<uint32_t>;

    Md5HashAlgorithm();

    MIREL_FIELD(int32_t, hashSizeValue) = 128;
    MIREL_FIELD(Ref<ByteArray>, hashValue);
    MIREL_FIELD(Ref<ByteArray>, blockBuffer);
    // Valid bytes of blockBuffer, 0..63.
    MIREL_FIELD(int32_t, bufferedCount) = 0;
    MIREL_FIELD(int64_t, totalLength) = 0;
    // A, B, C, D.
    MIREL_FIELD(Ref<WordArray>, state);

    virtual void Initialize();
    // Bytes start .. start + count - 1 of the array; a range outside it raises
    // ArgumentOutOfRangeException, a null array ArgumentNullException.
    virtual void HashCore(const Ref<ByteArray>& array, int32_t start, int32_t count);
    virtual Ref<ByteArray> HashFinal();
    // The whole array at once: Initialize, HashCore, HashFinal.
    Ref<ByteArray> ComputeHash(const Ref<ByteArray>& bytes);
};

class Md5TextHelper : public System::Object
{
    MIREL_CLASS(Md5TextHelper, System::Object, "Kits.Splines", "Md5TextHelper")

    // 32 lower-case hexadecimal digits of the digest of the text's UTF-8 bytes.
    static Ref<System::String> Md5Hex(const Ref<System::String>& text);
};

} // namespace Kits::Splines
