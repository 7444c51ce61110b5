#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/BridgeTypes.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"

// The stress display: a bridge link coloured by its load.

namespace MirelEngine
{
class Renderer;
}

// The colouring of a bridge link by its load, on the link's own game object: while the
// controller's stress view is on, from green unloaded to red at the breaking point, half
// transparent; otherwise a preview that cannot be placed in dark red, else no colour. It paints
// either its renderer's own material colour or, with the controller's vertex-colour option, the
// vertex colours of its own mesh instance, which it then also uses to hand the shader the texture
// tiling and, for cables, their slack and length. The vertex colours are written through a colour
// buffer the controller shares between the links of one material and role: each link fills it and
// hands it to its own mesh at once, so no link sees another's colour. The link writes the smoothed
// stress it shows into value every fixed step (0 outside the simulation). The replay recorder and
// player read and restore its state. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BridgeLink;
class BuildingController;

class StressDisplay : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StressDisplay, Tarnwell::InjectableBehaviour, "Game", "StressDisplay")
    StressDisplay() : InjectableBehaviour() {}

    using ColourArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;
    using ValueArray = Mirel::ScriptRuntime::ManagedArray<float>;

    // The bridge shaders' properties.
    static constexpr const char* kColourProperty = "_Color";
    static constexpr const char* kAlphaProperty = "_Alpha";
    static constexpr const char* kLengthProperty = "_Length";
    static constexpr const char* kSlackProperty = "_Slack";
    // An applied colour no computed one is near: the next refresh paints.
    static constexpr float kUnpainted = 999.0f;
    // The smallest red change that repaints vertex colours, and the smallest green change (one
    // step of an 8-bit channel) that repaints a cable's.
    static constexpr float kRedThreshold = 0.05f;
    static constexpr float kGreenThreshold = 1.0f / 256.0f;
    static inline const MirelEngine::Color kInvalidColour{0.8f, 0.0f, 0.0f, 1.0f};
    static inline const MirelEngine::Color kNoColour{0.0f, 0.0f, 0.0f, 0.0f};

    MIREL_FIELD(float, value) = 0.0f;
    MIREL_FIELD(MirelEngine::Color, appliedColour);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, meshInstance);
    MIREL_FIELD(Ref<ColourArray>, colours);
    MIREL_FIELD(Ref<ValueArray>, vertexValues);
    MIREL_FIELD(Ref<BridgeLink>, link);
    MIREL_FIELD(Ref<BuildingController>, controller);
    MIREL_FIELD(MirelEngine::Color, targetColour);
    MIREL_FIELD(bool, useVertexColours) = false;
    MIREL_FIELD(bool, isDeck) = false;
    MIREL_FIELD(PartMaterial, material) = PartMaterial::None;
    // The material colour path: the renderer material's own colour, taken before the first tint,
    // and whether a tint is on it now.
    MIREL_FIELD(MirelEngine::Color, ownColour);
    MIREL_FIELD(bool, ownColourKept) = false;
    MIREL_FIELD(bool, tinted) = false;

    // The link's painting mode, role and material, and the renderer's material for them.
    void Configure();
    // Computes the colour and paints it: the material colour while a colour shows and once more as
    // it goes, vertex colours only when the colour moved far enough from the one last painted.
    void Refresh();
    // The next refresh paints whatever it computes.
    void InvalidateColour();
    MIREL_METHOD(Configure)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(InvalidateColour)

    // Green (t = 0) to red (t = 1), alpha 0.5, for t = the stress clamped to [0, 1].
    static MirelEngine::Color StressColour(float stress);
    MirelEngine::Color CurrentStressColour() { return StressColour(value); }
    MIREL_METHOD(StressColour)
    MIREL_METHOD(CurrentStressColour)

    // Every vertex colour of the mesh instance (made on first use) becomes the colour, a cable's
    // blue channel the vertex's position along the link instead.
    void ApplyVertexColours(MirelEngine::Color colour);
    // The renderer's own material takes the colour and its alpha, a cable's also the link's length
    // and slack; a renderer without a material is logged as an error, no renderer changes nothing.
    void ApplyMaterialColour(MirelEngine::Color colour);
    MIREL_METHOD(ApplyVertexColours)
    MIREL_METHOD(ApplyMaterialColour)

    // --- The replay's access ---
    MirelEngine::Color get_targetColour() const { return targetColour; }
    void set_targetColour(MirelEngine::Color colour) { targetColour = colour; }
    bool get_useVertexColours() const { return useVertexColours; }
    void set_useVertexColours(bool on) { useVertexColours = on; }
    bool get_isDeck() const { return isDeck; }
    void set_isDeck(bool deck) { isDeck = deck; }
    PartMaterial get_material() const { return material; }
    void set_material(PartMaterial kind) { material = kind; }
    // Stores the four; for a material other than None the renderer takes its material for the
    // mode and the colour is painted the same way.
    void RestoreState(bool vertexColours, bool deck, PartMaterial kind, MirelEngine::Color colour);
    MIREL_METHOD(get_targetColour)
    MIREL_METHOD(set_targetColour)
    MIREL_METHOD(get_useVertexColours)
    MIREL_METHOD(set_useVertexColours)
    MIREL_METHOD(get_isDeck)
    MIREL_METHOD(set_isDeck)
    MIREL_METHOD(get_material)
    MIREL_METHOD(set_material)
    MIREL_METHOD(RestoreState)

    // Takes the link of its own game object and declares the controller.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The mesh instance goes with the component.
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

private:
    // The link's renderer, else the first one on this object or below it.
    Ref<MirelEngine::Renderer> FindRenderer();
    // The controller's plain or vertex-colour material of the material and role, on the renderer.
    void ApplyRenderMaterial();
};

} // namespace Game
