/*
 * Puts getters, setters and change events over one StatisticsRecord and keeps no copy of its
 * values, so whoever holds the same record sees each write at once. The setters share the private
 * template Write, which fixes the order: field, the statistic's own event, version, then the
 * general listeners. A value changed directly on the record raises nothing and leaves the version
 * as it was. Nothing here saves; that is left to whoever made the change.
 */
#pragma once

#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The observable wrapper around the profile's statistics record: every write through a setter
// raises that statistic's event and then tells the wrapper's listeners (the profile, which passes
// the change on), the same value included. Made anew by each profile load. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

using StatisticChangedHandler = Mirel::ScriptRuntime::Delegate<void()>;
using StatisticChangedEvent = Mirel::ScriptRuntime::Event<void()>;

class PlayerStatistics final : public Tarnwell::ObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlayerStatistics, Tarnwell::ObservableSource, "Game.Levels", "PlayerStatistics")
    using Duration = Persistence::DurationValue;
    // Leaves record null. The getters and setters read through record without a check, so an
    // instance needs the other constructor before any of them is called.
    PlayerStatistics() = default;
    explicit PlayerStatistics(Ref<Persistence::StatisticsRecord> record)
        : record(record)
    {
    }

    // Set at construction and not replaced here. The events and the version belong to this wrapper
    // and not to the record, so handlers must be attached to the same wrapper that the writes go
    // through.
    MIREL_FIELD_F(Ref<Persistence::StatisticsRecord>, record, Mirel::ScriptRuntime::kFieldPrivate);
    // The events carry no value: a handler reads the new one through the matching getter.
    MIREL_FIELD_F(StatisticChangedEvent, Stat1Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StatisticChangedEvent, Stat2Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StatisticChangedEvent, Stat3Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StatisticChangedEvent, Stat4Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StatisticChangedEvent, Stat5Changed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(StatisticChangedEvent, AirTimeChanged, Mirel::ScriptRuntime::kFieldPrivate);

    // Hands out the live record, not a snapshot, so changing it bypasses the events.
    Ref<Persistence::StatisticsRecord> get_Record() { return record; }
    MIREL_METHOD(get_Record)

    int32_t GetStat1() { return record->counter1; }
    int32_t GetStat2() { return record->counter2; }
    int32_t GetStat3() { return record->counter3; }
    int32_t GetStat4() { return record->counter4; }
    int32_t GetStat5() { return record->counter5; }
    // The air time is kept in the record's totalTime; the statistics numbered 1 to 5 map to the
    // counters of the same number.
    Duration GetAirTime() { return record->totalTime; }
    // Takes the new total, not an increment, and stores it without a range check. To add 3 to a
    // counter at 4, the caller passes GetStat1() + 3, and 7 is stored.
    void SetStat1(int32_t value) { Write(record->counter1, value, Stat1Changed); }
    void SetStat2(int32_t value) { Write(record->counter2, value, Stat2Changed); }
    void SetStat3(int32_t value) { Write(record->counter3, value, Stat3Changed); }
    void SetStat4(int32_t value) { Write(record->counter4, value, Stat4Changed); }
    void SetStat5(int32_t value) { Write(record->counter5, value, Stat5Changed); }
    void SetAirTime(Duration value) { Write(record->totalTime, value, AirTimeChanged); }
    MIREL_METHOD(GetStat1)
    MIREL_METHOD(GetStat2)
    MIREL_METHOD(GetStat3)
    MIREL_METHOD(GetStat4)
    MIREL_METHOD(GetStat5)
    MIREL_METHOD(GetAirTime)
    MIREL_METHOD(SetStat1)
    MIREL_METHOD(SetStat2)
    MIREL_METHOD(SetStat3)
    MIREL_METHOD(SetStat4)
    MIREL_METHOD(SetStat5)
    MIREL_METHOD(SetAirTime)

    void add_Stat1Changed(Ref<StatisticChangedHandler> handler) { Stat1Changed += handler.Get(); }
    void remove_Stat1Changed(Ref<StatisticChangedHandler> handler) { Stat1Changed -= handler.Get(); }
    void add_Stat2Changed(Ref<StatisticChangedHandler> handler) { Stat2Changed += handler.Get(); }
    void remove_Stat2Changed(Ref<StatisticChangedHandler> handler) { Stat2Changed -= handler.Get(); }
    void add_Stat3Changed(Ref<StatisticChangedHandler> handler) { Stat3Changed += handler.Get(); }
    void remove_Stat3Changed(Ref<StatisticChangedHandler> handler) { Stat3Changed -= handler.Get(); }
    void add_Stat4Changed(Ref<StatisticChangedHandler> handler) { Stat4Changed += handler.Get(); }
    void remove_Stat4Changed(Ref<StatisticChangedHandler> handler) { Stat4Changed -= handler.Get(); }
    void add_Stat5Changed(Ref<StatisticChangedHandler> handler) { Stat5Changed += handler.Get(); }
    void remove_Stat5Changed(Ref<StatisticChangedHandler> handler) { Stat5Changed -= handler.Get(); }
    void add_AirTimeChanged(Ref<StatisticChangedHandler> handler) { AirTimeChanged += handler.Get(); }
    void remove_AirTimeChanged(Ref<StatisticChangedHandler> handler) { AirTimeChanged -= handler.Get(); }
    MIREL_METHOD(add_Stat1Changed)
    MIREL_METHOD(remove_Stat1Changed)
    MIREL_METHOD(add_Stat2Changed)
    MIREL_METHOD(remove_Stat2Changed)
    MIREL_METHOD(add_Stat3Changed)
    MIREL_METHOD(remove_Stat3Changed)
    MIREL_METHOD(add_Stat4Changed)
    MIREL_METHOD(remove_Stat4Changed)
    MIREL_METHOD(add_Stat5Changed)
    MIREL_METHOD(remove_Stat5Changed)
    MIREL_METHOD(add_AirTimeChanged)
    MIREL_METHOD(remove_AirTimeChanged)

private:
    // T is deduced from both the field and the value, so the two must have exactly the same type.
    template <class T>
    void Write(T& field, T value, StatisticChangedEvent& changed)
    {
        // Stored before anything is raised, so that handlers calling the getter see the new value.
        field = value;
        changed.Raise();
        // Read only after the event's handlers have run, so a setter called from one of them has
        // its own increment counted. From version 7, the nested write makes 8 and this one 9.
        set_Version(get_Version() + 1);
        NotifyListeners();
    }
};

} // namespace Game::Levels
