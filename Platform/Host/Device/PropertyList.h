#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The platform's property-list values: what notification payloads, user information and URL
// annotations are made of. A dictionary keeps its entries in order and may hold keys of any kind
// (only text keys are valid where the values go on to the scripts); a number keeps its one-letter
// type code ("c" a boolean, "i" an int, "q" a 64-bit integer, "f" a float, "d" a double), as the
// phone's numbers answer it. Remote payloads arrive as JSON and are read with a nesting limit.
namespace Mirel::Host
{

struct PlistEntry;

struct PlistValue
{
    enum Kind : uint8_t
    {
        Null,
        Dictionary,
        Array,
        String,
        Data,
        Date,
        Number,
    };
    Kind kind = Null;
    std::string text;           // String
    std::vector<uint8_t> bytes; // Data
    double seconds = 0.0;       // Date: seconds since 1 January 2001 (UTC)
    std::string numberType;     // Number: the type code
    int64_t integer = 0;        // Number of the codes "c", "i" and "q"
    double real = 0.0;          // Number of the codes "f" and "d"
    std::vector<PlistValue> elements;                          // Array
    std::vector<PlistEntry> entries;                           // Dictionary

    static PlistValue MakeDictionary();
    static PlistValue MakeArray();
    static PlistValue MakeString(std::string text);
    static PlistValue MakeData(std::vector<uint8_t> bytes);
    static PlistValue MakeDate(double secondsSinceReferenceDate);
    static PlistValue MakeBool(bool value);
    static PlistValue MakeInt(int32_t value);
    static PlistValue MakeInt64(int64_t value);
    static PlistValue MakeFloat(float value);
    static PlistValue MakeDouble(double value);

    // The value of a text key of a dictionary (null when missing or not a dictionary).
    const PlistValue* Find(const char* key) const;
    void Set(const char* key, PlistValue value);
    bool operator==(const PlistValue& other) const;
};

// One key and its value of a dictionary.
struct PlistEntry
{
    PlistEntry(PlistValue key, PlistValue value) : first(std::move(key)), second(std::move(value)) {}
    PlistValue first;
    PlistValue second;
    bool operator==(const PlistEntry& other) const { return first == other.first && second == other.second; }
};

// Limits of a payload read from JSON: its bytes and its nesting (64 levels of arrays and objects).
constexpr size_t kMaxPlistJsonBytes = 64u << 10;
constexpr int kMaxPlistDepth = 64;

// JSON to property-list values: objects become dictionaries (text keys), arrays arrays, texts
// strings, true and false numbers "c", integers "q", other numbers "d", null stays null. False,
// with the reason and the value left null, for anything that is not JSON within the limits.
bool PlistFromJson(const char* text, size_t length, PlistValue& value, std::string& error);
// The value as JSON (data as an array of byte values, dates as their seconds), for journals and
// tests; a dictionary key that is no text is written as its JSON text.
std::string PlistToJson(const PlistValue& value);

} // namespace Mirel::Host
