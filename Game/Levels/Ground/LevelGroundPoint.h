#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The path a level designer lays out for a ground body: point objects somewhere under one
// LevelGroundBuilder, ordered by their index. Between two consecutive points the path runs
// straight, or, when the first is a curve, along a cubic Bezier curve whose inner control points
// are two handle objects hanging under the points. The builder collapses the points into plain
// records (GroundPointRecord) and expands them again; handles are recreated from their stored
// local offsets, so a collapse and an expand keep the curve shapes. Gizmo drawing is the editor's:
// the player asks for none, and its gizmo calls draw nothing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelGroundBuilder;

// The curve handles of one point, carried along into the point's record when the points are
// collapsed. The transforms are the live handle objects (none while collapsed); the local offsets
// are what a new handle is placed at.
class CurveHandles final : public System::Object
{
    MIREL_CLASS(CurveHandles, System::Object, "Game", "CurveHandles")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    static constexpr int32_t kDefaultSegments = 20;

    // The owning point's index when the record was made.
    MIREL_FIELD(int32_t, index) = 0;
    // The second control point of the segment that starts at the point.
    MIREL_FIELD(Ref<MirelEngine::Transform>, outHandle);
    // The third control point of the segment that ends at the point.
    MIREL_FIELD(Ref<MirelEngine::Transform>, inHandle);
    MIREL_FIELD(MirelEngine::Vector3, outLocal) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, inLocal) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    // Bezier samples per curved segment.
    MIREL_FIELD(int32_t, segments) = kDefaultSegments;

    // The samples a curve takes: segments is stored, and 0 or below would step by nothing or
    // backwards, so such a value counts as the default.
    int32_t SampleCount() const { return segments > 0 ? segments : kDefaultSegments; }
    // The handles' icons (editor only), and the stored offsets refreshed from the live handles.
    void DrawGizmos();
    // The live handles' local positions copied into the stored offsets.
    void RefreshOffsets();
};

// Put on every handle object: the owning record's index.
class CurveHandleMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CurveHandleMarker, MirelEngine::MonoBehaviour, "Game", "CurveHandleMarker")

    MIREL_FIELD(int32_t, index) = 0;
};

// One collapsed point, kept in its builder's collapsedPoints.
class GroundPointRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GroundPointRecord, System::Object, "Game", "GroundPointRecord")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    GroundPointRecord() = default;
    GroundPointRecord(int32_t pointIndex, Ref<System::String> pointName, MirelEngine::Vector3 pointLocalPosition,
                      bool pointIsCurve, Ref<CurveHandles> pointHandles)
        : index(pointIndex)
        , name(pointName)
        , localPosition(pointLocalPosition)
        , isCurve(pointIsCurve)
        , handles(pointHandles)
    {
    }

    MIREL_FIELD(int32_t, index) = 0;
    // The point object's name.
    MIREL_FIELD(Ref<System::String>, name);
    // Under the builder.
    MIREL_FIELD(MirelEngine::Vector3, localPosition) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(bool, isCurve) = false;
    // The point's own handles object, with its stored offsets.
    MIREL_FIELD(Ref<CurveHandles>, handles);
};

class LevelGroundPoint : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LevelGroundPoint, MirelEngine::MonoBehaviour, "Game", "LevelGroundPoint")

    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    // A new handle with no stored offset is placed here, relative to its point: up 5 and one unit
    // along the path's direction of travel (out) or against it (in).
    static MirelEngine::Vector3 DefaultOutOffset() { return MirelEngine::Vector3{1.0f, 5.0f, 0.0f}; }
    static MirelEngine::Vector3 DefaultInOffset() { return MirelEngine::Vector3{-1.0f, 5.0f, 0.0f}; }

    // The path is sorted by it, ascending.
    MIREL_FIELD(int32_t, index) = 0;
    // The segment from this point to the next one is a Bezier curve.
    MIREL_FIELD(bool, isCurve) = false;
    // Made on first use; kept by the point's record, never stored as an object of the point's own.
    MIREL_FIELD_F(Ref<CurveHandles>, handles, Mirel::ScriptRuntime::kFieldPrivate);
    // Refreshed by UpdateFirstLast.
    MIREL_FIELD(bool, isLast) = false;
    MIREL_FIELD(bool, isFirst) = false;

    // An unnamed empty object with a point of the index, under the parent.
    static Ref<MirelEngine::GameObject> CreatePoint(int32_t pointIndex, Ref<MirelEngine::Transform> parent);

    // The point's handles, made on first use with the point's index and the default samples.
    Ref<CurveHandles> Handles();
    void SetHandles(Ref<CurveHandles> value) { handles = value; }
    // A handle object under the point at the offset ((1, 5, 0) or (-1, 5, 0) for a zero offset),
    // unless the handle is alive already or the point is the last (out) or the first (in).
    void EnsureOutHandle(MirelEngine::Vector3 offset);
    void EnsureInHandle(MirelEngine::Vector3 offset);
    // A curve gets its out-handle; any other point its in-handle, when asked for.
    void EnsureHandles(bool alsoWhenNotCurve);
    // The live handle's object destroyed at once.
    void RemoveOutHandle();
    void RemoveInHandle();
    // The curve from this point to the next, sampled at t = s, 2s, ... 1 (s = 1 / the sample
    // count, accumulated in single precision); t = 0 is left out, so the last sample lies on the
    // next point.
    Ref<PositionArray> BezierSamples(MirelEngine::Vector3 nextPosition, MirelEngine::Vector3 nextInHandle);
    // isFirst and isLast from the builder's sorted points.
    void UpdateFirstLast();
    // From the parent upwards, the first transform that is the root or carries a builder.
    Ref<MirelEngine::Transform> FindBuilder();

    // Editor gizmos: the point's icon and its handles'; when selected, the stored handle offsets
    // follow the live handles.
    void OnDrawGizmos();
    void OnDrawGizmosSelected();

private:
    void EnsureHandle(Ref<MirelEngine::Transform>& handle, MirelEngine::Vector3& stored, MirelEngine::Vector3 offset,
                      MirelEngine::Vector3 defaultOffset, const char* prefix);
};

} // namespace Game
