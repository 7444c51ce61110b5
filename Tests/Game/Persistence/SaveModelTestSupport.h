/*
 * Turns model objects into plain byte vectors and back, so that a test can compare bytes as hex
 * text or feed in hand-made ones. The write helpers and the read helpers make a new serializer and
 * a new writer or reader for each call, so no reference numbers or positions carry over from one
 * call to the next. Expected bytes are built from B, Field and operator+, and FailureOf turns a
 * raised exception into a name to compare.
 */
#pragma once

#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Persistence/SaveModel.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Helpers of the save model's suites: bytes in and out of the serializer, and the failure a call
// raises.
namespace save_model_test
{
using Bytes = std::vector<uint8_t>;
using Game::Persistence::SaveModelTypeKey;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;

inline Ref<Mirel::ProtoWire::ByteArray> ManagedBytes(const Bytes& bytes)
{
    Ref<Mirel::ProtoWire::ByteArray> array = Mirel::ProtoWire::ByteArray::New(static_cast<int32_t>(bytes.size()));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// The object's message, without a length prefix.
inline Bytes WriteMessage(SaveModelTypeKey key, System::Object* object)
{
    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    New<Game::Persistence::SaveModelSerializer>()->Serialize(static_cast<int32_t>(key), object, writer);
    const uint8_t* data = writer->Data();
    return Bytes(data, data + writer->get_Length());
}

inline Ref<System::Object> ReadMessage(SaveModelTypeKey key, const Bytes& bytes)
{
    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(ManagedBytes(bytes));
    // Null means there is no object to read into, so the result is the returned one. A test of
    // merging into an existing object calls Deserialize itself.
    return New<Game::Persistence::SaveModelSerializer>()->Deserialize(static_cast<int32_t>(key), nullptr, reader);
}

template <class T>
Ref<T> Read(SaveModelTypeKey key, const Bytes& bytes)
{
    return Mirel::ScriptRuntime::RefCast<T>(ReadMessage(key, bytes));
}

// A stored stream: header then root, each behind its length.
inline Bytes WriteStream(SaveModelTypeKey headerKey, System::Object* header, SaveModelTypeKey rootKey, System::Object* root)
{
    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    Ref<Game::Persistence::SaveModelSerializer> serializer = New<Game::Persistence::SaveModelSerializer>();
    serializer->WriteRoot(writer.Get(), header, headerKey);
    serializer->WriteRoot(writer.Get(), root, rootKey);
    const uint8_t* data = writer->Data();
    return Bytes(data, data + writer->get_Length());
}

// The root of a stored stream; null when the stream holds none.
template <class T>
Ref<T> ReadStream(SaveModelTypeKey headerKey, SaveModelTypeKey rootKey, const Bytes& bytes)
{
    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(ManagedBytes(bytes));
    Ref<Game::Persistence::SaveModelSerializer> serializer = New<Game::Persistence::SaveModelSerializer>();
    // The header's object is dropped; reading it moves the reader on to the root's length.
    serializer->ReadRoot(reader.Get(), headerKey);
    return Mirel::ScriptRuntime::RefCast<T>(serializer->ReadRoot(reader.Get(), rootKey));
}

// The class name of the managed exception the call raised, or "" when it raised none.
template <class F>
std::string FailureOf(F&& call)
{
    // Only managed exceptions are caught, and the name is that of the raised class itself, not of
    // a base. Any other C++ exception passes through to the test.
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& failure)
    {
        return Mirel::ScriptRuntime::RuntimeApiClassGetName(failure.GetException()->GetRuntimeClass());
    }
    return "";
}

inline std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Two digits, a space and the terminator fill the four chars exactly. The last space is
    // removed below, so 8 and 1 give "08 01" and no bytes give "".
    char digits[4];
    for (uint8_t byte : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02X ", byte);
        text += digits;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// Bytes from a list of values 0-255, and their concatenation.
inline Bytes B(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int value : values)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}
// Argument-dependent lookup searches std for a vector, not this namespace, so callers outside it
// need the using directive.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A length-delimited field around a message.
inline Bytes Field(uint32_t number, const Bytes& message)
{
    Bytes bytes;
    // Wire type 2 sits in the low three bits: field 10 gives 82, the single byte 52. From field 16
    // on the tag takes more bytes: 130 is written as 82 01, low seven bits first.
    uint32_t tag = (number << 3) | 2;
    while (tag >= 0x80)
    {
        bytes.push_back(static_cast<uint8_t>(tag | 0x80));
        tag >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(tag));
    uint32_t length = static_cast<uint32_t>(message.size());
    while (length >= 0x80)
    {
        bytes.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(length));
    return bytes + message;
}
} // namespace save_model_test
