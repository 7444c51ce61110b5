#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstddef>
#include <cstdint>

// 16-byte unique identifiers for temporary folders and cache ids, and their hexadecimal texts.
// Stateless; any thread.
struct GUIDBytes
{
    uint8_t bytes[16];
};

// A random (version 4) UUID from the system's random source.
GUIDBytes NewGUID();

// Tests replace the source to make identifiers predictable; null restores the system's.
using GUIDSource = GUIDBytes (*)();
void SetGUIDSourceForTesting(GUIDSource source);

// The bytes read as four little-endian 32-bit words, each written as 8 digits, most significant
// first: 32 lowercase digits.
core::string GUIDToHexWords(const GUIDBytes& guid);

// Each byte as two lowercase digits, in byte order: 32 digits.
core::string BytesToHex16(const uint8_t bytes[16]);

// An asset's stored identifier: four 32-bit words, stored as "GUID" with "data[0]" ... "data[3]".
// A plain value; all zero is none.
struct GUID
{
    MIREL_DECLARE_SERIALIZE(GUID)
    // Its four words, so that a read checks a stored count of GUIDs against the bytes left.
    static constexpr size_t kMinimumStoredSize = 16;

    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
};

template <class TransferFunction>
void GUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

// A new random GUID: NewGUID's bytes as four little-endian words.
GUID CreateRandomGUID();
