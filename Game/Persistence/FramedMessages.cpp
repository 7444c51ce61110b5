/*
 * Checks that two length-prefixed messages fit in a buffer and words the reason when they do not.
 * The walk goes forward, and each length is compared with the bytes left before an offset is built
 * from it.
 */
#include "Game/Persistence/FramedMessages.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

uint32_t ReadFramePrefix(const uint8_t* at)
{
    // The bytes 2C 01 00 00 give 300 on any machine, whatever its byte order. The caller must make
    // sure four bytes are there.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string CheckTwoFramedMessages(const uint8_t* data, uint64_t size, const char* bodyName, bool wholeData)
{
    const uint64_t prefix = kFramePrefixSize;
    if (size < prefix)
        return "the header's length is cut off after " + std::to_string(size) + " bytes.";
    const uint64_t header = ReadFramePrefix(data);
    // Compared by subtraction, which cannot wrap because the size is already known to hold the
    // prefix.
    if (header > size - prefix)
        return "the header's length of " + std::to_string(header) + " passes the " + std::to_string(size - prefix) +
               " bytes that follow it.";
    const uint64_t bodyAt = prefix + header;
    if (size - bodyAt < prefix)
        return std::string(bodyName) + "'s length is cut off after " + std::to_string(size - bodyAt) + " bytes.";
    const uint64_t body = ReadFramePrefix(data + bodyAt);
    if (body > size - bodyAt - prefix)
        return std::string(bodyName) + "'s length of " + std::to_string(body) + " passes the " +
               std::to_string(size - bodyAt - prefix) + " bytes that follow it.";
    // With 20 bytes, a header of 5 and a body of 4, 3 bytes are left over.
    if (wholeData && body < size - bodyAt - prefix)
        return std::to_string(size - bodyAt - prefix - body) + " bytes follow " + std::string(bodyName) + ".";
    return {};
}

void LogFramedMessageError(const std::string& text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str(), text.size())));
}

} // namespace Game::Persistence
