#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The one object through which network state and typed call arguments go to and from a bit
// stream, in one direction fixed at construction. Plain mode puts every value on the stream; delta
// mode puts a change bit ahead of each value (bools excepted) and sends only values that differ
// from the previous exchange's state, collecting every value in a new state that the caller keeps
// for the next exchange. Reads never fail loudly: IsReadOk turns false and the caller's variable
// keeps its value (in delta mode the previous state's). Borrowed stream and buffers; one thread.

struct Vector3f;
struct Quaternionf;

namespace Mirel::Net
{
class BitStream;
}

class NetworkStatePacker
{
public:
    static constexpr size_t kStringLimit = 4096;

    NetworkStatePacker(Mirel::Net::BitStream& stream, bool reading);
    NetworkStatePacker(Mirel::Net::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                       size_t previousSize, bool reading);

    void SerializeBool(bool& value);
    void SerializeChar(char& value);
    void SerializeShort(int16_t& value);
    void SerializeInt(int32_t& value);
    // A float within maxDelta of the previous state's counts as unchanged; readers pass -1.
    void SerializeFloat(float& value, float maxDelta);
    void SerializeVector3(Vector3f& value, float maxDelta);
    void SerializeQuaternion(Quaternionf& value, float maxDelta);
    void SerializeNetworkViewID(NetworkViewID& value);
    void SerializeString(core::string& value);
    // Plain mode only: the bytes as they are.
    void SerializeBytes(uint8_t* data, size_t length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsReadOk() const { return m_ReadOk; }
    bool IsDelta() const { return m_NewState != nullptr; }

private:
    template <class T>
    T TakePrevious();
    template <class T>
    void Append(const T& value);
    template <class T, class Write, class Read, class Same>
    void SerializeValue(T& value, Write write, Read read, Same same);

    NetworkViewID TakePreviousViewID();
    void AppendViewID(const NetworkViewID& value);
    core::string TakePreviousString();
    void AppendString(const core::string& value);

    Mirel::Net::BitStream& m_Stream;
    bool m_Reading = false;
    const uint8_t* m_PreviousState = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_PreviousPosition = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    size_t m_NewStatePosition = 0;
    bool m_Changed = false;
    bool m_ReadOk = true;
};
