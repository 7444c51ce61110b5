/*
 * Gives a loft layer neutral answers to what the loft asks during a build, and holds the helpers
 * that concrete layers share. Left as it is, CanBuild answers false, so the loft passes the layer
 * over and the methods that read its arrays are not reached. A layer that does build must have
 * filled `verts`, `uvs` and `tris` by the time they are counted, copied or handed over. The rest
 * keeps the links to the path and section shapes, which can be found again by name, and copies
 * components field by field, a helper LoftObject uses for itself too.
 */
#include "Kits/Splines/LoftLayerBase.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeTypes.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstring>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

LoftLayerBase::LoftLayerBase()
{
    layerName = System::String::New(kDefaultLayerName);
    pathShapeName = System::String::New("");
    sectionShapeName = System::String::New("");
}

ME::Vector3 LoftLayerBase::PointAt(float)
{
    return ME::Vector3Zero();
}

bool LoftLayerBase::PrepareBuild(const Ref<LoftObject>&, int32_t)
{
    return false;
}

// No vertices are written here, so the index after them is the one passed in.
int32_t LoftLayerBase::BuildMesh(const Ref<LoftObject>&, int32_t firstVertex)
{
    return firstVertex;
}

bool LoftLayerBase::IsValid()
{
    return true;
}

ME::Vector3 LoftLayerBase::SurfacePointAt(const Ref<LoftObject>&, float, float)
{
    return ME::Vector3Zero();
}

bool LoftLayerBase::UsesShape(const Ref<SplineShape>& shape)
{
    const Ref<ME::Object> asked(shape.Get());
    return ME::EngineObjectEquals(asked, Ref<ME::Object>(pathShape.Get())) ||
           ME::EngineObjectEquals(asked, Ref<ME::Object>(sectionShape.Get()));
}

// With false from this and its two siblings, a layer that follows nothing never marks its loft for
// rebuild.
bool LoftLayerBase::DependsOnA(const Ref<System::Object>&, int32_t)
{
    return false;
}

bool LoftLayerBase::DependsOnB(const Ref<System::Object>&, int32_t)
{
    return false;
}

bool LoftLayerBase::DependsOnC(const Ref<System::Object>&, int32_t)
{
    return false;
}

bool LoftLayerBase::CanBuild()
{
    return false;
}

// `verts` is read without a null check. The loft asks only after CanBuild has agreed and
// PrepareBuild has run, so the array has to exist by then.
int32_t LoftLayerBase::GetVertexCount()
{
    return verts->GetLength();
}

// One sub-mesh, so the two methods below ignore their index. A layer with more has to override all
// three together, since the loft asks for a material and triangles for each index below this
// count.
int32_t LoftLayerBase::GetSubMeshCount()
{
    return 1;
}

Ref<ME::Material> LoftLayerBase::GetSubMeshMaterial(int32_t)
{
    return material;
}

Ref<LoftLayerBase::IndexArray> LoftLayerBase::GetSubMeshTriangles(int32_t)
{
    return tris;
}

namespace
{
Ref<SplineShape> ShapeNamed(const Ref<System::String>& name, const Ref<SplineShape>& current)
{
    // A live link wins over the name. The name is looked up only to replace a link that is missing
    // or destroyed.
    if (ME::IsAlive(Ref<ME::Object>(current.Get())) || name.IsNull() || name->get_Length() == 0)
        return current;
    Ref<ME::GameObject> found = ME::GameObject::Find(name);
    if (!ME::IsAlive(Ref<ME::Object>(found.Get())))
        return current;
    // Once a live object of that name is found, the old link is given up, whatever the component
    // lookup returns.
    return found->GetComponent<SplineShape>();
}
} // namespace

void LoftLayerBase::FindShapesByName()
{
    pathShape = ShapeNamed(pathShapeName, pathShape);
    sectionShape = ShapeNamed(sectionShapeName, sectionShape);
}

template <class T>
void LoftLayerBase::CopyInto(const Ref<SR::ManagedArray<T>>& source, Ref<SR::ManagedArray<T>>& target, int32_t first)
{
    const int32_t count = source->GetLength();
    if (target.IsNull())
        SR::ThrowNullReference();
    // Subtracting the count avoids the overflow that first + count could run into. With 10 target
    // elements and 4 to copy, `first` may be 0 to 6; a source longer than the target makes the
    // right side negative, so no `first` passes.
    if (first < 0 || first > target->GetLength() - count)
        SR::Raise<System::ArgumentException>("Destination array was not long enough.");
    if (count > 0)
        std::memcpy(target->Data() + first, source->Data(), sizeof(T) * static_cast<size_t>(count));
}
// The template's body is in this source file, so each element type that layers elsewhere copy
// needs an instantiation here.
template void LoftLayerBase::CopyInto(const Ref<PointArray>&, Ref<PointArray>&, int32_t);
template void LoftLayerBase::CopyInto(const Ref<UVArray>&, Ref<UVArray>&, int32_t);
template void LoftLayerBase::CopyInto(const Ref<ColourArray>&, Ref<ColourArray>&, int32_t);

