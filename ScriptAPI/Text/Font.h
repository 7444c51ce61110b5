#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Material.h"

// MirelEngine.Font: the script side of a font asset: a few queries, each one internal call into the
// native font, and the notice native code sends when the font's glyph texture was rebuilt (every
// laid-out text that uses the font is then stale). Main thread, like every script.
namespace MirelEngine
{
class Font;

// Told that this font's glyph texture was rebuilt.
using FontTextureRebuildHandler = Mirel::ScriptRuntime::Delegate<void()>;
// Told which font's glyph texture was rebuilt.
using FontTextureRebuiltAction = Mirel::ScriptRuntime::Delegate<void(Ref<Font>)>;

class Font : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Font, Object, "MirelEngine", "Font")
    Font() {}

    // Null when nobody listens.
    MIREL_FIELD_F(Ref<FontTextureRebuildHandler>, textureRebuildCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<FontTextureRebuiltAction>, fontTextureRebuilt, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Material> get_material() { return Ref<Material>::FromObject(s_GetMaterial(this)); }
    bool HasCharacter(char16_t c) { return s_HasCharacter(this, uint16_t(c)) != 0; }
    // Whether glyphs are rendered on demand.
    bool get_dynamic() { return s_GetDynamic(this) != 0; }
    int32_t get_fontSize() { return s_GetFontSize(this); }
    MIREL_METHOD(get_material)
    MIREL_METHOD(HasCharacter)
    MIREL_METHOD(get_dynamic)
    MIREL_METHOD(get_fontSize)

    // The static event: each combined or reduced delegate is checked to be of the event's type
    // (InvalidCastException otherwise) before it is stored.
    static void add_fontTextureRebuilt(Ref<FontTextureRebuiltAction> value);
    static void remove_fontTextureRebuilt(Ref<FontTextureRebuiltAction> value);
    MIREL_METHOD(add_fontTextureRebuilt)
    MIREL_METHOD(remove_fontTextureRebuilt)

    // Called by native code by name: the static handlers in the order they were added, then the
    // font's own callback. A null font raises NullReferenceException after the static handlers ran;
    // an exception of a handler goes back to the caller.
    static void InvokeTextureRebuilt_Internal(Ref<Font> font);
    MIREL_METHOD(InvokeTextureRebuilt_Internal)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetMaterial, O*(O*), "MirelEngine.Font::get_material()");
    MIREL_BOUND_MEMBER(s_HasCharacter, int32_t(O*, uint16_t), "MirelEngine.Font::HasCharacter(System.Char)");
    MIREL_BOUND_MEMBER(s_GetDynamic, int32_t(O*), "MirelEngine.Font::get_dynamic()");
    MIREL_BOUND_MEMBER(s_GetFontSize, int32_t(O*), "MirelEngine.Font::get_fontSize()");
};

} // namespace MirelEngine
