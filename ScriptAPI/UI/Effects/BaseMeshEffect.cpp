/*
 * Links a mesh effect to the graphic on its object: the Mesh overload wraps the mesh in a builder,
 * has the derived class edit it and writes the result back.
 */
#include "ScriptAPI/UI/Effects/BaseMeshEffect.h"

namespace MirelEngine::UI
{
namespace
{
// Disposes the builder however the scope is left.
class DisposeOnExit
{
public:
    explicit DisposeOnExit(Ref<VertexHelper> vh) : m_Builder(std::move(vh)) {}
    ~DisposeOnExit() { m_Builder->Dispose(); }
    // A copy would dispose the same builder a second time.
    DisposeOnExit(const DisposeOnExit&) = delete;
    DisposeOnExit& operator=(const DisposeOnExit&) = delete;

private:
    Ref<VertexHelper> m_Builder;
};
} // namespace

Ref<Graphic> BaseMeshEffect::get_graphic()
{
    if (m_Graphic != nullptr)
        return m_Graphic;
    m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::ModifyMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> vh = Mirel::ScriptRuntime::New<VertexHelper>(mesh);
    DisposeOnExit dispose(vh);
    ModifyMesh(vh);
    // Has to run before the scope ends, because leaving it disposes the builder.
    vh->FillMesh(mesh);
}

void BaseMeshEffect::DirtyGraphic()
{
    Ref<Graphic> target = get_graphic();
    if (target != nullptr)
        target->SetVerticesDirty();
}

} // namespace MirelEngine::UI
