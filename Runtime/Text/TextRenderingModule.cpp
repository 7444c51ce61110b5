/*
 * Passes layout, caret and flush calls straight to the shared text generator cache; look-ups and
 * ageing are stamped with the same frame count. Registration only puts a start and a stop function
 * on the lifecycle lists, which later build the module or tear it down. The module class declares
 * no data of its own, so it can be destroyed and made again while the event hooks stay in place.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextMesh.h"

#include <new>

namespace TextRenderingPrivate
{
namespace
{
// Only its address matters: it is the key by which a registry recognises this module's entry.
int s_RegistrationMark = 0;
TextRenderingModule* s_Module = nullptr;
// Set at the first creation and never cleared, so at shutdown it also tells whether a module was
// ever made.
bool s_Hooked = false;

void DoNothing()
{
}

void FlushCache()
{
    GetTextGeneratorCache().Flush();
}

// Flushes the cache and has every text mesh rebuild from the new glyph texture.
void RefreshText()
{
    // The flush comes first: a rebuild served from the cache would get a mesh laid out against the
    // old glyph texture.
    GetTextGeneratorCache().Flush();
    TextMesh::RebuildAll();
}
} // namespace

CachedTextMesh* TextRenderingModule::GetTextMeshGenerator(const TextMeshRequest& request)
{
    // Without a time manager the frame counts as 0, here and in the ageing step alike.
    const TimeManager* time = GetTimeManager();
    return GetTextGeneratorCache().Get(request, time != nullptr ? time->GetFrameCount() : 0);
}

void TextRenderingModule::GetCaretPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index, float& x,
                                           float& y)
{
    const Vector2f position = TextGeneratorCache::GetCaretPosition(entry, rect, index);
    x = position.x;
    y = position.y;
}

int32_t TextRenderingModule::GetCaretIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point)
{
    return TextGeneratorCache::GetCaretIndex(entry, rect, point);
}

void TextRenderingModule::FlushTextMeshGenerators()
{
    GetTextGeneratorCache().Flush();
}

int32_t TextRenderingModule::GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count,
                                                      int32_t size, int32_t style, float width)
{
    // The namespace is spelled out because the bare name would find this method again and recurse
    // without end.
    return TextRenderingPrivate::GetCharacterIndexAtWidth(font, characters, count, size, style, width);
}

void UpdateTextRendering()
{
    const TimeManager* time = GetTimeManager();
    GetTextGeneratorCache().Age(time != nullptr ? time->GetFrameCount() : 0);
}

void CreateTextRenderingModule()
{
    // Placement new needs its counterpart in the destroy function: an explicit destructor call,
    // then a free under the same label.
    void* memory = MIREL_MALLOC(kMemFont, sizeof(TextRenderingModule));
    s_Module = new (memory) TextRenderingModule();
    SetTextRenderingModule(s_Module);
    SetRefreshAllTextHook(&RefreshText);
    // The hooks stay for the process: a module made again finds them in place.
    if (!s_Hooked)
    {
        s_Hooked = true;
        GetGlobalCallbacks().levelLoaded.Register(&FlushCache);
        GetGfxDeviceCallbacks().text1.Register(&FlushCache);
        GetGfxDeviceCallbacks().text2.Register(&ResetAllDynamicFontTextures);
    }
}

void DestroyTextRenderingModule()
{
    if (s_Module != nullptr)
    {
        s_Module->~TextRenderingModule();
        MIREL_FREE(kMemFont, s_Module);
        s_Module = nullptr;
    }
    SetTextRenderingModule(nullptr);
    if (s_Hooked)
        GetTextGeneratorCache().Flush();
}

void RegisterTextRenderingModule(RuntimeCallbackRegistry& registry)
{
    if (registry.Contains(nullptr, nullptr, &s_RegistrationMark))
        return;
    registry.Register(nullptr, nullptr, 0, &s_RegistrationMark);
    // Once per process, whatever registry the list goes into.
    static bool s_LifecycleRegistered = false;
    if (s_LifecycleRegistered)
        return;
    s_LifecycleRegistered = true;
    LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
    // A second set of entries would run the create function twice, and the later run would
    // overwrite s_Module and leak the first object.
    lifecycle.moduleStartup.Register(&CreateTextRenderingModule);
    lifecycle.moduleUnused.Register(&DoNothing);
    lifecycle.moduleShutdown.Register(&DestroyTextRenderingModule);
}

} // namespace TextRenderingPrivate
