/*
 * Draws one atlas per texture property with a camera and returns it as a readable texture. The
 * component creates a pass and starts it; the pass sets up the camera and renders, and the
 * camera's post-render message comes back through the component's hook while that call is still
 * running. Inside the hook each set is drawn into its rectangle with a padding band, then the
 * render texture is copied into a new texture. That texture travels back through a field of the
 * pass, so the pass must be stored in the component before rendering starts. Flags on both objects
 * keep the hook from drawing at any other time.
 */
#include "Kits/MeshCombining/Atlas/RenderedAtlasPass.h"

#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string RectText(const ME::Rect& r)
{
    return "(" + std::to_string(r.m_XMin) + ", " + std::to_string(r.m_YMin) + ", " + std::to_string(r.m_Width) + ", " +
           std::to_string(r.m_Height) + ")";
}
std::string Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}
} // namespace

// Stores the pass and raises the flag before Render is called, because RenderHook finds its work
// through these two fields. The returned atlas is null if the shader is missing or the hook never
// ran.
Ref<ME::Texture2D> RenderedAtlasComponent::RenderAtlas(Ref<MaterialAtlasBuilder> builder)
{
    pass = SR::New<RenderedAtlasPass>();
    isRendering = true;
    const Ref<RenderedAtlasPass> running = pass;
    Ref<ME::Texture2D> atlas = running->Render(get_gameObject(), atlasWidth, atlasHeight, paddingPixels, rects,
                                               textureSets, propertyIndex, storesNormals, builder, logLevel);
    isRendering = false;
    return atlas;
}

// Does nothing unless RenderAtlas is under way. Lowering the flag afterwards means a second
// message during the same render does not draw again.
void RenderedAtlasComponent::RenderHook()
{
    if (!isRendering || pass.IsNull())
        return;
    pass->DrawAndReadBack();
    isRendering = false;
}

// Sets everything up, renders synchronously and hands over the texture that DrawAndReadBack left
// behind. The game object must carry a camera. Apart from the render target, the camera settings
// made here are not put back.
Ref<ME::Texture2D> RenderedAtlasPass::Render(Ref<ME::GameObject> gameObject, int32_t width, int32_t height,
                                             int32_t padding, Ref<RectArray> setRects, Ref<SetList> sets,
                                             int32_t property, bool normals, Ref<MaterialAtlasBuilder> owner,
                                             MergeLogLevel level)
{
    logLevel = level;
    rects = setRects;
    textureSets = sets;
    propertyIndex = property;
    paddingPixels = padding;
    storesNormals = normals;
    builder = owner;
    const char* shaderName = storesNormals ? kNormalShaderName : kColorShaderName;
    const Ref<ME::Shader> shader = ME::Shader::Find(System::String::New(shaderName));
    // Leaves before the material and render texture are created and before the camera is touched,
    // so there is nothing to undo on this path.
    if (!ME::IsAlive(Ref<ME::Object>(shader.Get())))
    {
        MergeLog::ReportError(std::string("The atlas shader ") + shaderName + " is missing; the atlas cannot be drawn");
        return nullptr;
    }
    material = SR::New<ME::Material>(shader);
    renderTexture = SR::New<ME::RenderTexture>(width, height, 24);
    renderTexture->set_filterMode(ME::FilterMode::Point);
    camera = gameObject->GetComponent<ME::Camera>();
    camera->set_orthographic(true);
    // Half the height as orthographic size makes one world unit equal one atlas pixel. An atlas of
    // 1024 x 512 gets size 256 and aspect 2, so the view spans 1024 x 512 units, centred on (512,
    // 256) by the position set below.
    camera->set_orthographicSize(float(height / 2));
    camera->set_aspect(float(width) / float(height));
    camera->set_targetTexture(renderTexture);
    camera->set_clearFlags(ME::CameraClearFlags::SolidColor);
    const Ref<ME::Transform> place = camera->get_transform();
    place->set_localPosition(ME::Vector3{float(width / 2), float(height / 2), 3});
    ME::Quaternion rotation{};
    // The two half turns together equal one half turn about the x axis: x keeps its direction, y
    // runs downwards and the camera looks back along z. This matches the top-left origin that
    // DrawSet uses for its rectangles.
    rotation.QuaternionSetEulerAngles(ME::Vector3{0, 180, 180});
    place->set_localRotation(rotation);
    // Opens DrawAndReadBack for the duration of the Render call only.
    isRendering = true;
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Rendering an atlas of " + std::to_string(width) + " x " + std::to_string(height));
    // The camera's post-render message, delivered inside this call, draws and reads back.
    camera->Render();
    isRendering = false;
    // Both objects belong to this pass and can go now: the pixels have been copied to a texture of
    // their own, and DrawAndReadBack has detached the render texture from the camera.
    MergeUtil::DestroyByMode(Ref<ME::Object>(material.Get()));
    MergeUtil::DestroyByMode(Ref<ME::Object>(renderTexture.Get()));
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug(std::string("The atlas is rendered"));
    // Moves the atlas out, so the pass, which the component still holds, does not keep a reference
    // to it. It is null if the drawing step never ran.
    Ref<ME::Texture2D> atlas = result;
    result = nullptr;
    return atlas;
}

