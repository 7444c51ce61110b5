/*
 * Builds and reads the stored outcome of an atlas bake as two parallel arrays, where material i
 * owns rectangle i. ForRendererMaterials fills a new asset without baking, MaterialRectMap turns
 * the arrays into a lookup, and Describe lists the shaders and materials as text. The two readers
 * accept missing arrays, since a stored asset may lack them, while ForRendererMaterials expects a
 * renderer with at least one material.
 */
#include "Kits/MeshCombining/AtlasResultAsset.h"

#include "Kits/MeshCombining/MergeLog.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Shader.h"

#include <string>
#include <vector>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kShadersHeading = "Shaders of the baked materials:\n";
constexpr const char* kMaterialsHeading = "Baked materials:\n";
constexpr const char* kItemPrefix = "  - ";
constexpr const char* kListsDiffer = "The atlas result's material and rectangle lists differ; no material has a rectangle";
constexpr const char* kMaterialRepeated =
    "The atlas result lists a material more than once; its first rectangle is kept";
} // namespace

Ref<AtlasResultAsset> AtlasResultAsset::ForRendererMaterials(const Ref<ME::Renderer>& renderer)
{
    Ref<AtlasResultAsset> asset = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
    // The asset keeps this same array as bakedMaterials, and reading element 0 below is what fails
    // when the renderer has no materials.
    Ref<MaterialArray> materials = renderer->get_sharedMaterials();
    asset->targetMaterial = (*materials)[0];
    asset->bakedOutOfRangeUvs = false;
    asset->bakedMaterials = materials;
    const int32_t count = materials->GetLength();
    asset->targetEntries = EntryArray::New(count);
    asset->bakedMaterialRects = RectArray::New(count);
    // The full 0..1 rectangle leaves UVs unchanged when they are mapped into it.
    for (int32_t i = 0; i < count; ++i)
        (*asset->bakedMaterialRects)[i] = ME::RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
    // With one material, targetMaterial already says everything, so the single slot of
    // targetEntries is left unfilled.
    if (count == 1)
    {
        asset->isMultiMaterial = false;
        return asset;
    }
    // Each slot becomes its own group whose input and result are the same material. A renderer
    // using A, B, A gets three entries, two of them for A.
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<TargetMaterialEntry> entry(SR::New<TargetMaterialEntry>());
        entry->inputMaterials->Add((*materials)[i]);
        entry->mergedMaterial = (*materials)[i];
        (*asset->targetEntries)[i] = entry;
    }
    asset->isMultiMaterial = true;
    return asset;
}

Ref<AtlasResultAsset::RectMap> AtlasResultAsset::MaterialRectMap()
{
    Ref<RectMap> map(RectMap::New());
    // Pairing goes by index, so arrays of different lengths can't be matched up; the caller gets
    // an empty map rather than null.
    if (bakedMaterials.IsNull() || bakedMaterialRects.IsNull() ||
        bakedMaterials->GetLength() != bakedMaterialRects->GetLength())
    {
        MergeLog::PlainWarning(kListsDiffer);
        return map;
    }
    // A stored list may name one material twice, or hold two missing ones (both null): the pass
    // that reads the map goes on with the first rectangle and one warning.
    bool repeated = false;
    // TryAdd stands left of the || so that it still runs once a repeat was found. For A, B, A the
    // third call returns false, repeated turns true, and A keeps rectangle 0.
    for (int32_t i = 0; i < bakedMaterials->GetLength(); ++i)
        repeated = !map->TryAdd((*bakedMaterials)[i], (*bakedMaterialRects)[i]) || repeated;
    if (repeated)
        MergeLog::PlainWarning(kMaterialRepeated);
    return map;
}

Ref<System::String> AtlasResultAsset::Describe()
{
    // A stored list may be missing or hold missing materials: those are named "null", as a
    // missing shader is.
    std::string text = kShadersHeading;
    // Distinct shaders in the order first met, compared by pointer. Materials without a live
    // shader source all share one null entry, printed once.
    std::vector<ME::Shader*> shaders;
    const int32_t count = bakedMaterials.IsNull() ? 0 : bakedMaterials->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<ME::Material>& material = (*bakedMaterials)[i];
        Ref<ME::Shader> shader = ME::IsAlive(material.Get()) ? material->get_shader() : Ref<ME::Shader>();
        bool seen = false;
        for (ME::Shader* known : shaders)
            seen = seen || known == shader.Get();
        if (!seen)
            shaders.push_back(shader.Get());
    }
    for (ME::Shader* shader : shaders)
        text += std::string(kItemPrefix) + (shader == nullptr ? "null" : Ref<ME::Shader>(shader)->get_name()->ToUTF8()) + "\n";
    text += kMaterialsHeading;
    // Materials aren't reduced to distinct ones as shaders are: one line per slot, so the position
    // in the text matches the index in the arrays.
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<ME::Material>& material = (*bakedMaterials)[i];
        text += std::string(kItemPrefix) +
                (ME::IsAlive(material.Get()) ? material->get_name()->ToUTF8() : std::string("null")) + "\n";
    }
    return System::String::New(text.c_str());
}

} // namespace Kits::MeshCombining
