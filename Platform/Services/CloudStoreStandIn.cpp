#include "Platform/Services/CloudStoreStandIn.h"

#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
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
constexpr const char* kCallNames[] = {"Write", "Read", "Delete", "Exists", "List"};

struct Operation
{
    CloudStoreCall call = CloudStoreCall::List;
    std::string name;
    std::vector<uint8_t> bytes;
    int polls = 0;
    CloudStoreAnswer answer = CloudStoreAnswer::Waiting;
    bool value = false;
    std::vector<std::string> names;
    std::string error;
};

struct State
{
    std::string folder;
    int32_t nextId = 1;
    std::map<int32_t, Operation> operations;
};

State& Store()
{
    static State state;
    return state;
}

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
        std::sort(operation.names.begin(), operation.names.end());
        operation.answer = CloudStoreAnswer::Succeeded;
        return;
    }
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
        operation.value = bool(in);
        operation.bytes.assign(std::istreambuf_iterator<char>(in), {});
        break;
    }
    case CloudStoreCall::Delete:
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

Operation* Find(int32_t id)
{
    auto found = Store().operations.find(id);
    return found == Store().operations.end() ? nullptr : &found->second;
}
} // namespace

void SetCloudStoreFolder(std::string folder)
{
    JournalCall(kService, "SetFolder", {{"folder", folder}});
    Store().folder = std::move(folder);
    Store().operations.clear();
}

bool CloudStoreIsAvailable()
{
    return !Store().folder.empty();
}

int32_t CloudStoreBegin(CloudStoreCall call, std::string_view name, std::span<const uint8_t> bytes)
{
    const int32_t index = std::clamp(static_cast<int32_t>(call), 0, 4);
    const std::string size = std::to_string(bytes.size());
    JournalCall(kService, kCallNames[index], {{"name", name}, {"bytes", size}});
    State& state = Store();
    const int32_t id = state.nextId;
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
} // namespace Mirel::Services
