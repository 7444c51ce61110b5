/*
 * Hands out stencil variants of materials and shares them: equal requests get the same copy,
 * counted in one static list of entries. Each Add that returns a copy must be matched by one
 * Remove with that copy, and the last Remove destroys it. Add may also return the base material
 * itself when no copy is needed or possible; Remove finds no entry for that and does nothing, so
 * callers can release whatever they received.
 */
#include "ScriptAPI/UI/Masks/StencilMaterial.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/UI/Masks/MaskUtility.h"

#include <string>

namespace MirelEngine::UI
{
namespace
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;
using System::String;

// Shared with the UI shaders.
constexpr const char* kStencilProperties[] = {"_Stencil",         "_StencilOp",        "_StencilComp",
                                              "_StencilReadMask", "_StencilWriteMask", "_ColorMask"};
constexpr const char kAlphaClipProperty[] = "_UseUIAlphaClip";
constexpr const char kAlphaClipKeyword[] = "MIREL_UI_ALPHACLIP";

// Creates the list on first use, so Add, Remove and ClearAll can each be the first call.
Ref<StencilMaterial::EntryList> List()
{
    if (StencilMaterial::m_List.IsNull())
        StencilMaterial::m_List = StencilMaterial::EntryList::New();
    return StencilMaterial::m_List;
}

void SetInt(const Ref<Material>& material, const char* name, int32_t value)
{
    material->SetFloat(Shader::PropertyToID(String::New(name)), float(value));
}

// Destroys the copy and drops the reference to the base material, which belongs to the caller.
// Taking the entry out of the list is left to the calling method.
void Dispose(const Ref<MatEntry>& entry)
{
    MaskUtility::DisposeUIObject(entry->customMat);
    entry->baseMat = nullptr;
}
} // namespace

// Ignores both arguments and makes no entry, so there is nothing to release afterwards.
Ref<Material> StencilMaterial::Add(Ref<Material> /*baseMat*/, int32_t /*stencilID*/)
{
    return nullptr;
}

Ref<Material> StencilMaterial::Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                                   CompareFunction compareFunction, ColorWriteMask colorWriteMask)
{
    // Full eight-bit read and write masks, for callers that do not restrict the bits.
    return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
}

Ref<Material> StencilMaterial::Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                                   CompareFunction compareFunction, ColorWriteMask colorWriteMask, int32_t readMask,
                                   int32_t writeMask)
{
    // A reference of 0 with all colour channels written asks for no stencil effect, so the base
    // will do. A reference of 0 with a reduced colour mask still needs a copy. A null base comes
    // back as null.
    if ((stencilID <= 0 && colorWriteMask == ColorWriteMask::All) || baseMat == nullptr)
        return baseMat;

    // The first missing property ends the request: a shader without all six could not carry the
    // state, so the graphic keeps its base material and the warning names the property.
    for (const char* property : kStencilProperties)
    {
        if (baseMat->HasProperty(String::New(property)))
            continue;
        const std::string text = "Material " + baseMat->get_name()->ToUTF8() + " doesn't have " + property +
                                 " property; it is drawn without masking.";
        Debug::DebugLogWarningWithContext(String::New(text.c_str()), baseMat);
        return baseMat;
    }

    Ref<EntryList> list = List();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<MatEntry> entry = (*list)[i];
        // All seven inputs must match. useAlphaClip is left out because it follows from the
        // operation and the write mask. Two graphics with the same base at depth 2 both ask for
        // reference 3, so they share one copy with a count of 2.
        if (entry->baseMat == baseMat && entry->stencilId == stencilID && entry->operation == operation &&
            entry->compareFunction == compareFunction && entry->readMask == readMask && entry->writeMask == writeMask &&
            entry->colorMask == colorWriteMask)
        {
            ++entry->count;
            return entry->customMat;
        }
    }

    Ref<MatEntry> entry = Mirel::ScriptRuntime::New<MatEntry>();
    entry->count = 1;
    entry->baseMat = baseMat;
    entry->stencilId = stencilID;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Alpha clipping matters only when the draw changes the stencil, where transparent pixels
    // would otherwise mark it too. Keep with write mask 0, as masked graphics ask for, gives
    // false; another operation with write mask 255 gives true.
    entry->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;

    Ref<Material> copy = Mirel::ScriptRuntime::New<Material>(baseMat);
    copy->set_hideFlags(HideFlags::HideAndDontSave);
    const std::string name =
        "Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(int32_t(operation)) +
        ", Comp:" + std::to_string(int32_t(compareFunction)) + ", WriteMask:" + std::to_string(writeMask) +
        ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(int32_t(colorWriteMask)) +
        ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (" + baseMat->get_name()->ToUTF8() + ")";
    copy->set_name(String::New(name.c_str()));
    entry->customMat = copy;

    // The indices follow the order of kStencilProperties, so reordering that array means changing
    // these lines as well.
    SetInt(copy, kStencilProperties[0], stencilID);
    SetInt(copy, kStencilProperties[1], int32_t(operation));
    SetInt(copy, kStencilProperties[2], int32_t(compareFunction));
    SetInt(copy, kStencilProperties[3], readMask);
    SetInt(copy, kStencilProperties[4], writeMask);
    SetInt(copy, kStencilProperties[5], int32_t(colorWriteMask));
    // Unlike the six stencil properties, this one is optional and is skipped quietly when the
    // shader lacks it.
    if (copy->HasProperty(String::New(kAlphaClipProperty)))
        SetInt(copy, kAlphaClipProperty, entry->useAlphaClip ? 1 : 0);
    // Set explicitly both ways, so the copy does not depend on the keyword state of its base.
    if (entry->useAlphaClip)
        copy->EnableKeyword(String::New(kAlphaClipKeyword));
    else
        copy->DisableKeyword(String::New(kAlphaClipKeyword));

    list->Add(entry);
    return copy;
}

void StencilMaterial::Remove(Ref<Material> customMat)
{
    if (customMat == nullptr)
        return;
    Ref<EntryList> list = List();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<MatEntry> entry = (*list)[i];
        if (entry->customMat != customMat)
            continue;
        // Other holders keep the copy alive until the count reaches 0. Returning right after the
        // removal means the shifted indices are not used.
        if (--entry->count == 0)
        {
            Dispose(entry);
            list->RemoveAt(i);
        }
        return;
    }
}

// Destroys the copies whatever their counts, so materials still held by graphics become invalid. A
// later Remove for one of them finds no entry and changes nothing.
void StencilMaterial::ClearAll()
{
    Ref<EntryList> list = List();
    for (int32_t i = 0; i < list->Count(); ++i)
        Dispose((*list)[i]);
    list->Clear();
}

} // namespace MirelEngine::UI
