#include "Game/Bridge/BuildingController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The bridge in the save model: built into a bridge record, loaded back from one, and kept as the
// snapshot of a simulation run.
namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Persistence::BridgePartFlag;
using Persistence::BridgeRecord;

namespace
{
// Why a record from a model is not loaded; null when it loads.
const char* RefusalOf(const Ref<Persistence::BridgePartRecord>& record)
{
    if (record.IsNull() || record->start.IsNull() || record->end.IsNull())
        return "a point is missing";
    const float coordinates[] = {record->start->x, record->start->y, record->end->x, record->end->y};
    for (float coordinate : coordinates)
        if (!std::isfinite(coordinate))
            return "a coordinate is not finite";
    // A joint stands at the world point, twice the grid point, and reads its grid cell back from it.
    for (float coordinate : coordinates)
        if (!std::isfinite(GridMath::GridToWorld(coordinate, 0.0f).x))
            return "a coordinate is out of range";
    if (GridMath::PointsCoincide(ME::Vector2{record->start->x, record->start->y},
                                 ME::Vector2{record->end->x, record->end->y}))
        return "its ends coincide";
    return nullptr;
}

void LogRefusal(BuildingController* controller, const char* text)
{
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(text)), Ref<ME::Object>(controller));
}

bool HasBothEnds(const Ref<BridgeLink>& link)
{
    return !link->isBroken && !link->GetEnd(0).IsNull() && !link->GetEnd(1).IsNull();
}

Ref<Persistence::Vector2Record> CopyOf(const Ref<Persistence::Vector2Record>& point)
{
    return point.IsNull() ? nullptr : SR::New<Persistence::Vector2Record>(point->x, point->y);
}

// A model that shares no record with the one kept: callers may change what they are given.
Ref<BridgeRecord> CopyOf(const Ref<BridgeRecord>& kept)
{
    Ref<BridgeRecord> model = SR::New<BridgeRecord>();
    Ref<BridgeRecord::Parts> parts = kept->parts;
    const int32_t count = parts.IsNull() ? 0 : parts->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<Persistence::BridgePartRecord> record = (*parts)[i];
        Ref<Persistence::BridgePartRecord> copy;
        if (!record.IsNull())
        {
            copy = SR::New<Persistence::BridgePartRecord>();
            copy->kind = record->kind;
            copy->flag = record->flag;
            copy->start = CopyOf(record->start);
            copy->end = CopyOf(record->end);
        }
        model->parts->Add(copy);
    }
    return model;
}

// Moves the entries of `order` that the registry list holds to its newest end, the first of
// `order` the oldest of them; every other entry keeps its place before them.
template <class List>
void ListLast(const List& list, const List& order)
{
    std::unordered_set<const void*> ordered;
    for (int32_t i = 0; i < order->Count(); ++i)
        ordered.insert((*order)[i].Get());
    std::unordered_set<const void*> listed;
    List kept = std::remove_reference_t<decltype(*list)>::New();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        if (ordered.count((*list)[i].Get()) == 0)
            kept->Add((*list)[i]);
        else
            listed.insert((*list)[i].Get());
    }
    for (int32_t i = 0; i < order->Count(); ++i)
        if (listed.count((*order)[i].Get()) != 0)
            kept->Add((*order)[i]);
    list->Clear();
    for (int32_t i = 0; i < kept->Count(); ++i)
        list->Add((*kept)[i]);
}
} // namespace

Ref<BridgeRecord> BuildingController::BuildBridgeModel()
{
    Ref<BridgeRecord> model = SR::New<BridgeRecord>();
    Ref<LinkList> built = GetLinks(false);
    bool debris = false;
    for (int32_t i = 0; i < built->Count(); ++i)
    {
        Ref<BridgeLink> link = (*built)[i];
        if (!HasBothEnds(link))
        {
            debris = true;
            continue;
        }
        model->parts->Add(link->ToRecord());
    }
    // A broken link has left its joints, so the bridge as built is the one kept when the run began;
    // without a kept model only the links still whole describe it.
    if (debris && !bridgeModel.IsNull())
        return CopyOf(bridgeModel);
    return model;
}

Ref<BridgeRecord> BuildingController::GetBridgeModel()
{
    if (!isSimulating)
        bridgeModel = BuildBridgeModel();
    return bridgeModel;
}

