#pragma once

#include "Kits/MeshCombining/Atlas/MaterialTextureSet.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>

// Draws one atlas with the graphics device instead of copying pixels: an orthographic camera
// renders into a render texture, and after it has rendered, each texture set is drawn into its
// rectangle with its edge texels stretched over the padding band; the image is then read back
// into a new texture, in 512-pixel tiles for large atlases (partial tiles at the right and top
// edges included). The component is what the builder adds, with a camera, to a temporary object;
// its post-render handler runs the drawing. Main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;
class MaterialAtlasBuilder;

class RenderedAtlasPass : public System::Object
{
    MIREL_CLASS(RenderedAtlasPass, System::Object, "Kits.MeshCombining", "RenderedAtlasPass")
    using RectArray = MirelEngine::Texture2D::RectArray;
    using SetList = System::Collections::Generic::List<Ref<MaterialTextureSet>>;

    MIREL_FIELD(MergeLogLevel, logLevel) = MergeLogLevel::Info;
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(Ref<MirelEngine::RenderTexture>, renderTexture);
    MIREL_FIELD(Ref<MirelEngine::Camera>, camera);
    MIREL_FIELD(int32_t, paddingPixels) = 0;
    MIREL_FIELD(bool, storesNormals) = false;
    MIREL_FIELD(bool, isRendering) = false;
    MIREL_FIELD(Ref<RectArray>, rects);
    MIREL_FIELD(Ref<SetList>, textureSets);
    MIREL_FIELD(int32_t, propertyIndex) = 0;
    MIREL_FIELD(Ref<MirelEngine::Texture2D>, result);
    MIREL_FIELD(Ref<MaterialAtlasBuilder>, builder);

    // The atlas, handed to the caller, or null (with one error) when its shader is missing.
    Ref<MirelEngine::Texture2D> Render(Ref<MirelEngine::GameObject> gameObject, int32_t width, int32_t height,
                                       int32_t padding, Ref<RectArray> rects, Ref<SetList> textureSets,
                                       int32_t propertyIndex, bool storesNormals, Ref<MaterialAtlasBuilder> builder,
                                       MergeLogLevel logLevel);
    void DrawAndReadBack();
    void DrawSet(Ref<AtlasSourceEntry> entry, int32_t padding, bool withUvRange, MirelEngine::Rect rect);
    // Whether the device reads render textures back bottom row first.
    static bool DeviceVersionHasPrefix();
    MIREL_METHOD(Render)
    MIREL_METHOD(DrawAndReadBack)
    MIREL_METHOD(DrawSet)
    MIREL_METHOD(DeviceVersionHasPrefix)

    static constexpr const char* kColorShaderName = "Hidden/AtlasCopy";
    static constexpr const char* kNormalShaderName = "Hidden/AtlasCopyNormals";
    static constexpr const char* kDevicePrefix = "OpenGL";
    static constexpr int32_t kTileSize = 512;
};

class RenderedAtlasComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RenderedAtlasComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining", "RenderedAtlasComponent")
    using RectArray = RenderedAtlasPass::RectArray;
    using SetList = RenderedAtlasPass::SetList;

    MIREL_FIELD(Ref<RenderedAtlasPass>, pass);
    MIREL_FIELD(bool, isRendering) = false;
    MIREL_FIELD(int32_t, atlasWidth) = 0;
    MIREL_FIELD(int32_t, atlasHeight) = 0;
    MIREL_FIELD(int32_t, paddingPixels) = 0;
    MIREL_FIELD(bool, storesNormals) = false;
    MIREL_FIELD(Ref<RectArray>, rects);
    MIREL_FIELD(Ref<SetList>, textureSets);
    MIREL_FIELD(int32_t, propertyIndex) = 0;
    MIREL_FIELD(MergeLogLevel, logLevel) = MergeLogLevel::Info;

    Ref<MirelEngine::Texture2D> RenderAtlas(Ref<MaterialAtlasBuilder> builder);
    // The camera's post-render handler: draws and reads back while a render of RenderAtlas runs.
    void RenderHook();
    MIREL_METHOD(RenderAtlas)
    MIREL_METHOD(RenderHook)
    MIREL_METHOD_AS(OnPostRender, RenderHook)
};

} // namespace Kits::MeshCombining
