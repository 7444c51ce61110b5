#pragma once

#include "Kits/Splines/Clones/CloneRecords.h"
#include "Kits/Splines/LoftLayerBase.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The base of the rule-based clone layers: a list of source objects, each with a placement rule
// (start, end, weighted random, periodic, at a position), whose meshes and materials it gathers and
// from which it builds a placement sequence that fills a length: the first start source, picks by
// rule until the length is reached, the first end source. Its subclasses lay the sequence out
// along a path; the loft gets one sub-mesh per material of every gathered source. Main thread:
// the weighted pick draws from the engine's random generator.
namespace Kits::Splines
{

class RuleBasedCloneLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RuleBasedCloneLayer, LoftLayerBase, "Kits.Splines", "RuleBasedCloneLayer")
    using SourceList = System::Collections::Generic::List<Ref<CloneSource>>;
    using Curve = Ref<MirelEngine::AnimationCurve>;
    // Zero-size picks tolerated in a row before the sequence stops.
    static constexpr int32_t kZeroStepAllowance = 20;
    static constexpr const char* kZeroSizeMessage =
        "Rule-based clone layer: a source object of zero size along the axis stops the sequence";

    RuleBasedCloneLayer();

    MIREL_FIELD(Ref<SourceList>, sourceObjects);
    MIREL_FIELD(Ref<SourceList>, sequence);
    MIREL_FIELD(Ref<SourceList>, startSources);
    MIREL_FIELD(Ref<SourceList>, randomSources);
    MIREL_FIELD(Ref<SourceList>, periodicSources);
    MIREL_FIELD(Ref<SourceList>, positionSources);
    MIREL_FIELD(Ref<SourceList>, endSources);
    MIREL_FIELD(int32_t, randomSeed) = 0;
    MIREL_FIELD(float, globalScale) = 1.0f;
    // The source bounds axis laid along the path: 0 x, 1 y, 2 z.
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, alphaStart) = 0.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(float, lengthFraction) = 0.0f;
    MIREL_FIELD(float, tangentStep) = 0.1f;
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(Ref<CloneMaterialList>, materials);
    MIREL_FIELD(int32_t, materialCount) = 0;
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(MirelEngine::Vector3, sourceRotation){};
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(int32_t, curveIndex) = 0;
    // Working state the subclasses fill at a build.
    MIREL_FIELD_F(float, invLength, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(MirelEngine::Matrix4x4, sourceMatrix, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Matrix4x4, pathToLayer, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, roll, Mirel::ScriptRuntime::kFieldPrivate){};

    int32_t GetSubMeshCount() override;
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    // Sub-mesh i counted over the records' sub-meshes in order; null past the last one.
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;

    // Meshes and materials of every record with a mesh, enabled or not. A record without one keeps
    // no mesh data, so that it adds nothing when the sequence picks it.
    void GatherSources();
    // The enabled records with a source into the rule lists; running weights of the random ones.
    void SortSources();
    // The placement sequence for a length along the path.
    void BuildSequence(float length);
    Ref<CloneSource> FirstStartSource();
    Ref<CloneSource> FirstEndSource();
    Ref<CloneSource> PickAtPosition(float distance);
    Ref<CloneSource> PickPeriodic(int32_t count);
    Ref<CloneSource> PickWeightedRandom();

protected:
    // Steps 2 to 7 of a subclass's preparation for a path of `pathLength`.
    void PrepareSequence(float pathLength);
    // The source rotation and write positions of a build, the tangent step raised.
    void StartSequenceBuild();
    // Every entry of the sequence deformed one after another; entries without mesh data add nothing.
    template <class Deform>
    int32_t LayOutSequence(int32_t vertexBase, Deform&& deform);
    static bool HasMesh(const CloneSource& record);
};

template <class Deform>
int32_t RuleBasedCloneLayer::LayOutSequence(int32_t vertexBase, Deform&& deform)
{
    float h = 0.0f;
    int32_t n = 0;
    for (int32_t k = 0; k < sequence->Count(); ++k)
    {
        CloneSource& e = *(*sequence)[k];
        if (!HasMesh(e))
            continue;
        const MirelEngine::Vector3 s = (scale + e.scaleOffset) * globalScale;
        const MirelEngine::Vector3 o = MirelEngine::Vector3Scale(offset + e.offset, s);
        const MirelEngine::Vector3 size = e.bounds.BoundsGetSize();
        const MirelEngine::Vector3 lo = e.bounds.BoundsGetMin();
        const MirelEngine::Vector3 hi = e.bounds.BoundsGetMax();
        const auto along = [this](const MirelEngine::Vector3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        const float d = h - along(lo) + e.gapBefore * along(size);
        PointArray& source = *e.vertices;
        UVArray& sourceUVs = *e.uvs;
        const int32_t count = source.GetLength();
        for (int32_t l = 0; l < count; ++l)
        {
            (*verts)[n + l] = deform(source[l], s, o, d);
            (*uvs)[n + l] = sourceUVs[l];
        }
        for (int32_t r = 0; r < e.subMeshes->Count(); ++r)
        {
            CloneSubMesh& record = *(*e.subMeshes)[r];
            for (int32_t index : *record.sourceTriangles)
                (*record.outputTriangles)[record.writePosition++] = vertexBase + n + index;
        }
        n += count;
        h = d + along(hi) + e.gapAfter * along(size);
    }
    return n;
}

} // namespace Kits::Splines
