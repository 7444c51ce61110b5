/*
 * Makes copies of a source object and stands them on a loft layer. Scatter draws four random
 * numbers for a copy, stores them in an item and places the copy from them. UpdatePositions places
 * the copies again from the stored numbers without drawing, so they follow a changed loft or
 * changed offsets and keep their arrangement.
 */
#include "Kits/Splines/OnLoft/DavoLoftScatter.h"

#include "Kits/Splines/OnLoft/LoftLayerAccess.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"

#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string Text(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}
} // namespace

DavoLoftScatter::DavoLoftScatter()
{
    label = System::String::New(kDefaultLabel);
    items = ItemList::New();
}

void DavoLoftScatter::Start()
{
    if (scatterOnStart)
        Scatter();
}

void DavoLoftScatter::Update()
{
    if (updateEveryFrame)
        UpdatePositions();
}

void DavoLoftScatter::Scatter()
{
    // Leaving here also skips the clearing below, so earlier copies stay when the source, loft or
    // layer is missing.
    if (!Alive(Ref<ME::Object>(source.Get())) || !Alive(Ref<ME::Object>(loft.Get())) || layer < 0)
        return;
    // This restarts the generator shared by all users of Random, so their later draws are affected
    // too.
    ME::Random::set_seed(seed);
    if (clearFirst)
        ClearCopies();
    // A source named Rock with the default label gives Rock Scatter 0, Rock Scatter 1 and so on.
    // Numbering restarts at 0 in each run, so names repeat when clearFirst is off.
    const std::string stem = Text(source->get_name()) + kNameSeparator + Text(label) + kNameSeparator;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<DavoLoftScatterItem> item(SR::New<DavoLoftScatterItem>());
        item->obj = ME::Object::Instantiate<ME::GameObject>(source);
        item->obj->set_name(System::String::New((stem + std::to_string(i)).c_str()));
        // The parent is set before placing, because PlaceObject writes a local scale, which is
        // relative to the parent.
        item->obj->get_transform()->set_parent(parent);
        // The draw order is part of what a seed means: alpha, cross, scale, yaw.
        item->alpha = ME::Random::Range(alphaMin, alphaMax);
        item->cross = ME::Random::Range(crossMin, crossMax);
        item->scale = ME::Random::Range(scaleMin, scaleMax);
        item->rot = ME::Random::Range(rotMin, rotMax);
        PlaceItem(item);
        items->Add(item);
    }
}

void DavoLoftScatter::UpdatePositions()
{
    for (int32_t i = 0; i < items->Count(); ++i)
        PlaceItem((*items)[i]);
}

void DavoLoftScatter::ClearCopies()
{
    const bool playing = ME::Application::get_isPlaying();
    for (int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<ME::Object> copy((*items)[i]->obj.Get());
        if (playing)
            ME::Object::Destroy(copy, 0.0f);
        else
            ME::Object::DestroyImmediate(copy, false);
    }
    items->Clear();
}

void DavoLoftScatter::PlaceItem(const Ref<DavoLoftScatterItem>& item)
{
    PlaceObject(item->obj, item->alpha, item->cross, item->rot, item->scale);
}

// The lift by upOffset happens in the layer's space, before the change to world space, so the
// layer's scale applies to it.
void DavoLoftScatter::PlaceObject(const Ref<ME::GameObject>& obj, float alpha, float cross, float yaw, float scale)
{
    if (!Alive(Ref<ME::Object>(loft.Get())) || layer < 0)
        return;
    Ref<SweptSectionLayer> lay = OnLoft::PathLayerAt(loft, layer);
    ME::Vector3 first, up, third, forward;
    const ME::Vector3 p = lay->SurfaceFrame(loft, first, up, third, forward, cross, alpha, delta);
    const ME::Vector3 position = lay->get_transform()->TransformPoint(p + up * upOffset);
    // A blend of 0 follows the surface and 1 uses fixedRotation alone.
    const ME::Quaternion aligned = ME::Quaternion::Lerp(ME::QuaternionLookRotationUp(forward, up),
                                                        ME::QuaternionEulerVector(fixedRotation), fixedRotationBlend);
    Ref<ME::Transform> t = obj->get_transform();
    // Multiplied on the right, so these angles turn the copy about its aligned axes; rotation.y 90
    // with a yaw of 15 gives 105.
    t->set_rotation(aligned * ME::QuaternionEuler(rotation.x, rotation.y + yaw, rotation.z));
    t->set_position(position);
    t->set_localScale(ME::Vector3{scale, scale, scale});
}

} // namespace Kits::Splines
