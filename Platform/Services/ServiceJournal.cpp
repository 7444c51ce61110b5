/*
 * Builds one text line per call and keeps the lines in a bounded queue behind a mutex. JournalCall
 * formats without the lock, using AppendEscaped for values not marked secret, then takes it to
 * append. CopyJournal and TakeJournal hand out owned strings, so readers hold no reference into
 * the queue.
 */
#include "Platform/Services/ServiceJournal.h"

#include <deque>
#include <mutex>

namespace Mirel::Services
{
namespace
{
struct Journal
{
    std::mutex mutex;
    std::deque<std::string> lines;
    uint64_t dropped = 0;
};

Journal& GetJournal()
{
    // Never destroyed: stand-ins may be called while other statics go away.
    static Journal* journal = new Journal;
    return *journal;
}

// The limit counts input bytes before escaping, so the output can be longer: a 300-byte value
// shows its first 256 bytes, the closing quote and ...(300 bytes). A newline becomes \x0a; bytes
// from 0x80 up pass unchanged.
void AppendEscaped(std::string& line, std::string_view value)
{
    static const char kHex[] = "0123456789abcdef";
    const size_t shown = value.size() < kMaxJournalValueBytes ? value.size() : kMaxJournalValueBytes;
    line += '"';
    for (size_t i = 0; i < shown; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"' || c == '\\')
        {
            line += '\\';
            line += static_cast<char>(c);
        }
        else if (c < 0x20 || c == 0x7f)
        {
            line += "\\x";
            line += kHex[c >> 4];
            line += kHex[c & 15];
        }
        else
            line += static_cast<char>(c);
    }
    line += '"';
    if (shown < value.size())
        line += "...(" + std::to_string(value.size()) + " bytes)";
}
} // namespace

void JournalCall(std::string_view service, std::string_view operation, std::initializer_list<JournalArgument> arguments)
{
    std::string line;
    line.append(service).append(".").append(operation).append("(");
    bool first = true;
    for (const JournalArgument& argument : arguments)
    {
        if (!first)
            line += ", ";
        first = false;
        line.append(argument.name).append("=");
        if (argument.secret)
            line += kRedactedText;
        else
            AppendEscaped(line, argument.value);
    }
    line += ")";

    Journal& journal = GetJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    // With 4096 lines held, the next call removes the oldest and counts it, so the size never
    // passes the capacity.
    if (journal.lines.size() == kJournalCapacity)
    {
        journal.lines.pop_front();
        ++journal.dropped;
    }
    journal.lines.push_back(std::move(line));
}

std::vector<std::string> CopyJournal()
{
    Journal& journal = GetJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    return std::vector<std::string>(journal.lines.begin(), journal.lines.end());
}

std::vector<std::string> TakeJournal()
{
    Journal& journal = GetJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    // Moving and clearing under one lock means a line added by another thread is either returned
    // here or kept for the next reader. The dropped count stays as it was.
    std::vector<std::string> lines(std::make_move_iterator(journal.lines.begin()),
                                   std::make_move_iterator(journal.lines.end()));
    journal.lines.clear();
    return lines;
}

uint64_t GetDroppedJournalLineCount()
{
    Journal& journal = GetJournal();
    std::lock_guard<std::mutex> lock(journal.mutex);
    return journal.dropped;
}
} // namespace Mirel::Services
