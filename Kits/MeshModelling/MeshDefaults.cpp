/*
 * Builds the unit cube's corner and quad tables, loads the kit's materials by resource path,
 * switches off the renderer of an object with a hidden role, and converts colours to and from a
 * stored object. The four plain material loads go to the resources on each call. The fallback and
 * cached materials stay in static fields and are fetched again once the engine object behind them
 * is gone. The quad table holds positions in the corner table, so both must keep the same corner
 * order.
 */
#include "Kits/MeshModelling/MeshDefaults.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<ME::Material> LoadMaterial(const char* path)
{
    // Asks for the base object type, so that a resource of another kind reaches the cast below and
    // raises an error instead of passing for a missing one.
    Ref<ME::Object> loaded =
        ME::Resources::Load(Ref<System::String>(System::String::New(path)), SR::TypeOf<ME::Object>());
    if (!ME::EngineObjectIsAlive(loaded))
        return Ref<ME::Material>();
    ME::Material* material = dynamic_cast<ME::Material*>(loaded.Get());
    if (material == nullptr)
        SR::Raise<System::InvalidCastException>("The kit's material resource is not a material");
    return Ref<ME::Material>(material);
}
} // namespace

Ref<MeshDefaults::CornerArray> MeshDefaults::UnitCubeCorners()
{
    Ref<CornerArray> corners(CornerArray::New(8));
    const ME::Vector3 values[8] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, -0.5f},
                                   {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                                   {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, -0.5f}};
    for (int32_t i = 0; i < 8; ++i)
        (*corners)[i] = values[i];
    return corners;
}

// Quad k fills entries 4k to 4k + 3. In the front quad, corners 0, 1 and 4 give the sides (1, 0,
// 0) and (0, 1, 0), whose cross product (0, 0, 1) points along +z.
Ref<MeshDefaults::IndexArray> MeshDefaults::UnitCubeQuadCorners()
{
    // Quad (p0, p1, p2, p3) draws (p0, p1, p2) and (p1, p3, p2), whose normals point out of the cube.
    const int32_t values[24] = {
        0, 1, 4, 5, // front (+z)
        1, 2, 5, 6, // right (+x)
        2, 3, 6, 7, // back (-z)
        3, 0, 7, 4, // left (-x)
        4, 5, 7, 6, // top (+y)
        3, 2, 0, 1, // bottom (-y)
    };
    Ref<IndexArray> quads(IndexArray::New(24));
    for (int32_t i = 0; i < 24; ++i)
        (*quads)[i] = values[i];
    return quads;
}

Ref<ME::Material> MeshDefaults::LoadDefaultMaterial()
{
    return LoadMaterial(kDefaultMaterialPath);
}

Ref<ME::Material> MeshDefaults::LoadExtraMaterial1()
{
    return LoadMaterial(kExtraMaterialPath1);
}

Ref<ME::Material> MeshDefaults::LoadExtraMaterial2()
{
    return LoadMaterial(kExtraMaterialPath2);
}

Ref<ME::Material> MeshDefaults::LoadExtraMaterial3()
{
    return LoadMaterial(kExtraMaterialPath3);
}

Ref<ME::Material> MeshDefaults::FallbackMaterial()
{
    Ref<ME::Material> cached = fallbackMaterial;
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(cached.Get())))
    {
        Ref<ME::GameObject> cube = ME::GameObject::CreatePrimitive(ME::PrimitiveType::Cube);
        // This must be read before the cube is destroyed. The shared material belongs to the
        // engine, not to this renderer, so it outlives the cube.
        fallbackMaterial = cube->GetComponent<ME::Renderer>()->get_sharedMaterial();
        ME::Object::DestroyImmediate(Ref<ME::Object>(cube.Get()), false);
    }
    return fallbackMaterial;
}

Ref<ME::Material> MeshDefaults::CachedMaterial()
{
    Ref<ME::Material> cached = cachedMaterial;
    // A failed load leaves the field null, so the next call tries again.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(cached.Get())))
        cachedMaterial = LoadMaterial(kCachedMaterialPath);
    return cachedMaterial;
}

void MeshEntity::Awake()
{
    companion = GetComponent<ME::Renderer>();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(companion.Get())))
        return;
    // The role is read only here, so it must be set before the object wakes.
    if (role == kHiddenRoleA || role == kHiddenRoleB)
        companion->set_enabled(false);
}

ME::Color StoredColor::ToColor(const Ref<StoredColor>& stored)
{
    if (stored.IsNull())
        SR::ThrowNullReference();
    return ME::Color{stored->r, stored->g, stored->b, stored->a};
}

Ref<StoredColor> StoredColor::FromColor(ME::Color color)
{
    return Ref<StoredColor>(SR::New<StoredColor>(color));
}

} // namespace Kits::MeshModelling