void BuildingController::LoadBridgeModel(Ref<BridgeRecord> model)
{
    bridgeModel = model;
    ClearBridge();
    Ref<BridgeRecord::Parts> records = model->parts;
    // The records that load, in list order; the limit counts only those.
    Ref<BridgeRecord::Parts> loaded = BridgeRecord::Parts::New();
    int32_t pastLimit = 0;
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<PartRecord> record = (*records)[i];
        if (const char* refusal = RefusalOf(record); refusal != nullptr)
        {
            char message[128];
            std::snprintf(message, sizeof message, "LoadBridgeModel: part record %d is not loaded: %s.", int(i),
                          refusal);
            LogRefusal(this, message);
        }
        else if (loaded->Count() >= maxLinkCount)
            ++pastLimit;
        else
        {
            // Built all the same, with the block of Basic, which also prices it: a record without
            // a material (a foreign or edited save) carries no beam that costs nothing.
            if (record->kind == Persistence::BridgePartKind::Kind0)
            {
                char message[128];
                std::snprintf(message, sizeof message,
                              "LoadBridgeModel: part record %d has no material; it is built with Basic's strength and cost.",
                              int(i));
                ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(message)),
                                                      Ref<ME::Object>(this));
            }
            loaded->Add(record);
        }
    }
    if (pastLimit > 0)
    {
        char message[128];
        std::snprintf(message, sizeof message,
                      "LoadBridgeModel: %d part records past the limit of %d links are not loaded.", int(pastLimit),
                      int(maxLinkCount));
        LogRefusal(this, message);
    }
    // The list runs newest first, as the registry it was written from: each pass creates its
    // records from the end, in the order the links were first built.
    Ref<JointList> before = GetJoints(false);
    Ref<LinkList> made = LinkList::New();
    for (int32_t i = 0; i < loaded->Count(); ++i)
        made->Add(nullptr);
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = loaded->Count() - 1; i >= 0; --i)
        {
            Ref<PartRecord> record = (*loaded)[i];
            if ((record->flag == BridgePartFlag::Set) != (pass == 0))
                continue;
            // Ends apart that both lie within reach of one joint made by an earlier record would
            // make a link from that joint to itself.
            Ref<BridgeJoint> atStart = FindJointAt(record->start->x, record->start->y);
            if (!atStart.IsNull() && atStart.Get() == FindJointAt(record->end->x, record->end->y).Get())
            {
                LogRefusal(this, "LoadBridgeModel: a part record is not loaded: both its ends lie at one joint.");
                continue;
            }
            made->set_Item(i, CreateLinkFromRecord(record));
        }
    RestoreBuildOrder(before, made);
    BridgeChanged.Raise();
}

void BuildingController::RestoreBuildOrder(Ref<JointList> before, Ref<LinkList> made)
{
    std::unordered_set<const void*> kept;
    for (int32_t i = 0; i < before->Count(); ++i)
        kept.insert((*before)[i].Get());
    // The links oldest first, and the joints as those links made them: each link its first end,
    // then its second.
    Ref<LinkList> builtLinks = LinkList::New();
    Ref<JointList> touched = JointList::New();
    Ref<JointList> builtJoints = JointList::New();
    std::unordered_map<const void*, int32_t> rank;
    std::unordered_set<const void*> seen;
    for (int32_t i = made->Count() - 1; i >= 0; --i)
    {
        Ref<BridgeLink> link = (*made)[i];
        if (link.IsNull() || !ME::EngineObjectIsAlive(Ref<ME::Object>(link.Get())))
            continue;
        rank.emplace(link.Get(), builtLinks->Count());
        builtLinks->Add(link);
        for (int32_t end = 0; end < 2; ++end)
        {
            Ref<BridgeJoint> joint = link->GetEnd(end);
            if (joint.IsNull() || !seen.insert(joint.Get()).second)
                continue;
            touched->Add(joint);
            if (kept.count(joint.Get()) == 0)
                builtJoints->Add(joint);
        }
    }
    ListLast(links, builtLinks);
    ListLast(joints, builtJoints);

    // A joint lists its links in the order they were made; decks were made first.
    for (int32_t j = 0; j < touched->Count(); ++j)
    {
        Ref<BridgeJoint::ConnectionList> connections = (*touched)[j]->connections;
        if (connections.IsNull() || connections->Count() < 2)
            continue;
        std::vector<int32_t> ranks(size_t(connections->Count()), -1);
        std::vector<int32_t> indices(ranks.size());
        for (int32_t i = 0; i < connections->Count(); ++i)
        {
            indices[size_t(i)] = i;
            Ref<JointConnection> connection = (*connections)[i];
            if (connection.IsNull())
                continue;
            if (auto found = rank.find(connection->link.Get()); found != rank.end())
                ranks[size_t(i)] = found->second;
        }
        std::stable_sort(indices.begin(), indices.end(),
                         [&ranks](int32_t a, int32_t b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
        Ref<BridgeJoint::ConnectionList> sorted = BridgeJoint::ConnectionList::New();
        for (int32_t index : indices)
            sorted->Add((*connections)[index]);
        connections->Clear();
        for (int32_t i = 0; i < sorted->Count(); ++i)
            connections->Add((*sorted)[i]);
    }
}

void BuildingController::TakeSnapshot()
{
    bridgeModel = BuildBridgeModel();
    undoSnapshot = undoHistory->Clone();
}

void BuildingController::RestoreSnapshot()
{
    if (!bridgeModel.IsNull())
    {
        LoadBridgeModel(bridgeModel);
        if (!undoSnapshot.IsNull())
            undoHistory = undoSnapshot->Clone();
    }
    bridgeIntact = true;
}

bool BuildingController::IsBridgeEmpty()
{
    return BuildBridgeModel()->parts->Count() == 0;
}

bool BuildingController::ContainsRecord(Ref<PartRecord> record)
{
    Ref<BridgeRecord::Parts> built = BuildBridgeModel()->parts;
    for (int32_t i = 0; i < built->Count(); ++i)
        if (PartRecordComparer::RecordsEqual((*built)[i], record))
            return true;
    return false;
}

bool BuildingController::IsOnBaseLine(Ref<PartRecord> record)
{
    return record->start->y == 0.0f && record->end->y == 0.0f;
}

} // namespace Game
