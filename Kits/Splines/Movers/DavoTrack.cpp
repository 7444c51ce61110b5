/*
 * Lays copies of a link object along a spline, runs carriages along one and turns wheels in step
 * with a track. DavoTrack's frame callbacks advance `start` and go through UpdateCheck, which lets
 * PlaceLinks run when `start` changed or a rebuild was asked for; PlaceLinks calls BuildLinks when
 * the number of links no longer fits. DavoTrain places its carriages afresh each frame from one
 * distance. DavoTrackWheel derives its angle from the track's `start`, so it keeps no travel of
 * its own and cannot drift from the links.
 */
#include "Kits/Splines/Movers/DavoTrack.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Random.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kPi = 3.1415927f;

Ref<ME::Mesh> SharedMesh(const Ref<ME::GameObject>& source)
{
    Ref<ME::MeshFilter> filter = source->GetComponent<ME::MeshFilter>();
    // A source without a live filter gives an empty mesh reference, so callers need not test for
    // the filter.
    return Alive(Ref<ME::Object>(filter.Get())) ? filter->get_sharedMesh() : Ref<ME::Mesh>();
}

ME::Vector3 WorldPoint(const Ref<SplineShape>& shape, int32_t curve, float alpha)
{
    return shape->get_transform()->TransformPoint(shape->SampleCurve(curve, true, alpha));
}
} // namespace

void DavoTrack::Rebuild()
{
    // The flag already forces the pass, even if `start` happens to be -1. The call ignores
    // `visible`, and the link objects themselves are recreated or refreshed only if their number
    // changed or none were built yet.
    lastStart = -1.0f;
    rebuild = true;
    UpdateCheck();
}

void DavoTrack::Update()
{
    // Advances even while the track is hidden, so it shows up at the right place once visible
    // again.
    if (animate)
        start += speed * ME::Time::get_deltaTime();
    // This test and the one in LateUpdate differ in `lateUpdate` alone, so at most one of them
    // does the work in a frame.
    if ((visible || alwaysUpdate) && !lateUpdate)
        UpdateCheck();
}

void DavoTrack::LateUpdate()
{
    if ((visible || alwaysUpdate) && lateUpdate)
        UpdateCheck();
}

void DavoTrack::UpdateCheck()
{
    // Returns before the flag is cleared, so a rebuild requested while the shape or link object is
    // missing stays pending until both exist.
    if (!Alive(Ref<ME::Object>(shape.Get())) || !Alive(Ref<ME::Object>(linkObj.Get())))
        return;
    // Other fields are not watched: a new linkScale or pivot on a standing track shows after
    // Rebuild or the next change of `start`.
    if (!rebuild && start == lastStart)
        return;
    rebuild = false;
    lastStart = start;
    PlaceLinks(shape);
}

int32_t DavoTrack::CountLinks(const Ref<SplineShape>& source) const
{
    const float count = source->Curve(curve)->length / Span();
    // The negated comparisons also catch NaN, which fails both tests, and infinity, which fails
    // the second. That keeps the cast below within int32_t's range. The result is cut, not
    // rounded: 10.7 spans make 10 links, and -1 marks a refusal.
    if (!(count >= 0.0f) || !(count <= float(kMaxLinks)))
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kNoSpan)));
        return -1;
    }
    return int32_t(count);
}

// Makes the children of this transform match the link count: surplus ones go, existing ones are
// reused and missing ones are created. The k-th child becomes link k whatever it was before, so
// unrelated objects should not be parented here.
void DavoTrack::BuildLinks(const Ref<SplineShape>& source)
{
    if (linkObj.IsNull())
        return;
    const int32_t count = CountLinks(source);
    if (count < 0)
        return;
    linkCount = count;
    const Ref<ME::Transform> parent = get_transform();
    const bool immediate = ME::Application::get_isEditor() && !ME::Application::get_isPlaying();
    // Goes from the last child down because an immediate destroy shortens the child list and would
    // shift the indices still to be visited.
    for (int32_t k = parent->get_childCount() - 1; k >= linkCount; --k)
    {
        Ref<ME::Object> child(parent->GetChild(k)->get_gameObject().Get());
        if (immediate)
            ME::Object::DestroyImmediate(child, false);
        else
            ME::Object::Destroy(child, 0.0f);
    }
    links = TransformArray::New(linkCount);
    const Ref<ME::Mesh> sourceMesh = SharedMesh(linkObj);
    Ref<ME::Renderer> sourceRenderer = linkObj->GetComponent<ME::Renderer>();
    const bool hasRenderer = Alive(Ref<ME::Object>(sourceRenderer.Get()));
    // A delayed Destroy can leave surplus children in the count for now. Going from 10 links to 7
    // may still report 10 children, and the minimum keeps the writes inside the new array of 7.
    const int32_t children = std::min(parent->get_childCount(), linkCount);
    for (int32_t k = 0; k < children; ++k)
    {
        (*links)[k] = parent->GetChild(k);
        (*links)[k]->get_gameObject()->SetActive(true);
    }
    for (int32_t k = children; k < linkCount; ++k)
    {
        Ref<ME::GameObject> link(SR::New<ME::GameObject>(System::String::New(kLinkName)));
        Ref<ME::MeshRenderer> renderer = link->AddComponent<ME::MeshRenderer>();
        link->AddComponent<ME::MeshFilter>()->set_sharedMesh(sourceMesh);
        if (hasRenderer)
            renderer->set_sharedMaterial(sourceRenderer->get_sharedMaterial());
        link->get_transform()->set_parent(parent);
        (*links)[k] = link->get_transform();
    }
    // Covers reused and new links alike, so old children take over the present mesh of linkObj.
    // New links were given a single material above and receive the full set here.
    for (int32_t k = 0; k < linkCount; ++k)
    {
        Ref<ME::MeshFilter> filter = (*links)[k]->GetComponent<ME::MeshFilter>();
        if (Alive(Ref<ME::Object>(filter.Get())))
            filter->set_sharedMesh(sourceMesh);
        Ref<ME::Renderer> renderer = (*links)[k]->GetComponent<ME::Renderer>();
        if (hasRenderer && Alive(Ref<ME::Object>(renderer.Get())))
            renderer->set_sharedMaterials(sourceRenderer->get_sharedMaterials());
    }
}

