/*
 * Binds fonts, the text generator, screen text and 3D text to scripts. A generator's script object
 * owns a native record: Init creates it, Populate fills it from the text and settings, the getters
 * and list copies read it, and Dispose_cpp frees it. Results reach scripts as raw copies of native
 * records into the backing array of a managed list, which is why record sizes and list types are
 * checked. Registration also installs the handler that tells scripts when a font's texture has
 * been rebuilt.
 */
#include "Runtime/Mono/InternalCalls/Text/TextBindings.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

// CopyIntoList moves these records with memcpy and uses sizeof(Element) as the managed element
// size, so a size changed on one side alone would garble every element after the first.
static_assert(sizeof(UIVertex) == 60 && sizeof(UICharInfo) == 12 && sizeof(UILineInfo) == 12,
              "the script records of the generator's results are the native ones, field for field");

Font& SelfFont(ManagedObject* self)
{
    return *ScriptingObjectToNative<Font>(&self);
}

// The record exists from Init until Dispose_cpp. Outside that span the lookup has no record to
// give and reports with the released message.
TextGeneratorRecord& Record(ManagedObject* self)
{
    return *GetPointerHolderNative<TextGeneratorRecord>(&self, kPointerHolderReleasedMessage);
}

// --- Font ---

// The stored material loads on first use: a font loaded from a file holds only its reference.
ManagedObject* Font_get_material(ManagedObject* self)
{
    // The font refers to its material by instance id, and an id that leads to no object gives
    // scripts null.
    Object* material = DereferenceInstanceID(SelfFont(self).GetDefaultMaterial().GetInstanceID());
    return material != nullptr ? ObjectToScriptingObject(material) : nullptr;
}

// Takes one UTF-16 unit, as a script char is, so a character outside the basic plane cannot be
// asked about as a whole.
int32_t Font_HasCharacter(ManagedObject* self, uint16_t character)
{
    return BoolToScriptingBool(SelfFont(self).HasCharacter(character));
}

int32_t Font_get_dynamic(ManagedObject* self)
{
    return BoolToScriptingBool(SelfFont(self).IsDynamic());
}

int32_t Font_get_fontSize(ManagedObject* self)
{
    return SelfFont(self).GetFontSize();
}

// The font's glyph texture was rebuilt: its script class is told by name, when scripts run.
void NotifyScriptsOfRebuiltTexture(Font& font)
{
    // The method record is null when the script class does not offer the callback; the rebuild
    // then passes without notice.
    if (MethodRecord* method = GetCommonScriptingClasses().font_InvokeTextureRebuilt_Internal)
        InvokeStaticMethodWithObject(method, &font);
}

// --- TextGenerator ---

void TextGenerator_Init(ManagedObject* self)
{
    // The script object becomes the owner of the record. It is allocated under kMemDefault and
    // Dispose_cpp releases it under the same label, so the two must change together.
    AdoptPointerHolderNative<TextGeneratorRecord, kMemDefault>(self, MIREL_NEW(TextGeneratorRecord, kMemDefault));
}

// A second call, or one on a null receiver, does nothing.
void TextGenerator_Dispose_cpp(ManagedObject* self)
{
    if (self != nullptr)
        ReleasePointerHolderNative<TextGeneratorRecord>(self, kMemDefault);
}

