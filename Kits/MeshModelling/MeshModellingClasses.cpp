#include "Kits/KitClasses.h"
#include "Kits/MeshModelling/BoundingRect2D.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The mesh modelling kit's classes, records before the components that keep them.
void RegisterMeshModellingKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::DominantAxis>(image);
    RegisterClass<MeshModelling::BoundingRect2D>(image);
    RegisterClass<MeshModelling::VertexGroup>(image);
}
} // namespace Kits
