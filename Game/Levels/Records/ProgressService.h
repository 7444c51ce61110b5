/*
 * A record can travel by two separate routes here. ProgressService hands a record or a number
 * straight to the handlers subscribed at that moment and keeps nothing of it, so a late subscriber
 * misses it. RecordSource keeps the latest record and notifies its dependants, which can then read
 * it back. Neither class calls the other, so a caller that wants both effects makes both calls.
 * The total is worked out from the entry list on request and has no tie to the events.
 */
#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// The level flow's progress: the records a run reaches (three kinds, each with the integer its
// banner shows first and the one its text carries second), the service that announces records
// and counts and sums its entries, and the source of the current record with its completion test.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The kinds derived from this add no fields, so a handler that receives the base reference can
// tell them apart only by their runtime type.
class ProgressRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProgressRecord, System::Object, "Game", "ProgressRecord")
    ProgressRecord() = default;
    ProgressRecord(int32_t first, int32_t second) : first(first), second(second) {}

    MIREL_FIELD(int32_t, first) = 0;
    MIREL_FIELD(int32_t, second) = 0;
    // Neither constructor takes this flag, so a new record reads as not complete until someone
    // sets it. Writing it on a record already held by RecordSource notifies nobody.
    MIREL_FIELD(bool, complete) = false;
};

// The class name also becomes the registered name through #Name, so renaming a kind renames it for
// the runtime too. Both constructors are spelled out because a derived class does not inherit them
// by itself.
#define GAME_PROGRESS_RECORD_KIND(Name)                                                                      \
    class Name : public ProgressRecord                                                                       \
    {                                                                                                        \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Name, ProgressRecord, "Game", #Name)                                  \
        Name() = default;                                                                                    \
        Name(int32_t first, int32_t second) : ProgressRecord(first, second) {}                               \
    };
// A best distance, a best time and a first finish.
GAME_PROGRESS_RECORD_KIND(DistanceRecord)
GAME_PROGRESS_RECORD_KIND(TimeRecord)
GAME_PROGRESS_RECORD_KIND(FinishRecord)
#undef GAME_PROGRESS_RECORD_KIND

class ProgressService final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProgressService, Tarnwell::InjectableBehaviour, "Game", "ProgressService")
    ProgressService() : InjectableBehaviour() {}

    using RecordHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ProgressRecord>)>;
    using CountHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
    using CountList = System::Collections::Generic::List<int32_t>;

    // get_Total uses the list without a null check, so code that replaces it must supply another
    // list, if only an empty one.
    MIREL_FIELD(Ref<CountList>, entryCounts) = Mirel::ScriptRuntime::New<CountList>();
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<ProgressRecord>)>, RecordReached,
                  Mirel::ScriptRuntime::kFieldPrivate);
    // A count to count down on screen, and a short-lived number.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, CountReached, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, ValueReached, Mirel::ScriptRuntime::kFieldPrivate);

    // This class drops no handler by itself: a subscriber that goes away has to take its handler
    // out through the matching remove method.
    void add_RecordReached(Ref<RecordHandler> handler) { RecordReached += handler.Get(); }
    void remove_RecordReached(Ref<RecordHandler> handler) { RecordReached -= handler.Get(); }
    void add_CountReached(Ref<CountHandler> handler) { CountReached += handler.Get(); }
    void remove_CountReached(Ref<CountHandler> handler) { CountReached -= handler.Get(); }
    // Same handler type as for CountReached, so the compiler accepts a handler wired to the wrong
    // one of the two events.
    void add_ValueReached(Ref<CountHandler> handler) { ValueReached += handler.Get(); }
    void remove_ValueReached(Ref<CountHandler> handler) { ValueReached -= handler.Get(); }
    // The reference is passed on unchecked, null included, and handlers share the caller's object.
    void RaiseRecord(Ref<ProgressRecord> record) { RecordReached.Raise(record); }
    void RaiseCount(int32_t value) { CountReached.Raise(value); }
    void RaiseValue(int32_t value) { ValueReached.Raise(value); }
    MIREL_METHOD(add_RecordReached)
    MIREL_METHOD(remove_RecordReached)
    MIREL_METHOD(add_CountReached)
    MIREL_METHOD(remove_CountReached)
    MIREL_METHOD(add_ValueReached)
    MIREL_METHOD(remove_ValueReached)

    // The sum of the entries' counts.
    int32_t get_Total()
    {
        // Summed afresh on each call, so edits to the list show at once. Counts 3, 0 and 4 give 7,
        // an empty list gives 0, and the sum has to fit in 32 bits.
        int32_t total = 0;
        for (int32_t i = 0; i < entryCounts->Count(); ++i)
            total += (*entryCounts)[i];
        return total;
    }
    MIREL_METHOD(get_Total)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class RecordSource final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordSource, Tarnwell::InjectableBehaviour, "Game", "RecordSource")
    RecordSource() : InjectableBehaviour() {}

    // Null until a record is first set, and null again after setting null.
    MIREL_FIELD(Ref<ProgressRecord>, current);

    Ref<ProgressRecord> get_CurrentRecord() { return current; }
    // Setting the record tells the dependants.
    void SetCurrentRecord(Ref<ProgressRecord> record)
    {
        // Stored before the notification, so a dependant that reads the record while being
        // notified gets the new one. The old value is not compared: setting the same record again
        // notifies again.
        current = record;
        NotifyChanged();
    }
    // Judges only its argument, not the stored record. Null counts as not complete, and the null
    // test must come first to guard the read of the flag.
    static bool IsComplete(Ref<ProgressRecord> record) { return !record.IsNull() && record->complete; }
    MIREL_METHOD(get_CurrentRecord)
    MIREL_METHOD(SetCurrentRecord)
    MIREL_METHOD(IsComplete)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
