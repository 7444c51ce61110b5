/*
 * Turns a list of source objects into cached mesh data and an ordered placement sequence for the
 * layers that derive from it. PrepareSequence runs the chain: seed the random generator, read the
 * meshes, sort the records by rule, pick entries until a length is filled, then size the output
 * arrays. The source list, the rule lists and the sequence refer to the same records, so the use
 * count written while picking is the one read while sizing. StartSequenceBuild comes after a
 * preparation and before LayOutSequence, which appends at the write positions it resets.
 */
#include "Kits/Splines/Clones/RuleBasedCloneLayer.h"

#include "Kits/Splines/LoftLayerCopy.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSmallestTangentStep = 0.1f;

// An axis other than 0 or 1 reads z, as in LayOutSequence, so picking and laying out measure the
// same component.
float Along(const ME::Vector3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

RuleBasedCloneLayer::RuleBasedCloneLayer()
{
    sourceObjects = SourceList::New();
    sequence = SourceList::New();
    startSources = SourceList::New();
    randomSources = SourceList::New();
    periodicSources = SourceList::New();
    positionSources = SourceList::New();
    endSources = SourceList::New();
    materials = CloneMaterialList::New();
    twistCurve = FlatCurve(0.0f);
}

// Counts gathered materials, while GetSubMeshTriangles counts sub-mesh records: the two numberings
// agree while each source has as many materials as sub-meshes.
int32_t RuleBasedCloneLayer::GetSubMeshCount()
{
    return materials->Count();
}

Ref<ME::Material> RuleBasedCloneLayer::GetSubMeshMaterial(int32_t subMesh)
{
    return (*materials)[subMesh];
}

Ref<LoftLayerBase::IndexArray> RuleBasedCloneLayer::GetSubMeshTriangles(int32_t subMesh)
{
    // With sources of 2 and 3 sub-meshes, index 3 passes the first source, becomes 1 and gives the
    // second sub-mesh of the second source.
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
    {
        const CloneSource& record = *(*sourceObjects)[k];
        const int32_t count = record.subMeshes->Count();
        if (subMesh < count)
            return (*record.subMeshes)[subMesh]->outputTriangles;
        subMesh -= count;
    }
    return nullptr;
}

Ref<ME::Component> RuleBasedCloneLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    CopyLayerTo(*this, target);
    return nullptr;
}

// PrepareSequence totals the entries that pass this test and LayOutSequence writes them; if the
// two used different tests, the array sizes would not match the vertices written.
bool RuleBasedCloneLayer::HasMesh(const CloneSource& record)
{
    return !record.vertices.IsNull() && !record.uvs.IsNull() && !record.triangles.IsNull();
}

void RuleBasedCloneLayer::GatherSources()
{
    materialCount = 0;
    materials->Clear();
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
    {
        CloneSource& record = *(*sourceObjects)[k];
        record.subMeshes->Clear();
        // A record that lost its mesh keeps none of the old one.
        record.vertices = nullptr;
        record.uvs = nullptr;
        record.triangles = nullptr;
        if (!Alive(Ref<ME::Object>(record.source.Get())))
            continue;
        Ref<ME::MeshFilter> filter = record.source->GetComponent<ME::MeshFilter>();
        if (!Alive(Ref<ME::Object>(filter.Get())))
            continue;
        Ref<ME::Mesh> mesh = filter->get_sharedMesh();
        if (!Alive(Ref<ME::Object>(mesh.Get())))
            continue;
        record.bounds = mesh->get_bounds();
        record.vertices = mesh->get_vertices();
        record.uvs = mesh->get_uv();
        record.triangles = mesh->get_triangles();
        Ref<ME::Renderer> renderer = record.source->GetComponent<ME::Renderer>();
        record.materials = renderer->get_sharedMaterials();
        // Without a material array the vertices stay cached but no sub-mesh records are made: the
        // source still takes up its length when laid out and adds no sub-mesh triangles.
        if (record.materials.IsNull())
            continue;
        materialCount += record.materials->GetLength();
        for (const Ref<ME::Material>& m : *record.materials)
            materials->Add(m);
        record.triangleCount = 0;
        for (int32_t j = 0; j < mesh->get_subMeshCount(); ++j)
        {
            Ref<CloneSubMesh> sub(SR::New<CloneSubMesh>());
            sub->sourceTriangles = mesh->GetTriangles(j);
            record.triangleCount += sub->sourceTriangles->GetLength();
            record.subMeshes->Add(sub);
        }
    }
}

