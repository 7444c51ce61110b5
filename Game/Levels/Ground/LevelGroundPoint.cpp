/*
 * Keeps the editable form of a ground path: points, their lazily made handle records, and the
 * handle objects that bend the curves. The record outlives the handle objects, so its offsets are
 * the only source a removed handle is rebuilt from, and they are refreshed whenever gizmos are
 * drawn. UpdateFirstLast has to run before handles are ensured, because isFirst and isLast decide
 * which ends get none. BezierSamples then turns one curved segment into positions, reading the
 * out-handle live and taking the next point's values from its caller.
 */
#include "Game/Levels/Ground/LevelGroundPoint.h"

#include "Game/Levels/Ground/LevelGroundBuilder.h"
#include "Game/Levels/Ground/LevelGroundNames.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Gizmos.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}
} // namespace

// --- CurveHandles ---

void CurveHandles::RefreshOffsets()
{
    // A handle that is gone leaves its offset untouched, so the last known place survives for the
    // next EnsureHandles.
    if (IsAlive(outHandle))
        outLocal = outHandle->get_localPosition();
    if (IsAlive(inHandle))
        inLocal = inHandle->get_localPosition();
}

void CurveHandles::DrawGizmos()
{
    const std::string number = std::to_string(index);
    if (IsAlive(outHandle))
        ME::Gizmos::DrawIcon(outHandle->get_position(), Text(LevelGroundNames::kOutHandlePrefix + number), true);
    if (IsAlive(inHandle))
        ME::Gizmos::DrawIcon(inHandle->get_position(), Text(LevelGroundNames::kInHandlePrefix + number), true);
    RefreshOffsets();
}

// --- LevelGroundPoint ---

Ref<ME::GameObject> LevelGroundPoint::CreatePoint(int32_t pointIndex, Ref<ME::Transform> parent)
{
    Ref<ME::GameObject> object(SR::New<ME::GameObject>());
    Ref<LevelGroundPoint> point = object->AddComponent<LevelGroundPoint>();
    point->index = pointIndex;
    object->get_transform()->set_parent(parent);
    return object;
}

Ref<CurveHandles> LevelGroundPoint::Handles()
{
    // The index is copied only here; a later change of the point's index does not reach an
    // existing record. A record given through SetHandles keeps its own index and segments.
    if (handles.IsNull())
    {
        handles = SR::New<CurveHandles>();
        handles->index = index;
        handles->segments = CurveHandles::kDefaultSegments;
    }
    return handles;
}

void LevelGroundPoint::EnsureHandle(Ref<ME::Transform>& handle, ME::Vector3& stored, ME::Vector3 offset,
                                    ME::Vector3 defaultOffset, const char* prefix)
{
    Ref<ME::Transform> self = get_transform();
    Ref<ME::GameObject> object(
        SR::New<ME::GameObject>(Text(prefix + get_gameObject()->get_name()->ToUTF8())));
    Ref<ME::Transform> placed = object->get_transform();
    // Parenting comes before the local position is set, so the offset is measured from the point.
    placed->set_parent(self);
    Ref<CurveHandleMarker> marker = object->AddComponent<CurveHandleMarker>();
    // Taken from the record, not the point, since the two can differ after SetHandles.
    marker->index = Handles()->index;
    handle = placed;
    // The engine's vector equality: a stored offset that is zero within its tolerance is no offset.
    placed->set_localPosition(offset == ME::Vector3Zero() ? defaultOffset : offset);
    // The offset arrives by value while stored refers to the record's field, so callers may pass
    // that same field as the offset. After a default placement the record holds the default, for
    // example (1, 5, 0), instead of zero.
    stored = placed->get_localPosition();
}

void LevelGroundPoint::EnsureOutHandle(ME::Vector3 offset)
{
    Ref<CurveHandles> record = Handles();
    if (IsAlive(record->outHandle) || isLast)
        return;
    EnsureHandle(record->outHandle, record->outLocal, offset, DefaultOutOffset(), LevelGroundNames::kOutHandlePrefix);
}

void LevelGroundPoint::EnsureInHandle(ME::Vector3 offset)
{
    Ref<CurveHandles> record = Handles();
    if (IsAlive(record->inHandle) || isFirst)
        return;
    EnsureHandle(record->inHandle, record->inLocal, offset, DefaultInOffset(), LevelGroundNames::kInHandlePrefix);
}

