#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The one journal of the service stand-ins: a line for every call a stand-in receives, in the
// order received, so that tests (and a developer at a desktop) see what the game asked of its
// online services. Lines read "Service.Operation(name="value", ...)"; a secret argument's value is
// never stored, only kRedactedText. Values are escaped to one printable line and cut at
// kMaxJournalValueBytes; the journal keeps its newest kJournalCapacity lines. Any thread.
namespace Mirel::Services
{
constexpr const char* kRedactedText = "[redacted]";
constexpr size_t kMaxJournalValueBytes = 256;
constexpr size_t kJournalCapacity = 4096;

struct JournalArgument
{
    std::string_view name;
    std::string_view value;
    // Tokens, passwords, receipts: journalled as kRedactedText.
    bool secret = false;
};

void JournalCall(std::string_view service, std::string_view operation, std::initializer_list<JournalArgument> arguments);

// The lines kept, oldest first.
std::vector<std::string> CopyJournal();
// The same, leaving the journal empty.
std::vector<std::string> TakeJournal();
// Lines dropped for the capacity since the start.
uint64_t GetDroppedJournalLineCount();
} // namespace Mirel::Services
