#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The modelling kit's defaults (hide flags, the default and fallback face materials, the unit
// cube's tables), the role tag that every editable mesh carries on its game object, and a
// serializable four-float colour. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// Static members only; nothing makes an instance.
class MeshDefaults final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MeshDefaults, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "MeshDefaults")
    using CornerArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    // The resource paths of the kit's materials (under the project's resources).
    static constexpr const char* kDefaultMaterialPath = "MeshModelling/DefaultFace";
    static constexpr const char* kExtraMaterialPath1 = "MeshModelling/FaceHighlight";
    static constexpr const char* kExtraMaterialPath2 = "MeshModelling/EdgeHighlight";
    static constexpr const char* kExtraMaterialPath3 = "MeshModelling/VertexHighlight";
    static constexpr const char* kCachedMaterialPath = "MeshModelling/Overlay";

    // The hide flags of the display meshes the kit makes.
    static constexpr int32_t kHiddenObjectFlags = 15;
    MIREL_STATIC_FIELD(Ref<MirelEngine::Material>, fallbackMaterial);
    MIREL_STATIC_FIELD(Ref<MirelEngine::Material>, cachedMaterial);

    // Kept for tools; nothing in the player reads them.
    static MirelEngine::Rect ZeroRect() { return MirelEngine::Rect{}; }
    static MirelEngine::Color AccentColor() { return MirelEngine::Color{0.0f, 0.682f, 0.937f, 1.0f}; }
    static MirelEngine::Color ShadeColor() { return MirelEngine::Color{0.35f, 0.35f, 0.35f, 0.4f}; }
    static MirelEngine::Color DarkShadeColor() { return MirelEngine::Color{0.1f, 0.1f, 0.1f, 0.3f}; }
    // Corners 0-3 the bottom ring (y = -0.5), 4-7 the top ring in the same order.
    static Ref<CornerArray> UnitCubeCorners();
    // Six quads of four corner indices, each in the order CreateFromQuads takes (triangles
    // (0,1,2) and (1,3,2) facing out of the cube).
    static Ref<IndexArray> UnitCubeQuadCorners();

    // Loaded anew at every call; null when the resource is missing. A resource there that is not
    // a material is the runtime's invalid-cast error.
    static Ref<MirelEngine::Material> LoadDefaultMaterial();
    static Ref<MirelEngine::Material> LoadExtraMaterial1();
    static Ref<MirelEngine::Material> LoadExtraMaterial2();
    static Ref<MirelEngine::Material> LoadExtraMaterial3();
    // The material of the engine's cube primitive, taken once from a temporary cube and again
    // when the cached one has been destroyed.
    static Ref<MirelEngine::Material> FallbackMaterial();
    static Ref<MirelEngine::Material> CachedMaterial();
};

// Roles 2 and 3 switch the renderer off when the object wakes; others have no effect here.
using MeshEntityRole = int32_t;

class MeshEntity final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MeshEntity, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "MeshEntity")

    static constexpr MeshEntityRole kHiddenRoleA = 2;
    static constexpr MeshEntityRole kHiddenRoleB = 3;

    // The object's renderer, found on wake-up; without one the role has no effect.
    MIREL_FIELD_F(Ref<MirelEngine::Renderer>, companion, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, role) = 0;

    MeshEntityRole Role() const { return role; }
    // The renderer is not touched until the next wake.
    void SetRole(MeshEntityRole value) { role = value; }
    void Awake();
};

class StoredColor final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StoredColor, System::Object, "Kits.MeshModelling", "StoredColor")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    StoredColor() = default;
    explicit StoredColor(MirelEngine::Color color)
        : r(color.r)
        , g(color.g)
        , b(color.b)
        , a(color.a)
    {
    }
    StoredColor(float red, float green, float blue, float alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }

    MIREL_FIELD(float, r) = 0.0f;
    MIREL_FIELD(float, g) = 0.0f;
    MIREL_FIELD(float, b) = 0.0f;
    MIREL_FIELD(float, a) = 0.0f;

    // A null argument is the runtime's null-reference error.
    static MirelEngine::Color ToColor(const Ref<StoredColor>& stored);
    static Ref<StoredColor> FromColor(MirelEngine::Color color);
};

} // namespace Kits::MeshModelling
