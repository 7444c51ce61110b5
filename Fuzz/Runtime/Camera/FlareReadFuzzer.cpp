// Reads the input as the stored data of a lens-flare description in the kind its first byte picks
// (native, byte-swapped, or converting through the flare's own type tree); what was read must
// write and read back to the same bytes, and the texture answers only when the reference names
// the one texture that exists, never the material beside it.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>

namespace
{
constexpr InstanceID kTextureID = 2;
constexpr InstanceID kMaterialID = 4;

fuzz::StoredObjectReader<Flare>* s_Reader = nullptr;
Object* s_Texture = nullptr;
Object* s_Material = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Texture = ProduceObject(Texture2D::kClassID, kTextureID, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(s_Texture != nullptr);
    s_Material = ProduceObject(Mirel::Material::kClassID, kMaterialID, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(s_Material != nullptr);
    s_Reader = new fuzz::StoredObjectReader<Flare>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Flare* flare = s_Reader->Read(data, size);
    if (flare == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    Texture* texture = flare->GetTexture();
    fuzz::Require(texture == (flare->GetTextureInstanceID() == kTextureID ? s_Texture : nullptr));
    // Every element is there to be walked, whatever its stored values.
    float sum = 0.0f;
    for (const FlareElement& element : flare->GetElements())
        sum += element.size;
    (void)sum;
    return 0;
}
