/*
 * Turns a replay clip into one compressed block and back. Writing sends a header and then a record
 * through one writer and compresses the result. Reading decompresses, checks the framing, reads
 * the header, reads the record and checks the parents; each stage relies on the ones before it, so
 * their order matters. Writing reports trouble by raising, while reading logs a line and returns
 * null.
 */
#include "Game/Replay/ReplayClipSerializer.h"

#include "Game/Persistence/FramedMessages.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Game/Utilities/ByteCompressor.h"
#include "Game/Utilities/ExceptionText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::CheckTwoFramedMessages;
using Persistence::LogFramedMessageError;
using Persistence::RecordedObject;
using Persistence::ReplayFileHeader;
using Persistence::ReplayFormatVersion;
using Persistence::ReplayRecord;
using Persistence::SaveModelSerializer;
using Persistence::SaveModelTypeKey;

namespace
{
// Stands for a header that names no version: the stored field is omitted at 0, so a header that
// reads back without one must be told from a version 1 header.
constexpr ReplayFormatVersion kNoVersion = static_cast<ReplayFormatVersion>(0);

// Empty when every parent is a track of the list and no chain of parents comes back on itself,
// else why not. The player walks these chains, so a clip must not hand it a loop or a stranger.
// Each track is walked once: a chain stops at a track already found sound.
std::string CheckParents(ReplayClip::Tracks& tracks)
{
    const int32_t count = tracks.Count();
    // Keyed by object identity, since a track names its parent by reference and not by index. If
    // one object is listed twice, emplace keeps its first index.
    std::unordered_map<const RecordedObject*, int32_t> indexOf;
    indexOf.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        if (tracks[i].IsNull())
            return "track " + std::to_string(i) + " is missing.";
        indexOf.emplace(tracks[i].Get(), i);
    }
    // An unseen track has not been walked yet, one on the walk belongs to the chain being followed
    // now, and a sound one is known to lead to a root.
    enum : uint8_t
    {
        kUnseen,
        kOnWalk,
        kSound
    };
    std::vector<uint8_t> state(static_cast<size_t>(count), kUnseen);
    std::vector<int32_t> walk;
    for (int32_t first = 0; first < count; ++first)
    {
        if (state[static_cast<size_t>(first)] != kUnseen)
            continue;
        walk.clear();
        int32_t at = first;
        for (;;)
        {
            // Marked before the parent is looked up, so a track that is its own parent is caught
            // as a loop too.
            state[static_cast<size_t>(at)] = kOnWalk;
            walk.push_back(at);
            const RecordedObject* parent = tracks[at]->parent.Get();
            if (parent == nullptr)
                break;
            const auto found = indexOf.find(parent);
            if (found == indexOf.end())
                return "the parent of track " + std::to_string(at) + " is no track of the clip.";
            // If track 0 has parent 1, 1 has parent 2 and 2 has parent 1, all three are marked
            // when the walk meets 1 again. The message then names track 1, where the loop closes,
            // and not track 0, where the walk began.
            if (state[static_cast<size_t>(found->second)] == kOnWalk)
                return "the parents of track " + std::to_string(found->second) + " come back to it.";
            if (state[static_cast<size_t>(found->second)] == kSound)
                break;
            at = found->second;
        }
        // Reached only when the chain ended at a root or at a sound track, which makes everything
        // on the walk sound. If 0 leads to 1 and 1 to the root 2, the first walk settles all three
        // and the outer loop skips 1 and 2.
        for (int32_t sound : walk)
            state[static_cast<size_t>(sound)] = kSound;
    }
    return {};
}

