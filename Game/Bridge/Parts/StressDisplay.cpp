/*
 * Turns a link's stress into a colour and paints it by one of two paths, chosen in Configure or
 * set by RestoreState. The material path writes properties of the renderer's material; the vertex
 * path fills a buffer shared through the controller and hands it to this link's mesh. Refresh
 * picks the colour and decides whether a repaint is due. Configure has to run after the link's
 * role and material are set, because it copies them and they select the controller's material and
 * buffer.
 */
#include "Game/Bridge/Parts/StressDisplay.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Mathf.h"
#include "Game/Bridge/Parts/StressColourBuffer.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNoMaterial = "StressDisplay: the renderer has no material to colour.";
constexpr const char* kNoMesh = "StressDisplay: there is no mesh to colour.";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A plain surface shader draws the colour property as the surface itself and knows neither the
// bridge shaders' alpha nor the vertex colours: the display's colour is laid over its own.
bool DrawsColourAsSurface(const Ref<ME::Material>& material)
{
    return IsAlive(material.Get()) && material->HasProperty(Text(StressDisplay::kColourProperty)) &&
           !material->HasProperty(Text(StressDisplay::kAlphaProperty));
}
} // namespace

Ref<Tarnwell::DependencySet> StressDisplay::DeclareDependencies()
{
    link = GetComponent<BridgeLink>();
    return Combine1(Inject<BuildingController>(Ref<InjectableBehaviour>(this), controller));
}

void StressDisplay::Configure()
{
    // Without a link the mode, role and material stay as they are; RestoreState can still set
    // them.
    if (link.IsNull())
        return;
    isDeck = link->isDeck;
    material = link->material;
    // Without a vertex-colour material of the controller's, a link drawn by a plain surface shader
    // keeps its own material and is tinted through that material's colour.
    Ref<BuildingController::MaterialArray> set =
        controller.IsNull() ? nullptr : controller->GetMaterialSet(material, isDeck);
    const bool vertexMaterial = !set.IsNull() && set->GetLength() >= 2 && IsAlive((*set)[1].Get());
    Ref<ME::Renderer> renderer = FindRenderer();
    // The shader is judged on the material the renderer has now, before ApplyRenderMaterial may
    // replace it.
    const bool plainSurface = IsAlive(renderer.Get()) && DrawsColourAsSurface(renderer->get_sharedMaterial());
    // A link that asks for vertex colours loses them only when both conditions fail: the
    // controller has no live vertex-colour material and the renderer draws a plain surface.
    useVertexColours = link->usesVertexColours && (vertexMaterial || !plainSurface);
    ApplyRenderMaterial();
}

void StressDisplay::InvalidateColour()
{
    // Any red from 0 to 1 differs from 999 by at least 998, far above kRedThreshold. Only the
    // vertex path compares against this colour.
    appliedColour = ME::Color{kUnpainted, kUnpainted, kUnpainted, kUnpainted};
}

ME::Color StressDisplay::StressColour(float stress)
{
    // A stress of 0.25 gives (0.25, 0.75, 0, 0.5), and 1.4 gives the same full red as 1. fmin
    // returns its other argument for a NaN, so a NaN stress shows red as well.
    const float t = ME::MathfClamp01(std::fmin(stress, 1.0f));
    return ME::Color{t, 1.0f - t, 0.0f, 0.5f};
}

void StressDisplay::Refresh()
{
    const bool linkAlive = IsAlive(link.Get());
    ME::Color colour = kNoColour;
    // The stress view takes precedence over the invalid mark. A broken link gets no stress colour
    // but can still show as invalid.
    if (!controller.IsNull() && controller->IsStressShown() && linkAlive && !link->isBroken)
        colour = StressColour(value);
    else if (linkAlive && link->showInvalid)
        colour = kInvalidColour;
    targetColour = colour;

    if (!useVertexColours)
    {
        // A plain surface is left alone while nothing shows, so that the building screen's
        // highlights keep their own look; it is painted once more as its tint goes.
        Ref<ME::Renderer> renderer = FindRenderer();
        const bool plainSurface = IsAlive(renderer.Get()) && DrawsColourAsSurface(renderer->get_sharedMaterial());
        if (!plainSurface || targetColour.a > 0.0f || tinted)
            ApplyMaterialColour(targetColour);
        tinted = plainSurface && targetColour.a > 0.0f;
        return;
    }
    const bool cable = material == PartMaterial::Cable;
    if (linkAlive && cable)
    {
        // From here green and blue carry shader data instead of colour: a slack of 3 becomes 0.6
        // and a visualLength of 25 becomes 0.5. For other links a textureTiling of 4 puts 0.4 into
        // blue.
        targetColour.g = link->GetSlack() * 2.0f / 10.0f;
        targetColour.b = link->visualLength / 50.0f;
    }
    else if (linkAlive)
        targetColour.b = link->textureTiling / 10.0f;
    // The comparison is with the colour last painted, not the last one computed, so slow changes
    // add up: red rising by 0.02 per refresh repaints on the third. Blue and alpha are not
    // compared, so a change in those alone needs InvalidateColour to be painted.
    if (std::fabs(appliedColour.r - targetColour.r) > kRedThreshold ||
        (cable && std::fabs(appliedColour.g - targetColour.g) >= kGreenThreshold))
        ApplyVertexColours(targetColour);
}