void DavoTrack::PlaceLinks(const Ref<SplineShape>& source)
{
    // The limit is written back to the field, so a scale of 0 set from outside reads 0.1
    // afterwards.
    if (scale < 0.1f)
        scale = 0.1f;
    const int32_t count = CountLinks(source);
    if (count < 0)
        return;
    if (count != linkCount || links.IsNull())
        BuildLinks(source);
    // BuildLinks returns early without a link object or a valid count, so the array may still be
    // missing here.
    if (links.IsNull())
        return;
    const ME::Quaternion r0 = ME::QuaternionEuler(linkRotate.x, linkRotate.y, linkRotate.z);
    // The pivot is scaled uniformly by linkScale.x, not per axis: pivot (0,0,1) with linkScale.x 2
    // and scale 0.5 stays (0,0,1).
    const ME::Vector3 pivot = linkPivot * (linkScale.x * scale);
    const ME::Matrix4x4 p = ME::Matrix4x4::TRS(pivot, r0, ME::Vector3{1, 1, 1});
    // Seeding before each placement repeats the same random turns. Without it the links of a
    // moving track would jump to new angles whenever `start` changes.
    ME::Random::set_seed(seed);
    const float s0 = start * 0.01f;
    ME::Vector3 acc{};
    for (int32_t i = 0; i < linkCount; ++i)
    {
        // `start` is a percentage. At 25 with 4 links, link 0 spans 0.25 to 0.5 and link 3 spans
        // 1.0 to 1.25, so values past 1 are left for SampleCurve to resolve.
        const float a = s0 + float(i) / float(linkCount);
        const float b = s0 + float(i + 1) / float(linkCount);
        ME::Vector3 position{};
        const ME::Quaternion look = GetLinkFrame(position, source, b, a);
        const ME::Quaternion rotation = look * r0 * ME::QuaternionEuler(acc.x, acc.y, acc.z);
        const Ref<ME::Transform> link = (*links)[i];
        // A destroyed link is passed over, but the turn below still advances, so the remaining
        // links keep their angles.
        if (Alive(Ref<ME::Object>(link.Get())))
        {
            const ME::Matrix4x4 m = ME::Matrix4x4::TRS(position, look, ME::Vector3{1, 1, 1}) * p;
            // Just the translation is read from the matrix, which is position plus the pivot
            // turned by `look`. The rotation is set from the quaternion, which also carries the
            // accumulated turn.
            link->set_localPosition(ME::Vector3{m.m03, m.m13, m.m23});
            link->set_localRotation(rotation);
            link->set_localScale(linkScale * scale);
        }
        if (randomRotate)
        {
            const float m = SplineMeshUtility::MaxAbsComponent(rotateStep.x, rotateStep.y, rotateStep.z);
            // Picks a whole number of steps. With a largest component of 90 there are 4 steps to a
            // turn, so a random value of 0.6 gives trunc(2.4) = 2 and a turn of 180. It replaces
            // `acc`, while the other branch adds up: 0, 90, 180 and so on. Either way the first
            // link has no extra turn.
            const float k = std::trunc(ME::Random::get_value() * std::trunc(360.0f / m));
            acc = rotateStep * k;
        }
        else
            acc = acc + rotateStep;
    }
}

// Note the argument order, with the next alpha before the current one. The position is in the
// shape's space and PlaceLinks stores it as a local position, so the links lie on the spline when
// this object's transform matches the shape's.
ME::Quaternion DavoTrack::GetLinkFrame(ME::Vector3& position, const Ref<SplineShape>& source, float nextAlpha,
                                       float alpha) const
{
    position = source->SampleCurve(curve, source->byLength, alpha);
    const ME::Vector3 next = source->SampleCurve(curve, source->byLength, nextAlpha);
    return ME::QuaternionLookRotationUp(next - position, up);
}

