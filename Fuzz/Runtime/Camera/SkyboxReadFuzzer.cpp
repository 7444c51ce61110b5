// Reads the input as the stored data of a skybox in the kind its first byte picks (native,
// byte-swapped, or converting through the skybox's own type tree); what was read must write and
// read back to the same bytes. The stored reference may name anything: the material answers only
// when it names the one material that exists, never the texture beside it or an id nothing has.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>

namespace
{
constexpr InstanceID kMaterialID = 2;
constexpr InstanceID kTextureID = 4;

fuzz::StoredObjectReader<Skybox>* s_Reader = nullptr;
Object* s_Material = nullptr;
// Kept so that the texture stays reachable for the whole run, as the material does.
Object* s_Texture = nullptr;

// The stored ids, as the remap walk shows them.
class IdCollector : public GenerateIDFunctor
{
public:
    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        last = instanceID;
        lastFlags = metaFlags;
        return instanceID;
    }
    InstanceID last = 0;
    uint32_t lastFlags = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Material = ProduceObject(Mirel::Material::kClassID, kMaterialID, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(s_Material != nullptr);
    s_Texture = ProduceObject(Texture2D::kClassID, kTextureID, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(s_Texture != nullptr);
    s_Reader = new fuzz::StoredObjectReader<Skybox>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Skybox* skybox = s_Reader->Read(data, size);
    if (skybox == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();

    IdCollector ids;
    InstanceIdRemapTransfer walk(ids, false);
    skybox->TransferRemapPPtr(walk);
    fuzz::Require(ids.lastFlags == 2048u);
    Mirel::Material* material = skybox->GetMaterial();
    fuzz::Require(material == (ids.last == kMaterialID ? s_Material : nullptr));
    return 0;
}
