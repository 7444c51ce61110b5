#pragma once

#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>
#include <string>

// Shapes the projected texture coordinates of a face by its settings: fitted or stretched into the
// unit square, moved to the origin, scaled and turned about their centre, mirrored, exchanged and
// shifted, recording the bounds before the shift in the settings. Every operation changes the
// given array in place and returns it. Static; main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class UvProjector
{
public:
    using Vector2 = MirelEngine::Vector2;
    using TexCoordArray = Mirel::ScriptRuntime::ManagedArray<Vector2>;

    static Ref<TexCoordArray> ApplyUvSettings(Ref<TexCoordArray> uvs, Ref<FaceUvSettings> settings);
    // Minimum corner to the origin, then divided by the larger extent.
    static Ref<TexCoordArray> FitUniform(Ref<TexCoordArray> uvs);
    // Each axis divided by its extent, not moved.
    static Ref<TexCoordArray> StretchToFill(Ref<TexCoordArray> uvs);
    static Ref<TexCoordArray> AlignToAnchor(Ref<TexCoordArray> uvs, UvAnchor anchor);
};

// An offset, rotation and scale of 2D coordinates; nothing in the kit uses it yet.
class UvTransform2D final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UvTransform2D, System::Object, "Kits.MeshModelling", "UvTransform2D")
    UvTransform2D() = default;
    UvTransform2D(MirelEngine::Vector2 move, float degrees, MirelEngine::Vector2 factor)
        : offset(move)
        , rotation(degrees)
        , scale(factor)
    {
    }

    MIREL_FIELD(MirelEngine::Vector2, offset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(float, rotation) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector2, scale) = MirelEngine::Vector2{1.0f, 1.0f};

    MirelEngine::Vector2 Apply(MirelEngine::Vector2 p) const { return MirelEngine::Vector2Add(p, offset); }
    std::string Text() const;
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;
};

} // namespace Kits::MeshModelling
