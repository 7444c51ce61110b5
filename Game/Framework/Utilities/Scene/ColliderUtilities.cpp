/*
 * Answers overlap, layer mask and platform questions from the engine's current state, keeping none
 * of its own. Overlaps picks a test by the exact classes of the pair; both tests get the sphere's
 * centre and radius from the same two helpers. Layer names become bits that FromNames ORs
 * together, and the platform questions look up the engine's platform number in fixed lists.
 */
#include "Game/Framework/Utilities/Scene/ColliderUtilities.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Vector3;

namespace
{
// Compares the runtime class itself, so a class derived from the box or sphere collider does not
// match. Null matches nothing, which is how a missing collider reaches the error in Overlaps.
bool IsExactly(const Ref<MirelEngine::Collider>& collider, SR::RuntimeClass* klass)
{
    return !collider.IsNull() && collider->GetRuntimeClass() == klass;
}
} // namespace

// --- ColliderOverlap ---

Vector3 ColliderOverlap::WorldCentre(Ref<MirelEngine::SphereCollider> sphere)
{
    return sphere->get_transform()->get_localToWorldMatrix().Matrix4x4MultiplyPoint(sphere->get_center());
}

float ColliderOverlap::ScaledRadius(Ref<MirelEngine::SphereCollider> sphere)
{
    // A sphere stays round under uneven scale, so the largest axis decides: radius 0.5 with scale
    // (1, -3, 2) gives 1.5.
    return sphere->get_radius() * Vector3Helpers::MaxAbsComponent(sphere->get_transform()->get_localScale());
}

bool ColliderOverlap::Overlaps(Ref<MirelEngine::Collider> a, Ref<MirelEngine::Collider> b)
{
    SR::RuntimeClass* box = MirelEngine::BoxCollider::StaticClass();
    SR::RuntimeClass* sphere = MirelEngine::SphereCollider::StaticClass();
    if (IsExactly(a, box) && IsExactly(b, sphere))
        return BoxSphere(SR::RefCast<MirelEngine::BoxCollider>(a), SR::RefCast<MirelEngine::SphereCollider>(b));
    // BoxSphere takes the box first, so the arguments change places here.
    if (IsExactly(a, sphere) && IsExactly(b, box))
        return BoxSphere(SR::RefCast<MirelEngine::BoxCollider>(b), SR::RefCast<MirelEngine::SphereCollider>(a));
    if (IsExactly(a, sphere) && IsExactly(b, sphere))
        return SphereSphere(SR::RefCast<MirelEngine::SphereCollider>(a), SR::RefCast<MirelEngine::SphereCollider>(b));
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kUnsupportedPairText)));
    return false;
}

bool ColliderOverlap::BoxSphere(Ref<MirelEngine::BoxCollider> box, Ref<MirelEngine::SphereCollider> sphere)
{
    const Vector3 centre = WorldCentre(sphere);
    const float radius = ScaledRadius(sphere);
    Ref<MirelEngine::Transform> boxTransform = box->get_transform();
    const Vector3 scale = boxTransform->get_localScale();
    // The inverse matrix lines the box up with the axes but also divides by its scale; multiplying
    // the scale back makes lengths comparable with the radius. Under an unscaled parent with scale
    // 2, a centre 3 units away along x becomes 1.5, then 3 again.
    const Vector3 p =
        MirelEngine::Vector3Scale(boxTransform->get_worldToLocalMatrix().Matrix4x4MultiplyPoint(centre), scale);
    const Vector3 size = MirelEngine::Vector3Scale(box->get_size(), scale);
    const Vector3 boxCentre = MirelEngine::Vector3Scale(box->get_center(), scale);
    const Vector3 min = boxCentre - size / 2.0f;
    const Vector3 max = boxCentre + size / 2.0f;
    const float point[3] = {p.x, p.y, p.z};
    const float low[3] = {min.x, min.y, min.z};
    const float high[3] = {max.x, max.y, max.z};
    // Sums the squared gaps between the centre and the nearest point of the box; an axis on which
    // the centre lies within the box adds nothing. With a box from -1 to 1 and the centre at (2,
    // 2, 0), the sum is 2: radius 1.5 overlaps (2.25), radius 1.2 does not (1.44), though each
    // single gap is below 1.2.
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < low[axis])
        {
            const float d = point[axis] - low[axis];
            // The gap is negative on this side, hence the negated radius. One gap longer than the
            // radius already rules out contact.
            if (d < -radius)
                return false;
            sum += d * d;
        }
        else if (point[axis] > high[axis])
        {
            const float d = point[axis] - high[axis];
            if (d > radius)
                return false;
            sum += d * d;
        }
    }
    return sum <= radius * radius;
}

bool ColliderOverlap::SphereSphere(Ref<MirelEngine::SphereCollider> a, Ref<MirelEngine::SphereCollider> b)
{
    return MirelEngine::Vector3Distance(WorldCentre(a), WorldCentre(b)) <= ScaledRadius(a) + ScaledRadius(b);
}

// --- LayerMaskHelpers ---

int32_t LayerMaskHelpers::FromName(Ref<System::String> name)
{
    const int32_t layer = MirelEngine::LayerMask::NameToLayer(name);
    if (layer < 0)
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
            System::String::Concat(Ref<System::String>(System::String::New(kNotALayerPrefix)), StringHelpers::Quote(name),
                                   Ref<System::String>(System::String::New(kNotALayerSuffix)))
                .Get()));
        return 0;
    }
    // Shifting an unsigned 1 keeps layer 31 well defined; its mask is negative as an int32_t.
    // Layer 8 gives 256.
    return static_cast<int32_t>(1u << static_cast<uint32_t>(layer));
}

int32_t LayerMaskHelpers::FromNames(Ref<NameArray> names)
{
    int32_t mask = 0;
    // An unknown name logs its error and adds no bit, so the remaining names still count; a
    // repeated name changes nothing.
    for (int32_t i = 0; i < names->GetLength(); ++i)
        mask |= FromName((*names)[i]);
    return mask;
}

// --- PlatformChecks ---

int32_t PlatformChecks::CurrentPlatform()
{
    return static_cast<int32_t>(MirelEngine::Application::get_platform());
}

bool PlatformChecks::IsOneOf(int32_t platform, std::initializer_list<int32_t> platforms)
{
    for (int32_t candidate : platforms)
    {
        if (platform == candidate)
            return true;
    }
    return false;
}

bool PlatformChecks::IsDesktopOrWebPlatform(int32_t platform)
{
    // Includes both numbers of IsEditorPlatform, so the editor also counts as desktop. A number in
    // neither this list nor the mobile one fails both tests, so one is not the negation of the
    // other.
    return IsOneOf(platform, {0, 1, 2, 3, 5, 7, 13, 17});
}

bool PlatformChecks::IsMobilePlatform(int32_t platform)
{
    return IsOneOf(platform, {8, 11, 21});
}

bool PlatformChecks::IsDesktopOrWeb()
{
    return IsDesktopOrWebPlatform(CurrentPlatform());
}

bool PlatformChecks::IsMobile()
{
    return IsMobilePlatform(CurrentPlatform());
}

bool PlatformChecks::IsEditor()
{
    return IsEditorPlatform(CurrentPlatform());
}

} // namespace Tarnwell
