#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// The least of the level's result processor that the result sources and the achievement checks
// use: records come in from result sources (AddRecord appends, raises RecordAdded and tells the
// listeners); ProcessRecords goes through them once, raising ValueReported with the value of each
// record of the value kind and then CountReported with the number of records of the two counted
// kinds, and starts the next batch empty; the run evaluation processes a won run's batch. The
// current value is what a result source puts into a new record. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class ResultRecord : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ResultRecord, System::Object, "Game.Levels", "ResultRecord")
    ResultRecord() = default;
    ResultRecord(int32_t kind, int32_t value)
        : kind(kind)
        , value(value)
    {
    }

    static constexpr int32_t kValueKind = 0;
    static constexpr int32_t kCountedKindA = 1;
    static constexpr int32_t kCountedKindB = 2;

    MIREL_FIELD(int32_t, kind) = kValueKind;
    MIREL_FIELD(int32_t, value) = 0;
};

using ResultRecordHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ResultRecord>)>;
using ResultValueHandler = Mirel::ScriptRuntime::Delegate<void(float)>;
using ResultCountHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

class LevelResultProcessor : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelResultProcessor, Tarnwell::InjectableBehaviour, "Game.Levels",
                                    "LevelResultProcessor")
    LevelResultProcessor();

    using RecordList = System::Collections::Generic::List<Ref<ResultRecord>>;

    MIREL_FIELD(Ref<RecordList>, records);
    MIREL_FIELD(int32_t, currentValue) = 0;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<ResultRecord>)>, RecordAdded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(float)>, ValueReported, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, CountReported, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RecordAdded(Ref<ResultRecordHandler> handler) { RecordAdded += handler.Get(); }
    void remove_RecordAdded(Ref<ResultRecordHandler> handler) { RecordAdded -= handler.Get(); }
    void add_ValueReported(Ref<ResultValueHandler> handler) { ValueReported += handler.Get(); }
    void remove_ValueReported(Ref<ResultValueHandler> handler) { ValueReported -= handler.Get(); }
    void add_CountReported(Ref<ResultCountHandler> handler) { CountReported += handler.Get(); }
    void remove_CountReported(Ref<ResultCountHandler> handler) { CountReported -= handler.Get(); }
    MIREL_METHOD(add_RecordAdded)
    MIREL_METHOD(remove_RecordAdded)
    MIREL_METHOD(add_ValueReported)
    MIREL_METHOD(remove_ValueReported)
    MIREL_METHOD(add_CountReported)
    MIREL_METHOD(remove_CountReported)

    int32_t get_CurrentValue() const { return currentValue; }
    void AddRecord(Ref<ResultRecord> record);
    void ProcessRecords();
    MIREL_METHOD(get_CurrentValue)
    MIREL_METHOD(AddRecord)
    MIREL_METHOD(ProcessRecords)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The base of the behaviours that feed the result processor.
class ResultSourceBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ResultSourceBehaviour, Tarnwell::InjectableBehaviour, "Game.Levels",
                                    "ResultSourceBehaviour")
    ResultSourceBehaviour() : InjectableBehaviour() {}
};

} // namespace Game::Levels