void LoftLayerBase::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first)
{
    CopyInto(verts, vertices, first);
    CopyInto(uvs, uvArray, first);
}

void LoftLayerBase::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>& colourArray,
                                     int32_t first)
{
    CopyVertexArrays(vertices, uvArray, first);
    // A layer without colours leaves its stretch of the shared colour array untouched, so whatever
    // the array held there stays.
    if (!colours.IsNull())
        CopyInto(colours, colourArray, first);
}

Ref<ME::Component> LoftLayerBase::CopyTo(const Ref<ME::GameObject>&)
{
    return nullptr;
}

void LoftLayerBase::CopyShapeLinks(const Ref<LoftLayerBase>& other)
{
    pathShape = other->pathShape;
    sectionShape = other->sectionShape;
    // The stored name follows the live shape, so that FindShapesByName can find it again if the
    // link is lost. A dead link leaves the layer's own name as it was.
    if (ME::IsAlive(Ref<ME::Object>(pathShape.Get())))
        pathShapeName = pathShape->get_gameObject()->get_name();
    if (ME::IsAlive(Ref<ME::Object>(sectionShape.Get())))
        sectionShapeName = sectionShape->get_gameObject()->get_name();
}

namespace
{
// Behaviours keep their switch; of the other components, colliders expose one.
bool ReadEnabled(const Ref<ME::Component>& component)
{
    if (ME::Behaviour* behaviour = SR::RefCast<ME::Behaviour>(component).Get())
        return behaviour->get_enabled();
    if (ME::Collider* collider = SR::RefCast<ME::Collider>(component).Get())
        return collider->get_enabled();
    // A component without a switch counts as enabled; WriteEnabled passes over such a component.
    return true;
}

void WriteEnabled(const Ref<ME::Component>& component, bool enabled)
{
    if (ME::Behaviour* behaviour = SR::RefCast<ME::Behaviour>(component).Get())
        behaviour->set_enabled(enabled);
    else if (ME::Collider* collider = SR::RefCast<ME::Collider>(component).Get())
        collider->set_enabled(enabled);
}
} // namespace

void LoftLayerBase::CopyComponent(const Ref<ME::Component>& source, const Ref<ME::Component>& target)
{
    if (source.IsNull())
        SR::ThrowNullReference();
    WriteEnabled(target, ReadEnabled(source));
    CopyPublicFields(Ref<System::Object>(source.GetObject()), Ref<System::Object>(target.GetObject()));
}

// Works on raw memory: offsets taken from the source's class are applied to the target as well,
// which is why both must be of the same class.
void LoftLayerBase::CopyPublicFields(const Ref<System::Object>& source, const Ref<System::Object>& target)
{
    if (source.IsNull() || target.IsNull())
        SR::ThrowNullReference();
    // Bases first, each class's fields in declaration order.
    std::vector<SR::RuntimeClass*> chain;
    // The walk goes from the class up to its root, and inserting at the front turns that order
    // round.
    for (SR::RuntimeClass* c = source->GetRuntimeClass(); c != nullptr; c = c->parent)
        chain.insert(chain.begin(), c);
    char* from = reinterpret_cast<char*>(source.GetObject());
    char* to = reinterpret_cast<char*>(target.GetObject());
    for (SR::RuntimeClass* c : chain)
        for (const SR::FieldRecord* field : c->fields)
        {
            // Access is a value within the masked bits rather than a flag of its own, so it is
            // compared whole. Static fields have no place in the instance.
            if (field->offset < 0 || (field->flags & SR::kFieldStatic) != 0 ||
                (field->flags & SR::kFieldAccessMask) != SR::kFieldPublic)
                continue;
            const SR::RuntimeType* type = field->GetType();
            if (type == nullptr || type->klass == nullptr)
                continue;
            std::memcpy(to + field->offset, from + field->offset, type->klass->valueSize);
        }
}

} // namespace Kits::Splines