// The clip read from decompressed bytes whose framing was checked; null after one error line.
Ref<ReplayClip> ReadClip(const std::vector<uint8_t>& stream)
{
    Ref<ReplayClipSerializer::ByteArray> bytes =
        ReplayClipSerializer::ByteArray::New(static_cast<int32_t>(stream.size()));
    std::memcpy(bytes->Data(), stream.data(), stream.size());
    Ref<Mirel::ProtoWire::ProtoReader> reader = SR::New<Mirel::ProtoWire::ProtoReader>(bytes);
    Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
    Ref<ReplayFileHeader> header = SR::New<ReplayFileHeader>();
    header->version = kNoVersion;
    // The one reader carries its position from this call to the next, so the messages must be read
    // in the order Serialize wrote them.
    serializer->ReadRoot(reader.Get(), SaveModelTypeKey::ReplayFileHeader, header.Get());
    // Tested before the record is read, so a record of another format is not decoded as if it were
    // version 1.
    if (header->version != ReplayFormatVersion::Version1)
    {
        LogFramedMessageError(std::string(ReplayClipSerializer::kReadFailedPrefix) + "the header names format version " +
                 std::to_string(static_cast<int32_t>(header->version)) + "; only version 1 is read.");
        return nullptr;
    }
    Ref<ReplayRecord> record = SR::New<ReplayRecord>();
    serializer->ReadRoot(reader.Get(), SaveModelTypeKey::ReplayRecord, record.Get());
    // A record that reads back without a list becomes a clip with no tracks. This must come before
    // CheckParents, which is given the dereferenced list.
    if (record->objects.IsNull())
        record->objects = ReplayClip::Tracks::New();
    const std::string parents = CheckParents(*record->objects);
    if (!parents.empty())
    {
        LogFramedMessageError(std::string(ReplayClipSerializer::kReadFailedPrefix) + parents);
        return nullptr;
    }
    ReplaySettings settings{};
    settings.interval = record->settingsValue;
    return SR::New<ReplayClip>(record->objects, settings);
}
} // namespace

Ref<ReplayClipSerializer::ByteArray> ReplayClipSerializer::Serialize(Ref<System::Object> clip)
{
    Ref<ReplayClip> replay = SR::RefCast<ReplayClip>(clip);
    if (replay.IsNull())
        SR::Raise<System::InvalidOperationException>("%s", kNotAClip);
    Ref<Mirel::ProtoWire::ProtoWriter> writer = SR::New<Mirel::ProtoWire::ProtoWriter>();
    Ref<SaveModelSerializer> serializer = SR::New<SaveModelSerializer>();
    Ref<ReplayFileHeader> header = SR::New<ReplayFileHeader>();
    header->version = ReplayFormatVersion::Version1;
    serializer->WriteRoot(writer.Get(), header.Get(), SaveModelTypeKey::ReplayFileHeader);
    Ref<ReplayRecord> record = SR::New<ReplayRecord>(replay->tracks, replay->settings.interval);
    serializer->WriteRoot(writer.Get(), record.Get(), SaveModelTypeKey::ReplayRecord);
    // The limit is on the raw bytes, not the compressed ones, so it is tested before compressing.
    // The shift by 20 turns bytes into MiB for the message: 1,048,576 bytes become 1.
    const size_t length = static_cast<size_t>(writer->get_Length());
    if (length > ByteCompressor::kMaxDecompressedSize)
        SR::Raise<System::InvalidOperationException>(
            "The replay clip's %zu bytes are more than the %zu MiB a clip may hold.", length,
            ByteCompressor::kMaxDecompressedSize >> 20);
    std::vector<uint8_t> compressed;
    ByteCompressor::CompressBytes(writer->Data(), length, compressed);
    Ref<ByteArray> bytes = ByteArray::New(static_cast<int32_t>(compressed.size()));
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!compressed.empty())
        std::memcpy(bytes->Data(), compressed.data(), compressed.size());
    return bytes;
}

Ref<ReplayClip> ReplayClipSerializer::Deserialize(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
    {
        LogFramedMessageError(kMissingBytes);
        return nullptr;
    }
    std::vector<uint8_t> stream;
    std::string error;
    if (!ByteCompressor::DecompressBytes(bytes->Data(), static_cast<size_t>(bytes->GetLength()), stream, error))
    {
        LogFramedMessageError(std::string(kReadFailedPrefix) + error);
        return nullptr;
    }
    // The writer writes the two messages and nothing after them.
    const std::string framing = CheckTwoFramedMessages(stream.data(), stream.size(), "the recording", true);
    if (!framing.empty())
    {
        LogFramedMessageError(std::string(kReadFailedPrefix) + framing);
        return nullptr;
    }
    // The save model's refusals arrive as managed exceptions. Catching them here gives them the
    // same outcome as the earlier stages: one logged line and null.
    try
    {
        return ReadClip(stream);
    }
    catch (const SR::ManagedException& failure)
    {
        LogFramedMessageError(std::string(kReadFailedPrefix) + ExceptionMessageOf(failure));
        return nullptr;
    }
}

} // namespace Game