// Clamps first, then rounds to nearest by adding a half before truncation: 0.5 gives 127.5 + 0.5 =
// 128, 1.0 gives 255.5 and so 255, and 2.0 is clamped to 255 as well. Without the clamp, values
// above 1 would not fit in a byte.
uint8_t ColorChannel(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Gathers the flat argument list into one settings struct and lets PopulateTextGenerator lay out
// the text into the generator's record. The order of the parameters has to match the registered
// signature, since many neighbours share a type and a swap would still compile.
int32_t TextGenerator_Populate(ManagedObject* self, ManagedString* text, ManagedObject* font, ColorRGBAf* color,
                               int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle,
                               int32_t richText, int32_t bestFit, int32_t bestFitMinSize, int32_t bestFitMaxSize,
                               int32_t verticalOverflow, int32_t horizontalOverflow, int32_t refitExtents,
                               int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                               int32_t keepOverflowingLines, int32_t alignToGlyphBounds)
{
    TextGeneratorRecord& record = Record(self);
    // A null string is laid out as empty text.
    const std::string utf8 = text != nullptr ? ScriptingStringToUTF8(text) : std::string();
    // A missing or destroyed font arrives as null and is passed on as such to the generator.
    Font* native = ScriptingObjectToNativeOrNull<Font>(font);
    TextPopulateSettings settings;
    // The colour comes by reference as four floats and is stored in 8 bits per channel.
    settings.color = ColorRGBA32{ColorChannel(color->r), ColorChannel(color->g), ColorChannel(color->b),
                                 ColorChannel(color->a)};
    settings.fontSize = fontSize;
    settings.fontStyle = fontStyle;
    // Script booleans arrive as 32-bit integers and are converted; the style, overflow and anchor
    // values stay plain integers and are not range-checked here.
    settings.richText = ScriptingBoolToBool(richText);
    settings.bestFit = ScriptingBoolToBool(bestFit);
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.bestFitMinSize = bestFitMinSize;
    settings.bestFitMaxSize = bestFitMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.refitExtents = ScriptingBoolToBool(refitExtents);
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.keepOverflowingLines = ScriptingBoolToBool(keepOverflowingLines);
    settings.alignToGlyphBounds = ScriptingBoolToBool(alignToGlyphBounds);
    PopulateTextGenerator(record, utf8, native, settings);
    // Looks the record up again instead of using the reference taken above. Should script code
    // have released the generator during the call, the lookup meets that case rather than a stale
    // reference.
    return BoolToScriptingBool(Record(self).success);
}

void TextGenerator_INTERNAL_get_rectExtents(ManagedObject* self, Rectf* result)
{
    // The rectangle starts at the origin, with only width and height taken from the record. The
    // success flag is not consulted, unlike in the counts below.
    const TextGeneratorRecord& record = Record(self);
    *result = Rectf(0.0f, 0.0f, record.extentsWidth, record.extentsHeight);
}

// Uses the record's own vertex count, not the size of its vertex array, and reports 0 when the
// last layout failed.
int32_t TextGenerator_get_vertexCount(ManagedObject* self)
{
    const TextGeneratorRecord& record = Record(self);
    return record.success ? record.vertexCount : 0;
}

int32_t TextGenerator_get_characterCount(ManagedObject* self)
{
    const TextGeneratorRecord& record = Record(self);
    return record.success ? int32_t(record.characters.size()) : 0;
}

// Reports 0 after a failed layout, whereas GetLinesInternal copies whatever the record's array
// holds.
int32_t TextGenerator_get_lineCount(ManagedObject* self)
{
    const TextGeneratorRecord& record = Record(self);
    return record.success ? int32_t(record.lines.size()) : 0;
}

// Copies the record's array into the list: a null list is refused before the record is looked at;
// the count is the record's, and a backing array shorter than it is replaced by one of exactly
// that count. The success flag is not consulted.
template <class Element>
void CopyIntoList(ManagedObject* self, ManagedObject* list, std::vector<Element> TextGeneratorRecord::*array,
                  const char* className)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    // A reference into the record, chosen by the member pointer, so nothing is copied until the
    // memcpy below.
    const std::vector<Element>& elements = Record(self).*array;
    RuntimeClass* elementClass = FindClassInAssemblies("MirelEngine", className);
    // Bytes of the element are written into the backing array: only a list of the element class
    // may receive them.
    if (!IsScriptingGenericList(ScriptingObjectGetClass(list)))
        RaiseArgumentException("The results list is not a list of %s", className);
    // Reading these fields is valid only because the object has just been shown to be a generic
    // list.
    ScriptingListFields* fields = GetScriptingListFields(list);
    // The backing array reveals the element type: a List<object> holds an object[], which is not
    // the UIVertex[] wanted, and is refused. Raw records written there would be taken for
    // references.
    if (fields->items != nullptr &&
        ScriptingObjectGetClass(reinterpret_cast<ManagedObject*>(fields->items)) != ScriptingArrayClassOf(elementClass, 1))
        RaiseArgumentException("The results list is not a list of %s", className);
    const int32_t count = int32_t(elements.size());
    // With 10 results, a backing array of 4 is replaced by one of 10, while one of 16 is kept and
    // its last 6 slots stay as they were, beyond the count. Old contents need no copying, as they
    // are overwritten.
    if (fields->items == nullptr || GetScriptingArrayLength(fields->items) < count)
        fields->items = ScriptingArrayNew(elementClass, sizeof(Element), count);
    // An empty result skips the copy, since an empty vector's data pointer may be null and the
    // array may have no first element.
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(fields->items, 0, sizeof(Element)), elements.data(),
                    size_t(count) * sizeof(Element));
    fields->count = count;
    // List enumerators compare this version, so a foreach running over the list fails instead of
    // continuing over replaced contents.
    ++fields->version;
}

// The element type is deduced from the member pointer, while the class name is given by hand. Both
// must describe the same record, or the size used for the copy would not fit the script class.
void TextGenerator_GetVerticesInternal(ManagedObject* self, ManagedObject* list)
{
    CopyIntoList(self, list, &TextGeneratorRecord::vertices, "UIVertex");
}

void TextGenerator_GetCharactersInternal(ManagedObject* self, ManagedObject* list)
{
    CopyIntoList(self, list, &TextGeneratorRecord::characters, "UICharInfo");
}

