/*
 * Runs an atlas bake from the input checks to the hand-over to packing, and holds the stage that
 * turns objects and their materials into distinct texture sets. BuildAtlases collects the texture
 * properties, then RunPipeline groups the materials into sets, has the sizes planned and has the
 * atlases assembled. The property list fixes an index order that the entries of each set and the
 * per-property flags follow, so it must not change after collecting. A stage answers false or
 * raises a managed exception; BuildAtlases turns both into false, then destroys the scratch
 * textures and ends the editor session.
 */
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"

#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <chrono>
#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

const char* const MaterialAtlasBuilder::kMainColor = "_Color";
const char* const MaterialAtlasBuilder::kColorC1 = "_BlendColorLow";
const char* const MaterialAtlasBuilder::kColorC2 = "_BlendColorHigh";
const char* const MaterialAtlasBuilder::kColorC3 = "_TintColor";
const char* const MaterialAtlasBuilder::kFloatF = "_BlendAmount";
// Serves two properties: it replaces the alpha of the tint colour, and it is the alpha of the
// shine colour, where 1 stands in when the material lacks it.
const char* const MaterialAtlasBuilder::kFloatF2 = "_TintAlpha";
const char* const MaterialAtlasBuilder::kFloatF3 = "_Shininess";
const char* const MaterialAtlasBuilder::kFloatN1 = "_NormalStrength";
const char* const MaterialAtlasBuilder::kFloatN2 = "_SpecularPower";
const char* const MaterialAtlasBuilder::kFloatN3 = "_MaskStrength";

namespace
{
using Text = Ref<System::String>;
Text T(const char* text) { return System::String::New(text); }
std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }

// The names of the standard properties; entry 0 is the engine's main texture.
const char* const kStandardNames[19] = {
    "_MainTex",      "_NormalTex",    "_DetailNormalTex", "_HeightTex",  "_OcclusionTex",
    "_EmissionTex",  "_DetailMaskTex", "_DetailAlbedoTex", "_MetalTex",  "_SpecularTex",
    "_GlossTex",     "_LightTex",     "_RimTex",          "_TintTex",    "_CubeFaceTex",
    "_ShineTex",     "_MaskTex",      "_BlendTex",        "_ExtraTex",
};

// Which standard entry a name is, or -1.
int32_t StandardIndexOf(const Text& name)
{
    if (name.IsNull())
        return -1;
    const std::string text = name->ToUTF8();
    // The answers are positions in kStandardNames, which DefaultColorForProperty tests as bare
    // numbers: "_TintTex" answers 13. Reordering the table means changing those tests and the
    // normal flags set in StandardTextureProperties.
    for (int32_t i = 0; i < 19; ++i)
        if (text == kStandardNames[i])
            return i;
    return -1;
}

bool Has(const Ref<ME::Material>& material, const char* name) { return material->HasProperty(T(name)); }

std::string ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool IsReadableFormat(ME::TextureFormat format)
{
    const int32_t f = int32_t(format);
    return f == 1 || f == 3 || f == 4 || f == 5 || f == 14;
}

// Linear search by object identity: two references match only when they point at the same object,
// so equal names or contents do not count.
template <class List, class Item>
bool Holds(const Ref<List>& list, const Item& item)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Get() == item.Get())
            return true;
    return false;
}
} // namespace

// ---- AtlasSourceEntry and MaterialTextureSet ----

Ref<AtlasSourceEntry> AtlasSourceEntry::Make(const Ref<ME::Texture2D>& texture, ME::Vector2 materialOffset,
                                             ME::Vector2 materialScale, ME::Vector2 uvRangeOffset,
                                             ME::Vector2 uvRangeScale, ME::Color fillColor, ME::Color materialColor)
{
    Ref<AtlasSourceEntry> entry(SR::New<AtlasSourceEntry>());
    entry->texture = texture;
    entry->materialOffset = materialOffset;
    entry->materialScale = materialScale;
    entry->uvRangeOffset = uvRangeOffset;
    entry->uvRangeScale = uvRangeScale;
    entry->fillColor = fillColor;
    entry->materialColor = materialColor;
    return entry;
}

