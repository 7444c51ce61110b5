/*
 * Imitates a cloud document store over a local folder, through two sets of calls that share one
 * static State. The CloudStore calls work by id: Begin just records an operation, the second Poll
 * does the file work in Answer, and the result stays in the operation until Release. The
 * CloudDocument calls touch the folder at once, but let the arriving map hide a file until its
 * download is done. Nothing here locks, so all calls must come from one thread.
 */
#include "Platform/Services/CloudStoreStandIn.h"

#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace Mirel::Services
{
namespace
{
constexpr const char* kService = "CloudStore";
// Indexed by the value of CloudStoreCall, so the order must match the enum.
constexpr const char* kCallNames[] = {"Write", "Read", "Delete", "Exists", "List"};

struct Operation
{
    CloudStoreCall call = CloudStoreCall::List;
    std::string name;
    // For a write, the bytes to store; a read replaces them with the file's content.
    std::vector<uint8_t> bytes;
    int polls = 0;
    CloudStoreAnswer answer = CloudStoreAnswer::Waiting;
    // For a read, whether the file could be opened; for an existence test, its answer. Other calls
    // leave it false.
    bool value = false;
    std::vector<std::string> names;
    std::string error;
};

// A document written elsewhere and not yet here.
struct Arriving
{
    std::vector<uint8_t> bytes;
    // Counts down on each ask after the first; a negative count never runs out.
    int asksLeft = 0;
    bool asked = false;
};

struct State
{
    std::string folder;
    // Runs from 1 to INT32_MAX and is not reset when the folder changes, so an id from before the
    // change is not handed out again at once.
    int32_t nextId = 1;
    std::map<int32_t, Operation> operations;
    std::map<std::string, Arriving> arriving;
    std::deque<std::vector<CloudDocumentRecord>> notifications;
};

State& Store()
{
    static State state;
    return state;
}

// Checks each part between slashes: "a/b" passes, while "/a", "a//b" and "a/" fail on an empty
// part. The dollar sign is refused because Flat writes a slash as one, so "a$b" and "a/b" would
// otherwise share a file.
bool IsStorableName(std::string_view name)
{
    if (name.empty())
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '$' || c == '\\')
                return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string Flat(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '$');
    return name;
}

void Answer(const std::string& folder, Operation& operation)
{
    // Failed is set first, so each early return below needs to add no more than its error text.
    operation.answer = CloudStoreAnswer::Failed;
    if (folder.empty())
    {
        operation.error = "The cloud store is not available";
        return;
    }
    std::error_code error;
    if (operation.call == CloudStoreCall::List)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error))
            {
                std::string name = entry.path().filename().string();
                std::replace(name.begin(), name.end(), '$', '/');
                operation.names.push_back(name);
            }
        // Sorted after the slashes are put back, since the two spellings order differently: "a$b"
        // comes before "a-b", but "a/b" comes after it.
        std::sort(operation.names.begin(), operation.names.end());
        operation.answer = CloudStoreAnswer::Succeeded;
        return;
    }
    // A list has returned by now, so its name is never checked.
    if (!IsStorableName(operation.name))
    {
        operation.error = "The cloud store refuses the name \"" + operation.name + "\"";
        return;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / Flat(operation.name);
    switch (operation.call)
    {
    case CloudStoreCall::Write:
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(operation.bytes.data()), std::streamsize(operation.bytes.size()));
        if (!out)
        {
            operation.error = "The cloud store could not write \"" + operation.name + "\"";
            return;
        }
        break;
    }
    case CloudStoreCall::Read:
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file is still a successful read: value stays false and the bytes become empty,
        // which CloudStoreBytes reports through hasFile.
        operation.value = bool(in);
        operation.bytes.assign(std::istreambuf_iterator<char>(in), {});
        break;
    }
    case CloudStoreCall::Delete:
        // Removing a file that does not exist also counts as success, as the error code is not
        // looked at.
        std::filesystem::remove(path, error);
        break;
    case CloudStoreCall::Exists:
        operation.value = std::filesystem::is_regular_file(path, error);
        break;
    case CloudStoreCall::List:
        break;
    }
    operation.answer = CloudStoreAnswer::Succeeded;
}

