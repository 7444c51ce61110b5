// Reads the input as a CSV table with a header row (CsvReader over its UTF-8 decoding) and reads
// every record's fields by every header name, as text, as an Int32 and as a bool. Whatever the
// bytes, nothing crashes, the only managed failure is FormatException, no record holds more than
// the field limit, and a table that reads whole reads back the same after it is written again
// with every field quoted.
#include "Fuzz/FuzzTarget.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace csv_reader_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::CsvReader;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<CsvReader>(image);
}

using Table = std::vector<std::vector<std::u16string>>;

std::u16string Units(const Ref<System::String>& text)
{
    return std::u16string(&text->m_FirstChar, static_cast<size_t>(text->m_Length));
}

// The header's names, then each record's fields by those names; false when the text fails.
bool ReadTable(Ref<CsvReader> reader, Table& table)
{
    table.clear();
    try
    {
        if (!reader->ReadHeader())
            return true;
        Ref<CsvReader::NameList> names = reader->columnNames;
        std::vector<std::u16string> header;
        for (int32_t i = 0; i < names->Count(); ++i)
            header.push_back(Units((*names)[i]));
        table.push_back(header);
        while (reader->Read())
        {
            fuzz::Require(reader->get_FieldCount() >= 1 && reader->get_FieldCount() <= CsvReader::kMaxFields);
            std::vector<std::u16string> record;
            for (int32_t i = 0; i < names->Count(); ++i)
            {
                Ref<System::String> name = (*names)[i];
                record.push_back(Units(reader->GetField(name)));
                for (int kind = 0; kind < 2; ++kind)
                {
                    try
                    {
                        if (kind == 0)
                            reader->GetInt32(name);
                        else
                            reader->GetBoolean(name);
                    }
                    catch (const SR::ManagedException& failure)
                    {
                        fuzz::Require(failure.As<System::FormatException>() != nullptr);
                    }
                }
            }
            table.push_back(record);
        }
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::FormatException>() != nullptr);
        return false;
    }
}

std::u16string WriteQuoted(const Table& table)
{
    std::u16string text;
    for (const std::vector<std::u16string>& record : table)
    {
        for (size_t i = 0; i < record.size(); ++i)
        {
            if (i > 0)
                text += u',';
            text += u'"';
            for (char16_t c : record[i])
            {
                text += c;
                if (c == u'"')
                    text += u'"';
            }
            text += u'"';
        }
        text += u"\r\n";
    }
    return text;
}
} // namespace csv_reader_fuzz

using namespace csv_reader_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: the reader makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("CsvFuzz"));
    SR::RuntimeApiRegisterAssembly("CsvFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "CsvFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<CsvReader::ByteArray> bytes = CsvReader::ByteArray::New(static_cast<int32_t>(size));
    for (size_t i = 0; i < size; ++i)
        (*bytes)[static_cast<int32_t>(i)] = data[i];
    Table table;
    if (!ReadTable(CsvReader::FromUtf8(bytes), table) || table.empty())
        return 0;
    // A header of one empty name writes as a quoted empty field: still one name.
    const std::u16string written = WriteQuoted(table);
    Table again;
    fuzz::Require(ReadTable(SR::New<CsvReader>(Ref<System::String>(
                                System::String::NewUTF16(written.data(), static_cast<int32_t>(written.size())))),
                            again));
    fuzz::Require(again == table);
    return 0;
}
