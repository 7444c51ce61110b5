/*
 * Queues result records and turns each batch into events, one per value record and a single count
 * for the other two kinds.
 */
#include "Game/Progress/LevelResultProcessor.h"

namespace Game::Levels
{

LevelResultProcessor::LevelResultProcessor() : InjectableBehaviour()
{
    records = RecordList::New();
}

void LevelResultProcessor::AddRecord(Ref<ResultRecord> record)
{
    records->Add(record);
    RecordAdded.Raise(record);
    NotifyChanged();
}

void LevelResultProcessor::ProcessRecords()
{
    int32_t counted = 0;
    // The count is re-read each pass, so a record added by a ValueReported handler still joins
    // this batch.
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<ResultRecord> record = (*records)[i];
        if (record.IsNull())
            continue;
        if (record->kind == ResultRecord::kValueKind)
            ValueReported.Raise(static_cast<float>(record->value));
        else if (record->kind == ResultRecord::kCountedKindA || record->kind == ResultRecord::kCountedKindB)
            ++counted;
    }
    // A batch is processed once: the next run's records start a new one.
    records->Clear();
    // Raised even for 0, and after the clear, so records its handlers add stay for the next batch.
    CountReported.Raise(counted);
}

} // namespace Game::Levels
