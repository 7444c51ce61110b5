/*
 * Bakes the textures of the source objects' materials into atlases and passes the outcome to the
 * merge components on this object and below. BakeAtlases guards BakeAtlasesUnguarded: it turns a
 * managed exception into an error line and, after a saving bake, destroys the in-memory atlases.
 * The unguarded bake validates the sources and the result materials, runs the builder once per
 * result material, and only then writes to the stored asset, so a refused set-up or a failed build
 * returns null before the asset is written. The material checks treat lists as sets, built through
 * Holds.
 */
#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"

#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string NameOf(const Ref<ME::Material>& material) { return MergeUtil::NameOf(Ref<ME::Object>(material.Get())); }
// Reads the shader through the material, so the material must be live; callers check that first.
std::string ShaderNameOf(const Ref<ME::Material>& material)
{
    return MergeUtil::NameOf(Ref<ME::Object>(material->get_shader().Get()));
}

// The material lists below stand for sets: each material once, in the order it was first met.
bool Holds(const Ref<AtlasBuilderComponent::MaterialList>& set, const Ref<ME::Material>& material)
{
    // Engine equality is used instead of comparing references. The search is linear, so building a
    // set this way costs quadratic time in the number of materials.
    for (int32_t i = 0; i < set->Count(); ++i)
        if (ME::EngineObjectEquals(Ref<ME::Object>((*set)[i].Get()), Ref<ME::Object>(material.Get())))
            return true;
    return false;
}
bool HoldsAll(const Ref<AtlasBuilderComponent::MaterialList>& set, const Ref<AtlasBuilderComponent::MaterialList>& of)
{
    // True for an empty `of`, which is why callers that care test the counts as well.
    for (int32_t i = 0; i < of->Count(); ++i)
        if (!Holds(set, (*of)[i]))
            return false;
    return true;
}
// `from` without the elements of `without`.
Ref<AtlasBuilderComponent::MaterialList> Without(const Ref<AtlasBuilderComponent::MaterialList>& from,
                                                 const Ref<AtlasBuilderComponent::MaterialList>& without)
{
    Ref<AtlasBuilderComponent::MaterialList> rest(AtlasBuilderComponent::MaterialList::New());
    for (int32_t i = 0; i < from->Count(); ++i)
        if (!Holds(without, (*from)[i]))
            rest->Add((*from)[i]);
    return rest;
}
// Like ShaderNameOf, needs a live material, because it asks the material for its shader.
bool SameShader(const Ref<ME::Material>& material, const Ref<ME::Shader>& shader)
{
    return ME::EngineObjectEquals(Ref<ME::Object>(material->get_shader().Get()), Ref<ME::Object>(shader.Get()));
}
} // namespace

// The lists start empty rather than null, so a new component can be read before anything is
// assigned; a zero-length targetEntries can be walked by CheckTargetEntries at once.
AtlasBuilderComponent::AtlasBuilderComponent()
{
    extraTextureProperties = PropertyList::New();
    secondaryPropertyList = ObjectList::New();
    targetEntries = EntryArray::New(0);
}

Ref<AtlasBuilderComponent::GameObjectList> AtlasBuilderComponent::GetSourceObjects()
{
    // Created on first use and then kept, so objects a caller adds to the returned list become
    // sources of this component.
    if (sourceObjects.IsNull())
        sourceObjects = GameObjectList::New();
    return sourceObjects;
}

Ref<AtlasBuilderComponent::BuildResultArray> AtlasBuilderComponent::BakeAtlases()
{
    return BakeAtlases(nullptr, false, nullptr);
}

Ref<AtlasBuilderComponent::BuildResultArray> AtlasBuilderComponent::BakeAtlases(Ref<AtlasProgressCallback> progress,
                                                                                bool saveAtlasesAsAssets,
                                                                                Ref<AtlasEditorServices> editorServices)
{
    Ref<BuildResultArray> results;
    // Only managed exceptions are turned into an error line and null; any other C++ exception
    // passes through to the caller.
    try
    {
        results = BakeAtlasesUnguarded(progress, saveAtlasesAsAssets, editorServices);
    }
    catch (const SR::ManagedException& failure)
    {
        System::Exception* exception = failure.GetException();
        // Both the exception object and its text may be null, in which case the fixed message is
        // logged.
        Ref<System::String> text = exception == nullptr ? Ref<System::String>() : exception->ToString();
        MergeLog::PlainError(text.IsNull() ? std::string("The atlas bake failed") : text->ToUTF8());
        return nullptr;
    }
    // Without saving, the atlases in the results are the ones in use, so they must survive this
    // call.
    if (results.IsNull() || !saveAtlasesAsAssets)
        return results;
    // The builder has handed the atlases to the editor to be saved: the copies here go.
    for (int32_t r = 0; r < results->GetLength(); ++r)
    {
        const Ref<AtlasBuildResult> result = (*results)[r];
        if (result.IsNull() || result->atlasTextures.IsNull())
            continue;
        // The texture array itself is kept, so after a saving bake the returned results still
        // refer to textures that have been destroyed here. Slots without a live texture are passed
        // over.
        for (int32_t t = 0; t < result->atlasTextures->GetLength(); ++t)
        {
            const Ref<ME::Object> atlas((*result->atlasTextures)[t].Get());
            if (!ME::IsAlive(atlas))
                continue;
            if (!editorServices.IsNull())
                editorServices->DestroyAsset(atlas);
            else
                MergeUtil::DestroyByMode(atlas);
        }
    }
    return results;
}

