#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Seeded random copies of one object on a path layer of a loft: each copy gets an alpha along,
// a fraction across, a uniform scale and an extra yaw, and stands in the layer's surface frame
// there. The component owns the copies it made (`items`) and can re-place them every frame.
// Main thread.
namespace Kits::Splines
{

// One placed copy and the draws that placed it.
class DavoLoftScatterItem : public System::Object
{
    MIREL_CLASS(DavoLoftScatterItem, System::Object, "Kits.Splines", "DavoLoftScatterItem")

    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, cross) = 0.0f;
    // Degrees.
    MIREL_FIELD(float, rot) = 0.0f;
    MIREL_FIELD(float, scale) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, obj);
};

class DavoLoftScatter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoLoftScatter, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoLoftScatter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"DavoZuzaru/Loft Scatter">)
    using ItemList = System::Collections::Generic::List<Ref<DavoLoftScatterItem>>;
    static constexpr const char* kDefaultLabel = "Scatter";
    // Between the parts of a copy's name: source, label, index.
    static constexpr const char* kNameSeparator = " ";

    DavoLoftScatter();

    MIREL_FIELD(int32_t, count) = 10;
    MIREL_FIELD(float, alphaMin) = 0.0f;
    MIREL_FIELD(float, alphaMax) = 1.0f;
    MIREL_FIELD(float, crossMin) = 0.0f;
    MIREL_FIELD(float, crossMax) = 1.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, source);
    MIREL_FIELD(float, scaleMin) = 0.75f;
    MIREL_FIELD(float, scaleMax) = 1.25f;
    // Degrees of extra yaw.
    MIREL_FIELD(float, rotMin) = 0.0f;
    MIREL_FIELD(float, rotMax) = 0.0f;
    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(Ref<MirelEngine::Transform>, parent);
    MIREL_FIELD(int32_t, seed) = 0;
    MIREL_FIELD(Ref<LoftObject>, loft);
    // Negative: no layer.
    MIREL_FIELD(int32_t, layer) = -1;
    MIREL_FIELD(float, upOffset) = 0.0f;
    MIREL_FIELD(float, delta) = 0.01f;
    // Degrees, applied last.
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(float, fixedRotationBlend) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, fixedRotation){};
    MIREL_FIELD(bool, clearFirst) = true;
    MIREL_FIELD(bool, updateEveryFrame) = false;
    MIREL_FIELD(bool, scatterOnStart) = true;
    MIREL_FIELD(Ref<ItemList>, items);

    // Scatter when scatterOnStart; re-place every frame when updateEveryFrame.
    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)

    void Scatter();
    void UpdatePositions();
    // Destroys the copies (deferred while playing, at once otherwise) and empties `items`.
    void ClearCopies();
    void PlaceItem(const Ref<DavoLoftScatterItem>& item);
    void PlaceObject(const Ref<MirelEngine::GameObject>& obj, float alpha, float cross, float yaw, float scale);
};

} // namespace Kits::Splines
