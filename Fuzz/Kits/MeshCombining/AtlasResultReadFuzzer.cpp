// Reads the input as the stored fields of an atlas result asset, as an asset load does (first byte:
// bit 0 the byte-swapped read; bit 1 reads the stored fields of a result for three materials, two
// of them one material and one missing, with the rest of the input laid over it by exclusive or),
// then asks it what the merger and the tools ask: its material-to-rectangle map and its
// description. Whatever the bytes, neither raises, and the map holds no more entries than the list
// names materials.
#include "Fuzz/Kits/StoredScriptObject.h"
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Graphics/Material.h"

#include <cstdint>

namespace atlas_result_fuzz
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshCombining::AtlasResultAsset;
using SR::Ref;

dynamic_array<uint8_t>* s_Stored = nullptr;

void WriteThreeMaterials()
{
    Ref<AtlasResultAsset> asset = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
    Ref<ME::Material> shared(SR::New<ME::Material>(Ref<ME::Shader>()));
    asset->bakedMaterials = AtlasResultAsset::MaterialArray::New(3);
    (*asset->bakedMaterials)[0] = shared;
    (*asset->bakedMaterials)[2] = shared;
    asset->bakedMaterialRects = AtlasResultAsset::RectArray::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*asset->bakedMaterialRects)[i] = ME::RectCtor(0.25f * float(i), 0.0f, 0.25f, 1.0f);
    asset->targetMaterial = shared;
    asset->isMultiMaterial = true;
    s_Stored = fuzz::KeepStoredFields(asset.Get());
    ME::Object::DestroyImmediate(Ref<ME::Object>(asset.Get()), false);
    ME::Object::DestroyImmediate(Ref<ME::Object>(shared.Get()), false);
}
} // namespace atlas_result_fuzz

using namespace atlas_result_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "AtlasResultReadFuzz");
    fuzz::StartKitScripts({AtlasResultAsset::StaticClass()});
    WriteThreeMaterials();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::InputOrOverlay(data, size, (selector & 2) != 0, *s_Stored);
    Ref<AtlasResultAsset> asset = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
    try
    {
        fuzz::ReadScriptFields(asset.Get(), input, (selector & 1) != 0);
        Ref<AtlasResultAsset::RectMap> map = asset->MaterialRectMap();
        fuzz::Require(map->Count() <= (asset->bakedMaterials.IsNull() ? 0 : asset->bakedMaterials->GetLength()));
        fuzz::Require(!asset->Describe().IsNull());
    }
    catch (const SR::ManagedException& raised)
    {
        fuzz::FailOnRaised(raised);
    }
    ME::Object::DestroyImmediate(Ref<ME::Object>(asset.Get()), false);
    return 0;
}