Ref<MaterialTextureSet> MaterialTextureSet::Make(const Ref<EntryArray>& entries)
{
    Ref<MaterialTextureSet> set(SR::New<MaterialTextureSet>());
    set->entries = entries;
    set->materials = MaterialList::New();
    set->sourceObjects = GameObjectList::New();
    return set;
}

// Decides whether two materials can share one set. Entries are compared in pairs by index, so both
// sets must come from the same property list. The fill colour, which stands for a missing texture,
// takes part: a red and a blue fill without textures stay two sets. materialColor does not take
// part.
bool MaterialTextureSet::IsSameAs(const Ref<MaterialTextureSet>& other, bool compareUvRanges)
{
    if (other.IsNull())
        return false;
    if (entries->GetLength() != other->entries->GetLength())
        return false;
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        const Ref<AtlasSourceEntry>& a = (*entries)[i];
        const Ref<AtlasSourceEntry>& b = (*other->entries)[i];
        if (!(a->materialOffset == b->materialOffset) || !(a->materialScale == b->materialScale) ||
            !ME::EngineObjectEquals(Ref<ME::Object>(a->texture.Get()), Ref<ME::Object>(b->texture.Get())) ||
            !(a->fillColor == b->fillColor))
            return false;
        // Ranges matter only when out-of-range uvs are baked. Otherwise a sub-mesh with u from 0
        // to 3 shares the set of one within 0 to 1, and the set keeps the range of whichever came
        // first.
        if (compareUvRanges && (!(a->uvRangeOffset == b->uvRangeOffset) || !(a->uvRangeScale == b->uvRangeScale)))
            return false;
    }
    return true;
}

// ---- the builder ----

MaterialAtlasBuilder::MaterialAtlasBuilder()
{
    extraTextureProperties = PropertyList::New();
    scratchTextures = TextureList::New();
}

Ref<MaterialAtlasBuilder::PropertyArray> MaterialAtlasBuilder::StandardTextureProperties()
{
    // The table is static and built once, so later bakes get the same property objects; the
    // identity test in CollectTextureProperties depends on that.
    if (standardTextureProperties.IsNull())
    {
        Ref<PropertyArray> table = PropertyArray::New(19);
        for (int32_t i = 0; i < 19; ++i)
            (*table)[i] = AtlasTextureProperty::Make(kStandardNames[i], i == 1 || i == 2);
        standardTextureProperties = table;
    }
    return standardTextureProperties;
}

bool MaterialAtlasBuilder::BuildAtlases(Ref<AtlasProgressCallback> progress, Ref<AtlasBuildResult> result,
                                        Ref<ME::Material> targetMaterial, Ref<GameObjectList> objects,
                                        Ref<MaterialList> allowedMaterials, Ref<AtlasEditorServices> editor)
{
    const auto start = std::chrono::steady_clock::now();
    scratchTextures->Clear();
    // Paired with the EndBuild below: it comes before the input checks, and a build refused by
    // them still reaches EndBuild.
    if (!editor.IsNull())
        editor->BeginBuild();
    bool success = false;
    // The catch keeps managed exceptions from the stages inside this method, so the cleanup below
    // runs for them as well as for a plain false.
    try
    {
        // The checks form one chain, so only the first that fails is reported, and success stays
        // false. In the tiling test the subtraction wraps as unsigned: 1 becomes 4294967295 and is
        // refused, as is 4097, which becomes 4095; the limits 2 and 4096 pass as 0 and 4094.
        if (objects.IsNull() || objects->Count() == 0)
            MergeLog::ReportError(std::string("There are no objects to combine into atlases"));
        else if (paddingPixels < 0)
            MergeLog::ReportError("The atlas padding may not be negative (" + std::to_string(paddingPixels) + ")");
        else if (uint32_t(tilingSizeLimit - 2) >= 4095u)
            MergeLog::ReportError("The tiling size limit must lie between 2 and 4096, not " +
                                  std::to_string(tilingSizeLimit));
        else
        {
            if (!progress.IsNull())
                progress->Invoke(T(("Combining the materials of " + std::to_string(objects->Count()) + " objects").c_str()),
                                 0.01f);
            Ref<PropertyList> properties(PropertyList::New());
            if (CollectTextureProperties(targetMaterial, properties))
                success = RunPipeline(progress, result, targetMaterial, properties, objects, allowedMaterials, editor);
        }
    }
    catch (const SR::ManagedException& failure)
    {
        System::Exception* exception = failure.GetException();
        // A texture that cannot be read is the usual cause: say what to do about it.
        if (SR::RefCast<System::InvalidCastException>(Ref<System::Exception>(exception)).Get() != nullptr)
            MergeLog::ReportError(std::string("A material holds a texture that is not a plain 2D texture"));
        // Logged whether or not the cast hint came first; an exception without text still gets a
        // line.
        Ref<System::String> text = exception->ToString();
        MergeLog::ReportError(text.IsNull() ? std::string("The atlas bake failed") : text->ToUTF8());
        success = false;
    }
    // Runs after success as well as failure, so a texture that must outlive the bake may not be on
    // the scratch list.
    DestroyScratchTextures();
    if (!editor.IsNull())
        editor->EndBuild(progress);
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("The atlas bake took " + ElapsedMs(start) + " ms");
    return success;
}

