#pragma once

#include <cstdint>
#include <string>

// The files that hold two save-model messages, a header and a body, each behind its 32-bit
// little-endian length (bridge files, replay clips): the framing check every reader runs before a
// stored length sizes anything, and the error line its refusals log. Any thread for the checks;
// the log from the main thread.
namespace Game::Persistence
{

// Each message's length prefix.
constexpr uint64_t kFramePrefixSize = 4;

uint32_t ReadFramePrefix(const uint8_t* at);

// Empty when both prefixes and the messages they announce lie within the bytes (and, with
// `wholeData`, end them: bytes after the second message are damage), else why not, naming the
// second message `bodyName` ("the bridge", "the recording").
std::string CheckTwoFramedMessages(const uint8_t* data, uint64_t size, const char* bodyName, bool wholeData = false);

// One error line in the script log.
void LogFramedMessageError(const std::string& text);

} // namespace Game::Persistence