// The pointer stays valid until this operation is released or the folder is set again; adding
// other operations does not move it.
Operation* Find(int32_t id)
{
    auto found = Store().operations.find(id);
    return found == Store().operations.end() ? nullptr : &found->second;
}
} // namespace

void SetCloudStoreFolder(std::string folder)
{
    // Journalled before the move on the next line empties the argument.
    JournalCall(kService, "SetFolder", {{"folder", folder}});
    Store().folder = std::move(folder);
    Store().operations.clear();
    Store().arriving.clear();
    Store().notifications.clear();
}

bool CloudStoreIsAvailable()
{
    return !Store().folder.empty();
}

int32_t CloudStoreBegin(CloudStoreCall call, std::string_view name, std::span<const uint8_t> bytes)
{
    // A call value outside the enum is pulled to the nearest end, so the name lookup stays within
    // the array: 7 becomes 4, a list.
    const int32_t index = std::clamp(static_cast<int32_t>(call), 0, 4);
    const std::string size = std::to_string(bytes.size());
    JournalCall(kService, kCallNames[index], {{"name", name}, {"bytes", size}});
    State& state = Store();
    const int32_t id = state.nextId;
    // Wraps to 1 by hand, as adding to INT32_MAX would overflow.
    state.nextId = state.nextId == INT32_MAX ? 1 : state.nextId + 1;
    Operation& operation = state.operations[id];
    operation.call = static_cast<CloudStoreCall>(index);
    operation.name = std::string(name);
    operation.bytes.assign(bytes.begin(), bytes.end());
    return id;
}

CloudStoreAnswer CloudStorePoll(int32_t id)
{
    Operation* operation = Find(id);
    if (operation == nullptr)
        return CloudStoreAnswer::Failed;
    // The first poll raises polls to 1 and leaves the call waiting; the second raises it to 2 and
    // runs Answer. Once answered, the left side is false, so later polls return the same answer
    // without repeating the file work.
    if (operation->answer == CloudStoreAnswer::Waiting && ++operation->polls > 1)
        Answer(Store().folder, *operation);
    return operation->answer;
}

std::vector<uint8_t> CloudStoreBytes(int32_t id, bool& hasFile)
{
    const Operation* operation = Find(id);
    hasFile = operation != nullptr && operation->value;
    return hasFile ? operation->bytes : std::vector<uint8_t>();
}

std::vector<std::string> CloudStoreNames(int32_t id)
{
    const Operation* operation = Find(id);
    return operation == nullptr ? std::vector<std::string>() : operation->names;
}

std::string CloudStoreError(int32_t id)
{
    const Operation* operation = Find(id);
    return operation == nullptr ? std::string("No such cloud store call") : operation->error;
}

bool CloudStoreValue(int32_t id)
{
    const Operation* operation = Find(id);
    return operation != nullptr && operation->value;
}

void CloudStoreRelease(int32_t id)
{
    Store().operations.erase(id);
}

namespace
{
constexpr const char* kDocuments = "CloudDocuments";

// Unlike IsStorableName this lets a dollar sign through, because names come here already
// flattened.
bool IsFlatName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    return true;
}

// The document's file in the container; empty without a folder or for a name that is not flat.
std::filesystem::path DocumentPath(std::string_view name)
{
    if (Store().folder.empty() || !IsFlatName(name))
        return {};
    return std::filesystem::path(Store().folder) / std::string(name);
}

// A file on disk does not count while a newer copy of the same name is arriving, so old content is
// not taken for the new.
bool IsHere(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && !Store().arriving.contains(path.filename().string());
}
} // namespace

bool CloudDocumentsSyncKeyValues()
{
    JournalCall(kDocuments, "SyncKeyValues", {});
    return CloudStoreIsAvailable();
}

bool CloudDocumentsAvailable()
{
    return CloudStoreIsAvailable();
}

std::string CloudDocumentsContainer()
{
    return Store().folder;
}

