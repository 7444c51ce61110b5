/*
 * Converts achievements to a checksummed text record and back, and keeps that record in a file.
 * Formatting leaves out entries that parsing would refuse for their id, percent or number, and
 * parsing accepts a record whole or not at all. Reading a file collects its bytes up to a bound,
 * parses them, and renames a damaged file out of the way. Writing fills a temporary file, flushes
 * it and renames it over the old one, so a failed write leaves the old record in place.
 */
#include "Platform/Services/GameCenterRecord.h"

#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirel::Services
{
namespace
{
// Must match the first line exactly, number included; a record with any other first line is
// refused as damaged.
constexpr std::string_view kHeader = "MirelGameCenter 1";
constexpr std::string_view kAchievementTag = "a";
constexpr std::string_view kEndTag = "end";

uint32_t Checksum(std::string_view bytes)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Gives at least one field even for an empty line, so callers may read fields[0] unchecked. Empty
// fields are kept: two tabs in a row yield an empty one between them.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0;;)
    {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The whole text has to be the number: "12x", " 12" and "+12" all fail, as does a value too large
// for the type. The base applies to integers only. After a false return the value may still have
// been changed, so callers must not use it.
template <class Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10)
{
    if (text.empty())
        return false;
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::from_chars(text.data(), text.data() + text.size(), value);
    else
        result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Refusing control characters keeps tabs and newlines out of ids, where they would split a field
// or a line. Bytes from 0x80 up pass, so UTF-8 ids are allowed.
bool PlainId(std::string_view id)
{
    if (id.empty() || id.size() > kGameCenterRecordMaxIdBytes)
        return false;
    for (const unsigned char c : id)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Writes the shortest text that reads back as the same double, whatever the locale, so 33.5 is
// stored as "33.5"; the buffer has room for the longest such text.
std::string NumberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes the error as a number, so that a caller can save errno before clean-up calls change it.
std::string Describe(const char* step, const std::string& path, int error)
{
    return std::string(step) + " '" + path + "': " + std::strerror(error);
}

// Renames the file to "<path>.damaged", or ".damaged.1", ... when that name is taken: a copy set
// aside earlier is never replaced.
bool SetAside(const std::string& path, std::string& aside)
{
    constexpr int kMaxCopies = 1000;
    for (int copy = 0; copy < kMaxCopies; ++copy)
    {
        // The first try ends in ".damaged", the next in ".damaged.1", then ".damaged.2".
        aside = path + ".damaged" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: a hard link refuses an existing name too.
        if (errno != EINVAL || ::link(path.c_str(), aside.c_str()) != 0)
        {
            // The link found the name taken, so the next one is tried.
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::unlink(path.c_str());
        return true;
    }
    return false;
}

// One write may take just part of the bytes, so the loop goes on from where the last stopped, and
// repeats a call that a signal interrupted. On false, errno holds the reason.
bool WriteAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            // A write that took nothing sets no error of its own; it is a failure all the same.
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

bool Holdable(const GameCenterRecordAchievement& achievement)
{
    return PlainId(achievement.id) && std::isfinite(achievement.percent) && achievement.percent >= 0.0 &&
           achievement.percent <= 100.0;
}
} // namespace

std::string FormatGameCenterRecord(const std::vector<GameCenterRecordAchievement>& achievements)
{
    std::string text(kHeader);
    text += '\n';
    std::set<std::string_view> ids;
    for (const GameCenterRecordAchievement& achievement : achievements)
    {
        // The insert comes last, so an entry refused for its percent does not use up its id. Of
        // two good entries with one id the first is kept. The size of ids is also the number of
        // lines written, which the end line reports.
        if (ids.size() == kGameCenterRecordMaxAchievements || !Holdable(achievement) || !ids.insert(achievement.id).second)
            continue;
        text += kAchievementTag;
        text += '\t' + achievement.id + '\t' + NumberText(achievement.percent) + '\t' +
                (achievement.completed ? '1' : '0') + '\t' + std::to_string(achievement.lastReportedSeconds) + '\n';
    }
    char end[48];
    // The checksum covers all the text so far, the last newline included, but not the end line
    // itself. An empty list still makes a valid record, with a count of 0.
    std::snprintf(end, sizeof end, "\t%zu\t%08x\n", ids.size(), Checksum(text));
    return text + std::string(kEndTag) + end;
}

// The list is assigned only at the very end, so a failure leaves the caller's achievements as they
// were. Each failing return sets the error text and then, through the comma, yields false.
bool ParseGameCenterRecord(std::string_view bytes, std::vector<GameCenterRecordAchievement>& achievements,
                           std::string& error)
{
    if (bytes.size() > kGameCenterRecordMaxBytes)
        return error = "larger than a record can be", false;
    std::vector<GameCenterRecordAchievement> read;
    std::set<std::string_view> ids;
    size_t start = 0;
    bool ended = false;
    for (size_t lineNumber = 1; start < bytes.size(); ++lineNumber)
    {
        const size_t newline = bytes.find('\n', start);
        // Each line needs its newline, the last one too, so a record that lost even its final byte
        // is refused.
        if (newline == std::string_view::npos)
            return error = "cut off in line " + std::to_string(lineNumber), false;
        const std::string_view line = bytes.substr(start, newline - start);
        const size_t lineStart = start;
        start = newline + 1;
        const std::string at = " in line " + std::to_string(lineNumber);
        if (ended)
            return error = "bytes after the end" + at, false;
        if (lineNumber == 1)
        {
            if (line != kHeader)
                return error = "not an achievements record", false;
            continue;
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (fields[0] == kEndTag)
        {
            size_t count = 0;
            uint32_t checksum = 0;
            // Exactly eight digits are asked for, as the writer pads with zeros; a shortened
            // checksum fails here.
            if (fields.size() != 3 || !ReadNumber(fields[1], count) || fields[2].size() != 8 ||
                !ReadNumber(fields[2], checksum, 16))
                return error = "a malformed end" + at, false;
            if (count != read.size())
                return error = "an end that counts " + std::to_string(count) + " achievements of " +
                               std::to_string(read.size()),
                       false;
            // Sums the bytes before the end line, the same stretch that FormatGameCenterRecord
            // summed.
            if (checksum != Checksum(bytes.substr(0, lineStart)))
                return error = "a checksum that does not match", false;
            ended = true;
            continue;
        }
        if (fields[0] != kAchievementTag || fields.size() != 5)
            return error = "an unknown line" + at, false;
        if (read.size() == kGameCenterRecordMaxAchievements)
            return error = "more achievements than a record holds", false;
        GameCenterRecordAchievement achievement;
        if (!PlainId(fields[1]) || !ids.insert(fields[1]).second)
            return error = "an empty, overlong, unprintable or repeated id" + at, false;
        achievement.id = std::string(fields[1]);
        // The number parser accepts "nan" and "inf", so the range has to be checked after it.
        if (!ReadNumber(fields[2], achievement.percent) || !std::isfinite(achievement.percent) ||
            achievement.percent < 0.0 || achievement.percent > 100.0)
            return error = "a percent outside 0 to 100" + at, false;
        if (fields[3] != "0" && fields[3] != "1")
            return error = "a completed flag that is not 0 or 1" + at, false;
        achievement.completed = fields[3] == "1";
        if (!ReadNumber(fields[4], achievement.lastReportedSeconds))
            return error = "a malformed date" + at, false;
        read.push_back(std::move(achievement));
    }
    // A header with no end line lands here, as does an empty input, which has no lines to loop
    // over.
    if (!ended)
        return error = bytes.empty() ? "empty" : "cut off before its end", false;
    achievements = std::move(read);
    return true;
}

// Missing is the normal first start and sets no message. Unreadable means that the file is still
// at its path; Damaged means that it was moved, so the path is free for a new record.
GameCenterRecordRead ReadGameCenterRecordFile(const std::string& path,
                                              std::vector<GameCenterRecordAchievement>& achievements,
                                              std::string& message)
{
    achievements.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return GameCenterRecordRead::Missing;
        message = Describe("Cannot open the achievements record", path, errno);
        return GameCenterRecordRead::Unreadable;
    }
    // One byte past the bound tells an oversized file from one at the bound.
    std::string bytes;
    char buffer[65536];
    int failure = 0;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // Saved at once, because the close below may change errno.
            failure = errno;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
        // Reading stops once past the bound; the parser then refuses the bytes by their size, and
        // the file is set aside like any other damaged one.
        if (bytes.size() > kGameCenterRecordMaxBytes)
            break;
    }
    ::close(fd);
    if (failure != 0)
    {
        message = Describe("Cannot read the achievements record", path, failure);
        return GameCenterRecordRead::Unreadable;
    }
    std::string error;
    if (ParseGameCenterRecord(bytes, achievements, error))
        return GameCenterRecordRead::Read;
    std::string aside;
    if (!SetAside(path, aside))
    {
        message = "The achievements record '" + path + "' is damaged (" + error +
                  ") and could not be set aside: " + std::strerror(errno) + "; it is left as it is";
        return GameCenterRecordRead::Unreadable;
    }
    message = "The achievements record '" + path + "' is damaged (" + error + "); it is kept as '" + aside +
              "' and the achievements start empty";
    return GameCenterRecordRead::Damaged;
}

bool WriteGameCenterRecordFile(const std::string& path, const std::vector<GameCenterRecordAchievement>& achievements,
                               std::string& error)
{
    const std::string bytes = FormatGameCenterRecord(achievements);
    // Lies in the same folder as the record, since a rename cannot cross file systems. mkostemp
    // replaces the X letters in place with a unique ending.
    std::string temporary = path + ".tmp.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return error = Describe("Cannot write the achievements record", path, errno), false;
    int failure = 0;
    // Flushed before the rename; otherwise a crash could leave the record's name on a file whose
    // bytes never reached the disk.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        failure = errno;
    // The close runs even after a failure, and the first error is the one kept.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0)
    {
        ::unlink(temporary.c_str());
        return error = Describe("Cannot write the achievements record", path, failure), false;
    }
    // The rename is durable only once the folder itself is flushed; some file systems cannot flush
    // a folder, and their renames are ordered anyway.
    const size_t slash = path.rfind('/');
    // "/x/a" gives "/x", "/a" gives "/", and a bare "a" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened does not fail the write, as the new record is already in
    // place.
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
} // namespace Mirel::Services
