// Clip bytes through ReplayClipSerializer.Deserialize, as a stored replay reaches it. Whatever the
// bytes, nothing throws out of Deserialize; a clip that was read has every parent in its own list
// and no chain of parents that comes back on itself, and writes bytes that read back into a clip
// writing the same bytes again. The same input also goes through the compressor, whose output must
// decompress to it.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Utilities/ByteCompressor.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace replay_clip_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::ByteCompressor;
using Game::ReplayClip;
using Game::ReplayClipSerializer;
using Game::Persistence::RecordedObject;
using SR::Ref;

bool SameBytes(const Ref<ReplayClipSerializer::ByteArray>& a, const Ref<ReplayClipSerializer::ByteArray>& b)
{
    return a->GetLength() == b->GetLength() &&
           std::memcmp(a->Data(), b->Data(), static_cast<size_t>(a->GetLength())) == 0;
}

// Every parent chain ends at a root within as many steps as the list has tracks, through tracks
// of the list only.
bool ParentsAreSound(ReplayClip& clip)
{
    std::unordered_set<const RecordedObject*> listed;
    for (const Ref<RecordedObject>& track : *clip.tracks)
        listed.insert(track.Get());
    for (const Ref<RecordedObject>& track : *clip.tracks)
    {
        const RecordedObject* at = track->parent.Get();
        for (int32_t steps = 0; at != nullptr; at = at->parent.Get())
            if (listed.count(at) == 0 || ++steps > clip.tracks->Count())
                return false;
    }
    return true;
}

// The clip's bytes; null when the write is refused with ProtoException (a shared track deeper than
// the writer's limit).
Ref<ReplayClipSerializer::ByteArray> Write(const Ref<ReplayClip>& clip)
{
    try
    {
        return ReplayClipSerializer::Serialize(clip);
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.GetException()->GetRuntimeClass() == Mirel::ProtoWire::ProtoException::StaticClass());
        return nullptr;
    }
}
} // namespace replay_clip_fuzz

using namespace replay_clip_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "ReplayClipFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> back;
    std::string error;
    ByteCompressor::CompressBytes(data, size, compressed);
    fuzz::Require(ByteCompressor::DecompressBytes(compressed.data(), compressed.size(), back, error));
    fuzz::Require(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));

    Ref<ReplayClipSerializer::ByteArray> bytes = ReplayClipSerializer::ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Data(), data, size);
    Ref<ReplayClip> clip;
    try
    {
        clip = ReplayClipSerializer::Deserialize(bytes);
    }
    catch (const SR::ManagedException&)
    {
        fuzz::Require(false);
    }
    if (clip.IsNull())
        return 0;
    fuzz::Require(ParentsAreSound(*clip));
    Ref<ReplayClipSerializer::ByteArray> written = Write(clip);
    if (written.IsNull())
        return 0;
    Ref<ReplayClip> again = ReplayClipSerializer::Deserialize(written);
    fuzz::Require(!again.IsNull());
    Ref<ReplayClipSerializer::ByteArray> rewritten = Write(again);
    fuzz::Require(!rewritten.IsNull() && SameBytes(written, rewritten));
    return 0;
}