void LevelGroundPoint::EnsureHandles(bool alsoWhenNotCurve)
{
    // A curve never gets its in-handle here, even with alsoWhenNotCurve set. Passing the stored
    // offset puts a removed handle back where it was last recorded.
    if (isCurve)
        EnsureOutHandle(Handles()->outLocal);
    else if (alsoWhenNotCurve)
        EnsureInHandle(Handles()->inLocal);
}

void LevelGroundPoint::RemoveOutHandle()
{
    Ref<CurveHandles> record = Handles();
    // Neither the reference nor outLocal is cleared; IsAlive is what tells later calls that the
    // handle is gone, and the offset stays for rebuilding it.
    if (IsAlive(record->outHandle))
        ME::Object::DestroyImmediate(Ref<ME::Object>(record->outHandle->get_gameObject().Get()), false);
}

void LevelGroundPoint::RemoveInHandle()
{
    Ref<CurveHandles> record = Handles();
    if (IsAlive(record->inHandle))
        ME::Object::DestroyImmediate(Ref<ME::Object>(record->inHandle->get_gameObject().Get()), false);
}

Ref<LevelGroundPoint::PositionArray> LevelGroundPoint::BezierSamples(ME::Vector3 nextPosition, ME::Vector3 nextInHandle)
{
    Ref<CurveHandles> record = Handles();
    const ME::Vector3 p0 = get_transform()->get_position();
    // A point without its out-handle raises the missing-object failure here.
    const ME::Vector3 p1 = record->outHandle->get_position();
    const ME::Vector3 p2 = nextInHandle;
    const ME::Vector3 p3 = nextPosition;
    // With 2 samples the step is 0.5: the first sample weighs the four control points 0.125,
    // 0.375, 0.375 and 0.125, the second, at t = 1, is the next point alone.
    const int32_t count = record->SampleCount();
    const float step = 1.0f / static_cast<float>(count);
    Ref<PositionArray> samples(PositionArray::New(count));
    float t = step;
    for (int32_t i = 0; i < count; ++i)
    {
        const float u = 1.0f - t;
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float c = 3.0f * u * t * t;
        const float d = t * t * t;
        (*samples)[i] = ME::Vector3{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                                    a * p0.z + b * p1.z + c * p2.z + d * p3.z};
        t += step;
    }
    return samples;
}

Ref<ME::Transform> LevelGroundPoint::FindBuilder()
{
    Ref<ME::Transform> at = get_transform()->get_parent();
    if (at.IsNull())
        return get_transform();
    while (true)
    {
        Ref<ME::Transform> parent = at->get_parent();
        // The nearest builder wins. The root is returned even without a builder, so callers must
        // check the component themselves.
        if (parent.IsNull() || !at->GetComponent<LevelGroundBuilder>().IsNull())
            return at;
        at = parent;
    }
}

void LevelGroundPoint::UpdateFirstLast()
{
    // A point outside any builder raises the missing-object failure here.
    Ref<LevelGroundBuilder> builder = FindBuilder()->GetComponent<LevelGroundBuilder>();
    Ref<GroundPointObjectList> points = builder->GetPoints();
    Ref<ME::GameObject> self = get_gameObject();
    // Compared by object identity, not by index, so duplicate indices do no harm. A lone point is
    // both first and last and gets no handles; an empty list clears both flags.
    isFirst = points->Count() > 0 && (*points)[0].Get() == self.Get();
    isLast = points->Count() > 0 && (*points)[points->Count() - 1].Get() == self.Get();
}

void LevelGroundPoint::OnDrawGizmos()
{
    ME::Gizmos::DrawIcon(get_transform()->get_position(), get_gameObject()->get_name(), true);
    // Tests the field instead of calling Handles(), so drawing never creates a record.
    if (!handles.IsNull())
        handles->DrawGizmos();
}

void LevelGroundPoint::OnDrawGizmosSelected()
{
    ME::Gizmos::DrawIcon(get_transform()->get_position(), get_gameObject()->get_name(), true);
    if (!handles.IsNull())
        handles->RefreshOffsets();
}

} // namespace Game
