#pragma once

#include "Game/Persistence/SaveModel.h"

// Equality of the save model's part records as the bridge sees it: the same material and role and
// the same two end points in either order, each coordinate compared rounded to whole grid units, so
// that a record read back from a file matches the link it came from. With the set tests that ask
// whether one bridge holds every part of another (a reference bridge of the tutorial or the result
// flow). Static apart from the comparer object itself; any thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PartRecordComparer final : public System::Object
{
    MIREL_CLASS(PartRecordComparer, System::Object, "Game", "PartRecordComparer")

    using Record = Persistence::BridgePartRecord;
    using RecordList = Persistence::BridgeRecord::Parts;

    // The object's own forms stay reachable beside the comparer's.
    using System::Object::Equals;
    using System::Object::GetHashCode;
    bool Equals(Ref<Record> a, Ref<Record> b) { return RecordsEqual(a, b); }
    // Agrees with Equals: built from the material, the role and the rounded points taken in either
    // order, so equal records always hash alike.
    int32_t GetHashCode(Ref<Record> record);
    MIREL_METHOD_SIG(Equals, bool (PartRecordComparer::*)(Ref<Record>, Ref<Record>))
    MIREL_METHOD_SIG(GetHashCode, int32_t (PartRecordComparer::*)(Ref<Record>))

    // A record without a point raises NullReferenceException.
    static bool RecordsEqual(Ref<Record> a, Ref<Record> b);
    static bool SameEndPoints(Ref<Record> a, Ref<Record> b);
    static bool QuadsEqual(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t b1, int32_t b2, int32_t b3,
                           int32_t b4)
    {
        return a1 == b1 && a2 == b2 && a3 == b3 && a4 == b4;
    }
    MIREL_METHOD(RecordsEqual)
    MIREL_METHOD(SameEndPoints)
    MIREL_METHOD(QuadsEqual)

    // Every part of other has an equal part in model (or in list); an empty other is in anything.
    static bool ContainsAllParts(Ref<Persistence::BridgeRecord> model, Ref<Persistence::BridgeRecord> other);
    static bool ListContainsAllParts(Ref<RecordList> list, Ref<Persistence::BridgeRecord> other);
    MIREL_METHOD(ContainsAllParts)
    MIREL_METHOD(ListContainsAllParts)
};

} // namespace Game
