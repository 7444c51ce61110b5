/*
 * Owns the process's one FreeType library, routes its memory through the engine's font label, and
 * opens the font file embedded in a font asset. InitializeFreeType must run before faces can be
 * opened, and CleanupFreeType releases the shared bitmap, then the library, then the face
 * registry. LoadEmbeddedFaces puts the embedded faces in the font's cache and then takes the line
 * metrics from the first face that can supply them.
 */
#include "Runtime/Text/FreeTypeLibrary.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <utility>
#include <vector>

namespace TextRenderingPrivate
{
namespace
{
constexpr int kFreeTypeAlignment = 16;

void* FontAlloc(FT_Memory, long size)
{
    return MIREL_MALLOC_ALIGNED(kMemFont, size_t(size), kFreeTypeAlignment);
}

void FontFree(FT_Memory, void* block)
{
    MIREL_FREE(kMemFont, block);
}

void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocWithLabel(block, size_t(newSize), kFreeTypeAlignment, kMemFont, kAllocateOptionNone, __FILE__,
                            __LINE__);
}

// The record copy each library was made on (FreeType keeps its library record private).
std::vector<std::pair<FT_Library, FT_Memory>>& LibraryMemories()
{
    // A library's record must outlive it, so each is kept here until DestroyFreeTypeLibrary looks
    // it up by library pointer.
    static std::vector<std::pair<FT_Library, FT_Memory>> memories;
    return memories;
}

FT_MemoryRec_ s_MemoryRecord = {nullptr, &FontAlloc, &FontFree, &FontRealloc};
FT_Library s_Library = nullptr;
bool s_Initialized = false;
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapInitialized = false;

void LogError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogError, 0, 0, 0);
}

// The ascent and line spacing at the font size, from the design units of the face.
bool TakeMetrics(Font& font, FT_Face face)
{
    // Design units are divided by units_per_EM below, so a face reporting 0, as a bitmap-only face
    // may, is refused.
    if (face == nullptr || face->units_per_EM == 0)
        return false;
    // A height of 0 in the next call means the same as the width.
    const FT_UInt pixels = font.GetFontSize() > 0 ? FT_UInt(font.GetFontSize()) : 0;
    if (FT_Set_Pixel_Sizes(face, pixels, 0) != 0 || face->size == nullptr)
        return false;
    const double ppem = double(face->size->metrics.y_ppem);
    const double units = double(face->units_per_EM);
    // With 2048 units per em, an ascender of 1536 at 16 pixels gives 1536 * 16 / 2048 = 12 pixels.
    font.SetAscent(float(double(face->ascender) * ppem / units));
    font.SetLineSpacing(float(double(face->height) * ppem / units));
    return true;
}

int32_t StyleOf(FT_Face face)
{
    int32_t style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= kFontStyleBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= kFontStyleItalic;
    return style;
}
} // namespace

FT_MemoryRec_& GetFontMemoryRecord()
{
    return s_MemoryRecord;
}

// The library gets its own copy of the record, because FreeType keeps the pointer and allocates
// and frees through it for as long as the library lives. On failure the copy is freed and library
// is null.
int CreateFreeTypeLibrary(FT_LibraryRec_*& library, const FT_MemoryRec_& memory)
{
    library = nullptr;
    auto* copy = static_cast<FT_MemoryRec_*>(MallocAlignedWithLabel(
        sizeof(FT_MemoryRec_), kFreeTypeAlignment, kMemFont, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        LogError("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *copy = memory;
    const FT_Error error = FT_New_Library(copy, &library);
    if (error != 0)
    {
        MIREL_FREE(kMemFont, copy);
        library = nullptr;
        return error;
    }
    // A library from FT_New_Library has no modules; without the font drivers added here it could
    // not open any face.
    FT_Add_Default_Modules(library);
    LibraryMemories().emplace_back(library, copy);
    return 0;
}

void DestroyFreeTypeLibrary(FT_LibraryRec_* library)
{
    if (library == nullptr)
        return;
    // FreeType frees its own blocks through the record during this call, so the record is released
    // only afterwards.
    FT_Done_Library(library);
    auto& memories = LibraryMemories();
    for (auto it = memories.begin(); it != memories.end(); ++it)
    {
        if (it->first == library)
        {
            MIREL_FREE(kMemFont, it->second);
            memories.erase(it);
            break;
        }
    }
}

void InitializeFreeType()
{
    InitializeFontFaces();
    if (CreateFreeTypeLibrary(s_Library, s_MemoryRecord) != 0)
    {
        LogError("Could not initialize FreeType");
        s_Library = nullptr;
    }
    // Set even when creation failed; clean-up then passes a null library, which
    // DestroyFreeTypeLibrary ignores.
    s_Initialized = true;
}

void CleanupFreeType()
{
    if (s_ConversionBitmapInitialized)
    {
        // The bitmap's buffer belongs to the library's memory, so it has to go before the library
        // does.
        if (s_Library != nullptr)
            FT_Bitmap_Done(s_Library, &s_ConversionBitmap);
        s_ConversionBitmapInitialized = false;
    }
    if (s_Initialized)
    {
        DestroyFreeTypeLibrary(s_Library);
        s_Library = nullptr;
        s_Initialized = false;
    }
    CleanupFontFaces();
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return s_Library;
}

// Initialised on first use; the flag tells CleanupFreeType whether there is a bitmap to release.
FT_Bitmap_& GetSharedConversionBitmap()
{
    if (!s_ConversionBitmapInitialized)
    {
        FT_Bitmap_Init(&s_ConversionBitmap);
        s_ConversionBitmapInitialized = true;
    }
    return s_ConversionBitmap;
}

void LoadEmbeddedFaces(Font& font)
{
    const std::vector<char>& data = font.GetFontData();
    FaceCache& cache = font.GetFaceCache();
    // A cache with entries means the faces were already opened, so a repeated call does not open
    // them twice.
    if (!data.empty() && cache.Empty())
    {
        // FreeType reads only the bytes it is given; the faces keep pointing into them.
        FT_Face face = nullptr;
        const auto* bytes = reinterpret_cast<const FT_Byte*>(data.data());
        const FT_Long size = FT_Long(data.size());
        if (s_Library == nullptr || FT_New_Memory_Face(s_Library, bytes, size, 0, &face) != 0)
        {
            LogError("Failed to load font from memory");
        }
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            std::vector<std::string>& names = font.GetFontNames();
            // The embedded family goes to the front so that FindFaceForNames tries it before the
            // other names.
            if (names.empty() || names.front() != family)
                names.insert(names.begin(), family);
            const int32_t style = StyleOf(face);
            cache.Store(FaceKey{family, style}, face);
            if (style != 0)
            {
                // A bold or italic file is also entered as style 0, so that plain requests and the
                // metrics lookup below find it. It is opened a second time because the cache
                // releases each entry separately, and one shared face would be released twice.
                FT_Face plain = nullptr;
                if (FT_New_Memory_Face(s_Library, bytes, size, 0, &plain) == 0)
                    cache.Store(FaceKey{family, 0}, plain);
            }
        }
    }

    // A nonzero ascent means the metrics are already there, and they are kept.
    if (font.GetAscent() != 0.0f)
        return;
    for (const std::string& name : font.GetFontNames())
    {
        if (TakeMetrics(font, FindFace(cache, FaceKey{name, 0}, font.GetFallbackFonts())))
            return;
    }
    for (const std::string& name : GetFallbackFontNames())
    {
        if (TakeMetrics(font, FindFace(cache, FaceKey{name, 0}, font.GetFallbackFonts())))
            return;
    }
}

} // namespace TextRenderingPrivate
