/*
 * Applies the entries that match a device class to the object, in a fixed order that decides which
 * setting wins. The allowed list comes first and can end the work by destroying the object. Scales
 * and positions by class are then overwritten by those by aspect, and the screen anchors run after
 * both because they start from the position just set. Each list except the anchors and the allowed
 * classes goes through one search that takes the first match.
 */
#include "Game/UI/Scaling/DeviceOverrides.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/UI/Scaling/ScreenAspect.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Text/TextMesh.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;

namespace
{
// Takes the field by reference and replaces only a null, so the loops and length checks in Apply
// need no null test.
template <class T>
void EnsureArray(Ref<SR::ManagedArray<T>>& array)
{
    if (!array)
        array = Ref<SR::ManagedArray<T>>(SR::ManagedArray<T>::New(0));
}

// These overloads hide the different key field names from FirstMatch; the scale and position
// entries share the one for their base class.
int32_t KeyOf(const Ref<DeviceMaterialEntry>& entry) { return entry->deviceClass; }
int32_t KeyOf(const Ref<DeviceVectorEntry>& entry) { return entry->key; }
int32_t KeyOf(const Ref<DeviceFontEntry>& entry) { return entry->deviceClass; }
int32_t KeyOf(const Ref<DeviceTextEntry>& entry) { return entry->deviceClass; }

// The first entry that matches, or null; a later entry under the same key is ignored with a warning
// naming the object, since the scene meant one of the two and only the first can ever apply.
template <class Entry, class Matches>
Ref<Entry> FirstMatch(DeviceOverrides& owner, const Ref<SR::ManagedArray<Ref<Entry>>>& entries, Matches matches)
{
    Ref<Entry> found;
    for (Ref<Entry>& entry : *entries)
    {
        if (!entry || !matches(KeyOf(entry)))
            continue;
        if (!found)
        {
            found = entry;
            continue;
        }
        // Only an equal key is reported. A class entry and a 13 entry can both match an iOS device
        // without a warning, and the one earlier in the list wins, so the order of the list
        // matters.
        if (KeyOf(entry) == KeyOf(found))
        {
            ME::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(System::String::Concat(System::String::New(DeviceOverrides::kSecondEntry),
                                                           StringHelpers::Quote(owner.get_gameObject()->get_name()))
                                        .Get()),
                Ref<ME::Object>(owner.get_gameObject().Get()));
            // One warning per search is enough, and the result is already fixed.
            break;
        }
    }
    return found;
}
} // namespace

void DeviceOverrides::Start()
{
    EnsureArrays();
    Apply(PlatformInfo::DetectDeviceClass(), true);
}

void DeviceOverrides::EnsureArrays()
{
    EnsureArray(allowedClasses);
    EnsureArray(materials);
    EnsureArray(scalesByClass);
    EnsureArray(scalesByAspect);
    EnsureArray(positionsByClass);
    EnsureArray(positionsByAspect);
    EnsureArray(screenAnchors);
    EnsureArray(fonts);
    EnsureArray(texts);
}

bool DeviceOverrides::ClassMatches(DeviceClass deviceClass, int32_t entryCode)
{
    if (entryCode == static_cast<int32_t>(deviceClass))
        return true;
    // The wildcard works one way: an entry of 13 accepts an iOS class, but applying class 13
    // itself does not match entries for single iOS classes.
    return entryCode == static_cast<int32_t>(DeviceClass::AnyIos) && PlatformInfo::IsIosDeviceClass(deviceClass);
}

// Solves for the distance along the ray at which it meets the plane. From z = -10 along +z to the
// plane z = 0 with normal (0, 0, -1), this is -10 / -1 = 10. The sign and length of the normal
// cancel out, but the ray must not run parallel to the plane, which makes the divisor zero.
Vector3 DeviceOverrides::IntersectRayPlane(ME::Ray ray, Vector3 normal, Vector3 planePoint)
{
    const Vector3 origin = ray.RayGetOrigin();
    const Vector3 direction = ray.RayGetDirection();
    return origin + direction * (ME::Vector3Dot(normal, planePoint - origin) / ME::Vector3Dot(normal, direction));
}

// The normal must have length 1, as the dot product is used directly as the distance: (2, 3, 5)
// onto the plane z = 1 with normal (0, 0, 1) moves back by 4 to (2, 3, 1).
Vector3 DeviceOverrides::ProjectPointOnPlane(Vector3 point, Vector3 normal, Vector3 planePoint)
{
    return point - normal * ME::Vector3Dot(point - planePoint, normal);
}