Ref<AtlasBuilderComponent::BuildResultArray> AtlasBuilderComponent::BakeAtlasesUnguarded(
    Ref<AtlasProgressCallback> progress, bool saveAtlasesAsAssets, Ref<AtlasEditorServices> editorServices)
{
    // Both saving conditions are checked before any validation or baking, so a bake that couldn't
    // be saved costs nothing.
    if (saveAtlasesAsAssets && editorServices.IsNull())
    {
        MergeLog::PlainError("Saving atlases as assets needs the editor's services");
        return nullptr;
    }
    if (saveAtlasesAsAssets && !ME::Application::get_isEditor())
    {
        MergeLog::PlainError("Atlases can only be saved as assets in the editor");
        return nullptr;
    }
    // Play mode takes the lighter validation; outside it the thorough one runs.
    const MergeValidationLevel level =
        ME::Application::get_isPlaying() ? MergeValidationLevel::Basic : MergeValidationLevel::Thorough;
    if (!ValidateSources(Ref<MergeComponentBase>(this), 2, editorServices, level))
        return nullptr;
    const Ref<GameObjectList> sources = GetSourceObjects();
    // The two modes check different fields: the multi-material mode looks at targetEntries and
    // ignores targetMaterial, the single mode does the opposite.
    if (isMultiMaterial)
    {
        if (!CheckTargetEntries())
            return nullptr;
    }
    else if (!ME::IsAlive(Ref<ME::Object>(targetMaterial.Get())))
    {
        MergeLog::PlainError("The atlas builder " + MergeUtil::NameOf(Ref<ME::Object>(this)) + " has no result material");
        return nullptr;
    }
    else
    {
        // A differing shader only warns and the bake goes on. Empty slots are skipped here because
        // SameShader needs a live material; the loop further down rejects them.
        const Ref<ME::Shader> shader = targetMaterial->get_shader();
        for (int32_t i = 0; i < sources->Count(); ++i)
        {
            const Ref<ME::Material::MaterialArray> materials = MergeUtil::ResolveMaterials((*sources)[i]);
            if (materials.IsNull())
                continue;
            for (int32_t m = 0; m < materials->GetLength(); ++m)
            {
                const Ref<ME::Material> material = (*materials)[m];
                if (ME::IsAlive(Ref<ME::Object>(material.Get())) && !SameShader(material, shader))
                    MergeLog::PlainWarning("The source object " + MergeUtil::NameOf(Ref<ME::Object>((*sources)[i].Get())) +
                                           " has a material whose shader is not " + ShaderNameOf(targetMaterial) +
                                           ", the result material's");
            }
        }
    }
    // Runs in both modes and stops the bake at the first empty slot. CheckTargetEntries and the
    // shader check skip such slots, so this is the check that keeps them from the builder.
    for (int32_t i = 0; i < sources->Count(); ++i)
    {
        const Ref<ME::Material::MaterialArray> materials = MergeUtil::ResolveMaterials((*sources)[i]);
        if (materials.IsNull())
            continue;
        for (int32_t m = 0; m < materials->GetLength(); ++m)
            if (!ME::IsAlive(Ref<ME::Object>((*materials)[m].Get())))
            {
                MergeLog::PlainError("The source object " + MergeUtil::NameOf(Ref<ME::Object>((*sources)[i].Get())) +
                                     " has an empty material slot");
                return nullptr;
            }
    }

    // One builder serves all result materials, so whatever it changes in its own settings during
    // one build carries over to the next. The extra property list is shared with this component,
    // not copied.
    Ref<MaterialAtlasBuilder> builder(SR::New<MaterialAtlasBuilder>());
    builder->logLevel = logLevel;
    builder->paddingPixels = paddingPixels;
    builder->atlasDimensionLimit = atlasDimensionLimit;
    builder->extraTextureProperties = extraTextureProperties;
    builder->bakeOutOfRangeUvs = bakeOutOfRangeUvs;
    builder->tilingSizeLimit = tilingSizeLimit;
    builder->packingMode = packingMode;
    builder->packerPowerOfTwo = packerPowerOfTwo;
    builder->shrinkPowerOfTwoSources = shrinkPowerOfTwoSources;
    // Must agree with the clean-up in BakeAtlases, which destroys the atlases on the same flag,
    // after the builder has handed them over.
    builder->handAtlasesToEditor = saveAtlasesAsAssets;

    const int32_t n = isMultiMaterial ? targetEntries->GetLength() : 1;
    // Issue reporting is skipped in play mode, and it needs the result materials of both modes in
    // one array.
    if (!ME::Application::get_isPlaying())
    {
        Ref<ME::Material::MaterialArray> resultMaterials = ME::Material::MaterialArray::New(n);
        for (int32_t j = 0; j < n; ++j)
            (*resultMaterials)[j] = isMultiMaterial ? (*targetEntries)[j]->mergedMaterial : targetMaterial;
        builder->ReportAtlasIssues(sources, resultMaterials, builder->extraTextureProperties);
    }
    // The result objects exist before the loop because the builder fills the one it is given
    // instead of returning a new one.
    Ref<BuildResultArray> results = BuildResultArray::New(n);
    for (int32_t j = 0; j < n; ++j)
        (*results)[j] = SR::New<AtlasBuildResult>();
    for (int32_t j = 0; j < n; ++j)
    {
        const Ref<ME::Material> material = isMultiMaterial ? (*targetEntries)[j]->mergedMaterial : targetMaterial;
        // In single mode the input list is null, as there is no grouping of source materials to
        // pass on.
        const Ref<MaterialList> inputs = isMultiMaterial ? (*targetEntries)[j]->inputMaterials : Ref<MaterialList>();
        MergeLog::PlainLog("Baking the atlases of " + NameOf(material));
        // The first failure ends the whole bake. With three result materials and a failure on the
        // second, the first result is dropped too and the stored asset isn't written.
        if (!builder->BuildAtlases(progress, (*results)[j], material, sources, inputs, editorServices))
            return nullptr;
    }

    // Reached only when each build succeeded. The asset takes over this component's entry array
    // itself, not a copy.
    const Ref<AtlasResultAsset> asset = get_atlasResult();
    asset->buildResults = results;
    asset->isMultiMaterial = isMultiMaterial;
    asset->targetMaterial = targetMaterial;
    asset->targetEntries = targetEntries;
    // Taken from the builder rather than from this component, so the asset records the value the
    // builder ended with.
    asset->bakedOutOfRangeUvs = builder->bakeOutOfRangeUvs;
    // Needs buildResults, which was assigned above, as its source.
    FillMaterialArrays(asset);
    // The mergers get the asset after it has been filled, so a setter that reads it sees the new
    // bake.
    const auto mergers = get_gameObject()->GetComponentsInChildren<MeshMergeComponentBase>(false);
    for (int32_t i = 0; i < mergers->GetLength(); ++i)
        (*mergers)[i]->set_atlasResult(asset);
    if (logLevel >= MergeLogLevel::Info)
        MergeLog::PlainLog("The atlas bake is finished");
    return results;
}

