#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Graphic.h"

// Setter components that a scene places on an object so that one value is applied when the object
// starts, instead of code: a child's material, a parent body's centre of mass, a line between the
// object and a child, and a UI graphic's colour on demand. Main thread only.
namespace Tarnwell
{

// Gives the renderer of the child named kChildName the material; without that child it warns and
// changes nothing.
class SetChildMaterial final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetChildMaterial, MirelEngine::MonoBehaviour, "Tarnwell", "SetChildMaterial")

    static constexpr const char* kChildName = "Model";
    static constexpr const char* kNoChild = "SetChildMaterial found no child named \"Model\" on ";

    MIREL_FIELD(Ref<MirelEngine::Material>, material);

    void Start();
    MIREL_METHOD(Start)
};

// A member of the setter family with no behaviour of its own, found by type.
class SetMarker final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetMarker, InjectableBehaviour, "Tarnwell", "SetMarker")
    SetMarker() : InjectableBehaviour() {}
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The parent's rigid body takes this object's local position as its centre of mass; the editor
// view marks the point with a small red cube.
class SetCenterOfMass final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetCenterOfMass, MirelEngine::MonoBehaviour, "Tarnwell", "SetCenterOfMass")

    void Start();
    void OnDrawGizmos();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnDrawGizmos)
};

// The line renderer on this object runs from this object to its child named kEndName.
class SetLinePositions final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetLinePositions, MirelEngine::MonoBehaviour, "Tarnwell", "SetLinePositions")

    static constexpr const char* kEndName = "End";

    void Start();
    MIREL_METHOD(Start)
};

// Copies a colour to the graphic of its object when a UI event binding asks: its own colour, or the
// highlighted colour of the selectable on this object or a parent.
class SetGraphicColor final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetGraphicColor, InjectableBehaviour, "Tarnwell", "SetGraphicColor")
    SetGraphicColor() : InjectableBehaviour() {}

    MIREL_FIELD(MirelEngine::Color, color) = MirelEngine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Ref<MirelEngine::UI::Graphic>, graphic);
    MIREL_FIELD(Ref<MirelEngine::UI::Selectable>, selectable);

    // Declares nothing; its second step finds the graphic and the selectable.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void ApplyHighlightColor();
    void ApplyColor();
    void FindParts();
    MIREL_METHOD(ApplyHighlightColor)
    MIREL_METHOD(ApplyColor)
    MIREL_METHOD(FindParts)
};

} // namespace Tarnwell