void TextGenerator_GetLinesInternal(ManagedObject* self, ManagedObject* list)
{
    CopyIntoList(self, list, &TextGeneratorRecord::lines, "UILineInfo");
}
// --- Legacy screen text and 3D text ---

GUIText& SelfGUIText(ManagedObject* self)
{
    return *ScriptingObjectToNative<GUIText>(&self);
}

TextMesh& SelfTextMesh(ManagedObject* self)
{
    return *ScriptingObjectToNative<TextMesh>(&self);
}

// A null string is stored as empty text.
void GUIText_set_text(ManagedObject* self, ManagedString* text)
{
    SelfGUIText(self).SetText(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}

// The alignment is forwarded as a plain integer without a range check; the anchor below is treated
// alike.
void GUIText_set_alignment(ManagedObject* self, int32_t alignment)
{
    SelfGUIText(self).SetAlignment(alignment);
}

void GUIText_set_anchor(ManagedObject* self, int32_t anchor)
{
    SelfGUIText(self).SetAnchor(anchor);
}

// Follows the same rule as the screen text: null becomes empty text.
void TextMesh_set_text(ManagedObject* self, ManagedString* text)
{
    SelfTextMesh(self).SetText(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}

// A null or destroyed font means the built-in one.
void TextMesh_set_font(ManagedObject* self, ManagedObject* font)
{
    TextMesh& mesh = SelfTextMesh(self);
    const Font* native = ScriptingObjectToNativeOrNull<Font>(font);
    // The mesh is given the font's instance id rather than a pointer, with 0 standing for no font.
    mesh.SetFont(native != nullptr ? native->GetInstanceID() : 0);
}
} // namespace

void RegisterTextBindings()
{
    // Installed along with the calls, so font texture rebuilds reach scripts from registration
    // onwards.
    TextRenderingPrivate::SetFontTextureRebuiltHandler(&NotifyScriptsOfRebuiltTexture);
    RegisterInternalCall("MirelEngine.Font::get_material()", &Font_get_material);
    RegisterInternalCall("MirelEngine.Font::HasCharacter(System.Char)", &Font_HasCharacter);
    RegisterInternalCall("MirelEngine.Font::get_dynamic()", &Font_get_dynamic);
    RegisterInternalCall("MirelEngine.Font::get_fontSize()", &Font_get_fontSize);

    RegisterInternalCall("MirelEngine.GUIText::set_text(System.String)", &GUIText_set_text);
    RegisterInternalCall("MirelEngine.GUIText::set_alignment(MirelEngine.TextAlignment)", &GUIText_set_alignment);
    RegisterInternalCall("MirelEngine.GUIText::set_anchor(MirelEngine.TextAnchor)", &GUIText_set_anchor);
    RegisterInternalCall("MirelEngine.TextMesh::set_text(System.String)", &TextMesh_set_text);
    RegisterInternalCall("MirelEngine.TextMesh::set_font(MirelEngine.Font)", &TextMesh_set_font);

    RegisterInternalCall("MirelEngine.TextGenerator::Init()", &TextGenerator_Init);
    RegisterInternalCall("MirelEngine.TextGenerator::Dispose_cpp()", &TextGenerator_Dispose_cpp);
    // The generator is listed as the first parameter because the script side passes it explicitly;
    // it arrives as self. Color& matches the ColorRGBAf pointer.
    RegisterInternalCall(
        "MirelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(MirelEngine.TextGenerator,System.String,"
        "MirelEngine.Font,MirelEngine.Color&,System.Int32,System.Single,System.Single,MirelEngine.FontStyle,"
        "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
        "MirelEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
        "System.Boolean)",
        ScriptingNative<&TextGenerator_Populate>);
    RegisterInternalCall("MirelEngine.TextGenerator::INTERNAL_get_rectExtents(MirelEngine.Rect&)",
                         ScriptingNative<&TextGenerator_INTERNAL_get_rectExtents>);
    RegisterInternalCall("MirelEngine.TextGenerator::get_vertexCount()", &TextGenerator_get_vertexCount);
    // The list is declared as System.Object, so the signature says nothing about its type and
    // CopyIntoList has to verify it at run time.
    RegisterInternalCall("MirelEngine.TextGenerator::GetVerticesInternal(System.Object)",
                         &TextGenerator_GetVerticesInternal);
    RegisterInternalCall("MirelEngine.TextGenerator::get_characterCount()", &TextGenerator_get_characterCount);
    RegisterInternalCall("MirelEngine.TextGenerator::GetCharactersInternal(System.Object)",
                         &TextGenerator_GetCharactersInternal);
    RegisterInternalCall("MirelEngine.TextGenerator::get_lineCount()", &TextGenerator_get_lineCount);
    RegisterInternalCall("MirelEngine.TextGenerator::GetLinesInternal(System.Object)",
                         &TextGenerator_GetLinesInternal);
}