void DeviceOverrides::Apply(DeviceClass deviceClass, bool checkAllowed)
{
    EnsureArrays();
    auto byClass = [deviceClass](int32_t code) { return ClassMatches(deviceClass, code); };
    // An empty list allows every class.
    if (checkAllowed && allowedClasses->GetLength() > 0)
    {
        bool allowed = false;
        for (int32_t code : *allowedClasses)
            allowed = allowed || ClassMatches(deviceClass, code);
        if (!allowed)
        {
            ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
            return;
        }
    }

    if (Ref<DeviceMaterialEntry> entry = FirstMatch(*this, materials, byClass))
        get_ObjectRenderer()->set_sharedMaterial(entry->material);

    Ref<ME::Transform> transform = get_transform();
    const bool byAspect = PlatformInfo::IsNonIosClassName(System::String::New(SR::EnumValueToName(deviceClass)));
    const int32_t aspect = byAspect ? static_cast<int32_t>(Game::ScreenAspect::Classify()) : 0;
    auto byAspectCode = [aspect](int32_t code) { return code == aspect; };

    if (Ref<DeviceScaleEntry> entry = FirstMatch(*this, scalesByClass, byClass))
        transform->set_localScale(entry->Value());
    if (byAspect)
    {
        if (Ref<AspectScaleEntry> entry = FirstMatch(*this, scalesByAspect, byAspectCode))
            transform->set_localScale(entry->Value());
    }

    if (Ref<DevicePositionEntry> entry = FirstMatch(*this, positionsByClass, byClass))
        transform->set_localPosition(entry->Value());
    if (byAspect)
    {
        if (Ref<AspectPositionEntry> entry = FirstMatch(*this, positionsByAspect, byAspectCode))
            transform->set_localPosition(entry->Value());
    }
    // Each anchor with a camera sets the whole position, so the last one decides; an earlier one
    // only affects the plane the next one works in.
    for (Ref<ScreenAnchorEntry>& anchor : *screenAnchors)
    {
        if (anchor)
            ScreenAnchor(anchor);
    }

    if (Ref<DeviceFontEntry> entry = FirstMatch(*this, fonts, byClass))
    {
        GetComponent<ME::TextMesh>()->set_font(entry->font);
        // Replaces a material set from the materials list above, so the font's own material wins.
        get_ObjectRenderer()->set_sharedMaterial(entry->material);
    }
    if (Ref<DeviceTextEntry> entry = FirstMatch(*this, texts, byClass))
        GetComponent<ME::TextMesh>()->set_text(entry->text);
}

void DeviceOverrides::ScreenAnchor(const Ref<ScreenAnchorEntry>& entry)
{
    Ref<ME::Camera> camera = entry->camera;
    if (!camera)
    {
        ME::Debug::DebugLogErrorWithContext(
            Ref<System::Object>(
                System::String::Concat(System::String::New(kNoCamera), get_gameObject()->get_name()).Get()),
            Ref<ME::Object>(get_gameObject().Get()));
        return;
    }
    const float screenWidth = static_cast<float>(ME::Screen::get_width());
    const float screenHeight = static_cast<float>(ME::Screen::get_height());
    // Offsets count from the bottom left of the screen, even for the right and top modes: a
    // relative x of -0.1 on a 1000 pixel screen is -100, which the right edge mode turns into 100
    // pixels inside that edge.
    const Vector3 screenPoint{entry->relativeX ? entry->offsetX * screenWidth : entry->offsetX,
                              entry->relativeY ? entry->offsetY * screenHeight : entry->offsetY, 0.0f};
    Ref<ME::Transform> transform = get_transform();
    // All three points are taken on the plane through the object that faces the camera, so the
    // object keeps its depth in the view.
    const Vector3 planePoint = transform->get_position();
    Ref<ME::Transform> view = camera->get_transform();
    const Vector3 normal = -view->TransformGetForward();
    Vector3 anchor = IntersectRayPlane(camera->ScreenPointToRay(screenPoint), normal, planePoint);
    const Vector3 bottomLeft = IntersectRayPlane(camera->ScreenPointToRay(Vector3{0.0f, 0.0f, 0.0f}), normal, planePoint);
    const Vector3 topRight =
        IntersectRayPlane(camera->ScreenPointToRay(Vector3{screenWidth, screenHeight, 0.0f}), normal, planePoint);

    float halfSize = 0.0f;
    if (Ref<ME::Renderer> renderer = get_ObjectRenderer())
    {
        const ME::Bounds bounds = renderer->get_bounds();
        // Half the diagonal of the bounds serves both axes: a flat 3 by 4 box gives 2.5.
        halfSize = ME::Vector3MagnitudeStatic(bounds.BoundsGetMax() - bounds.BoundsGetMin()) * 0.5f;
    }
    const Vector3 right = view->TransformGetRight();
    const Vector3 up = view->TransformGetUp();
    const Vector3 span = topRight - bottomLeft;
    const float width = ME::Vector3Dot(span, right);
    const float height = ME::Vector3Dot(span, up);
    const float sizeX = entry->ignoreSizeX ? 0.0f : halfSize;
    const float sizeY = entry->ignoreSizeY ? 0.0f : halfSize;

    // Here anchor is still the offset point, so each mode adds a shift along the camera's own
    // axes. With a view 20 wide and a size of 2, the right edge mode adds 18. A mode outside 0 to
    // 2 adds nothing, and the offset point stands.
    switch (entry->horizontalMode)
    {
    case 0: anchor = anchor + right * sizeX; break;
    case 1: anchor = anchor + right * (width - sizeX); break;
    case 2: anchor = anchor + right * (width / 2.0f); break;
    default: break;
    }
    switch (entry->verticalMode)
    {
    case 0: anchor = anchor + up * (height - sizeY); break;
    case 1: anchor = anchor + up * sizeY; break;
    case 2: anchor = anchor + up * (height / 2.0f); break;
    default: break;
    }
    transform->set_position(anchor);
}

} // namespace Tarnwell
