#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstddef>
#include <cstdint>

// A 128-bit content hash (SpookyHash results, class and script hashes of a build). In memory two
// 64-bit halves; stored as its sixteen bytes in memory order, each a "UInt8" field "bytes[0]" ...
// "bytes[15]", in every transfer kind. The zero value means no hash. Plain value, any thread.
struct Hash128
{
    uint64_t u64[2] = {0, 0};

    friend bool operator==(const Hash128&, const Hash128&) = default;

    bool IsZero() const { return u64[0] == 0 && u64[1] == 0; }
    // Byte i in stored order.
    uint8_t GetByte(size_t i) const { return reinterpret_cast<const uint8_t*>(u64)[i]; }

    static const char* GetTypeString() { return "Hash128"; }
    // Lets stored counts of hashes be checked against the bytes that remain.
    static constexpr uint64_t kMinimumStoredSize = 16;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
        };
        // The bytes of the halves themselves, so that built trees record their offsets.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(u64);
        for (size_t i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// The sixteen bytes in stored order, each as two lower-case hexadecimal digits.
core::string Hash128ToString(const Hash128& hash);