DavoTrain::DavoTrain()
{
    carriages = CarriageList::New();
}

void DavoTrain::Update()
{
    distance += speed * ME::Time::get_deltaTime();
    PlaceCarriages();
}

void DavoTrain::PlaceCarriages()
{
    if (!Alive(Ref<ME::Object>(shape.Get())))
        return;
    const float length = shape->Curve(curve)->length;
    // Every alpha is a distance over the length: a track without length has no places.
    if (!(length > 0.0f))
        return;
    // A working copy: the loop counts it down per carriage while the field keeps the position of
    // the train's head.
    float d = distance;
    const Ref<ME::Transform> at = shape->get_transform();
    // The twist is an output the sampler asks for and is not used; carriages take only the point.
    auto twisted = [&](float alpha) {
        float twist = 0.0f;
        return at->TransformPoint(shape->SampleCurveTwist(curve, true, twist, alpha));
    };
    for (int32_t i = 0; i < carriages->Count(); ++i)
    {
        DavoCarriage& c = *(*carriages)[i];
        const float front = d / length;
        c.frontPoint = twisted(front);
        // The rear of one carriage is the front of the next. From distance 30 with lengths of 10,
        // the first spans 30 to 20 and the second 20 to 10.
        const float rear = (d - c.carriageLength) / length;
        c.rearPoint = twisted(rear);
        // The midpoint of the straight line between both ends, so in a bend the body cuts the
        // corner instead of sitting on the curve.
        c.bodyPoint = (c.frontPoint + c.rearPoint) * 0.5f;
        const bool bodyAlive = Alive(Ref<ME::Object>(c.body.Get()));
        if (bodyAlive)
        {
            const Ref<ME::Transform> body = c.body->get_transform();
            body->set_position(c.bodyPoint + c.bodyOffset);
            body->set_rotation(ME::QuaternionLookRotationUp(c.frontPoint - c.rearPoint, ME::Vector3{0, 1, 0}) *
                               ME::QuaternionEuler(c.bodyRotate.x, c.bodyRotate.y, c.bodyRotate.z));
        }
        // Position comes from the body and heading from the path, so wheels stay attached while
        // steering into the bend. The body must be placed first, because its matrix is read here.
        // `point` records the path point, which can differ from where the wheels stand.
        auto bogie = [&](const Ref<ME::GameObject>& wheels, ME::Vector3 offset, float alpha, ME::Vector3 turn,
                         ME::Vector3& point) {
            const Ref<ME::Transform> t = wheels->get_transform();
            t->set_position(c.body->get_transform()->get_localToWorldMatrix().Matrix4x4MultiplyPoint(offset));
            point = twisted(alpha);
            const ME::Vector3 q = WorldPoint(shape, curve, alpha + 0.0001f);
            t->set_rotation(ME::QuaternionLookRotation(q - point) * ME::QuaternionEuler(turn.x, turn.y, turn.z));
        };
        // Bogies sit inward from the ends. On a track of 100 with the front at 50, a carriage of
        // 10 and a bogieOffset of 2, the front one samples 0.48 and the rear one 0.42.
        if (bodyAlive && Alive(Ref<ME::Object>(c.frontBogie.Get())))
            bogie(c.frontBogie, c.frontBogieOffset, front - c.bogieOffset / length, c.frontBogieRotate, c.frontBogiePoint);
        if (bodyAlive && Alive(Ref<ME::Object>(c.rearBogie.Get())))
            bogie(c.rearBogie, c.rearBogieOffset, rear + c.bogieOffset / length, c.rearBogieRotate, c.rearBogiePoint);
        d -= c.carriageLength;
    }
}

void DavoTrackWheel::Start()
{
    // Kept as the resting pose. Update starts from it each time, so rounding errors do not pile up
    // in the rotation.
    baseRotation = get_transform()->get_localRotation().QuaternionGetEulerAngles();
}

void DavoTrackWheel::Update()
{
    if (!Alive(Ref<ME::Object>(track.Get())) || !Alive(Ref<ME::Object>(track->shape.Get())))
        return;
    const float travelled = track->shape->Curve(track->curve)->length * track->start * 0.01f;
    // Turns made are the distance over the circumference, and 2 * pi * 57.29578 makes that
    // degrees. With radius 0.5, a travel of 1.5708 is half a turn, or 180 degrees.
    float angle = travelled / (radius * 2.0f * kPi) * kPi * 2.0f * 57.29578f;
    // Using floor brings negative angles into 0..360 as well: -90 becomes 270.
    angle = angle - std::floor(angle / 360.0f) * 360.0f;
    ME::Vector3 e = baseRotation;
    // Selects the Euler component to turn. An axis other than 0, 1 or 2 raises the index error
    // below and leaves the rotation untouched.
    float* component = axis == 0 ? &e.x : axis == 1 ? &e.y : axis == 2 ? &e.z : nullptr;
    if (component == nullptr)
        SR::ThrowIndexOutOfRange();
    *component += angle + angleOffset;
    get_transform()->set_localRotation(ME::QuaternionEuler(e.x, e.y, e.z));
}

} // namespace Kits::Splines