// Collects the materials in use and the materials mapped by the entries as two sets, then compares
// them. An empty result material, an empty source material or a double mapping stops at once with
// an error; a differing shader only warns.
bool AtlasBuilderComponent::CheckTargetEntries()
{
    const Ref<GameObjectList> sources = GetSourceObjects();
    // Dead sources, sources without materials and empty slots add nothing to the set.
    Ref<MaterialList> used(MaterialList::New());
    for (int32_t i = 0; i < sources->Count(); ++i)
    {
        if (!ME::IsAlive(Ref<ME::Object>((*sources)[i].Get())))
            continue;
        const Ref<ME::Material::MaterialArray> materials = MergeUtil::ResolveMaterials((*sources)[i]);
        if (materials.IsNull())
            continue;
        for (int32_t m = 0; m < materials->GetLength(); ++m)
        {
            const Ref<ME::Material> material = (*materials)[m];
            if (ME::IsAlive(Ref<ME::Object>(material.Get())) && !Holds(used, material))
                used->Add(material);
        }
    }
    // Spans all entries, so a material listed in two groups, or twice in one, is caught below as
    // mapped twice.
    Ref<MaterialList> mapped(MaterialList::New());
    for (int32_t e = 0; e < targetEntries->GetLength(); ++e)
    {
        const Ref<TargetMaterialEntry> entry = (*targetEntries)[e];
        if (!ME::IsAlive(Ref<ME::Object>(entry->mergedMaterial.Get())))
        {
            MergeLog::PlainError("The atlas builder " + MergeUtil::NameOf(Ref<ME::Object>(this)) +
                                 " has no result material");
            return false;
        }
        const Ref<ME::Shader> shader = entry->mergedMaterial->get_shader();
        for (int32_t m = 0; m < entry->inputMaterials->Count(); ++m)
        {
            const Ref<ME::Material> material = (*entry->inputMaterials)[m];
            if (!ME::IsAlive(Ref<ME::Object>(material.Get())))
            {
                MergeLog::PlainError("A source material of the result material " + NameOf(entry->mergedMaterial) +
                                     " is empty");
                return false;
            }
            if (!SameShader(material, shader))
                MergeLog::PlainWarning("The source material " + NameOf(material) + " has a shader other than " +
                                       ShaderNameOf(entry->mergedMaterial) + ", its result material's");
            if (Holds(mapped, material))
            {
                MergeLog::PlainError("The source material " + NameOf(material) + " is mapped twice");
                return false;
            }
            mapped->Add(material);
        }
    }
    // A smaller count plus HoldsAll means a proper subset, which holds because neither list has
    // duplicates. With used {A} and mapped {A, B} the warning names B.
    if (used->Count() == 0 || (used->Count() < mapped->Count() && HoldsAll(mapped, used)))
    {
        // Reusing mapped for the leftovers doesn't upset the next check: the leftovers {B} aren't
        // empty and aren't in used, so the method goes on to return true.
        mapped = Without(mapped, used);
        MergeLog::PlainWarning("These mapped materials are used by no source object: " +
                               MaterialSetText(mapped)->ToUTF8());
    }
    // The same test the other way round, but as an error. With used {A, B} and mapped {A} it names
    // B and returns false. Having no entries, or only entries without inputs, also ends here,
    // since mapped is then empty.
    if (mapped->Count() == 0 || (mapped->Count() < used->Count() && HoldsAll(used, mapped)))
    {
        used = Without(used, mapped);
        MergeLog::PlainError("These materials of the source objects are mapped by no result material: " +
                             MaterialSetText(used)->ToUTF8());
        return false;
    }
    return true;
}

