#pragma once

#include <cstdint>
#include <optional>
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

// The same store as the phone's document plugin answers for it: every call answers at once, over
// the same folder (its container, a local path without a trailing slash; empty while there is no
// folder, when every call answers false, empty or nothing, as the plugin does off the phone).
// Names are flat (a dollar sign where the game's name had a slash); one that is not a plain file
// name (empty, "." or "..", holding a slash, a backslash or a control character) is never written,
// read, found or deleted. A document written elsewhere (CloudDocumentArrive) is not on this device
// until asked for: it is listed as a placeholder ("." + name + kCloudDocumentPlaceholderSuffix)
// and arrives on the ask that many asks after the first. Main thread.
inline constexpr const char* kCloudDocumentPlaceholderSuffix = ".pending";

struct CloudDocumentRecord
{
    std::string name;
    bool downloaded = true;
    // The modification time, 100 ns ticks since 0001-01-01 (UTC).
    int64_t modifiedTicks = 0;
};

bool CloudDocumentsSyncKeyValues();
bool CloudDocumentsAvailable();
std::string CloudDocumentsContainer();
// Asking starts the download of a document not yet here.
bool CloudDocumentIsDownloaded(std::string_view name);
bool CloudDocumentExists(std::string_view name);
void CloudDocumentDelete(std::string_view name);
void CloudDocumentWrite(std::string_view name, std::span<const uint8_t> bytes);
// None when there is no such document here.
std::optional<std::vector<uint8_t>> CloudDocumentRead(std::string_view name);
// The container's documents (placeholders for those not here), full paths in name order.
std::vector<std::string> CloudDocumentList();

// Another device's doing: the document arrives here on the ask asks after the first (never when
// asks is negative), and a notification listing it (not downloaded) waits.
void CloudDocumentArrive(std::string name, std::vector<uint8_t> bytes, int64_t modifiedTicks, int asks = 1);
// A notification of the container's documents, waiting until taken.
void CloudDocumentsNotify(std::vector<CloudDocumentRecord> records);
// The oldest waiting notification, taken; none when none waits.
std::optional<std::vector<CloudDocumentRecord>> CloudDocumentsTakeNotification();
} // namespace Mirel::Services
