#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Text/Font.h"

// MirelEngine.TextGenerator and its records: a script's handle on one native text layout. The
// generator keeps the last text and settings and skips the native layout when both are unchanged;
// its result lists are made once and refilled in place only when read after a new layout. Main
// thread, like every script.
namespace MirelEngine
{

// A bit set: bit 0 bold, bit 1 italic.
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};
MIREL_ENUM(FontStyle, "MirelEngine", "FontStyle")
MIREL_ENUM_VALUES(FontStyle, {"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold},
                  {"Italic", FontStyle::Italic}, {"BoldAndItalic", FontStyle::BoldAndItalic})

enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
MIREL_ENUM(TextAnchor, "MirelEngine", "TextAnchor")
MIREL_ENUM_VALUES(TextAnchor, {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                  {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                  {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                  {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                  {"LowerRight", TextAnchor::LowerRight})

// Wrap: lines break at the extents width; Overflow: no width limit.
enum class HorizontalOverflowMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};
MIREL_ENUM(HorizontalOverflowMode, "MirelEngine", "HorizontalOverflowMode")
MIREL_ENUM_VALUES(HorizontalOverflowMode, {"Wrap", HorizontalOverflowMode::Wrap},
                  {"Overflow", HorizontalOverflowMode::Overflow})

// Truncate: lines below the extents height are dropped; Overflow: no height limit.
enum class VerticalOverflowMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};
MIREL_ENUM(VerticalOverflowMode, "MirelEngine", "VerticalOverflowMode")
MIREL_ENUM_VALUES(VerticalOverflowMode, {"Truncate", VerticalOverflowMode::Truncate},
                  {"Overflow", VerticalOverflowMode::Overflow})

// One vertex of laid-out text, as the engine writes it.
struct UIVertex
{
    MIREL_VALUE_TYPE(UIVertex, "MirelEngine", "UIVertex")
    MIREL_FIELD(Vector3, position);
    MIREL_FIELD(Vector3, normal);
    MIREL_FIELD(Color32, color);
    MIREL_FIELD(Vector2, uv0);
    MIREL_FIELD(Vector2, uv1);
    MIREL_FIELD(Vector4, tangent);

    // The class's statics, set when the program starts, before any use: white, the tangent
    // (1, 0, 0, -1), and the plain vertex at the origin facing the viewer (normal (0, 0, -1)) with
    // those two and no texture coordinates.
    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
};
static_assert(sizeof(UIVertex) == 60);

inline Color32 UIVertex::s_DefaultColor{255, 255, 255, 255};
inline Vector4 UIVertex::s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
inline UIVertex UIVertex::simpleVert{Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, -1.0f}, Color32{255, 255, 255, 255},
                                     Vector2{0.0f, 0.0f},      Vector2{0.0f, 0.0f},        Vector4{1.0f, 0.0f, 0.0f, -1.0f}};

// Where a character starts (y: the top of its line) and its advance.
struct UICharInfo
{
    MIREL_VALUE_TYPE(UICharInfo, "MirelEngine", "UICharInfo")
    MIREL_FIELD(Vector2, cursorPosition);
    MIREL_FIELD(float, width);
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    MIREL_VALUE_TYPE(UILineInfo, "MirelEngine", "UILineInfo")
    MIREL_FIELD(int32_t, startCharIndex);
    // Truncated toward zero.
    MIREL_FIELD(int32_t, height);
    MIREL_FIELD(float, top);
};
static_assert(sizeof(UILineInfo) == 12);

struct TextGenerationSettings
{
    MIREL_VALUE_TYPE(TextGenerationSettings, "MirelEngine", "TextGenerationSettings")
    MIREL_FIELD(Ref<Font>, font);
    MIREL_FIELD(Color, color);
    MIREL_FIELD(int32_t, fontSize);
    MIREL_FIELD(float, lineSpacing);
    MIREL_FIELD(bool, richText);
    MIREL_FIELD(float, scaleFactor);
    MIREL_FIELD(FontStyle, fontStyle);
    MIREL_FIELD(TextAnchor, anchor);
    MIREL_FIELD(bool, alignToGlyphBounds);
    MIREL_FIELD(bool, bestFit);
    MIREL_FIELD(int32_t, bestFitMinSize);
    MIREL_FIELD(int32_t, bestFitMaxSize);
    MIREL_FIELD(bool, refitExtents);
    MIREL_FIELD(VerticalOverflowMode, verticalOverflow);
    MIREL_FIELD(HorizontalOverflowMode, horizontalOverflow);
    MIREL_FIELD(Vector2, extents);
    MIREL_FIELD(Vector2, pivot);
    // Takes no part in equality.
    MIREL_FIELD(bool, keepOverflowingLines);

    // Floats compare approximately (as Mathf.Approximately), the font as engine objects.
    bool Equals(const TextGenerationSettings& other) const;
    MIREL_METHOD_SIG(Equals, bool (TextGenerationSettings::*)(const TextGenerationSettings&) const)
};

class TextGenerator : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextGenerator, System::Object, "MirelEngine", "TextGenerator")
    TextGenerator() : TextGenerator(50) {}
    explicit TextGenerator(int32_t initialCapacity);

    template <class T>
    using List = System::Collections::Generic::List<T>;

    // The native record; null once disposed.
    MIREL_FIELD_F(System::IntPtr, m_NativeRecord, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, m_LastText, Mirel::ScriptRuntime::kFieldPrivate);
    // The settings as given, not as validated, so a validated difference never defeats the cache.
    MIREL_FIELD_F(TextGenerationSettings, m_LastSettings, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_HasGenerated, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_LastResult, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<UIVertex>>, m_Vertices, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<UICharInfo>>, m_Characters, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<List<UILineInfo>>, m_Lines, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_VerticesCurrent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_CharactersCurrent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_LinesCurrent, Mirel::ScriptRuntime::kFieldPrivate);

    void Dispose() { s_Dispose(this); }
    // Dispose, then always the base finaliser; an exception of the first is raised again after it.
    void Finalize() override;
    // The next Populate lays out again.
    void ForgetLastResult() { m_HasGenerated = false; }
    // Lays the text out unless it and the settings equal the last ones; the native result.
    bool Populate(Ref<System::String> text, TextGenerationSettings settings);
    // The width of the text laid out without wrapping or a height limit.
    float MeasureWidth(Ref<System::String> text, TextGenerationSettings settings);
    // The height of the text wrapped at the given width without a height limit.
    float MeasureHeight(Ref<System::String> text, TextGenerationSettings settings);
    MIREL_METHOD(Dispose)
    MIREL_METHOD(ForgetLastResult)
    MIREL_METHOD(Populate)
    MIREL_METHOD(MeasureWidth)
    MIREL_METHOD(MeasureHeight)

    Rect get_rectExtents();
    int32_t get_vertexCount() { return s_GetVertexCount(this); }
    int32_t get_characterCount() { return s_GetCharacterCount(this); }
    int32_t get_lineCount() { return s_GetLineCount(this); }
    // The characters that have quads: 0 for no text, else at most the text's length.
    int32_t get_visibleCharacterCount();
    MIREL_METHOD(get_rectExtents)
    MIREL_METHOD(get_vertexCount)
    MIREL_METHOD(get_characterCount)
    MIREL_METHOD(get_lineCount)
    MIREL_METHOD(get_visibleCharacterCount)

    // The same list objects every time, refilled only on the first read after a new layout.
    Ref<List<UIVertex>> get_vertexList();
    Ref<List<UICharInfo>> get_characterList();
    Ref<List<UILineInfo>> get_lineList();
    MIREL_METHOD(get_vertexList)
    MIREL_METHOD(get_characterList)
    MIREL_METHOD(get_lineList)

    // Fill a caller's list directly; a null list raises ArgumentException.
    void CopyVertices(Ref<List<UIVertex>> vertices) { s_GetVertices(this, vertices.Get()); }
    void CopyCharacters(Ref<List<UICharInfo>> characters) { s_GetCharacters(this, characters.Get()); }
    void CopyLines(Ref<List<UILineInfo>> lines) { s_GetLines(this, lines.Get()); }
    MIREL_METHOD(CopyVertices)
    MIREL_METHOD(CopyCharacters)
    MIREL_METHOD(CopyLines)

private:
    bool PopulateFields(Ref<System::String> text, const TextGenerationSettings& settings);

    using O = System::Object;
    using S = System::String;
    using B = Mirel::ScriptRuntime::BindingColor;

public:
    MIREL_BOUND_MEMBER(s_Init, void(O*), "MirelEngine.TextGenerator::Init()");
    MIREL_BOUND_MEMBER(s_Dispose, void(O*), "MirelEngine.TextGenerator::Dispose_cpp()");
    MIREL_BOUND_MEMBER(s_Populate,
                       int32_t(O*, S*, O*, B*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t, int32_t),
                       "MirelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(MirelEngine.TextGenerator,"
                       "System.String,MirelEngine.Font,MirelEngine.Color&,System.Int32,System.Single,System.Single,"
                       "MirelEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,"
                       "System.Int32,System.Boolean,MirelEngine.TextAnchor,System.Single,System.Single,"
                       "System.Single,System.Single,System.Boolean,System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetRectExtents, void(O*, Mirel::ScriptRuntime::BindingRect*),
                       "MirelEngine.TextGenerator::INTERNAL_get_rectExtents(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetVertexCount, int32_t(O*), "MirelEngine.TextGenerator::get_vertexCount()");
    MIREL_BOUND_MEMBER(s_GetCharacterCount, int32_t(O*), "MirelEngine.TextGenerator::get_characterCount()");
    MIREL_BOUND_MEMBER(s_GetLineCount, int32_t(O*), "MirelEngine.TextGenerator::get_lineCount()");
    MIREL_BOUND_MEMBER(s_GetVertices, void(O*, O*), "MirelEngine.TextGenerator::GetVerticesInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetCharacters, void(O*, O*),
                       "MirelEngine.TextGenerator::GetCharactersInternal(System.Object)");
    MIREL_BOUND_MEMBER(s_GetLines, void(O*, O*), "MirelEngine.TextGenerator::GetLinesInternal(System.Object)");
};

} // namespace MirelEngine