// Answers false only when collecting fails. The two later stages return no status that is tested
// here, so they can stop the bake only by raising, which BuildAtlases catches.
bool MaterialAtlasBuilder::RunPipeline(const Ref<AtlasProgressCallback>& progress, const Ref<AtlasBuildResult>& result,
                                       const Ref<ME::Material>& targetMaterial, const Ref<PropertyList>& properties,
                                       const Ref<GameObjectList>& objects, const Ref<MaterialList>& allowedMaterials,
                                       const Ref<AtlasEditorServices>& editor)
{
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug(std::to_string(properties->Count()) + " atlas properties, " +
                              std::to_string(objects->Count()) + " objects, out-of-range uvs baked: " +
                              (bakeOutOfRangeUvs ? "yes" : "no"));
    if (!progress.IsNull())
        progress->Invoke(T("Collecting the texture sets"), 0.01f);
    Ref<SetList> sets(SetList::New());
    Ref<GameObjectList> usedObjects(GameObjectList::New());
    if (!CollectMaterialTextureSets(objects, allowedMaterials, properties, editor, sets, usedObjects))
        return false;
    // One flag per property, handed first to PlanTargetSizes and then to AssembleAtlases. Planning
    // must come first because its return value is the padding passed to the assembly.
    Ref<FlagArray> sameColorOnly = FlagArray::New(properties->Count());
    const int32_t padding = PlanTargetSizes(sets, properties, sameColorOnly);
    AssembleAtlases(progress, sets, properties, sameColorOnly, padding, editor, result, targetMaterial);
    return true;
}

// Appends the standard properties the result material has, in table order, then the extras it has,
// in their own order. The builder's extras list is changed along the way: an extra whose name is
// already in the incoming list is removed from it and stays removed after the bake.
bool MaterialAtlasBuilder::CollectTextureProperties(const Ref<ME::Material>& targetMaterial,
                                                    const Ref<PropertyList>& into)
{
    for (int32_t i = 0; i < into->Count(); ++i)
    {
        const Text name = (*into)[i]->propertyName;
        for (int32_t k = 0; k < extraTextureProperties->Count(); ++k)
            if (System::String::Equals((*extraTextureProperties)[k]->propertyName, name))
            {
                extraTextureProperties->RemoveAt(k);
                break;
            }
    }
    if (!ME::IsAlive(Ref<ME::Object>(targetMaterial.Get())))
    {
        MergeLog::ReportError(std::string("The result material is missing; no atlases are made"));
        return false;
    }
    // Looks at the result material only; the tiling of the source materials goes into the entries.
    // An offset other than (0, 0) or a scale other than (1, 1) draws a warning, and the bake goes
    // on.
    auto warnTiling = [&](const Text& name) {
        if (logLevel < MergeLogLevel::Warning)
            return;
        if (!(targetMaterial->GetTextureOffset(name) == ME::Vector2{0, 0}))
            MergeLog::ReportWarning("The result material's texture offset of " + name->ToUTF8() +
                                    " is ignored: the atlas covers the whole texture");
        if (!(targetMaterial->GetTextureScale(name) == ME::Vector2{1, 1}))
            MergeLog::ReportWarning("The result material's texture scale of " + name->ToUTF8() +
                                    " is ignored: the atlas covers the whole texture");
    };
    Ref<PropertyArray> standard = StandardTextureProperties();
    for (const Ref<AtlasTextureProperty>& property : *standard)
        if (targetMaterial->HasProperty(property->propertyName))
        {
            if (!Holds(into, property))
                into->Add(property);
            warnTiling(property->propertyName);
        }
    for (int32_t k = 0; k < extraTextureProperties->Count(); ++k)
    {
        const Ref<AtlasTextureProperty> property = (*extraTextureProperties)[k];
        if (targetMaterial->HasProperty(property->propertyName))
        {
            into->Add(property);
            warnTiling(property->propertyName);
        }
        else if (logLevel >= MergeLogLevel::Warning)
            MergeLog::ReportWarning("The result material has no property " + property->propertyName->ToUTF8() +
                                    "; it is skipped");
    }
    return true;
}

