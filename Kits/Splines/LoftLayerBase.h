#pragma once

#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The base of every loft layer: a component beside the LoftObject that contributes vertices, UVs,
// optional colours and one sub-mesh per material to the loft's mesh. The loft calls the virtuals
// in a fixed order on every build (CanBuild, PrepareBuild, counts, BuildMesh, CopyVertexArrays,
// materials and triangles); a layer owns its arrays and reallocates them only when a length
// changes. Main thread.
namespace Kits::Splines
{
class LoftObject;

class LoftLayerBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoftLayerBase, MirelEngine::MonoBehaviour, "Kits.Splines", "LoftLayerBase")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using ColourArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    static constexpr const char* kDefaultLayerName = "Layer";

    LoftLayerBase();

    MIREL_FIELD(Ref<System::String>, layerName);
    MIREL_FIELD(bool, switchedOn) = true;
    MIREL_FIELD(Ref<PointArray>, verts);
    MIREL_FIELD(Ref<UVArray>, uvs);
    // Null when the layer has no colours.
    MIREL_FIELD(Ref<ColourArray>, colours);
    // The single sub-mesh's indices, local to the layer's vertices.
    MIREL_FIELD(Ref<IndexArray>, tris);
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(Ref<SplineShape>, pathShape);
    MIREL_FIELD(Ref<SplineShape>, sectionShape);
    MIREL_FIELD(MirelEngine::Color, colour){1.0f, 1.0f, 1.0f, 1.0f};
    // A frozen layer's build leaves its arrays as they are.
    MIREL_FIELD(bool, frozen) = false;
    // 1 carries the up vector from row to row; anything else uses the loft's fixed up.
    MIREL_FIELD(int32_t, carryUp) = 0;
    MIREL_FIELD(Ref<System::String>, pathShapeName);
    MIREL_FIELD(Ref<System::String>, sectionShapeName);
    MIREL_FIELD(bool, findBreaks) = false;
    // Degrees between successive row directions that count as a break.
    MIREL_FIELD(float, angle) = 5.0f;

    virtual MirelEngine::Vector3 PointAt(float fraction);
    virtual bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndex);
    // Returns the vertex index after the layer's own vertices where a layer says so.
    virtual int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex);
    virtual bool IsValid();
    virtual MirelEngine::Vector3 SurfacePointAt(const Ref<LoftObject>& loft, float across, float along);
    virtual bool UsesShape(const Ref<SplineShape>& shape);
    virtual bool DependsOnA(const Ref<System::Object>& first, int32_t second);
    virtual bool DependsOnB(const Ref<System::Object>& first, int32_t second);
    virtual bool DependsOnC(const Ref<System::Object>& first, int32_t second);
    virtual bool CanBuild();
    virtual int32_t GetVertexCount();
    virtual int32_t GetSubMeshCount();
    virtual Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh);
    virtual Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh);
    virtual void FindShapesByName();
    virtual void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first);
    virtual void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>& colourArray,
                                  int32_t first);
    virtual Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target);

    void CopyShapeLinks(const Ref<LoftLayerBase>& other);
    // The enabled state, then every public instance field, onto a component of the same kind;
    // references are copied as references.
    static void CopyComponent(const Ref<MirelEngine::Component>& source, const Ref<MirelEngine::Component>& target);
    // Every public instance field of the source's class and its bases onto the target, which is
    // of the same class.
    static void CopyPublicFields(const Ref<System::Object>& source, const Ref<System::Object>& target);

protected:
    // Copies a whole source array into the target at `first`, with the runtime's range error.
    template <class T>
    static void CopyInto(const Ref<Mirel::ScriptRuntime::ManagedArray<T>>& source,
                         Ref<Mirel::ScriptRuntime::ManagedArray<T>>& target, int32_t first);
};

} // namespace Kits::Splines