void RuleBasedCloneLayer::SortSources()
{
    for (const Ref<SourceList>& list : {startSources, endSources, randomSources, periodicSources, positionSources})
        list->Clear();
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
    {
        const Ref<CloneSource>& record = (*sourceObjects)[k];
        if (!record->enabled || !Alive(Ref<ME::Object>(record->source.Get())))
            continue;
        switch (record->rule)
        {
        case kRuleStart: startSources->Add(record); break;
        case kRuleEnd: endSources->Add(record); break;
        case kRuleWeightedRandom: randomSources->Add(record); break;
        case kRulePeriodic: periodicSources->Add(record); break;
        case kRuleAtPosition: positionSources->Add(record); break;
        default: break;
        }
    }
    // Running sums let one random number choose a record in a single scan: weights 1, 3 and 2
    // become 1, 4 and 6.
    float sum = 0.0f;
    for (int32_t k = 0; k < randomSources->Count(); ++k)
    {
        sum += (*randomSources)[k]->weight;
        (*randomSources)[k]->cumulativeWeight = sum;
    }
}

void RuleBasedCloneLayer::BuildSequence(float length)
{
    sequence->Clear();
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
        (*sourceObjects)[k]->useCount = 0;
    const auto append = [this](const Ref<CloneSource>& record) {
        sequence->Add(record);
        record->useCount += 1;
    };
    if (Ref<CloneSource> first = FirstStartSource(); !first.IsNull())
        append(first);
    float sum = 0.0f;
    int32_t j = 0;
    int32_t allowance = kZeroStepAllowance;
    // A size of 2 with gaps of 0.25 on both sides and scale 1 gives a step of 3, so a length of 10
    // takes picks at 0, 3, 6 and 9 and the last one overshoots. The start and end sources do not
    // count toward the sum.
    while (sum < length)
    {
        Ref<CloneSource> pick = PickAtPosition(sum);
        if (pick.IsNull())
            pick = PickPeriodic(j);
        if (pick.IsNull())
            pick = PickWeightedRandom();
        // No rule applies at this step, which ends the filling early: a lone periodic source of
        // period 2 is picked at count 0 and the loop stops at count 1.
        if (pick.IsNull())
            break;
        append(pick);
        const float size = Along(pick->bounds.BoundsGetSize(), axis);
        const float step = globalScale * ((pick->gapBefore + pick->gapAfter) * size + size) *
                           (Along(scale, axis) + Along(pick->scaleOffset, axis));
        // A zero step does not move the sum, so without this limit the loop could run forever. The
        // pick that exceeds the allowance is already in the sequence, and the end source is still
        // added.
        if (step == 0.0f && --allowance < 0)
        {
            ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kZeroSizeMessage)));
            break;
        }
        // A negative scale gives a negative step; its absolute value keeps the sum growing toward
        // the length.
        sum += std::fabs(step);
        j += 1;
    }
    if (Ref<CloneSource> last = FirstEndSource(); !last.IsNull())
        append(last);
}

Ref<CloneSource> RuleBasedCloneLayer::FirstStartSource()
{
    return startSources->Count() == 0 ? Ref<CloneSource>() : (*startSources)[0];
}

Ref<CloneSource> RuleBasedCloneLayer::FirstEndSource()
{
    return endSources->Count() == 0 ? Ref<CloneSource>() : (*endSources)[0];
}

// Gives at most one record per call, the first due in list order; another one due at the same
// distance waits for the next step. The position is compared directly with the summed distance,
// and a distance still short of it clears the mark.
Ref<CloneSource> RuleBasedCloneLayer::PickAtPosition(float distance)
{
    for (int32_t k = 0; k < positionSources->Count(); ++k)
    {
        const Ref<CloneSource>& record = (*positionSources)[k];
        if (record->position > distance)
            record->placed = false;
        if (distance > record->position && !record->placed)
        {
            record->placed = true;
            return record;
        }
    }
    return nullptr;
}