void MaterialAtlasBuilder::DestroyScratchTextures()
{
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Destroying " + std::to_string(scratchTextures->Count()) + " temporary textures");
    for (int32_t i = 0; i < scratchTextures->Count(); ++i)
        MergeUtil::DestroyByMode(Ref<ME::Object>((*scratchTextures)[i].Get()));
    scratchTextures->Clear();
}

// ---- texture sets ----

ME::Color MaterialAtlasBuilder::DefaultColorForProperty(const Ref<ME::Material>& material,
                                                        const Ref<AtlasTextureProperty>& property)
{
    // (0.5, 0.5, 1) is the encoded flat normal: 2c - 1 gives (0, 0, 1), a surface without bumps.
    // The flag decides before the name does, so an extra property flagged as a normal map gets
    // this colour too.
    if (property->storesNormals)
        return ME::Color{0.5f, 0.5f, 1, 1};
    const int32_t entry = StandardIndexOf(property->propertyName);
    const bool given = ME::IsAlive(Ref<ME::Object>(material.Get()));
    try
    {
        if (entry == 0 && given && material->HasProperty(T(kMainColor)))
            return material->GetColor(T(kMainColor));
        if (entry == 13 && given && Has(material, kColorC3))
        {
            ME::Color c = material->GetColor(T(kColorC3));
            // The colour's own alpha is used unless the separate float exists: (1, 0, 0, 1) with a
            // float of 0.25 gives (1, 0, 0, 0.25).
            if (Has(material, kFloatF2))
                c.a = material->GetFloat(T(kFloatF2));
            MergeLog::PlainWarning("The tint colour stands in for a missing texture: (" + std::to_string(c.r) + ", " +
                                   std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")");
            return c;
        }
        if (entry == 15 && given && Has(material, kFloatF3))
        {
            // The float becomes a grey level: 0.3 with an alpha float of 0.5 gives (0.3, 0.3, 0.3,
            // 0.5), and without the alpha float (0.3, 0.3, 0.3, 1).
            const float f3 = material->GetFloat(T(kFloatF3));
            const float f2 = Has(material, kFloatF2) ? material->GetFloat(T(kFloatF2)) : 1.0f;
            return ME::Color{f3, f3, f3, f2};
        }
        if (entry == 9 || entry == 18)
            return ME::Color{0, 0, 0, 0};
        if (entry == 16)
            return ME::Color{1, 1, 1, 1};
        if (entry == 17 && given && Has(material, kFloatF))
        {
            const float f = material->GetFloat(T(kFloatF));
            // The float counts only when one of the two colours is missing or they span
            // transparent black to opaque white: 0.4 then gives (0.4, 0.4, 0.4, 0.4). With another
            // pair the high colour is the answer and the float is ignored.
            if (Has(material, kColorC1) && Has(material, kColorC2))
            {
                const ME::Color c1 = material->GetColor(T(kColorC1));
                const ME::Color c2 = material->GetColor(T(kColorC2));
                if (c1 == ME::Color{0, 0, 0, 0} && c2 == ME::Color{1, 1, 1, 1})
                    return ME::Color{f, f, f, f};
                return c2;
            }
            return ME::Color{f, f, f, f};
        }
    }
    catch (const SR::ManagedException&)
    {
        // A colour or float that cannot be read falls through to the neutral colour.
    }
    return ME::Color{1, 1, 1, 0};
}

