#include "Platform/Host/Device/PropertyList.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Mirel::Host
{
namespace
{

struct TooDeep : std::runtime_error
{
    TooDeep() : std::runtime_error("nested deeper than 64 levels") {}
};

PlistValue FromJson(const nlohmann::json& json)
{
    switch (json.type())
    {
    case nlohmann::json::value_t::object:
    {
        PlistValue dictionary = PlistValue::MakeDictionary();
        dictionary.entries.reserve(json.size());
        for (auto it = json.begin(); it != json.end(); ++it)
            dictionary.entries.emplace_back(PlistValue::MakeString(it.key()), FromJson(it.value()));
        return dictionary;
    }
    case nlohmann::json::value_t::array:
    {
        PlistValue array = PlistValue::MakeArray();
        array.elements.reserve(json.size());
        for (const nlohmann::json& element : json)
            array.elements.push_back(FromJson(element));
        return array;
    }
    case nlohmann::json::value_t::string: return PlistValue::MakeString(json.get<std::string>());
    case nlohmann::json::value_t::boolean: return PlistValue::MakeBool(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return PlistValue::MakeInt64(json.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
    {
        const uint64_t value = json.get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return PlistValue::MakeInt64(static_cast<int64_t>(value));
        return PlistValue::MakeDouble(static_cast<double>(value));
    }
    case nlohmann::json::value_t::number_float: return PlistValue::MakeDouble(json.get<double>());
    default: return PlistValue();
    }
}

nlohmann::json ToJson(const PlistValue& value)
{
    switch (value.kind)
    {
    case PlistValue::Dictionary:
    {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, entry] : value.entries)
            object[key.kind == PlistValue::String ? key.text : ToJson(key).dump()] = ToJson(entry);
        return object;
    }
    case PlistValue::Array:
    {
        nlohmann::json array = nlohmann::json::array();
        for (const PlistValue& element : value.elements)
            array.push_back(ToJson(element));
        return array;
    }
    case PlistValue::String: return value.text;
    case PlistValue::Data:
    {
        nlohmann::json array = nlohmann::json::array();
        for (uint8_t byte : value.bytes)
            array.push_back(byte);
        return array;
    }
    case PlistValue::Date: return value.seconds;
    case PlistValue::Number:
        if (value.numberType == "c")
            return value.integer != 0;
        if (value.numberType == "f" || value.numberType == "d")
            return std::isfinite(value.real) ? nlohmann::json(value.real) : nlohmann::json();
        return value.integer;
    case PlistValue::Null: break;
    }
    return nullptr;
}

PlistValue MakeNumber(const char* type)
{
    PlistValue value;
    value.kind = PlistValue::Number;
    value.numberType = type;
    return value;
}

} // namespace

PlistValue PlistValue::MakeDictionary()
{
    PlistValue value;
    value.kind = Dictionary;
    return value;
}

PlistValue PlistValue::MakeArray()
{
    PlistValue value;
    value.kind = Array;
    return value;
}

PlistValue PlistValue::MakeString(std::string text)
{
    PlistValue value;
    value.kind = String;
    value.text = std::move(text);
    return value;
}

PlistValue PlistValue::MakeData(std::vector<uint8_t> bytes)
{
    PlistValue value;
    value.kind = Data;
    value.bytes = std::move(bytes);
    return value;
}

PlistValue PlistValue::MakeDate(double secondsSinceReferenceDate)
{
    PlistValue value;
    value.kind = Date;
    value.seconds = secondsSinceReferenceDate;
    return value;
}

PlistValue PlistValue::MakeBool(bool b)
{
    PlistValue value = MakeNumber("c");
    value.integer = b ? 1 : 0;
    return value;
}

PlistValue PlistValue::MakeInt(int32_t i)
{
    PlistValue value = MakeNumber("i");
    value.integer = i;
    return value;
}

PlistValue PlistValue::MakeInt64(int64_t i)
{
    PlistValue value = MakeNumber("q");
    value.integer = i;
    return value;
}

PlistValue PlistValue::MakeFloat(float f)
{
    PlistValue value = MakeNumber("f");
    value.real = f;
    return value;
}

PlistValue PlistValue::MakeDouble(double d)
{
    PlistValue value = MakeNumber("d");
    value.real = d;
    return value;
}

const PlistValue* PlistValue::Find(const char* key) const
{
    if (kind != Dictionary || key == nullptr)
        return nullptr;
    for (const auto& [k, v] : entries)
        if (k.kind == String && k.text == key)
            return &v;
    return nullptr;
}

void PlistValue::Set(const char* key, PlistValue value)
{
    for (auto& [k, v] : entries)
        if (k.kind == String && k.text == key)
        {
            v = std::move(value);
            return;
        }
    entries.emplace_back(MakeString(key), std::move(value));
}

bool PlistValue::operator==(const PlistValue& o) const
{
    return kind == o.kind && text == o.text && bytes == o.bytes && seconds == o.seconds && numberType == o.numberType &&
           integer == o.integer && (real == o.real || (std::isnan(real) && std::isnan(o.real))) &&
           elements == o.elements && entries == o.entries;
}

bool PlistFromJson(const char* text, size_t length, PlistValue& value, std::string& error)
{
    value = PlistValue();
    if (length > kMaxPlistJsonBytes)
    {
        error = "payload larger than 64 KiB";
        return false;
    }
    // The parse itself keeps its own stack; the depth is checked as it goes, so that the
    // conversion below never recurses deeper than the limit.
    const nlohmann::json::parser_callback_t depthCheck = [](int depth, nlohmann::json::parse_event_t event,
                                                            nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxPlistDepth)
            throw TooDeep();
        return true;
    };
    try
    {
        const nlohmann::json json = nlohmann::json::parse(text, text + length, depthCheck);
        value = FromJson(json);
        return true;
    }
    catch (const TooDeep& e)
    {
        error = e.what();
    }
    catch (const nlohmann::json::exception& e)
    {
        error = e.what();
    }
    return false;
}

std::string PlistToJson(const PlistValue& value)
{
    return ToJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Mirel::Host
