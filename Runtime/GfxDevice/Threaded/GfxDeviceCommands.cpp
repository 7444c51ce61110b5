/*
 * Maps command ids to names through a table built at compile time, and moves bulk data through the
 * command stream. Writer and reader choose among three forms by the same tests in the same order,
 * so size and both flags must agree on the two sides or the reader loses its place.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"

namespace
{
constexpr uint32_t kCommandSlots = kGfxCommandLast - kGfxCommandFirst + 1;

struct CommandNames
{
    // Ids in the range that the command list doesn't define stay null, so IsGfxCommandId rejects
    // gaps too.
    const char* names[kCommandSlots] = {};
    constexpr CommandNames()
    {
#define MIREL_GFX_COMMAND_NAME(name, id) names[id - kGfxCommandFirst] = #name;
        MIREL_GFX_COMMANDS(MIREL_GFX_COMMAND_NAME)
#undef MIREL_GFX_COMMAND_NAME
    }
};
constexpr CommandNames kNames;
} // namespace

const char* GetGfxCommandName(uint32_t id)
{
    // Must come first: an id below the range would wrap in the unsigned subtraction.
    if (id < kGfxCommandFirst || id > kGfxCommandLast)
        return nullptr;
    return kNames.names[id - kGfxCommandFirst];
}

bool IsGfxCommandId(uint32_t id)
{
    return GetGfxCommandName(id) != nullptr;
}

namespace GfxCommandStream
{
void WriteBulkData(InterThreadStream& stream, const void* data, uint32_t size, bool byAddress, bool recordingList)
{
    if (byAddress)
    {
        // Widened to 64 bits so the block's size doesn't depend on pointer width.
        Write8<uint64_t>(stream, uint64_t(reinterpret_cast<uintptr_t>(data)));
        stream.WriteSubmitData();
        return;
    }
    if (size > stream.GetStreamingChunkSize() && !recordingList)
    {
        stream.WriteStreamingData(data, size, 4, kStreamingChunkSize);
        return;
    }
    stream.WriteSubmitData();
    WriteBytes(stream, data, size);
    stream.WriteSubmitData();
}

const void* ReadDataBlock(InterThreadStream& stream, uint32_t size, bool byAddress, bool replayingList,
                          std::vector<uint8_t>& staging)
{
    if (byAddress)
    {
        const uint64_t address = Read8<uint64_t>(stream);
        stream.ReadReleaseData();
        return reinterpret_cast<const void*>(uintptr_t(address));
    }
    if (size > stream.GetStreamingChunkSize() && !replayingList)
    {
        // Grows but never shrinks; the returned pointer lasts only until staging is next refilled
        // or resized.
        if (staging.size() < size)
            staging.resize(size);
        stream.ReadStreamingData(staging.data(), size, 4, kStreamingChunkSize);
        return staging.data();
    }
    stream.ReadReleaseData();
    return ReadBytes(stream, size);
}
} // namespace GfxCommandStream
