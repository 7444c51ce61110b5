#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Material.h"

// MirelEngine.UI.StencilMaterial: the shared copies of materials that masks draw with. A copy
// differs from its base material only in its stencil and colour-mask state; identical requests
// share one copy, counted, and the copy is destroyed when its last holder gives it back. Every
// Add is paired with one Remove of what it returned. Main thread only: the cache is static and
// unguarded.
namespace MirelEngine::Rendering
{

// The engine's stencil and colour-write values, as the UI shaders read them from their float
// properties.
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};
MIREL_ENUM(StencilOp, "MirelEngine.Rendering", "StencilOp")

enum class CompareFunction : int32_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
MIREL_ENUM(CompareFunction, "MirelEngine.Rendering", "CompareFunction")

enum class ColorWriteMask : int32_t
{
    Alpha = 1,
    Blue = 2,
    Green = 4,
    Red = 8,
    All = 15,
};
MIREL_ENUM(ColorWriteMask, "MirelEngine.Rendering", "ColorWriteMask")

} // namespace MirelEngine::Rendering

namespace MirelEngine::UI
{

// One cached copy: the request it answers, the copy and how many hold it.
class MatEntry final : public System::Object
{
    MIREL_CLASS(MatEntry, System::Object, "MirelEngine.UI", "MatEntry")

    MIREL_FIELD(Ref<Material>, baseMat);
    MIREL_FIELD(Ref<Material>, customMat);
    MIREL_FIELD(int32_t, count) = 0;
    MIREL_FIELD(int32_t, stencilId) = 0;
    MIREL_FIELD(Rendering::StencilOp, operation) = Rendering::StencilOp::Keep;
    MIREL_FIELD(Rendering::CompareFunction, compareFunction) = Rendering::CompareFunction::Always;
    MIREL_FIELD(int32_t, readMask) = 0;
    MIREL_FIELD(int32_t, writeMask) = 0;
    MIREL_FIELD(bool, useAlphaClip) = false;
    MIREL_FIELD(Rendering::ColorWriteMask, colorMask) = Rendering::ColorWriteMask(0);
};

class StencilMaterial final : public System::Object
{
    MIREL_CLASS(StencilMaterial, System::Object, "MirelEngine.UI", "StencilMaterial")
    using EntryList = System::Collections::Generic::List<Ref<MatEntry>>;

    // Made on first use.
    MIREL_STATIC_FIELD_F(Ref<EntryList>, m_List, Mirel::ScriptRuntime::kFieldPrivate);

    // Kept for old callers; answers none (use the full form).
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID);
    // Read and write masks 255.
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID, Rendering::StencilOp operation,
                             Rendering::CompareFunction compareFunction, Rendering::ColorWriteMask colorWriteMask);
    // The base material itself when no stencil and all colour channels are asked for, when it is
    // missing, or (with one warning) when its shader lacks a stencil property; else the shared
    // copy for exactly this state.
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID, Rendering::StencilOp operation,
                             Rendering::CompareFunction compareFunction, Rendering::ColorWriteMask colorWriteMask,
                             int32_t readMask, int32_t writeMask);
    // Gives back one hold on a copy; a material that is no copy (the base handed back unchanged,
    // or one Remove too many) changes nothing.
    static void Remove(Ref<Material> customMat);
    // Destroys every copy, held or not, and empties the cache.
    static void ClearAll();
    MIREL_METHOD_SIG(Add, Ref<Material> (*)(Ref<Material>, int32_t))
    MIREL_METHOD_SIG(Add, Ref<Material> (*)(Ref<Material>, int32_t, Rendering::StencilOp, Rendering::CompareFunction,
                                            Rendering::ColorWriteMask))
    MIREL_METHOD_SIG(Add, Ref<Material> (*)(Ref<Material>, int32_t, Rendering::StencilOp, Rendering::CompareFunction,
                                            Rendering::ColorWriteMask, int32_t, int32_t))
    MIREL_METHOD(Remove)
    MIREL_METHOD(ClearAll)
};

} // namespace MirelEngine::UI
