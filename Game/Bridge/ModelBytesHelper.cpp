/*
 * Turns a bridge record into a byte array and back. The bytes hold two messages in a row, a file
 * header and then the bridge, each behind a length prefix. ToBytes writes them in that order
 * through one writer; FromBytes first checks the prefixes against the array's size and then reads
 * both roots back in the same order through one reader. A managed exception raised on the way is
 * logged and becomes a false result with a null output.
 */
#include "Game/Bridge/ModelBytesHelper.h"

#include "Game/Persistence/SaveModelSerializer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::BridgeFileHeader;
using Persistence::BridgeRecord;
using Persistence::SaveModelSerializer;
using Persistence::SaveModelTypeKey;

namespace
{
void LogError(const std::string& text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str(), text.size())));
}

// Falls back to the exception's class name, so the log line still says something when there is no
// message.
std::string MessageOf(const SR::ManagedException& failure)
{
    Ref<System::String> message = failure.GetException()->get_Message();
    return message.IsNull() ? std::string(failure.GetException()->GetRuntimeClass()->name) : message->ToUTF8();
}

// The lowest byte comes first: 44, 1, 0, 0 gives 44 + 256 = 300. The caller must make sure that
// four bytes can be read here.
uint32_t ReadPrefix(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Empty when both prefixes and the messages they announce lie within the bytes, else why not.
std::string CheckFraming(const uint8_t* data, uint64_t size)
{
    // Sizes are 64-bit, and each subtraction follows the check that keeps it from going below
    // zero. With 20 bytes, a 4-byte prefix and a header of 6, the bridge's prefix starts at 10 and
    // its message may take up to 6.
    const uint64_t prefix = ModelBytesHelper::kPrefixSize;
    if (size < prefix)
        return "the header's length is cut off after " + std::to_string(size) + " bytes.";
    const uint64_t header = ReadPrefix(data);
    if (header > size - prefix)
        return "the header's length of " + std::to_string(header) + " passes the " + std::to_string(size - prefix) +
               " bytes that follow it.";
    const uint64_t bridgeAt = prefix + header;
    if (size - bridgeAt < prefix)
        return "the bridge's length is cut off after " + std::to_string(size - bridgeAt) + " bytes.";
    const uint64_t bridge = ReadPrefix(data + bridgeAt);
    if (bridge > size - bridgeAt - prefix)
        return "the bridge's length of " + std::to_string(bridge) + " passes the " +
               std::to_string(size - bridgeAt - prefix) + " bytes that follow it.";
    // Bytes left over after the bridge's message are accepted.
    return {};
}
} // namespace

bool ModelBytesHelper::ToBytes(Ref<BridgeRecord> model, Ref<ByteArray>& bytes)
{
    // Cleared before the checks, so an early return cannot leave the caller with an earlier array.
    bytes = nullptr;
    if (model.IsNull())
    {
        LogError(kMissingModel);
        return false;
    }
    try
    {
        Ref<Mirel::ProtoWire::ProtoWriter> writer = SR::New<Mirel::ProtoWire::ProtoWriter>();
        Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
        Ref<BridgeFileHeader> header = SR::New<BridgeFileHeader>();
        serializer->WriteRoot(writer.Get(), header.Get(), SaveModelTypeKey::BridgeFileHeader);
        serializer->WriteRoot(writer.Get(), model.Get(), SaveModelTypeKey::BridgeRecord);
        bytes = writer->ToArray();
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kWriteFailedPrefix) + MessageOf(failure));
        bytes = nullptr;
        return false;
    }
}

bool ModelBytesHelper::FromBytes(Ref<ByteArray> bytes, Ref<BridgeRecord>& model)
{
    model = nullptr;
    // Checked before the serializer is made: nothing to read is not a read.
    if (bytes.IsNull() || bytes->GetLength() == 0)
    {
        LogError(kMissingBytes);
        return false;
    }
    const std::string framing = CheckFraming(bytes->Data(), uint64_t(bytes->GetLength()));
    if (!framing.empty())
    {
        LogError(std::string(kReadFailedPrefix) + framing);
        return false;
    }
    try
    {
        Ref<Mirel::ProtoWire::ProtoReader> reader = SR::New<Mirel::ProtoWire::ProtoReader>(bytes);
        Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
        // The header's content is not used; it is read so that the bridge's prefix comes next.
        serializer->ReadRoot(reader.Get(), SaveModelTypeKey::BridgeFileHeader);
        Ref<System::Object> read = serializer->ReadRoot(reader.Get(), SaveModelTypeKey::BridgeRecord);
        // A null root raises nothing: the model stays null and the result is false.
        if (!read.IsNull())
        {
            Ref<BridgeRecord> bridge = SR::RefCast<BridgeRecord>(read);
            // A root of another type is raised inside the try, so the catch below logs it like a
            // failed read.
            if (bridge.IsNull())
                SR::Raise<System::InvalidCastException>("The bridge file holds a %s, not a bridge.",
                                                        read->GetRuntimeClass()->name);
            model = bridge;
        }
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kReadFailedPrefix) + MessageOf(failure));
        model = nullptr;
    }
    return !model.IsNull();
}

} // namespace Game
