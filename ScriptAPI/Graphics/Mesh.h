#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Mesh: the script side of a mesh asset: the reference that scripts hand to the engine
// and get back (a mesh collider's or a mesh filter's mesh), its vertices read as a copy and its
// vertex colours written. No managed field; the native side raises NullReferenceException for a
// null or destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class Mesh : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Mesh, Object, "MirelEngine", "Mesh")
    Mesh() {}
    using VertexArray = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<Color>;

    int32_t get_vertexCount() { return s_GetVertexCount(this); }
    int32_t get_blendShapeCount() { return s_GetBlendShapeCount(this); }
    // A new array with a copy of every vertex position.
    Ref<VertexArray> get_vertices();
    // One colour per vertex; an array of another length is logged and changes nothing, an empty
    // or null one removes the colours.
    void set_colors(Ref<ColorArray> value) { s_SetColors(this, value.Get()); }
    MIREL_METHOD(get_vertexCount)
    MIREL_METHOD(get_blendShapeCount)
    MIREL_METHOD(get_vertices)
    MIREL_METHOD(set_colors)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetVertexCount, int32_t(O*), "MirelEngine.Mesh::get_vertexCount()");
    MIREL_BOUND_MEMBER(s_GetBlendShapeCount, int32_t(O*), "MirelEngine.Mesh::get_blendShapeCount()");
    MIREL_BOUND_MEMBER(s_GetVertices, void(O*, System::Array*), "MirelEngine.Mesh::Internal_GetVertices(MirelEngine.Vector3[])");
    MIREL_BOUND_MEMBER(s_SetColors, void(O*, System::Array*), "MirelEngine.Mesh::set_colors(MirelEngine.Color[])");
};

inline Ref<Mesh::VertexArray> Mesh::get_vertices()
{
    Ref<VertexArray> vertices = VertexArray::New(get_vertexCount());
    s_GetVertices(this, vertices.Get());
    return vertices;
}

} // namespace MirelEngine
