#pragma once

#include "Game/Replay/ReplayClip.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstdint>

// A replay clip as bytes and back: a ReplayFileHeader (format version 1) and a ReplayRecord (the
// clip's tracks as object references, so that a child's parent and the list share one object, and
// the sampling interval), each behind its 4-byte little-endian length, through the save model's
// serializer; the whole raw LZF compressed (ByteCompressor). Only the tracks and the interval are
// stored: a read clip has its thresholds zero. Storing the bytes is the caller's business. Main
// thread.
namespace Game
{
class ReplayClipSerializer final : public System::Object
{
    MIREL_CLASS(ReplayClipSerializer, System::Object, "Game", "ReplayClipSerializer")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    static constexpr const char* kNotAClip = "Only a ReplayClip can be serialized as a replay clip.";
    static constexpr const char* kMissingBytes = "There are no replay clip bytes to read.";
    static constexpr const char* kReadFailedPrefix = "The replay clip could not be read: ";
    // Each message's length prefix.
    static constexpr int32_t kPrefixSize = 4;

    // The clip's bytes. Anything but a ReplayClip raises InvalidOperationException; a clip the
    // save model refuses to write raises its ProtoException, and one whose messages pass what
    // Deserialize accepts raises InvalidOperationException.
    static Ref<ByteArray> Serialize(Ref<System::Object> clip);
    // A new clip read from the bytes, or null after one error line: for null bytes, data that does
    // not decompress, lengths that claim more than the bytes hold, a format version other than 1,
    // messages the save model refuses, and parents that are no track of the clip or whose chain
    // comes back to where it started. Raises nothing.
    static Ref<ReplayClip> Deserialize(Ref<ByteArray> bytes);
    MIREL_METHOD(Serialize)
    MIREL_METHOD(Deserialize)
};

} // namespace Game
