#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// Comma-separated records as RFC 4180 writes them: commas between fields, fields optionally in
// double quotes with doubled quotes inside, records ended by CR LF, LF or a lone CR. The first
// record names the fields; the row types read the current record's fields by those names.
//
//   Ref<CsvReader> reader = CsvReader::FromUtf8(bytes);
//   reader->ReadHeader();
//   while (reader->Read())
//       rows->Add(New<PriceRow>(reader));
//
// A record keeps only where its fields lie in the text; a field becomes a string when it is read.
// Malformed text (a quote inside an unquoted field, text after a closing quote, an unclosed quote)
// and a name the header does not hold raise FormatException naming the record's line. Blank lines
// are skipped. Main thread, like every script.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class CsvReader final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CsvReader, System::Object, "Tarnwell", "CsvReader")

    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using ColumnTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;
    using Offsets = System::Collections::Generic::List<int32_t>;
    using NameList = System::Collections::Generic::List<Ref<System::String>>;

    // Longer texts are refused before they are decoded.
    static constexpr int32_t kMaxTextBytes = 1 << 26;
    // A header or record with more fields than this is refused.
    static constexpr int32_t kMaxFields = 1024;

    explicit CsvReader(Ref<System::String> text);

    // Decodes the bytes as UTF-8 (a leading byte-order mark is dropped). Null raises
    // ArgumentNullException; more than kMaxTextBytes raises FormatException.
    static Ref<CsvReader> FromUtf8(Ref<ByteArray> bytes);
    MIREL_METHOD(FromUtf8)

    // Reads the first record as the header. False for a text without records; a header that names a
    // field twice raises FormatException.
    bool ReadHeader();
    // Moves to the next record; false at the end of the text.
    bool Read();
    // The current record's field of the header name: the empty text for a field the record lacks.
    // A name the header does not hold, or a call before the first record, raises FormatException.
    Ref<System::String> GetField(Ref<System::String> name);
    // The field as an invariant Int32 (white space around and a sign allowed) or as a bool ("true",
    // "false", "1", "0" in any case); anything else raises FormatException naming field and line.
    int32_t GetInt32(Ref<System::String> name);
    bool GetBoolean(Ref<System::String> name);
    // The same by an ASCII name, for the row types' fixed header names: no text is made for the
    // name, it is compared with the header's names in place.
    Ref<System::String> GetField(const char* name);
    // The same, but null for a name the header does not hold: for readers that give a column's
    // absence a meaning of their own.
    Ref<System::String> FindField(const char* name);
    Ref<System::String> FindField(Ref<System::String> name);
    // The header's names in file order (empty before ReadHeader).
    Ref<NameList> get_Headers() { return columnNames; }
    int32_t GetInt32(const char* name);
    bool GetBoolean(const char* name);
    // The number of fields of the current record and the line on which it starts (from 1).
    int32_t get_FieldCount() const { return fieldCount; }
    int32_t get_Line() const { return recordLine; }
    MIREL_METHOD(ReadHeader)
    MIREL_METHOD(Read)
    MIREL_METHOD_SIG(GetField, Ref<System::String> (CsvReader::*)(Ref<System::String>))
    MIREL_METHOD_SIG(GetInt32, int32_t (CsvReader::*)(Ref<System::String>))
    MIREL_METHOD_SIG(GetBoolean, bool (CsvReader::*)(Ref<System::String>))
    MIREL_METHOD_SIG(FindField, Ref<System::String> (CsvReader::*)(Ref<System::String>))
    MIREL_METHOD(get_Headers)
    MIREL_METHOD(get_FieldCount)
    MIREL_METHOD(get_Line)

    MIREL_FIELD_F(Ref<System::String>, text, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ColumnTable>, columns, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NameList>, columnNames, Mirel::ScriptRuntime::kFieldPrivate);
    // Per field of the current record: its first unit, its length and whether it was quoted (its
    // doubled quotes are undone when it is read).
    MIREL_FIELD_F(Ref<Offsets>, fieldStarts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Offsets>, fieldLengths, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, position, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, line, Mirel::ScriptRuntime::kFieldPrivate) = 1;
    MIREL_FIELD_F(int32_t, recordLine, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, fieldCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;

private:
    // Scans one record from position into the offsets; false when only blank lines remain.
    bool ScanRecord();
    Ref<System::String> FieldText(int32_t index);
    // The record's field at the header's column, or the empty text for a field the record lacks.
    Ref<System::String> FieldAt(int32_t column, const char* name);
    int32_t ColumnOf(const char* name);
    int32_t ParseInt32(Ref<System::String> field, const char* name);
    bool ParseBoolean(Ref<System::String> field, const char* name);
    [[noreturn]] void Fail(const char* what);
};

} // namespace Tarnwell
