/*
 * Keeps the static rebuild event as one combined delegate, replaced on each add or remove, and
 * passes a rebuild notice first to it and then to the font's own callback.
 */
#include "ScriptAPI/Text/Font.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

namespace MirelEngine
{
namespace
{
// A null result, as when the last handler is removed, skips the type check and empties the event.
void StoreChecked(System::Delegate* result)
{
    if (result != nullptr && result->GetRuntimeClass() != FontTextureRebuiltAction::StaticClass())
        Mirel::ScriptRuntime::ThrowInvalidCast();
    Font::fontTextureRebuilt = Ref<FontTextureRebuiltAction>::FromObject(result);
}
} // namespace

void Font::add_fontTextureRebuilt(Ref<FontTextureRebuiltAction> value)
{
    StoreChecked(FontTextureRebuiltAction::Combine(fontTextureRebuilt.Get(), value.Get()));
}

void Font::remove_fontTextureRebuilt(Ref<FontTextureRebuiltAction> value)
{
    StoreChecked(FontTextureRebuiltAction::Remove(fontTextureRebuilt.Get(), value.Get()));
}

void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    // Handlers that add or remove others replace the static field, not this reference.
    Ref<FontTextureRebuiltAction> handlers = fontTextureRebuilt;
    if (!handlers.IsNull())
        handlers->Invoke(font);
    if (font.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    if (!font->textureRebuildCallback.IsNull())
        font->textureRebuildCallback->Invoke();
}

} // namespace MirelEngine
