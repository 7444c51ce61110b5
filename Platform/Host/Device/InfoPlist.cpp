#include "Platform/Host/Device/InfoPlist.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/ReportHandler.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Mirel::Host
{
namespace
{
const InfoValue* Find(const InfoPlist& plist, const char* key, InfoValue::Kind kind)
{
    auto it = plist.values.find(key);
    return it != plist.values.end() && it->second.kind == kind ? &it->second : nullptr;
}

bool ConvertValue(const std::string& key, const nlohmann::json& json, InfoValue& value, std::string& error)
{
    if (json.is_boolean())
    {
        value.kind = InfoValue::Boolean;
        value.boolean = json.get<bool>();
        return true;
    }
    if (json.is_number_integer())
    {
        value.kind = InfoValue::Integer;
        value.integer = json.get<long long>();
        return true;
    }
    if (json.is_string())
    {
        value.kind = InfoValue::Text;
        value.text = json.get<std::string>();
        if (value.text.size() > kMaxInfoPlistTextBytes)
        {
            error = "\"" + key + "\": text too long";
            return false;
        }
        return true;
    }
    if (json.is_array())
    {
        value.kind = InfoValue::TextList;
        if (json.size() > kMaxInfoPlistEntries)
        {
            error = "\"" + key + "\": too many entries";
            return false;
        }
        for (const nlohmann::json& entry : json)
        {
            if (!entry.is_string() || entry.get_ref<const std::string&>().size() > kMaxInfoPlistTextBytes)
            {
                error = "\"" + key + "\": every entry must be a text";
                return false;
            }
            value.list.push_back(entry.get<std::string>());
        }
        return true;
    }
    error = "\"" + key + "\": a value must be a boolean, an integer, a text or a list of texts";
    return false;
}
} // namespace

const std::string* InfoPlist::GetText(const char* key) const
{
    const InfoValue* value = Find(*this, key, InfoValue::Text);
    return value != nullptr ? &value->text : nullptr;
}

const std::vector<std::string>* InfoPlist::GetTextList(const char* key) const
{
    const InfoValue* value = Find(*this, key, InfoValue::TextList);
    return value != nullptr ? &value->list : nullptr;
}

bool InfoPlist::GetBool(const char* key, bool fallback) const
{
    const InfoValue* value = Find(*this, key, InfoValue::Boolean);
    return value != nullptr ? value->boolean : fallback;
}

long long InfoPlist::GetInteger(const char* key, long long fallback) const
{
    const InfoValue* value = Find(*this, key, InfoValue::Integer);
    return value != nullptr ? value->integer : fallback;
}

bool ParseInfoPlist(const char* text, size_t length, InfoPlist& plist, std::string& error)
{
    plist.values.clear();
    if (length > kMaxInfoPlistBytes)
    {
        error = "file too large";
        return false;
    }
    // The accepted shape is two levels deep (the object and a list in it): deeper nesting is
    // refused as it is met, so a hostile file builds no deep tree.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limit = [&](int level, nlohmann::json::parse_event_t event,
                                                         nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
            level > 1)
            tooDeep = true;
        return !tooDeep;
    };
    const nlohmann::json json = nlohmann::json::parse(text, text + length, limit, false);
    if (tooDeep)
    {
        error = "values nest too deeply";
        return false;
    }
    if (json.is_discarded() || !json.is_object())
    {
        error = "not a JSON object";
        return false;
    }
    if (json.size() > kMaxInfoPlistEntries)
    {
        error = "too many keys";
        return false;
    }
    InfoPlist parsed;
    for (auto it = json.begin(); it != json.end(); ++it)
    {
        InfoValue value;
        if (!ConvertValue(it.key(), it.value(), value, error))
            return false;
        parsed.values.emplace(it.key(), std::move(value));
    }
    plist = std::move(parsed);
    return true;
}

bool ReadInfoPlistFile(const char* path, InfoPlist& plist, std::string& error)
{
    plist.values.clear();
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        if (errno == ENOENT)
            return true;
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::string text(kMaxInfoPlistBytes + 1, '\0');
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = "read error";
        return false;
    }
    return ParseInfoPlist(text.data(), read, plist, error);
}

const InfoPlist& GetMainBundleInfo()
{
    static const InfoPlist s_Info = [] {
        InfoPlist plist;
        const char* bundle = GetBundlePath();
        if (bundle == nullptr)
            return plist;
        const std::string path = std::string(bundle) + "/Info.json";
        std::string error;
        if (!ReadInfoPlistFile(path.c_str(), plist, error))
            Report(ReportSeverity::Warning, "%s ignored: %s\n", path.c_str(), error.c_str());
        return plist;
    }();
    return s_Info;
}

} // namespace Mirel::Host
