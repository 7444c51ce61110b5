#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Graphics/CullingGroup.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/GUIElement.h"
#include "ScriptAPI/Graphics/GUILayer.h"
#include "ScriptAPI/Graphics/Gradient.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Terrain/Terrain.h"
#include "ScriptAPI/IMGUI/GUITargetAttribute.h"
#include "ScriptAPI/Text/Font.h"
#include "ScriptAPI/Text/GUIText.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "ScriptAPI/Text/TextMesh.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIGraphicsClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Meshes (a mesh collider is built from one), textures and sprites.
    Mirel::ScriptRuntime::RegisterEnum<MeshTopology>(image);
    RegisterClass<BoneWeight>(image);
    RegisterClass<CombineInstance>(image);
    RegisterClass<Mesh>(image);
    Mirel::ScriptRuntime::RegisterEnum<FilterMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextureWrapMode>(image);
    RegisterClass<Texture>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextureFormat>(image);
    RegisterClass<Texture2D>(image);
    RegisterClass<Sprite>(image);
    RegisterClass<Sprites::DataUtility>(image);
    // Culling groups and the events they send.
    RegisterClass<CullingGroupEvent>(image);
    RegisterClass<CullingGroup>(image);
    // Terrains and their heightmaps.
    RegisterClass<TerrainData>(image);
    RegisterClass<Terrain>(image);
    // Fonts, the text enumerations and records, and the text generator.
    RegisterClass<Font>(image);
    Mirel::ScriptRuntime::RegisterEnum<FontStyle>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextAnchor>(image);
    Mirel::ScriptRuntime::RegisterEnum<HorizontalOverflowMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<VerticalOverflowMode>(image);
    RegisterClass<UIVertex>(image);
    RegisterClass<UICharInfo>(image);
    RegisterClass<UILineInfo>(image);
    RegisterClass<TextGenerationSettings>(image);
    RegisterClass<TextGenerator>(image);
    // 3D text, the legacy screen GUI's elements and layer, and the displays an OnGUI targets.
    RegisterClass<TextMesh>(image);
    Mirel::ScriptRuntime::RegisterEnum<TextAlignment>(image);
    RegisterClass<GUIElement>(image);
    RegisterClass<GUIText>(image);
    RegisterClass<GUILayer>(image);
    RegisterClass<GUITargetAttribute>(image);
    // Direct drawing: textures, meshes and blits, immediate primitives, and colour gradients.
    RegisterClass<InternalDrawTextureArguments>(image);
    RegisterClass<Graphics>(image);
    RegisterClass<GL>(image);
    RegisterClass<Gradient>(image);
    RegisterClass<ICanvasRaycastFilter>(image);
    RegisterClass<CanvasGroup>(image);
}
} // namespace MirelEngine
