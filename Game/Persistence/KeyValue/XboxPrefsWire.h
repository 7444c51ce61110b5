#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The protocol-buffer form of the key/value preferences file, on plain values: the file header
// (field 1, the format version, a varint that must be 1) and the model (fields 1 to 4, one
// length-delimited entry per pair: bool, string, int32, float), each behind its 32-bit
// little-endian length. An entry's key (field 1) is written only when present; a value (field 2)
// always, except a string value that is absent. Reading takes the last occurrence of each entry
// field and skips unknown fields; nothing read sizes anything before it is checked against the
// bytes. Any thread.
namespace Game::Persistence
{

template <class T>
struct PrefsPair
{
    bool hasKey = false;
    std::string key;
    bool hasValue = true;
    T value{};
    bool operator==(const PrefsPair&) const = default;
};

struct PrefsData
{
    std::vector<PrefsPair<bool>> bools;
    std::vector<PrefsPair<std::string>> strings;
    std::vector<PrefsPair<int32_t>> ints;
    std::vector<PrefsPair<float>> floats;
    bool operator==(const PrefsData&) const = default;
};

class XboxPrefsWire
{
public:
    static constexpr int32_t kFormatVersion = 1;

    // The whole file: header and model, each framed.
    static std::vector<uint8_t> WriteFile(const PrefsData& data);
    // Empty on success with data filled; otherwise why the bytes are no preferences file.
    static std::string ReadFile(const uint8_t* bytes, size_t size, PrefsData& data);
};

} // namespace Game::Persistence
