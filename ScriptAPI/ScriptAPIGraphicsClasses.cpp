#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Graphics/CullingGroup.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Terrain/Terrain.h"
#include "ScriptAPI/Text/Font.h"
#include "ScriptAPI/Text/TextGenerator.h"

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
    RegisterClass<ICanvasRaycastFilter>(image);
    RegisterClass<CanvasGroup>(image);
}
} // namespace MirelEngine
