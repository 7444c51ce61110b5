#pragma once

// What the save-stream targets share: a stored stream (header, then root, each behind its 32-bit
// length) read through the serializer's length-prefixed entry. Whatever the bytes, the read either
// succeeds or raises ProtoException; a root that was read writes again (or refuses with
// ProtoException, when a shared object now sits deeper than the reader's limit), and what it
// writes reads back and writes to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"

#include <cstring>
#include <vector>

namespace save_stream_fuzz
{
using Game::Persistence::SaveModelSerializer;
using Game::Persistence::SaveModelTypeKey;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;

inline bool IsProtoException(const Mirel::ScriptRuntime::ManagedException& failure)
{
    return failure.GetException()->GetRuntimeClass() == Mirel::ProtoWire::ProtoException::StaticClass();
}

// The root read from the stream, or null when the stream is refused or holds none.
inline Ref<System::Object> ReadStream(const uint8_t* data, size_t size, SaveModelTypeKey header, SaveModelTypeKey root)
{
    Ref<Mirel::ProtoWire::ByteArray> bytes = Mirel::ProtoWire::ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Data(), data, size);
    Ref<Mirel::ProtoWire::ProtoReader> reader = New<Mirel::ProtoWire::ProtoReader>(bytes);
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    try
    {
        serializer->ReadRoot(reader.Get(), header);
        return serializer->ReadRoot(reader.Get(), root);
    }
    catch (const Mirel::ScriptRuntime::ManagedException& failure)
    {
        fuzz::Require(IsProtoException(failure));
        return nullptr;
    }
}

// The stream of a new header and the root; empty when the write is refused.
inline std::vector<uint8_t> WriteStream(System::Object* header, SaveModelTypeKey headerKey, System::Object* root, SaveModelTypeKey rootKey)
{
    Ref<Mirel::ProtoWire::ProtoWriter> writer = New<Mirel::ProtoWire::ProtoWriter>();
    Ref<SaveModelSerializer> serializer = New<SaveModelSerializer>();
    try
    {
        serializer->WriteRoot(writer.Get(), header, headerKey);
        serializer->WriteRoot(writer.Get(), root, rootKey);
    }
    catch (const Mirel::ScriptRuntime::ManagedException& failure)
    {
        fuzz::Require(IsProtoException(failure));
        return {};
    }
    return save_model_test::BytesOf(*writer);
}

template <class Header>
void CheckStream(const uint8_t* data, size_t size, SaveModelTypeKey headerKey, SaveModelTypeKey rootKey)
{
    Ref<System::Object> root = ReadStream(data, size, headerKey, rootKey);
    if (root.IsNull())
        return;
    Ref<Header> header = New<Header>();
    const std::vector<uint8_t> written = WriteStream(header.Get(), headerKey, root.Get(), rootKey);
    if (written.empty())
        return;
    Ref<System::Object> again = ReadStream(written.data(), written.size(), headerKey, rootKey);
    fuzz::Require(!again.IsNull());
    fuzz::Require(WriteStream(header.Get(), headerKey, again.Get(), rootKey) == written);
}
} // namespace save_stream_fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    save_model_test::StartSaveModelRuntime();
    return 0;
}