// Walks each object's material slots, where slot j is matched with sub-mesh j, makes one candidate
// set per slot and merges it with an equal set found earlier. A false return can leave sets and
// usedObjects partly filled, so the caller must drop them, as RunPipeline does.
bool MaterialAtlasBuilder::CollectMaterialTextureSets(const Ref<GameObjectList>& objects,
                                                      const Ref<MaterialList>& allowedMaterials,
                                                      const Ref<PropertyList>& properties,
                                                      const Ref<AtlasEditorServices>& editor, const Ref<SetList>& sets,
                                                      const Ref<GameObjectList>& usedObjects)
{
    const auto start = std::chrono::steady_clock::now();
    using AnalysisArray = Mirel::ScriptRuntime::ManagedArray<MeshUvAnalysis>;
    using AnalysisCache = System::Collections::Generic::Dictionary<int32_t, Ref<AnalysisArray>>;
    // Uv measurements per mesh, keyed by instance ID and indexed by sub-mesh: ten objects sharing
    // one mesh cost one measurement per sub-mesh, not ten.
    Ref<AnalysisCache> cache(AnalysisCache::New());
    for (int32_t o = 0; o < objects->Count(); ++o)
    {
        const Ref<ME::GameObject> object = (*objects)[o];
        const Ref<ME::Object> asObject(object.Get());
        if (logLevel >= MergeLogLevel::Debug)
            MergeLog::ReportDebug("Collecting the textures of " + Name(asObject));
        // A missing object, mesh or material array ends the whole bake, unlike a material outside
        // the allowed list, which is merely passed over.
        if (!ME::IsAlive(asObject))
        {
            MergeLog::ReportError("The object at position " + std::to_string(o) + " of the list is missing");
            return false;
        }
        const Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        if (!ME::IsAlive(Ref<ME::Object>(mesh.Get())))
        {
            MergeLog::ReportError("The object " + Name(asObject) + " has no mesh");
            return false;
        }
        const Ref<MaterialArray> mats = MergeUtil::ResolveMaterials(object);
        if (mats.IsNull())
        {
            MergeLog::ReportError("The object " + Name(asObject) + " has no materials");
            return false;
        }
        Ref<AnalysisArray> analysis;
        const int32_t meshId = mesh->EngineObjectGetInstanceID();
        if (!cache->TryGetValue(meshId, analysis))
        {
            analysis = AnalysisArray::New(mesh->get_subMeshCount());
            for (int32_t j = 0; j < analysis->GetLength(); ++j)
            {
                ME::Rect bounds{};
                MergeUtil::MeasureUvRect(mesh, bounds, (*analysis)[j], j);
            }
            cache->Add(meshId, analysis);
        }
        for (int32_t j = 0; j < mats->GetLength(); ++j)
        {
            const Ref<ME::Material> mat = (*mats)[j];
            // A null list admits every material. The filter runs before the checks below, so a
            // material outside the list cannot fail the bake.
            if (!allowedMaterials.IsNull() && !Holds(allowedMaterials, mat))
                continue;
            // The marker in the name tells a result material from a source material; accepting one
            // here would bake an existing atlas into a new one.
            if (ME::IsAlive(Ref<ME::Object>(mat.Get())) && mat->get_name()->ToUTF8().find("(atlas result)") != std::string::npos)
            {
                MergeLog::ReportError("The object " + Name(asObject) +
                                      " already uses an atlas result material; bake from the source materials");
                return false;
            }
            if (bakeOutOfRangeUvs && logLevel >= MergeLogLevel::Warning &&
                !MergeUtil::AllDistinct(Ref<MergeUtil::ObjectArray>::FromObject(mats.Get())))
                MergeLog::ReportWarning("The object " + Name(asObject) +
                                        " uses one material on several sub-meshes; their uv ranges share one area");
            Ref<MaterialTextureSet::EntryArray> entries = MaterialTextureSet::EntryArray::New(properties->Count());
            for (int32_t k = 0; k < properties->Count(); ++k)
            {
                const Ref<AtlasTextureProperty> property = (*properties)[k];
                // Identity tiling is the default, kept for a material without the property and, in
                // the uv pair, for uvs inside the unit square.
                ME::Vector2 materialOffset{0, 0}, materialScale{1, 1}, uvOffset{0, 0}, uvScale{1, 1};
                Ref<ME::Texture2D> texture;
                // Stays (0, 0, 0, 0) when the texture exists or the property is absent, so a
                // differing material colour does not split those materials into separate sets.
                ME::Color fill{0, 0, 0, 0};
                const ME::Color materialColor = DefaultColorForProperty(mat, property);
                const Text name = property->propertyName;
                if (mat->HasProperty(name))
                {
                    Ref<ME::Texture> tex = mat->GetTexture(name);
                    if (ME::IsAlive(Ref<ME::Object>(tex.Get())))
                    {
                        Ref<ME::Texture2D> tex2d = SR::RefCast<ME::Texture2D>(tex);
                        if (tex2d.IsNull())
                        {
                            MergeLog::ReportError("The object " + Name(asObject) + " has a material whose " +
                                                  name->ToUTF8() + " is not a 2D texture");
                            return false;
                        }
                        bool needsConversion = false;
                        if (!editor.IsNull() && !ME::Application::get_isPlaying())
                            needsConversion = editor->NeedsConversion(tex2d);
                        if (!IsReadableFormat(tex2d->get_format()) || needsConversion)
                        {
                            if (ME::Application::get_isPlaying())
                            {
                                MergeLog::ReportError("The object " + Name(asObject) + " uses the texture " +
                                                      Name(Ref<ME::Object>(tex2d.Get())) + " of format " +
                                                      std::to_string(int32_t(tex2d->get_format())) +
                                                      ", which cannot be read while playing");
                                return false;
                            }
                            // The rendered packer draws its sources with a camera, so in that mode
                            // they are left unconverted.
                            if (!editor.IsNull() && packingMode != AtlasPackingMode::RenderedRectPacker)
                                editor->ConvertForReading(tex2d, needsConversion);
                            // Fetched again because the reference taken before the conversion may
                            // no longer be the texture the material holds. A texture of another
                            // type raises here and ends the bake through BuildAtlases.
                            Ref<ME::Texture> again = mat->GetTexture(name);
                            tex2d = SR::RefCast<ME::Texture2D>(again);
                            if (tex2d.IsNull() && !again.IsNull())
                                SR::Raise<System::InvalidCastException>("The converted texture is not a 2D texture");
                        }
                        texture = tex2d;
                    }
                    else
                        fill = materialColor;
                    materialOffset = mat->GetTextureOffset(name);
                    materialScale = mat->GetTextureScale(name);
                }
                const MeshUvAnalysis& uv = (*analysis)[j];
                // The offset is the low corner of the measured uv range and the scale is its size:
                // u from -0.5 to 1.5 with v from 0 to 1 gives offset (-0.5, 0) and scale (2, 1),
                // an area two texture widths wide.
                if (uv.uvsOutsideUnitSquare)
                {
                    uvOffset = ME::Vector2{uv.uvRect.m_XMin, uv.uvRect.m_YMin};
                    uvScale = ME::Vector2{uv.uvRect.m_Width, uv.uvRect.m_Height};
                }
                (*entries)[k] =
                    AtlasSourceEntry::Make(texture, materialOffset, materialScale, uvOffset, uvScale, fill, materialColor);
            }
            Ref<MaterialTextureSet> candidate = MaterialTextureSet::Make(entries);
            Ref<MaterialTextureSet> set;
            // The first equal set ends the search. Sets therefore keep the order in which they
            // were first seen, and a merged candidate is dropped together with its entries.
            for (int32_t s = 0; s < sets->Count() && set.IsNull(); ++s)
                if ((*sets)[s]->IsSameAs(candidate, bakeOutOfRangeUvs))
                    set = (*sets)[s];
            if (set.IsNull())
            {
                sets->Add(candidate);
                set = candidate;
            }
            if (!Holds(set->materials, mat))
                set->materials->Add(mat);
            // An object already listed in this set was added to usedObjects at that time, so the
            // inner test is needed only when the object is new to the set; an object spread over
            // two sets still appears in usedObjects once.
            if (!Holds(set->sourceObjects, object))
            {
                set->sourceObjects->Add(object);
                if (!Holds(usedObjects, object))
                    usedObjects->Add(object);
            }
        }
    }
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Collecting the texture sets took " + ElapsedMs(start) + " ms");
    return true;
}

} // namespace Kits::MeshCombining
