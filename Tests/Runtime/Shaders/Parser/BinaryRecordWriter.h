#pragma once

#include "Runtime/Shaders/Parser/BinarySubProgram.h"

#include <cstdint>
#include <string>
#include <vector>

// Binary sub-program records and blobs written as the format says, for the reader and the builder
// to take apart.
namespace BinaryRecordWriting
{
class Bytes
{
public:
    Bytes& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    Bytes& Text(const std::string& text)
    {
        Word(uint32_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // The magic, the type and the three reserved words.
    Bytes& Header(int32_t type) { return Word(kBinarySubProgramMagic).Word(uint32_t(type)).Word(0).Word(0).Word(0); }
    Bytes& Parameter(const std::string& name, int32_t type, int32_t rows, int32_t columns, int32_t matrix,
                     int32_t index)
    {
        return Text(name)
            .Word(uint32_t(type))
            .Word(uint32_t(rows))
            .Word(uint32_t(columns))
            .Word(uint32_t(matrix))
            .Word(0xDEAD)
            .Word(uint32_t(index));
    }
    std::vector<uint8_t> data;
};

// The entry count, the index table, then the records in order.
inline std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& records)
{
    Bytes blob;
    uint32_t offset = uint32_t(4 + 8 * records.size());
    blob.Word(uint32_t(records.size()));
    for (const std::vector<uint8_t>& record : records)
    {
        blob.Word(offset).Word(uint32_t(record.size()));
        offset += uint32_t(record.size());
    }
    for (const std::vector<uint8_t>& record : records)
        blob.data.insert(blob.data.end(), record.begin(), record.end());
    return blob.data;
}
} // namespace BinaryRecordWriting
