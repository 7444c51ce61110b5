/*
 * Compares and hashes part records by kind, flag and rounded end points. Equality and hash both go
 * through Round, and a change to one must be matched in the other or equal records could hash
 * differently. The containment tests use RecordsEqual directly, without hashes.
 */
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"

#include "ScriptAPI/Math/Mathf.h"

namespace Game
{
namespace
{
// A point's coordinates rounded to whole grid units, halves to even.
struct RoundedPoint
{
    int32_t x, y;
};

RoundedPoint Round(const Ref<Persistence::Vector2Record>& point)
{
    // 1.6 and 2.4 both become 2 and match, while 2.4 and 2.6 become 2 and 3 and do not.
    return RoundedPoint{MirelEngine::MathfRoundToInt(point->x), MirelEngine::MathfRoundToInt(point->y)};
}

uint32_t HashOf(RoundedPoint point)
{
    // Unsigned, so that large products and negative coordinates wrap in a defined way.
    return static_cast<uint32_t>(point.x) * 73856093u ^ static_cast<uint32_t>(point.y) * 19349663u;
}
} // namespace

int32_t PartRecordComparer::GetHashCode(Ref<Record> record)
{
    // Summed, so that the two orders of the same points hash alike.
    const uint32_t points = HashOf(Round(record->start)) + HashOf(Round(record->end));
    const uint32_t kinds = static_cast<uint32_t>(record->kind) * 31u + static_cast<uint32_t>(record->flag);
    return static_cast<int32_t>(points * 16777619u ^ kinds);
}

bool PartRecordComparer::RecordsEqual(Ref<Record> a, Ref<Record> b)
{
    return a->kind == b->kind && a->flag == b->flag && SameEndPoints(a, b);
}

bool PartRecordComparer::SameEndPoints(Ref<Record> a, Ref<Record> b)
{
    const RoundedPoint a1 = Round(a->start), a2 = Round(a->end);
    const RoundedPoint b1 = Round(b->start), b2 = Round(b->end);
    // The second test swaps b's ends: (0,0)-(4,2) equals (4,2)-(0,0) through it.
    return QuadsEqual(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y) ||
           QuadsEqual(a1.x, a1.y, a2.x, a2.y, b2.x, b2.y, b1.x, b1.y);
}

bool PartRecordComparer::ListContainsAllParts(Ref<RecordList> list, Ref<Persistence::BridgeRecord> other)
{
    Ref<RecordList> wanted = other->parts;
    // Matches are not used up: one part in the list can answer for several equal wanted parts.
    for (int32_t i = 0; i < wanted->Count(); ++i)
    {
        bool found = false;
        for (int32_t j = 0; j < list->Count() && !found; ++j)
            found = RecordsEqual((*list)[j], (*wanted)[i]);
        if (!found)
            return false;
    }
    return true;
}

bool PartRecordComparer::ContainsAllParts(Ref<Persistence::BridgeRecord> model, Ref<Persistence::BridgeRecord> other)
{
    return ListContainsAllParts(model->parts, other);
}

} // namespace Game
