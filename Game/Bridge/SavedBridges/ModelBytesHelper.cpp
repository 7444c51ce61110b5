/*
 * Turns a bridge record into the bytes of a bridge file and back. Writing and reading must keep
 * the same order of root messages, header first and bridge second, because the reader takes them
 * one after the other. FromBytes is Decode plus the error line, so a caller that only probes a
 * file can use Decode and stay silent.
 */
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"

#include "Game/Persistence/FramedMessages.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::BridgeFileHeader;
using Persistence::BridgeRecord;
using Persistence::CheckTwoFramedMessages;
using Persistence::LogFramedMessageError;
using Persistence::SaveModelSerializer;
using Persistence::SaveModelTypeKey;

bool ModelBytesHelper::ToBytes(Ref<BridgeRecord> model, Ref<ByteArray>& bytes)
{
    // Cleared first, so a failure cannot leave the caller with bytes from an earlier call.
    bytes = nullptr;
    if (model.IsNull())
    {
        LogFramedMessageError(kMissingModel);
        return false;
    }
    try
    {
        Ref<Mirel::ProtoWire::ProtoWriter> writer = SR::New<Mirel::ProtoWire::ProtoWriter>();
        Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
        Ref<BridgeFileHeader> header = SR::New<BridgeFileHeader>();
        // Both messages go to one writer, which puts them back to back in the array.
        serializer->WriteRoot(writer.Get(), header.Get(), SaveModelTypeKey::BridgeFileHeader);
        serializer->WriteRoot(writer.Get(), model.Get(), SaveModelTypeKey::BridgeRecord);
        bytes = writer->ToArray();
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogFramedMessageError(std::string(kWriteFailedPrefix) + ExceptionMessageOf(failure));
        bytes = nullptr;
        return false;
    }
}

bool ModelBytesHelper::FromBytes(Ref<ByteArray> bytes, Ref<BridgeRecord>& model)
{
    const std::string refusal = Decode(bytes, model);
    if (!refusal.empty())
        LogFramedMessageError(refusal);
    return refusal.empty();
}

std::string ModelBytesHelper::Decode(const Ref<ByteArray>& bytes, Ref<BridgeRecord>& model)
{
    model = nullptr;
    // Checked before the serializer is made: nothing to read is not a read.
    if (bytes.IsNull() || bytes->GetLength() == 0)
        return kMissingBytes;
    // Each message takes its 4-byte prefix plus its length: an empty header and a bridge of 10
    // bytes make 4 + 0 + 4 + 10 = 18 bytes.
    const std::string framing = CheckTwoFramedMessages(bytes->Data(), uint64_t(bytes->GetLength()), "the bridge");
    if (!framing.empty())
        return std::string(kReadFailedPrefix) + framing;
    try
    {
        Ref<Mirel::ProtoWire::ProtoReader> reader = SR::New<Mirel::ProtoWire::ProtoReader>(bytes);
        Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
        // The header's content is not used; it is read so that the bridge's prefix comes next.
        serializer->ReadRoot(reader.Get(), SaveModelTypeKey::BridgeFileHeader);
        Ref<System::Object> read = serializer->ReadRoot(reader.Get(), SaveModelTypeKey::BridgeRecord);
        // A null result leaves model null and ends as kNoBridge. An object of another type raises,
        // and the catch below turns that into a refusal text.
        if (!read.IsNull())
        {
            Ref<BridgeRecord> bridge = SR::RefCast<BridgeRecord>(read);
            if (bridge.IsNull())
                SR::Raise<System::InvalidCastException>("The bridge file holds a %s, not a bridge.",
                                                        read->GetRuntimeClass()->name);
            model = bridge;
        }
    }
    catch (const SR::ManagedException& failure)
    {
        model = nullptr;
        return std::string(kReadFailedPrefix) + ExceptionMessageOf(failure);
    }
    // An empty string means success and is returned only with a model set.
    return model.IsNull() ? std::string(kNoBridge) : std::string();
}

} // namespace Game