void StressDisplay::ApplyVertexColours(ME::Color colour)
{
    // The mesh and buffer are fetched on the first paint. A failure returns before meshInstance
    // and appliedColour are set, so the next call tries again.
    if (meshInstance.IsNull())
    {
        Ref<ME::MeshFilter> filter = GetComponentInChildren<ME::MeshFilter>();
        Ref<ME::Mesh> mesh = IsAlive(filter.Get()) ? filter->get_mesh() : nullptr;
        if (!IsAlive(mesh.Get()) || controller.IsNull())
        {
            ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoMesh).Get()), Ref<ME::Object>(this));
            return;
        }
        Ref<StressColourBuffer> buffer = controller->GetStressBuffer(material, isDeck, mesh->get_vertices());
        if (buffer.IsNull())
            return;
        // These three are assigned together, so a mesh instance that is set means the arrays were
        // taken too.
        meshInstance = mesh;
        colours = buffer->colours;
        vertexValues = buffer->values;
    }
    appliedColour = colour;
    const bool cable = material == PartMaterial::Cable;
    // Every element is rewritten on each paint, because the shared array may still hold another
    // link's colours. For a cable, vertexValues must be at least as long as colours.
    for (int32_t i = 0; i < colours->GetLength(); ++i)
    {
        (*colours)[i] = colour;
        if (cable)
            (*colours)[i].b = (*vertexValues)[i];
    }
    meshInstance->set_colors(colours);
}

void StressDisplay::ApplyMaterialColour(ME::Color colour)
{
    // A display without a renderer has nothing to colour.
    Ref<ME::Renderer> renderer = FindRenderer();
    if (!IsAlive(renderer.Get()))
        return;
    Ref<ME::Material> own = renderer->get_material();
    if (!IsAlive(own.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoMaterial).Get()), Ref<ME::Object>(this));
        return;
    }
    if (DrawsColourAsSurface(own))
    {
        // Laid over the material's own colour by its alpha: no colour gives the link its own look.
        if (!ownColourKept)
        {
            // Taken once, before the first tint is written. Reading it again later would take a
            // tinted colour as the base, and the tint would build up with each paint.
            ownColour = own->GetColor(Text(kColourProperty));
            ownColourKept = true;
        }
        // With an own red of 0.6 and a tint red of 1.0, an alpha of 0.5 gives 0.8 and an alpha of
        // 0 gives back 0.6. The material's own alpha is never changed here.
        const float a = ME::MathfClamp01(colour.a);
        own->SetColor(Text(kColourProperty), ME::Color{ownColour.r + (colour.r - ownColour.r) * a,
                                                       ownColour.g + (colour.g - ownColour.g) * a,
                                                       ownColour.b + (colour.b - ownColour.b) * a, ownColour.a});
    }
    else
    {
        own->SetColor(Text(kColourProperty), colour);
        own->SetFloat(Text(kAlphaProperty), colour.a);
    }
    // A link set up without vertex colours is never configured: its own material counts.
    const bool linkAlive = IsAlive(link.Get());
    if (linkAlive && link->material == PartMaterial::Cable)
    {
        own->SetFloat(Text(kLengthProperty), link->visualLength);
        // Slack is doubled as on the vertex path but not divided by 10, since a float property is
        // not a colour channel: 3 is written as 6.
        own->SetFloat(Text(kSlackProperty), link->GetSlack() * 2.0f);
    }
}

void StressDisplay::RestoreState(bool vertexColours, bool deck, PartMaterial kind, ME::Color colour)
{
    useVertexColours = vertexColours;
    isDeck = deck;
    material = kind;
    targetColour = colour;
    if (material == PartMaterial::None)
        return;
    // The material has to be in place before painting, as ApplyMaterialColour writes to whatever
    // material the renderer holds at that moment.
    ApplyRenderMaterial();
    // The colour is painted as given, without Refresh's thresholds or packing. A targetColour
    // taken from the vertex path already carries slack or tiling in its channels.
    if (useVertexColours)
        ApplyVertexColours(colour);
    else
        ApplyMaterialColour(colour);
}

void StressDisplay::OnDestroyEx()
{
    // Only the mesh belongs to this display. The colour buffer is shared with other links and is
    // left alone.
    if (IsAlive(meshInstance.Get()))
        ME::Object::Destroy(Ref<ME::Object>(meshInstance.Get()), 0.0f);
    meshInstance = nullptr;
}

Ref<ME::Renderer> StressDisplay::FindRenderer()
{
    if (IsAlive(link.Get()) && IsAlive(link->partRenderer.Get()))
        return link->partRenderer;
    return GetComponentInChildren<ME::Renderer>();
}

void StressDisplay::ApplyRenderMaterial()
{
    if (controller.IsNull())
        return;
    Ref<BuildingController::MaterialArray> set = controller->GetMaterialSet(material, isDeck);
    Ref<ME::Renderer> renderer = FindRenderer();
    // Without a full set the renderer keeps the material it has, which is how a plain surface link
    // comes to be tinted through its own.
    if (set.IsNull() || set->GetLength() < 2 || !IsAlive(renderer.Get()))
        return;
    // Index 0 is the plain material and index 1 the vertex-colour one.
    renderer->set_material((*set)[useVertexColours ? 1 : 0]);
}

} // namespace Game