// Must run inside the camera's render call, while the render texture is the target. It draws all
// sets first and reads back afterwards, since the copy takes whatever the render texture holds at
// that moment.
void RenderedAtlasPass::DrawAndReadBack()
{
    if (!isRendering)
        return;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < rects->GetLength(); ++i)
    {
        // Rectangle i belongs to texture set i, so both arrays must be in the same order. The
        // property index picks the same entry from every set, which is why each property needs a
        // pass of its own.
        const Ref<AtlasSourceEntry> entry = (*(*textureSets)[i]->entries)[propertyIndex];
        const ME::Rect rect = (*rects)[i];
        if (logLevel == MergeLogLevel::Trace && ME::IsAlive(Ref<ME::Object>(entry->texture.Get())))
            MergeLog::ReportTrace("Drawing " + MergeUtil::NameOf(Ref<ME::Object>(entry->texture.Get())) + " of " +
                                  std::to_string(entry->texture->get_width()) + " x " +
                                  std::to_string(entry->texture->get_height()) + ", offset (" +
                                  std::to_string(entry->materialOffset.x) + ", " +
                                  std::to_string(entry->materialOffset.y) + "), scale (" +
                                  std::to_string(entry->materialScale.x) + ", " +
                                  std::to_string(entry->materialScale.y) + ") into " + RectText(rect) +
                                  " with padding " + std::to_string(paddingPixels));
        DrawSet(entry, paddingPixels, false, rect);
    }
    if (logLevel >= MergeLogLevel::Debug)
    {
        MergeLog::ReportDebug("Drawing the sets took " + Milliseconds(start) + " ms");
        MergeLog::ReportDebug(std::string("Reading the atlas back"));
    }
    const int32_t width = renderTexture->get_width();
    const int32_t height = renderTexture->get_height();
    Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(width, height, ME::TextureFormat::ARGB32, true));
    // ReadPixels copies from the active render texture, so ours is made active just for the read
    // and released again after each piece.
    auto read = [&](ME::Rect source, int32_t x, int32_t y) {
        ME::RenderTexture::set_active(renderTexture);
        texture->ReadPixels(source, x, y, true);
        ME::RenderTexture::set_active(nullptr);
    };
    // Both sides must reach the tile size for tiled reading; a 4096 x 16 atlas, for example, is
    // read in one piece if tiles are larger than 16.
    if (width >= kTileSize && height >= kTileSize)
    {
        // The graphics device decides whether source rows count from the same end as the texture's
        // rows; only the source position depends on it, never the destination.
        const bool sameOrder = DeviceVersionHasPrefix();
        if (logLevel == MergeLogLevel::Trace)
            MergeLog::ReportTrace(sameOrder ? std::string("Reading tiles from the bottom row up")
                                            : std::string("Reading tiles from the top row down"));
        // Whole tiles, then what is left at the right and top edges.
        for (int32_t x = 0; x < width; x += kTileSize)
            for (int32_t y = 0; y < height; y += kTileSize)
            {
                const int32_t w = std::min(kTileSize, width - x);
                const int32_t h = std::min(kTileSize, height - y);
                // The flipped case mirrors the tile's position but not its content. If tiles were
                // 512 high in an atlas of 1280, the tiles at y 0, 512 and 1024 would be read from
                // 768, 256 and 0, the last one being only 256 high. Subtracting h, not the full
                // tile size, keeps that short tile inside the source.
                const float sourceY = float(sameOrder ? y : height - y - h);
                read(ME::RectCtor(float(x), sourceY, float(w), float(h)), x, y);
            }
    }
    else
    {
        if (logLevel == MergeLogLevel::Trace)
            MergeLog::ReportTrace(std::string("Reading the atlas in one piece"));
        read(ME::RectCtor(0, 0, float(width), float(height)), 0, 0);
    }
    texture->Apply(true, false);
    // The camera has to let go of the render texture here, because Render destroys it right after
    // the camera call returns.
    camera->set_targetTexture(nullptr);
    ME::RenderTexture::set_active(nullptr);
    result = texture;
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("The rendered atlas took " + Milliseconds(start) + " ms");
}

