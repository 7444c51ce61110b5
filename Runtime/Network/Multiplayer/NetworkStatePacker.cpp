#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"

#include "Platform/Net/BitStream.h"
#include "Platform/Net/StringCompressor.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

using Mirel::Net::BitStream;

NetworkStatePacker::NetworkStatePacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

NetworkStatePacker::NetworkStatePacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                                       size_t previousSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_PreviousState(previousState),
      m_PreviousSize(previousState != nullptr ? previousSize : 0), m_NewState(newState)
{
}

template <class T>
T NetworkStatePacker::TakePrevious()
{
    T value{};
    if (m_PreviousPosition + sizeof(T) <= m_PreviousSize)
        std::memcpy(&value, m_PreviousState + m_PreviousPosition, sizeof(T));
    m_PreviousPosition += sizeof(T);
    return value;
}

template <class T>
void NetworkStatePacker::Append(const T& value)
{
    if (m_NewState->size() < m_NewStatePosition + sizeof(T))
        m_NewState->resize(m_NewStatePosition + sizeof(T));
    std::memcpy(m_NewState->data() + m_NewStatePosition, &value, sizeof(T));
    m_NewStatePosition += sizeof(T);
}

NetworkViewID NetworkStatePacker::TakePreviousViewID()
{
    NetworkViewID value;
    value.levelPrefix = TakePrevious<uint32_t>();
    value.id = TakePrevious<uint32_t>();
    value.type = TakePrevious<uint32_t>();
    return value;
}

void NetworkStatePacker::AppendViewID(const NetworkViewID& value)
{
    Append(value.levelPrefix);
    Append(value.id);
    Append(value.type);
}

core::string NetworkStatePacker::TakePreviousString()
{
    if (m_PreviousPosition + 4 > m_PreviousSize)
        return core::string();
    const uint32_t length = TakePrevious<uint32_t>();
    if (length > m_PreviousSize - m_PreviousPosition)
    {
        m_PreviousPosition = m_PreviousSize;
        return core::string();
    }
    core::string value(reinterpret_cast<const char*>(m_PreviousState + m_PreviousPosition), length);
    m_PreviousPosition += length;
    return value;
}

void NetworkStatePacker::AppendString(const core::string& value)
{
    Append(static_cast<uint32_t>(value.size()));
    if (m_NewState->size() < m_NewStatePosition + value.size())
        m_NewState->resize(m_NewStatePosition + value.size());
    std::memcpy(m_NewState->data() + m_NewStatePosition, value.data(), value.size());
    m_NewStatePosition += value.size();
}

// One value of a type with a change bit in delta mode. write(value) puts it on the stream, read(out)
// takes it (false when it cannot), same(a, b) tells whether the receiver already has it.
template <class T, class Write, class Read, class Same>
void NetworkStatePacker::SerializeValue(T& value, Write write, Read read, Same same)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            T read_value = value;
            if (read(read_value))
                value = read_value;
            else
            {
                m_ReadOk = false;
                // A string that cannot be decoded reads as empty; other values keep theirs.
                if constexpr (std::is_same_v<T, core::string>)
                    value.clear();
            }
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    if constexpr (std::is_same_v<T, NetworkViewID>)
        previous = TakePreviousViewID();
    else if constexpr (std::is_same_v<T, core::string>)
        previous = TakePreviousString();
    else
        previous = TakePrevious<T>();
    T result = previous;
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.Read(changed))
            m_ReadOk = false;
        else if (changed && !read(result))
        {
            m_ReadOk = false;
            result = previous;
        }
        value = result;
    }
    else if (same(value, previous))
    {
        m_Stream.Write(false);
    }
    else
    {
        m_Stream.Write(true);
        write(value);
        result = value;
        m_Changed = true;
    }
    if constexpr (std::is_same_v<T, NetworkViewID>)
        AppendViewID(result);
    else if constexpr (std::is_same_v<T, core::string>)
        AppendString(result);
    else
        Append(result);
}

void NetworkStatePacker::SerializeBool(bool& value)
{
    if (!IsDelta())
    {
        SerializeValue(
            value, [this](bool v) { m_Stream.Write(v); }, [this](bool& v) { return m_Stream.Read(v); },
            [](bool, bool) { return false; });
        return;
    }
    // No change bit: the value's one bit is always sent.
    const uint8_t previous = TakePrevious<uint8_t>();
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream.Read(read))
            value = read;
        else
            m_ReadOk = false;
    }
    else
    {
        m_Stream.Write(value);
        if (static_cast<uint8_t>(value ? 1 : 0) != previous)
            m_Changed = true;
    }
    Append(static_cast<uint8_t>(value ? 1 : 0));
}

void NetworkStatePacker::SerializeChar(char& value)
{
    SerializeValue(
        value, [this](char v) { m_Stream.WriteUInt8(static_cast<uint8_t>(v)); },
        [this](char& v)
        {
            uint8_t byte = 0;
            if (!m_Stream.ReadUInt8(byte))
                return false;
            v = static_cast<char>(byte);
            return true;
        },
        [](char a, char b) { return a == b; });
}

void NetworkStatePacker::SerializeShort(int16_t& value)
{
    SerializeValue(
        value, [this](int16_t v) { m_Stream.WriteUInt16(static_cast<uint16_t>(v)); },
        [this](int16_t& v)
        {
            uint16_t bits = 0;
            if (!m_Stream.ReadUInt16(bits))
                return false;
            v = static_cast<int16_t>(bits);
            return true;
        },
        [](int16_t a, int16_t b) { return a == b; });
}

void NetworkStatePacker::SerializeInt(int32_t& value)
{
    SerializeValue(
        value, [this](int32_t v) { m_Stream.WriteInt32(v); }, [this](int32_t& v) { return m_Stream.ReadInt32(v); },
        [](int32_t a, int32_t b) { return a == b; });
}

void NetworkStatePacker::SerializeFloat(float& value, float maxDelta)
{
    SerializeValue(
        value, [this](float v) { m_Stream.WriteFloat(v); }, [this](float& v) { return m_Stream.ReadFloat(v); },
        [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; });
}

void NetworkStatePacker::SerializeVector3(Vector3f& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
}

void NetworkStatePacker::SerializeQuaternion(Quaternionf& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
    SerializeFloat(value.w, maxDelta);
}

void NetworkStatePacker::SerializeNetworkViewID(NetworkViewID& value)
{
    SerializeValue(
        value, [this](const NetworkViewID& v) { NetworkViewID::Write(v, m_Stream); },
        [this](NetworkViewID& v) { return NetworkViewID::Read(v, m_Stream); },
        [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
}

void NetworkStatePacker::SerializeString(core::string& value)
{
    const Mirel::Net::StringCompressor& compressor = Mirel::Net::StringCompressor::Instance();
    SerializeValue(
        value,
        [this, &compressor](const core::string& v)
        { compressor.EncodeString(std::string(v.data(), v.size()), kStringLimit, m_Stream); },
        [this, &compressor](core::string& v)
        {
            std::string decoded;
            if (!compressor.DecodeString(decoded, kStringLimit, m_Stream))
                return false;
            v.assign(decoded.data(), decoded.size());
            return true;
        },
        [](const core::string& a, const core::string& b) { return a == b; });
}

void NetworkStatePacker::SerializeBytes(uint8_t* data, size_t length)
{
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(data, length))
            m_ReadOk = false;
        return;
    }
    m_Stream.WriteBytes(data, length);
    m_Changed = true;
}