// The longest matching period wins and a tie keeps the earlier record: with periods 2 and 3, count
// 4 gives 2 and count 6 gives 3. Zero is skipped before the remainder, which would divide by it. A
// period of 1 matches at each count, so the weighted draw is then not reached.
Ref<CloneSource> RuleBasedCloneLayer::PickPeriodic(int32_t count)
{
    Ref<CloneSource> best;
    int32_t bestPeriod = 0;
    for (int32_t k = 0; k < periodicSources->Count(); ++k)
    {
        const Ref<CloneSource>& record = (*periodicSources)[k];
        const int32_t period = record->period;
        if (period == 0 || (period != -1 && count % period != 0))
            continue;
        if (period > bestPeriod)
        {
            best = record;
            bestPeriod = period;
        }
    }
    return best;
}

Ref<CloneSource> RuleBasedCloneLayer::PickWeightedRandom()
{
    const int32_t count = randomSources->Count();
    if (count == 0)
        return nullptr;
    if (count == 1)
        return (*randomSources)[0];
    // With weights 1 and 3 the sums are 1 and 4; a random value of 0.5 gives 2, which is not below
    // 1 but is below 4, so the second record is picked.
    const float r = ME::Random::get_value() * (*randomSources)[count - 1]->cumulativeWeight;
    for (int32_t k = 0; k < count; ++k)
        if (r < (*randomSources)[k]->cumulativeWeight)
            return (*randomSources)[k];
    // Reached when no sum exceeds r, as when the weights are all 0.
    return (*randomSources)[count - 1];
}

void RuleBasedCloneLayer::PrepareSequence(float pathLength)
{
    // Seeding at each preparation repeats the same picks for the same sources and length, so a
    // rebuild does not reshuffle the copies.
    ME::Random::set_seed(randomSeed);
    GatherSources();
    SortSources();
    // Needs the bounds from GatherSources and the lists from SortSources. A fraction of 0.5 on a
    // path of 40 fills 20; a fraction of 0 leaves just the start and end sources.
    BuildSequence(lengthFraction * pathLength);
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
    {
        const CloneSource& record = *(*sourceObjects)[k];
        for (int32_t r = 0; r < record.subMeshes->Count(); ++r)
        {
            CloneSubMesh& sub = *(*record.subMeshes)[r];
            // A source used 3 times with 36 indices gets 108 slots; an unused one gets an empty
            // array.
            sub.outputTriangles = IndexArray::New(record.useCount * sub.sourceTriangles->GetLength());
        }
    }
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    for (int32_t k = 0; k < sequence->Count(); ++k)
    {
        const CloneSource& e = *(*sequence)[k];
        if (!HasMesh(e))
            continue;
        vertexTotal += e.vertices->GetLength();
        indexTotal += e.triangles->GetLength();
    }
    Fit(verts, vertexTotal);
    Fit(uvs, vertexTotal);
    Fit(tris, indexTotal);
}

void RuleBasedCloneLayer::StartSequenceBuild()
{
    // The raised value is stored in the field. Deform samples the path a little ahead by this
    // step, and a step of 0 would give no direction.
    tangentStep = std::max(tangentStep, kSmallestTangentStep);
    sourceMatrix = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Rotate(sourceMatrix, sourceRotation.x * kDegreesToRadians, sourceRotation.y * kDegreesToRadians,
                          sourceRotation.z * kDegreesToRadians);
    // LayOutSequence advances these positions, so a second build on the same arrays would write
    // past their end without the reset.
    for (int32_t k = 0; k < sourceObjects->Count(); ++k)
    {
        const CloneSource& record = *(*sourceObjects)[k];
        for (int32_t r = 0; r < record.subMeshes->Count(); ++r)
            (*record.subMeshes)[r]->writePosition = 0;
    }
}

} // namespace Kits::Splines
