/*
 * Keeps the latest texts in a fixed ring of slots: the report methods pass their text to Record,
 * which fills the slot at nextSlot and moves on, and Dump reads the ring back in order.
 */
#include "Kits/MeshCombining/RecentMessageLog.h"

#include <string>

namespace Kits::MeshCombining
{

RecentMessageLog::RecentMessageLog(int32_t capacity) { slots = TextArray::New(capacity); }

void RecentMessageLog::Record(const Text& text)
{
    const int32_t n = slots->GetLength();
    // A log of capacity 0 records nothing; without this test the store below would index an empty
    // array.
    if (n == 0)
        return;
    (*slots)[nextSlot] = text;
    nextSlot = nextSlot + 1 == n ? 0 : nextSlot + 1;
}

void RecentMessageLog::Report(MergeLogLevel level, const Text& message, MergeLogLevel threshold)
{
    MergeLog::Report(level, message, threshold);
    Record(message);
}

void RecentMessageLog::ReportError(const Text& format, const Ref<ObjectArray>& arguments)
{
    Record(MergeLog::ReportError(format, arguments));
}
void RecentMessageLog::ReportWarning(const Text& format, const Ref<ObjectArray>& arguments)
{
    Record(MergeLog::ReportWarning(format, arguments));
}
void RecentMessageLog::ReportInfo(const Text& format, const Ref<ObjectArray>& arguments)
{
    Record(MergeLog::ReportInfo(format, arguments));
}
void RecentMessageLog::ReportDebug(const Text& format, const Ref<ObjectArray>& arguments)
{
    Record(MergeLog::ReportDebug(format, arguments));
}
void RecentMessageLog::ReportTrace(const Text& format, const Ref<ObjectArray>& arguments)
{
    Record(MergeLog::ReportTrace(format, arguments));
}

RecentMessageLog::Text RecentMessageLog::Dump()
{
    const int32_t n = slots->GetLength();
    std::string text;
    if (n > 0)
    {
        // An empty last slot means the ring has not wrapped, so reading starts at 0; otherwise
        // nextSlot holds the oldest text. With 3 slots and texts A to D, the slots are D, B, C and
        // nextSlot is 1, giving B, C, D.
        const int32_t start = (*slots)[n - 1].IsNull() ? 0 : nextSlot;
        for (int32_t i = 0; i < n; ++i)
        {
            const Text& entry = (*slots)[(start + i) % n];
            if (entry.IsNull())
                break;
            text += entry->ToUTF8() + "\n";
        }
    }
    return System::String::New(text.c_str());
}

} // namespace Kits::MeshCombining