// Draws one source into its atlas rectangle, given in fractions of the atlas, and surrounds it
// with padding given in pixels. The padding repeats the source's border texels, so filtering near
// the rectangle's edge picks up matching colours and not those of a neighbour.
void RenderedAtlasPass::DrawSet(Ref<AtlasSourceEntry> entry, int32_t padding, bool withUvRange, ME::Rect rect)
{
    camera->set_backgroundColor(entry->fillColor);
    if (!ME::IsAlive(Ref<ME::Object>(entry->texture.Get())))
    {
        // A source without a texture becomes a small plain one in the fill colour, so the drawing
        // below needs no special case. It is stored in the entry, so a later draw of that entry
        // finds a live texture as long as this one exists.
        entry->texture = builder->NewScratchTexture(16, 16, ME::TextureFormat::ARGB32, true);
        MergeUtil::PaintTexture(entry->texture, entry->fillColor);
    }
    const Ref<ME::Texture2D> texture = entry->texture;
    const float targetWidth = float(renderTexture->get_width());
    const float targetHeight = float(renderTexture->get_height());
    // The atlas's origin is at the bottom, the drawing's at the top.
    ME::Rect r = rect;
    // Flips the rectangle while still in fractions, then scales to pixels. In an atlas 1024 high,
    // a rectangle at y 0 with height 0.25 moves to 0.75, which is pixel 768 with a height of 256.
    r.m_YMin = 1 - (rect.m_YMin + rect.m_Height);
    r.m_XMin *= targetWidth;
    r.m_Width *= targetWidth;
    r.m_YMin *= targetHeight;
    r.m_Height *= targetHeight;
    const float p = float(padding);
    // The padding lies outside the rectangle: a 256 pixel square with padding 4 occupies 264
    // pixels each way, so the layout must have left that room.
    const ME::Rect P = ME::RectCtor(r.m_XMin - p, r.m_YMin - p, r.m_Width + 2 * p, r.m_Height + 2 * p);
    ME::Rect S = ME::RectCtor(entry->materialOffset.x, entry->materialOffset.y, entry->materialScale.x,
                              entry->materialScale.y);
    if (withUvRange)
    {
        S.m_Width *= entry->uvRangeScale.x;
        S.m_Height *= entry->uvRangeScale.y;
        S.m_XMin += entry->uvRangeOffset.x;
        S.m_YMin += entry->uvRangeOffset.y;
        if (logLevel == MergeLogLevel::Trace)
            MergeLog::ReportTrace("Drawing " + MergeUtil::NameOf(Ref<ME::Object>(texture.Get())) +
                                  " over its uv range");
    }
    // The texture is a shared source asset, so its wrap mode is remembered here and restored after
    // the last draw.
    const ME::TextureWrapMode wrap = texture->get_wrapMode();
    // An untiled source is clamped, so that filtering at its border does not blend in the opposite
    // edge. Any other source range may pass 1 and needs repeating to show its tiles.
    const bool whole = S.m_XMin == 0 && S.m_YMin == 0 && S.m_Width == 1 && S.m_Height == 1;
    texture->set_wrapMode(whole ? ME::TextureWrapMode::Clamp : ME::TextureWrapMode::Repeat);
    if (logLevel == MergeLogLevel::Trace)
        MergeLog::ReportTrace("Drawing " + MergeUtil::NameOf(Ref<ME::Object>(texture.Get())) + " into " + RectText(r) +
                              " from " + RectText(S) + " with " + MergeUtil::NameOf(Ref<ME::Object>(material.Get())));
    const float W = float(texture->get_width());
    const float H = float(texture->get_height());
    // Start of the last texel row; for an untiled source 256 texels high this is 1 - 1/256 =
    // 0.99609375.
    const float top = S.m_YMin + 1 - 1 / H;
    const float right = S.m_XMin + 1 - 1 / W;
    auto draw = [&](ME::Rect destination, ME::Rect source) {
        ME::Graphics::DrawTexture(destination, Ref<ME::Texture>(texture.Get()), source, 0, 0, 0, 0, material);
    };
    // The one-texel edges and corners of the source stretched over the padding band, then the
    // texture itself.
    draw(ME::RectCtor(r.m_XMin, P.m_YMin, r.m_Width, p), ME::RectCtor(S.m_XMin, top, S.m_Width, 1 / H));
    draw(ME::RectCtor(r.m_XMin, r.m_YMin + r.m_Height, r.m_Width, p), ME::RectCtor(S.m_XMin, S.m_YMin, S.m_Width, 1 / H));
    draw(ME::RectCtor(P.m_XMin, r.m_YMin, p, r.m_Height), ME::RectCtor(S.m_XMin, S.m_YMin, 1 / W, S.m_Height));
    draw(ME::RectCtor(r.m_XMin + r.m_Width, r.m_YMin, p, r.m_Height), ME::RectCtor(right, S.m_YMin, 1 / W, S.m_Height));
    draw(ME::RectCtor(P.m_XMin, P.m_YMin, p, p), ME::RectCtor(S.m_XMin, top, 1 / W, 1 / H));
    draw(ME::RectCtor(r.m_XMin + r.m_Width, P.m_YMin, p, p), ME::RectCtor(right, top, 1 / W, 1 / H));
    draw(ME::RectCtor(P.m_XMin, r.m_YMin + r.m_Height, p, p), ME::RectCtor(S.m_XMin, S.m_YMin, 1 / W, 1 / H));
    draw(ME::RectCtor(r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, p, p), ME::RectCtor(right, S.m_YMin, 1 / W, 1 / H));
    draw(r, S);
    texture->set_wrapMode(wrap);
}

// Searching backwards from position 0 can match only at the very start, so this is a starts-with
// test that does not scan the rest of the string. A null version counts as no match, which selects
// reading from the top row down.
bool RenderedAtlasPass::DeviceVersionHasPrefix()
{
    const Ref<System::String> version = ME::SystemInfo::get_graphicsDeviceVersion();
    return !version.IsNull() && version->ToUTF8().rfind(kDevicePrefix, 0) == 0;
}

} // namespace Kits::MeshCombining