// Flattens the per-result rectangle maps into the asset's two parallel arrays, results in order.
// Every element of buildResults must be set.
void AtlasBuilderComponent::FillMaterialArrays(const Ref<AtlasResultAsset>& asset)
{
    Ref<MaterialList> materials(MaterialList::New());
    std::vector<ME::Rect> rects;
    const Ref<BuildResultArray> results = asset->buildResults;
    // Both lists grow in the same callback, which keeps material i and rectangle i together
    // whatever order the map is walked in.
    for (int32_t r = 0; r < results->GetLength(); ++r)
        (*results)[r]->materialRects->ForEach([&](const Ref<ME::Material>& material, const ME::Rect& rect) {
            materials->Add(material);
            rects.push_back(rect);
        });
    asset->bakedMaterials = AtlasResultAsset::MaterialArray::New(materials->Count());
    asset->bakedMaterialRects = AtlasResultAsset::RectArray::New(int32_t(rects.size()));
    for (int32_t i = 0; i < materials->Count(); ++i)
    {
        (*asset->bakedMaterials)[i] = (*materials)[i];
        (*asset->bakedMaterialRects)[i] = rects[size_t(i)];
    }
}

// The target must be live in any case, since even the warning reads its shader name.
void AtlasBuilderComponent::CopyMaterialSetup(const Ref<ME::Material>& target, const Ref<ME::Material>& source)
{
    if (!ME::IsAlive(Ref<ME::Object>(source.Get())))
    {
        MergeLog::PlainWarning("There is no material to set up " + NameOf(target) + " from; it keeps the shader " +
                               ShaderNameOf(target));
        return;
    }
    // The shader is set before the loop below asks HasProperty, so the answers concern the
    // source's shader and not the target's old one.
    target->set_shader(source->get_shader());
    target->CopyPropertiesFromMaterial(source);
    const Ref<MaterialAtlasBuilder::PropertyArray> standard = MaterialAtlasBuilder::StandardTextureProperties();
    // Undoes the tiling that the copy brought along: a source scale of 2 and offset of 0.5 end as
    // 1 and 0. Only the standard properties are reset; a texture property outside that list keeps
    // the copied values.
    for (int32_t i = 0; i < standard->GetLength(); ++i)
    {
        const Ref<System::String> name = (*standard)[i]->propertyName;
        if (!target->HasProperty(name))
            continue;
        target->SetTextureOffset(name, ME::Vector2{0, 0});
        target->SetTextureScale(name, ME::Vector2{1, 1});
    }
}

Ref<System::String> AtlasBuilderComponent::MaterialSetText(const Ref<MaterialList>& materials)
{
    // Each name is followed by a separator, so A and B give "A, B, " and an empty list gives an
    // empty text.
    std::string text;
    for (int32_t i = 0; i < materials->Count(); ++i)
        text += NameOf((*materials)[i]) + ", ";
    return System::String::New(text.c_str());
}

} // namespace Kits::MeshCombining