bool CloudDocumentIsDownloaded(std::string_view name)
{
    const std::filesystem::path path = DocumentPath(name);
    if (path.empty())
        return false;
    auto found = Store().arriving.find(std::string(name));
    if (found == Store().arriving.end())
        return IsHere(path);
    // With asks at 2, the first ask just marks the document as asked for, the second finds 2 and
    // lowers it to 1, and the third finds 1 and writes the file.
    Arriving& arriving = found->second;
    if (!arriving.asked)
    {
        arriving.asked = true;
        return false;
    }
    // The negative test comes first, so a document that never arrives is not counted down.
    if (arriving.asksLeft < 0 || arriving.asksLeft-- > 1)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(arriving.bytes.data()), std::streamsize(arriving.bytes.size()));
    // Erased only after the bytes are written, because arriving refers into this entry and dangles
    // afterwards.
    Store().arriving.erase(found);
    return bool(out);
}

bool CloudDocumentExists(std::string_view name)
{
    const std::filesystem::path path = DocumentPath(name);
    // True for a document still on its way too, although CloudDocumentRead returns nothing for it
    // yet.
    return IsHere(path) || (!path.empty() && Store().arriving.contains(std::string(name)));
}

void CloudDocumentDelete(std::string_view name)
{
    JournalCall(kDocuments, "Delete", {{"name", name}});
    const std::filesystem::path path = DocumentPath(name);
    if (path.empty())
        return;
    // Drops a pending arrival as well, or a later ask would bring the deleted document back.
    Store().arriving.erase(std::string(name));
    std::error_code error;
    std::filesystem::remove(path, error);
}

void CloudDocumentWrite(std::string_view name, std::span<const uint8_t> bytes)
{
    JournalCall(kDocuments, "Write", {{"name", name}, {"bytes", std::to_string(bytes.size())}});
    const std::filesystem::path path = DocumentPath(name);
    if (path.empty())
        return;
    // The local write replaces a pending arrival; if the entry stayed, IsHere would keep hiding
    // the new file and a later ask would overwrite it.
    Store().arriving.erase(std::string(name));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::optional<std::vector<uint8_t>> CloudDocumentRead(std::string_view name)
{
    const std::filesystem::path path = DocumentPath(name);
    if (!IsHere(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> CloudDocumentList()
{
    std::vector<std::string> names;
    if (Store().folder.empty())
        return names;
    std::error_code error;
    // A file with an arrival pending is skipped here, so that it is listed once, as its
    // placeholder.
    for (const auto& entry : std::filesystem::directory_iterator(Store().folder, error))
        if (entry.is_regular_file(error) && !Store().arriving.contains(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    for (const auto& [name, arriving] : Store().arriving)
        names.push_back("." + name + kCloudDocumentPlaceholderSuffix);
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = Store().folder + "/" + name;
    return names;
}

void CloudDocumentArrive(std::string name, std::vector<uint8_t> bytes, int64_t modifiedTicks, int asks)
{
    JournalCall(kDocuments, "Arrive", {{"name", name}, {"bytes", std::to_string(bytes.size())}});
    if (Store().folder.empty() || !IsFlatName(name))
        return;
    // Replaces an earlier arrival of the same name and starts its asks over. Zero asks become 1,
    // since the first ask never delivers; any negative number becomes -1.
    Store().arriving[name] = Arriving{std::move(bytes), asks < 0 ? -1 : std::max(asks, 1), false};
    CloudDocumentsNotify({CloudDocumentRecord{name, false, modifiedTicks}});
}

void CloudDocumentsNotify(std::vector<CloudDocumentRecord> records)
{
    Store().notifications.push_back(std::move(records));
}

std::optional<std::vector<CloudDocumentRecord>> CloudDocumentsTakeNotification()
{
    // No value means that nothing waits, which differs from a waiting notification with no
    // records.
    if (Store().notifications.empty())
        return std::nullopt;
    std::vector<CloudDocumentRecord> records = std::move(Store().notifications.front());
    Store().notifications.pop_front();
    return records;
}
} // namespace Mirel::Services
