/*
 * Turns the cloud service's plain texts and arrays into the typed values the game works with.
 * Change notifications arrive as text: RaiseWaitingChanges takes one at a time, ReadRecords cuts
 * it into records and drops the malformed ones, and the listeners get the resulting array. The
 * other calls pass straight to the bound members, with a null path or listing replaced by an empty
 * one.
 */
#include "Game/Persistence/Cloud/CloudDocumentsPlugin.h"

#include "Platform/ScriptRuntime/TracedVector.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(std::string_view text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

// The records, NUL-separated: a name may hold a line break, never a NUL.
std::vector<std::string_view> Records(std::string_view text)
{
    // The views point into the caller's buffer, which must outlive them. A closing NUL adds no
    // record, but two NULs in a row give an empty one, which RecordOf rejects.
    std::vector<std::string_view> records;
    while (!text.empty())
    {
        const size_t end = text.find('\0');
        records.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return records;
}

// "name", tab, "0" or "1", tab, the ticks; null when the record does not read. The fields are
// found from its end, as the name may hold a tab.
Ref<CloudDocumentRecord> RecordOf(std::string_view line)
{
    const size_t second = line.rfind('\t');
    // The flag is one character, so the first tab sits two before the second: in "a", tab, "1",
    // tab, "5" the tabs are at 3 and 1. The check for less than 2 keeps the subtraction from
    // wrapping.
    const size_t first = second == std::string_view::npos || second < 2 ? std::string_view::npos : second - 2;
    if (first == std::string_view::npos || line[first] != '\t')
        return nullptr;
    const char flag = line[first + 1];
    const std::string_view digits = line.substr(second + 1);
    int64_t ticks = 0;
    // Empty or overflowing digits set the error; trailing characters leave the end short of the
    // text's end.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
    if ((flag != '0' && flag != '1') || error != std::errc() || end != digits.data() + digits.size() || ticks < 0 ||
        ticks > System::DateTime::kMaxTicks)
        return nullptr;
    Ref<CloudDocumentRecord> record = SR::New<CloudDocumentRecord>();
    record->path = Text(line.substr(0, first));
    record->downloaded = flag == '1';
    record->modificationTime = System::DateTime(ticks, System::DateTimeKind::Utc);
    return record;
}
} // namespace

Ref<CloudDocumentRecordArray> CloudDocumentsPlugin::ReadRecords(Ref<System::String> text)
{
    SR::TracedVector<Ref<CloudDocumentRecord>> records;
    // Holds the bytes that the record views refer to, so it has to live through the loop.
    const std::string value = text.IsNull() ? std::string() : text->ToUTF8();
    for (std::string_view line : Records(value))
        if (Ref<CloudDocumentRecord> record = RecordOf(line); !record.IsNull())
            records.push_back(record);
    Ref<CloudDocumentRecordArray> array = CloudDocumentRecordArray::New(int32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        (*array)[int32_t(i)] = records[i];
    return array;
}

void CloudDocumentsPlugin::RaiseWaitingChanges()
{
    for (;;)
    {
        // An empty but non-null text still raises the event, with an empty array; only null ends
        // the loop.
        Ref<System::String> waiting(s_TakeChanges());
        if (waiting.IsNull())
            return;
        DocumentsChanged.Raise(ReadRecords(waiting));
    }
}

Ref<System::String> CloudDocumentsPlugin::GetContainerPath()
{
    Ref<System::String> path(s_GetContainerPath());
    return path.IsNull() ? Text("") : path;
}

void CloudDocumentsPlugin::WriteBytes(Ref<System::String> name, Ref<SR::ManagedArray<uint8_t>> bytes)
{
    s_Write(name.Get(), bytes.Get());
}

Ref<SR::ManagedArray<uint8_t>> CloudDocumentsPlugin::ReadBytes(Ref<System::String> name)
{
    return Ref<SR::ManagedArray<uint8_t>>::FromObject(s_Read(name.Get()));
}

Ref<SR::ManagedArray<Ref<System::String>>> CloudDocumentsPlugin::ListFiles()
{
    Ref<System::String> text(s_ListFiles());
    // Splitting an empty text would give one empty name instead of none.
    if (text.IsNull() || text->get_Length() == 0)
        return SR::ManagedArray<Ref<System::String>>::New(0);
    // NUL-separated: a name may hold a line break.
    return text->Split(u'\0');
}

} // namespace Game::Persistence
