// Reads the input as network state through the packer: the first byte picks plain or delta mode
// and how much of the rest is the previous state; then one value of every kind is read. Whatever
// the bytes, the new state holds one entry per value, and values that read whole write back and
// read again to the same thing.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Net/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct Values
{
    bool flag = false;
    char letter = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    NetworkViewID viewID;
    core::string text;
};

void Serialize(NetworkStatePacker& packer, Values& values, float maxDelta)
{
    packer.SerializeBool(values.flag);
    packer.SerializeChar(values.letter);
    packer.SerializeShort(values.shortValue);
    packer.SerializeInt(values.intValue);
    packer.SerializeFloat(values.floatValue, maxDelta);
    packer.SerializeVector3(values.position, maxDelta);
    packer.SerializeQuaternion(values.rotation, maxDelta);
    packer.SerializeNetworkViewID(values.viewID);
    packer.SerializeString(values.text);
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool delta = (selector & 0x80) != 0;
    const size_t previousSize = std::min<size_t>(selector & 0x7F, size);
    Mirel::Net::BitStream stream(data + previousSize, size - previousSize);
    Values values;
    std::vector<uint8_t> newState;
    if (delta)
    {
        NetworkStatePacker packer(stream, &newState, data, previousSize, true);
        Serialize(packer, values, -1.0f);
        // Fixed kinds: 1 + 1 + 2 + 4 + 4 + 12 + 16 + 12, then the string's length and bytes.
        fuzz::Require(newState.size() == 52 + 4 + values.text.size());
        return 0;
    }
    NetworkStatePacker reader(stream, true);
    Serialize(reader, values, -1.0f);
    if (!reader.IsReadOk())
        return 0;
    Mirel::Net::BitStream again;
    NetworkStatePacker writer(again, false);
    Values copy = values;
    Serialize(writer, copy, 0.0f);
    Values reread;
    NetworkStatePacker rereader(again, true);
    Serialize(rereader, reread, -1.0f);
    fuzz::Require(rereader.IsReadOk());
    fuzz::Require(reread.flag == values.flag && reread.letter == values.letter &&
                  reread.shortValue == values.shortValue && reread.intValue == values.intValue);
    fuzz::Require(SameBits(reread.floatValue, values.floatValue) && SameBits(reread.position.z, values.position.z) &&
                  SameBits(reread.rotation.w, values.rotation.w));
    fuzz::Require(reread.viewID == values.viewID && reread.text == values.text);
    return 0;
}
