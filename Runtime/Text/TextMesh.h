#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <string>

// The text mesh component: 3D text laid out into a mesh that its game object's renderer draws.

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

// 3D text (class id 102): the text laid out into a hidden mesh of its own in the game object's
// local space, which the mesh renderer on the same game object draws. The mesh is rebuilt from
// the text mesh cache when the text or font changes, after load and when the font textures are
// rebuilt; the copy outlives the cache entry. A renderer whose first material slot is empty gets
// the font's material. Main thread.
class TextMesh : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(TextMesh, Component, 102)

public:
    explicit TextMesh(MemoryLabel label) : Component(label) {}

    // Hooks the late-added renderer message.
    static void InitializeClass();

    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;

    // Store and rebuild only when the value changes.
    void SetText(const std::string& text);
    void SetFont(InstanceID font);

    const std::string& GetText() const { return m_Text; }
    InstanceID GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int32_t anchor) { m_Anchor = int16_t(anchor); }
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int32_t alignment) { m_Alignment = int16_t(alignment); }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool on) { m_RichText = on; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }

    // The own mesh, made (hidden, never saved) on the first call.
    Mesh& GetMesh();
    Mesh* GetMeshIfMade() const;
    // The referenced font, else the built-in one; null when neither is there.
    TextRenderingPrivate::Font* GetResolvedFont() const;
    // Lays the text out again into the own mesh and hands it to the mesh renderer.
    void Rebuild();
    // Gives the game object's mesh renderer the own mesh, and the font's material where its first
    // slot holds none; only while the game object is active.
    void SetupRenderer();
    // How many times the mesh was laid out, for those who watch the cost.
    int32_t GetRebuildCount() const { return m_RebuildCount; }

    // Every live text mesh rebuilds: the font textures were made again.
    static void RebuildAll();

private:
    std::string m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<TextRenderingPrivate::Font> m_Font;
    ColorRGBA32 m_Color{255, 255, 255, 255};

    InstanceID m_Mesh = 0;
    int32_t m_RebuildCount = 0;
};
