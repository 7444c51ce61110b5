// Reads the input as the stored data of a projector in the kind its first byte picks (native,
// byte-swapped, converting through the projector's own type tree, or through the older layout
// whose orthographic fields were "m_IsOrthoGraphic" and "m_OrthoGraphicSize"); what was read must
// write and read back to the same bytes, and the repairs after a load must leave no field within
// 1e-8 of zero that they keep away from it.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Materials/Material.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr InstanceID kMaterialID = 2;

fuzz::StoredObjectReader<Projector>* s_Reader = nullptr;
Object* s_Material = nullptr;

void Rename(TypeTree& tree, const char* from, const char* to)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.GetName(), from) == 0)
        {
            tree.SetName(node, to);
            return;
        }
    }
    fuzz::Require(false);
}

bool KeptAwayFromZero(float value)
{
    return std::isnan(value) || std::fabs(value) >= 1e-8f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Material = ProduceObject(Mirel::Material::kClassID, kMaterialID, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(s_Material != nullptr);
    s_Reader = new fuzz::StoredObjectReader<Projector>();
    TypeTree older = s_Reader->BuildOwnTree();
    Rename(older, "m_Orthographic", "m_IsOrthoGraphic");
    Rename(older, "m_OrthographicSize", "m_OrthoGraphicSize");
    s_Reader->SetOlderTree(older);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Projector* projector = s_Reader->Read(data, size);
    if (projector == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    fuzz::Require(projector->GetMaterial() == (projector->GetMaterialInstanceID() == kMaterialID ? s_Material : nullptr));
    projector->CheckConsistency();
    fuzz::Require(KeptAwayFromZero(projector->GetFieldOfView()));
    fuzz::Require(KeptAwayFromZero(projector->GetAspectRatio()));
    fuzz::Require(KeptAwayFromZero(projector->GetOrthographicSize()));
    (void)projector->GetProjectionMatrix();
    return 0;
}
