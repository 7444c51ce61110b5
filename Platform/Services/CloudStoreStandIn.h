#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The loopback stand-in of the phone's cloud document store: a store over a folder of the
// caller's own (a test's), holding the files flat with every slash of a name written as a dollar
// sign, as the phone's container does. A call starts an operation and answers it a frame later:
// the first poll of an operation (made in the frame it started) reports it waiting, the next poll
// does the work and answers. Every call is a line of the service journal. Without a folder the
// store is unavailable and every operation fails. Main thread.
namespace Mirel::Services
{
enum class CloudStoreCall : int32_t
{
    Write = 0,
    Read = 1,
    Delete = 2,
    Exists = 3,
    List = 4,
};

enum class CloudStoreAnswer : int32_t
{
    Waiting = 0,
    Succeeded = 1,
    Failed = 2,
};

// The folder the store keeps its files in; empty makes it unavailable. Drops unanswered calls.
void SetCloudStoreFolder(std::string folder);
bool CloudStoreIsAvailable();
// Starts an operation and returns its id (never 0). A name that holds a dollar sign, a
// backslash, a control character, or an empty, "." or ".." part fails when answered.
int32_t CloudStoreBegin(CloudStoreCall call, std::string_view name, std::span<const uint8_t> bytes);
CloudStoreAnswer CloudStorePoll(int32_t id);
// An answered read's bytes (hasFile false when there was no such file).
std::vector<uint8_t> CloudStoreBytes(int32_t id, bool& hasFile);
// An answered list's names, slash-separated and in name order; a failed call's error text.
std::vector<std::string> CloudStoreNames(int32_t id);
std::string CloudStoreError(int32_t id);
// An answered existence test.
bool CloudStoreValue(int32_t id);
// Forgets the operation.
void CloudStoreRelease(int32_t id);
} // namespace Mirel::Services
