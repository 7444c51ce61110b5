/*
 * Fills the capability structure from the GL version, strings, extensions and limits of the
 * current context. DetectGLESCaps first settles the feature level, lowering a desktop level the
 * context cannot meet, and then derives each flag from that level, from extensions or from a
 * limit. Later steps read flags set by earlier ones, so their order matters.
 * DetectRenderTextureFormats is a second pass that builds small framebuffers, and it needs the
 * level from the first pass and a filled translation table.
 */
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// Points into the structure last given to DetectGLESCaps, which must therefore outlive its users.
GLESCapabilities* s_GLESCaps = nullptr;

// Level 1 is ES 2.0, 2 is ES 3.0, and 3 and 4 count as ES 3.1. Levels 6 to 13 are desktop: 6
// covers 3.0 to 3.2, 7 is 3.3, and 8 to 13 are 4.0 to 4.5. Levels 0 and 5 belong to neither group,
// so they fail all of these tests.
bool IsES(int32_t level) { return level >= 1 && level <= 4; }
bool IsES3(int32_t level) { return level >= 2 && level <= 4; }
bool IsES31(int32_t level) { return level == 3 || level == 4; }
bool IsDesktop(int32_t level) { return level >= 6 && level <= 13; }
bool InRange(int32_t level, int32_t low, int32_t high) { return level >= low && level <= high; }

// One of the extensions is reported.
bool AnyExtension(const GLCallLayerGLES& layer, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (layer.HasGLExtension(name))
            return true;
    return false;
}

int32_t ShaderLevel(int32_t level)
{
    // The value 50 goes to the levels that have compute shaders without an extension, 3, 4 and 11
    // to 13. Level 9, desktop 4.1, gives 41, while levels 0 and 5 get the lowest value.
    switch (level)
    {
    case 1: return 30;
    case 2: return 40;
    case 3: case 4: return 50;
    case 5: return 30;
    case 6: case 7: case 8: return 40;
    case 9: case 10: return 41;
    case 11: case 12: case 13: return 50;
    default: return 30;
    }
}

// Splits at blanks into at most `parts` pieces, the last keeping the rest of the text.
std::vector<std::string> SplitWords(const std::string& text, size_t parts)
{
    // With 4 parts, "OpenGL ES 3.2 build 7" gives "OpenGL", "ES", "3.2" and "build 7". Runs of
    // blanks count as one separator, and blank or empty text gives no words.
    std::vector<std::string> words;
    size_t at = 0;
    // Stops one piece short of the limit, which leaves the last place for the unsplit rest.
    while (at < text.size() && words.size() + 1 < parts)
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at >= text.size())
            return words;
        const size_t end = text.find(' ', at);
        if (end == std::string::npos)
        {
            words.push_back(text.substr(at));
            return words;
        }
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Only leading blanks are dropped from the rest; blanks inside it and at its end are kept.
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size())
        words.push_back(text.substr(at));
    return words;
}

std::string StringOrEmpty(const char* text)
{
    // glGetString gives null on failure, and a std::string must not be built from null.
    return text != nullptr ? text : "";
}

float VideoMemoryMB(int32_t physicalMB)
{
    // Rounds the physical memory up to a power of two and takes a quarter: 3000 MB becomes 4096
    // and gives 1024. Zero leaves the power at 1 and gives 0.25. The 64-bit type matters because
    // sizes above 2^30 need 2^31, which a signed 32-bit value cannot hold.
    int64_t power = 1;
    while (power < physicalMB)
        power *= 2;
    return float(power) / 4.0f;
}

int32_t DefaultFramebufferFormat(const GLCallLayerGLES& layer)
{
    // Describes the framebuffer bound at the time of the call, so the default one has to be bound
    // for a meaningful answer. All three channels must match 5-6-5.
    const bool is565 = layer.GetInteger(GL_RED_BITS) == 5 && layer.GetInteger(GL_GREEN_BITS) == 6 &&
                       layer.GetInteger(GL_BLUE_BITS) == 5;
    return is565 ? 4 : 0;
}

// Whether a 16x16 texture of the render texture format makes a complete framebuffer.
bool ProbeRenderTextureFormat(GLCallLayerGLES& layer, int32_t format)
{
    // The calls go straight to the GL entry points, not through the layer's own binding methods.
    // Afterwards unit 0 is active, and its 2D texture and the framebuffer binding are 0, whatever
    // they were before.
    const GLEntryPointsGLES& gl = layer.gl;
    const GLFormatDescGLES& desc = layer.Translation().RenderTextureFormatDesc(format, false);
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // A null pointer allocates storage without uploading pixels. If the driver refuses the format,
    // the attachment has no usable image and the completeness check below fails, which is the
    // answer wanted.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(desc.internalFormat), 16, 16, 0, desc.format, desc.type, nullptr);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Bindings are put back to 0 before the objects go, so neither name is still bound when it is
    // deleted.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &texture);
    gl.DeleteFramebuffers(1, &framebuffer);
    return complete;
}
} // namespace

GLESCapabilities& GetGLESCaps()
{
    // Before the first detection this falls back to the global capabilities, so callers get a
    // valid reference at any time.
    return s_GLESCaps != nullptr ? *s_GLESCaps : GetGraphicsCaps().gles;
}

bool HasRGTextures(const GLCallLayerGLES& layer, int32_t level, bool clamped)
{
    // Two-channel textures are core from ES 3.0 and desktop 3.0 on, so the clamp does not take
    // them away there; it only stops the extension test for the other levels.
    if (IsDesktop(level) || IsES3(level))
        return true;
    if (clamped)
        return false;
    return AnyExtension(layer, {"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
}

bool HasMSAARenderToTexture(const GLCallLayerGLES& layer, bool clamped)
{
    // No level grants this by itself, so the clamp switches it off everywhere.
    return !clamped &&
           AnyExtension(layer, {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
}

bool HasS3TC(const GLCallLayerGLES& layer, bool clamped)
{
    return !clamped && AnyExtension(layer, {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                            "WEBKIT_WEBGL_compressed_texture_s3tc"});
}

bool HasTextureStorage(const GLCallLayerGLES& layer, const GraphicsCapabilities& caps, int32_t level, bool clamped)
{
    // Immutable storage is core from desktop 4.2, level 10, and from ES 3.0. Levels 6 to 9 still
    // have to report an extension.
    if (InRange(level, 10, 13) || IsES3(level))
        return true;
    if (clamped)
        return false;
    if (layer.HasGLExtension("GL_ARB_texture_storage"))
        return true;
    if (!layer.HasGLExtension("GL_EXT_texture_storage"))
        return false;
    // At level 1 the EXT extension without a maximum-level control counts only if the version
    // string named an ES version above 2. The caller must therefore have parsed glesVersion
    // already.
    if (level == 1 && !layer.HasGLExtension("GL_APPLE_texture_max_level"))
        return caps.gles.glesVersion > 2;
    return true;
}

bool HasDrawBuffers(const GLCallLayerGLES& layer, int32_t level)
{
    if (IsES3(level) || IsDesktop(level))
        return true;
    if (level != 1)
        return false;
    // The NV route needs both extensions: one to select several draw buffers, the other for the
    // additional colour attachment points.
    return layer.HasGLExtension("WEBGL_draw_buffers") ||
           (layer.HasGLExtension("GL_NV_draw_buffers") && layer.HasGLExtension("GL_NV_fbo_color_attachments"));
}

void DetectGLESCaps(GLCallLayerGLES& layer, GraphicsCapabilities& caps, int32_t& level)
{
    GLESCapabilities& gles = caps.gles;
    // Set before anything is detected, so GetGLESCaps already refers to the structure being
    // filled.
    s_GLESCaps = &gles;
    const auto ext = [&layer](const char* name) { return layer.HasGLExtension(name); };
    const auto any = [&layer](std::initializer_list<const char*> names) { return AnyExtension(layer, names); };

    // 1. Versions and level.
    if (level == 1)
    {
        // ES 2.0 has no GL_MAJOR_VERSION query, so its version is written down instead of asked
        // for.
        gles.majorVersion = 2;
        gles.minorVersion = 0;
    }
    else
    {
        gles.majorVersion = layer.GetInteger(GL_MAJOR_VERSION);
        gles.minorVersion = layer.GetInteger(GL_MINOR_VERSION);
        if (level >= 6)
        {
            // A desktop context may offer less than was asked. Level 13 requested on a 4.3 context
            // gives 8 + 3 = 11, and on a 3.3 context 7. Version 4.6 would give 14, but the minimum
            // keeps the requested level. The level is a reference, so the caller sees the lowered
            // value too.
            int32_t offered = 13;
            if (gles.majorVersion == 4)
                offered = 8 + gles.minorVersion;
            else if (gles.majorVersion == 3)
                offered = gles.minorVersion > 2 ? 7 : 6;
            level = std::min(level, offered);
        }
    }
    gles.apiLevel = level;
    const bool desktop = IsDesktop(level);
    const bool es3 = IsES3(level);
    const bool es31 = IsES31(level);

    // 2.
    caps.defaultChannelMask = 0x86;
    caps.graphicsShaderLevel = ShaderLevel(level);

    // 3. Strings.
    caps.vendorString = StringOrEmpty(layer.GetGLString(0));
    caps.rendererString = StringOrEmpty(layer.GetGLString(1));
    caps.versionString = StringOrEmpty(layer.GetGLString(2));
    // Clamping makes most tests below ignore extensions and rely on what the level guarantees.
    // Tests that do not check it still see the extensions.
    gles.forceClamped = HasCommandLineOption("force-clamped");
    const bool clamped = gles.forceClamped;
    caps.driverVersionString = "n/a";
    gles.glesVersion = 0;
    // "OpenGL ES 3.2 build 7" gives version 3, since atoi stops at the point, and driver version
    // "build 7". A desktop string such as "4.6.0 build 7" does not start with these words, so
    // glesVersion stays 0 and the driver version "n/a".
    const std::vector<std::string> words = SplitWords(caps.versionString, 4);
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        gles.glesVersion = std::atoi(words[2].c_str());
        if (words.size() == 4)
            caps.driverVersionString = words[3];
    }
    // Desktop version strings start with the number, so "4.6.0 build 7" becomes "OpenGL 4.6.0
    // build 7"; an ES string already has the word and is kept as it is.
    const std::vector<std::string> first = SplitWords(caps.versionString, 2);
    caps.graphicsDeviceVersion =
        !first.empty() && first[0] == "OpenGL" ? caps.versionString : "OpenGL " + caps.versionString;
    if (!desktop)
        gles.defaultFramebufferFormat = DefaultFramebufferFormat(layer);

    // 4. Vendors. Every GPU takes the PowerVR paths on this backend.
    const std::string& renderer = caps.rendererString;
    const auto rendererHas = [&renderer](const char* part) { return renderer.find(part) != std::string::npos; };
    gles.isPowerVR = rendererHas("PowerVR");
    gles.isMali = rendererHas("Mali");
    gles.isAdreno = rendererHas("Adreno");
    gles.isTegra = rendererHas("Tegra");
    gles.isIntel = rendererHas("Intel");
    gles.isAMD = rendererHas("AMD") || rendererHas("ATI");
    gles.isVivante = caps.vendorString.find("Vivante") != std::string::npos;
    gles.isNVIDIA = caps.vendorString.find("NVIDIA") != std::string::npos;
    // Replaces the result of the name test above, which makes powerVROrMali true on every GPU. The
    // other vendor flags still follow the strings, so several can be set together.
    gles.isPowerVR = true;
    gles.adrenoFamily = gles.isAdreno;
    gles.powerVROrMali = gles.isPowerVR || gles.isMali;

    // 5.
    caps.videoMemoryMB = VideoMemoryMB(Mirel::Host::GetPhysicalMemoryMB());
    // The level test comes first, so the stereo query is not sent to an ES context, which does not
    // know it.
    caps.hasStereo = desktop && layer.GetInteger(kGLStereo) == 1;
    gles.hasDebugLabel = ext("GL_EXT_debug_label");
    gles.hasNVDepthNonlinear = !clamped && ext("GL_NV_depth_nonlinear");
    gles.hasNVCoverageSample = !clamped && ext("GL_NV_coverage_sample");

    // 6. Compute and draw calls.
    if (InRange(level, 11, 13) || es31)
        caps.supportsComputeShaders = true;
    else
        caps.supportsComputeShaders = !clamped && ext("GL_ARB_compute_shader") &&
                                      ext("GL_ARB_shader_image_load_store") &&
                                      ext("GL_ARB_shader_storage_buffer_object");
    // These limits exist only with compute support, so they are not queried without it. The caps
    // are upper bounds: 96 reported storage bindings become 24, while 16 stay 16.
    if (caps.supportsComputeShaders)
    {
        gles.maxShaderStorageBufferBindings = std::min(layer.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(layer.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    gles.hasDrawIndirect = InRange(level, 8, 13) || es31 || (!clamped && ext("GL_ARB_draw_indirect"));
    gles.hasDrawBaseVertex =
        desktop || (!clamped && any({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                     "GL_ARB_draw_elements_base_vertex"}));
    // Core from desktop 4.3, level 11. No ES level includes it, so ES contexts need the extension
    // even where single indirect draws are guaranteed.
    gles.hasMultiDrawIndirect =
        InRange(level, 11, 13) || (!clamped && any({"GL_EXT_multi_draw_indirect", "GL_ARB_multi_draw_indirect"}));
    caps.hasInstancing =
        desktop || es3 || (!clamped && any({"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced"}));

    // 7. Depth textures.
    if (level == 1)
    {
        // At level 1 depth cube maps are assumed, except on Adreno, which has to report the
        // extension.
        caps.hasDepthCubeTextures = !gles.isAdreno || ext("GL_OES_depth_texture_cube_map");
        caps.hasDepthTextures = any({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                     "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"});
        gles.hasPackedDepthStencil = any({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"});
    }
    else if (level == 5)
    {
        caps.hasDepthCubeTextures = false;
        caps.hasDepthTextures = true;
        gles.hasPackedDepthStencil = false;
    }
    else
    {
        caps.hasDepthCubeTextures = true;
        caps.hasDepthTextures = true;
        gles.hasPackedDepthStencil = es3 || desktop;
    }
    // Needs all three flags from the branches above. Level 5 sets two of them to false and so
    // never gets combined depth-stencil textures.
    caps.hasDepthStencilTextures = caps.hasDepthTextures && caps.hasDepthCubeTextures && gles.hasPackedDepthStencil;

    // 8. The log.
    LogPrintf("Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("Vendor:   %s\n", caps.vendorString.c_str());
    LogPrintf("Version:  %s\n", caps.versionString.c_str());
    LogPrintf("GLES:     %d\n", gles.glesVersion);
    const std::string extensions = layer.GetGLExtensionsString();
    if (extensions.empty())
        LogPrintf("%s\n", "glGetString(GL_EXTENSIONS) - failure");
    else
        PrintLongText(extensions.c_str());

    // 9. Framebuffers and multisampling.
    gles.hasDirectStateAccess = level == 13 || (!clamped && ext("GL_ARB_direct_state_access"));
    // Major and minor are joined into one number, so 4.5 gives 45 and passes while 4.4 gives 44
    // and does not.
    gles.amdDirectStateAccessLevel = gles.majorVersion * 10 + gles.minorVersion >= 45 && gles.isAMD;
    const bool copyBuffer = desktop || es3 || (!clamped && ext("GL_ARB_copy_buffer"));
    // No draw reads the copy-write binding, so uploads through it leave the vertex buffer binding
    // alone. Without copy buffers that target does not exist, and the array target has to serve.
    gles.uploadBufferTarget = copyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    caps.hasMSAARenderToTexture = HasMSAARenderToTexture(layer, clamped);
    if (es3 || desktop)
        caps.hasMSAA = true;
    else if (clamped)
        caps.hasMSAA = caps.hasMSAARenderToTexture;
    else
        caps.hasMSAA = caps.hasMSAARenderToTexture ||
                       any({"GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}) ||
                       (ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"));
    // One sample means no multisampling, and it stays the value when the query below is skipped or
    // answers 0.
    gles.maxAASamples = 1;
    if (caps.hasMSAA || caps.hasMSAARenderToTexture)
    {
        const GLint samples = layer.GetInteger(ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG
                                                                                          : GL_MAX_SAMPLES);
        // A driver may report an extension yet offer no samples; both flags are then withdrawn, so
        // later steps do not rely on them.
        if (samples == 0)
            caps.hasMSAA = caps.hasMSAARenderToTexture = false;
        else
            gles.maxAASamples = samples;
    }
    gles.hasFramebufferBlit = desktop || es3 ||
                              (!clamped && ((ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) ||
                                            ext("GL_ARB_framebuffer_blit")));
    // The Apple extension brings a resolve call of its own, so resolving can work where general
    // framebuffer blits do not.
    gles.hasMSAAResolve = gles.hasFramebufferBlit || ext("GL_APPLE_framebuffer_multisample");
    gles.hasBlitScaled = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.framebufferBindTarget =
        gles.hasMSAAResolve && gles.isVivante ? int32_t(GL_DRAW_FRAMEBUFFER) : int32_t(GL_FRAMEBUFFER);

    // 10. Textures.
    gles.hasSRGB = desktop || es3 || (!clamped && any({"GL_EXT_sRGB", "GL_EXT_texture_sRGB"}));
    gles.hasSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
    // Desktop levels get this from S3TC support, which the clamp turns off; the NV extension
    // counts at any level and under the clamp.
    gles.hasSRGBCompressed = (desktop && HasS3TC(layer, clamped)) || ext("GL_NV_sRGB_formats");
    gles.hasPVRTCsRGB = IsES(level) && ext("GL_EXT_pvrtc_sRGB");
    caps.hasMipMaxLevel = level != 1 || ext("GL_APPLE_texture_max_level");
    gles.hasTextureBaseLevel = level != 1;
    const bool npot = desktop || es3 || (!clamped && any({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}));
    caps.npotSupport = npot ? kNPOTFull : kNPOTRestricted;
    // Reads the glesVersion parsed in step 3, so it cannot move ahead of the version strings.
    gles.hasTextureStorage = HasTextureStorage(layer, caps, level, clamped);
    gles.hasMultisampleTextures = desktop || es31 || (!clamped && ext("GL_ARB_texture_multisample"));
    caps.hasSparseTextures = !clamped && any({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"});
    gles.hasTextureStorageES2 = level == 1 && HasTextureStorage(layer, caps, 1, clamped);
    // The first match wins, so these older Radeons get 0 even at a level that would give 2. The
    // test is on part of the name: "Radeon HD 2" also matches "Radeon HD 2600". Of the texture
    // formats in step 15, format 9 needs the value 2, while format 14 accepts 1 as well.
    if (rendererHas("Radeon HD 2") || rendererHas("Radeon HD 3") || rendererHas("Radeon HD 4"))
        gles.textureSwizzleSupport = 0;
    else if (es3 || InRange(level, 7, 13))
        gles.textureSwizzleSupport = 2;
    else if (level == 6)
        gles.textureSwizzleSupport = 1;
    else if (!clamped && any({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
        gles.textureSwizzleSupport = 2;
    else if (!clamped && any({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888",
                              "GL_IMG_texture_format_BGRA8888"}))
        gles.textureSwizzleSupport = 1;
    else
        gles.textureSwizzleSupport = 0;
    gles.notDesktop = !desktop;
    caps.has3DTextures = level != 1 || ext("GL_OES_texture_3D");
    gles.hasHalfFloatLinearFilter =
        level != 1 || any({"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"});
    // Unlike half floats, 32-bit float filtering is not part of ES 3, so every ES level must
    // report an extension for it.
    gles.hasFloatLinearFilter = desktop || any({"GL_OES_texture_float_linear", "GL_ARB_texture_float"});
    gles.notES = !IsES(level);
    gles.desktopContext = desktop || HasCommandLineOption("force-desktop-glcontext");
    gles.hasStencilTexturing = InRange(level, 11, 13) || es31 || (!clamped && ext("GL_ARB_stencil_texturing"));
    gles.hasSamplerObjects = InRange(level, 7, 13) || es3 || (!clamped && ext("GL_ARB_sampler_objects"));
    gles.hasInternalFormatQuery2 = InRange(level, 11, 13) || (!clamped && ext("GL_ARB_internalformat_query2"));

    // 11. Limits and the remaining flags.
    caps.maxTextureUnits = std::min(layer.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureImageUnits = caps.maxTextureUnits;
    caps.maxTextureCoords = caps.maxTextureUnits;
    gles.hasVertexTextureFetch = layer.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    caps.maxTextureSize = layer.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = layer.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // One means no anisotropic filtering. The limit is queried only with the extension that
    // defines it, so hasAnisoFilter stays false without one.
    caps.maxAnisotropy = 1;
    if (!clamped && any({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
        caps.maxAnisotropy = layer.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    caps.supportsRenderTextures = true;
    caps.usesOpenGLConventions = true;
    // Read-back rows come bottom first, as images store them.
    caps.readBackIsUpright = true;
    caps.hasRenderToCubemap = true;
    caps.hasMipMappedRenderTextures = level != 1;
    caps.resolvesRenderTexturesImplicitly = caps.hasMSAARenderToTexture;
    caps.hasStencil = true;
    caps.hasTwoSidedStencil = true;
    caps.has3DRandomWrite = caps.has3DTextures && caps.supportsComputeShaders;
    gles.hasInvalidateFramebuffer =
        InRange(level, 11, 13) || es3 ||
        (!clamped && any({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"}));
    gles.lacksES2Compatibility = desktop && (!ext("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAMD);
    gles.hasDrawBuffers = HasDrawBuffers(layer, level);
    gles.hasDepth24 = level != 1 || ext("GL_OES_depth24");
    // Without draw buffers there is one target and no query. Otherwise the limit is kept within 1
    // to 8, so even an answer of 0 leaves one usable target.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(layer.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.npotSupportRT = caps.npotSupport;
    caps.isES2 = level == 1;
    // Intel is excluded only outside ES; on ES levels the first test already decides.
    gles.hasImplementationReadFormat =
        IsES(level) || ((InRange(level, 9, 13) || (!clamped && ext("GL_ARB_ES2_compatibility"))) && !gles.isIntel);
    gles.hasSRGBWriteControl =
        desktop || (!clamped && any({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"}));
    gles.hasES2Compatibility = IsES(level) || InRange(level, 9, 13) || (!clamped && ext("GL_ARB_ES2_compatibility"));
    caps.maxRenderTextureSize = layer.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasShadowSamplers = level != 1 || ext("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMaps = caps.hasShadowSamplers;
    gles.hasMapBuffer = desktop || (!clamped && any({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}));
    gles.hasMapBufferRange =
        desktop || es3 || (!clamped && any({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}));
    gles.hasCopyBuffer = copyBuffer;
    caps.hasHalfVertexAttributes = desktop || es3 || (!clamped && ext("GL_OES_vertex_half_float"));
    gles.useVertexArrayObjects = es31 || desktop;
    gles.hasQueryBufferObject =
        InRange(level, 12, 13) || (!clamped && any({"GL_ARB_query_buffer_object", "GL_AMD_query_buffer_object"}));
    gles.hasIndirectParameters = !clamped && ext("GL_ARB_indirect_parameters");
    gles.hasClearBufferData = InRange(level, 12, 13) || (!clamped && ext("GL_ARB_clear_buffer_object"));
    gles.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    gles.hasFragmentHighp = true;
    if (level == 1)
    {
        // High precision is optional in ES 2.0 fragment shaders, and an unsupported format reports
        // zeros. Starting from zeros means a call that writes nothing also counts as unsupported.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        layer.gl.GetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasFragmentHighp = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    caps.isGLES = IsES(level);
    gles.hasShaderTextureLod = level != 1 || ext("GL_EXT_shader_texture_lod");
    gles.hasSyncObjects = es3 || desktop;
    gles.hasProgramPointSize = es3 || desktop;
    gles.vivanteFamily = gles.isVivante;
    gles.hasTextureMaxLevel = level != 1 || ext("GL_APPLE_texture_max_level");

    // 12. Shader API tag, program binaries, uniform buffers, attributes.
    gles.shaderApiTagCount = 0;
    // Levels 0 and 5 have no tag, which leaves the count at 0. The trailing blank is part of each
    // tag.
    const char* tag = desktop ? "glcore " : level == 1 ? "gles " : es3 ? "gles3 " : nullptr;
    if (tag != nullptr)
        gles.shaderApiTags[gles.shaderApiTagCount++] = tag;
    gles.programBinaryCache = false;
    gles.programBinaryRetrievable = false;
    gles.hasUniformBuffers = desktop || es3 || (!clamped && ext("GL_ARB_uniform_buffer_object"));
    // Without uniform buffers neither limit is written, so both keep the value they had before.
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = layer.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(layer.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // Adreno keeps hasUniformBuffers and the limits but does not use the buffers, so code choosing
    // a path must test this flag.
    gles.useUniformBuffers = gles.hasUniformBuffers && !gles.isAdreno;
    // ES 3.0 guarantees at least 16 attributes, so the result there is 11; a driver reporting 8
    // keeps 8.
    gles.maxVertexAttributes = std::min(layer.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);
    gles.bindBuffersToOwnTarget = gles.isMali;

    // 13. Shader stages, blending, timers.
    const bool probeStages = level == 4 || !clamped;
    // Level 4 asks for the stage extensions even under the clamp, which is one way it differs from
    // level 3. Desktop levels take geometry shaders as given, but tessellation only from level 8,
    // desktop 4.0.
    gles.hasGeometryShaders =
        desktop ||
        (probeStages && any({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}));
    gles.hasTessellationShaders =
        InRange(level, 8, 13) ||
        (probeStages &&
         any({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}));
    caps.hasBlendMinMax = level != 1 || ext("GL_EXT_blend_minmax");
    caps.hasBlendAdvanced =
        probeStages && any({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
    caps.hasBlendAdvancedCoherent =
        !clamped && any({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
    gles.isDesktop = desktop;
    // glClear ignores the viewport (only the scissor bounds it): partial clears are drawn.
    caps.clearHonoursViewport = false;
    caps.hasTimerQuery = InRange(level, 7, 13) ||
                         (!clamped && any({"GL_ARB_timer_query", "GL_NV_timer_query", "GL_EXT_disjoint_timer_query",
                                           "GL_INTEL_timer_query"}));
    gles.hasDisjointTimerQuery = !clamped && ext("GL_EXT_disjoint_timer_query");

    // 14. Transform feedback, uniform components, buffer storage.
    if (level == 1 || level == 5)
        gles.maxTransformFeedbackBuffers = 0;
    else if (InRange(level, 8, 13) || (InRange(level, 6, 7) && !clamped && ext("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBuffers = std::min(layer.GetInteger(kGLMaxTransformFeedbackBuffers), 4);
    else
        gles.maxTransformFeedbackBuffers = 1;
    // Only levels 1 and 5 end with 0. Level 7 without the extension gets 1 buffer, and level 8
    // gets the driver's limit, at most 4.
    caps.supportsTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
    // Skinning on the GPU captures the skinned vertices with transform feedback.
    caps.supportsGPUSkinning = caps.supportsTransformFeedback;
    // ES 2.0 counts vectors of four components, so 128 vectors become 512 components and compare
    // directly with the other levels.
    gles.maxVertexUniformComponents = level == 1 ? layer.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                 : layer.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.hasBufferStorage =
        InRange(level, 12, 13) || (!clamped && any({"GL_ARB_buffer_storage", "GL_EXT_buffer_storage"}));

    // 15. Texture formats.
    caps.hasS3TC = HasS3TC(layer, clamped);
    // Entries not assigned below keep the values the caller passed in.
    bool* formats = caps.textureFormatSupport;
    formats[10] = !clamped && any({"GL_EXT_texture_compression_dxt1", "GL_ANGLE_texture_compression_dxt1"});
    formats[11] = !clamped && any({"GL_CHROMIUM_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt3"});
    formats[12] = !clamped && any({"GL_CHROMIUM_texture_compression_dxt5", "GL_ANGLE_texture_compression_dxt5"});
    const bool pvrtc = !clamped && any({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    for (int format = 30; format <= 33; ++format)
        formats[format] = pvrtc;
    const bool es3Compressed =
        !gles.isAMD && (InRange(level, 11, 13) || es3 ||
                        (!clamped && any({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"})));
    // ETC2 decoders also read ETC1 data, so the ES 3 formats bring this one along. An AMD GPU does
    // not get es3Compressed, but it can still qualify through an ETC1 extension.
    formats[34] = (!clamped && any({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"})) ||
                  es3Compressed;
    const bool atc = !clamped && any({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                      "WEBGL_compressed_texture_atc"});
    formats[35] = formats[36] = atc;
    for (int format = 41; format <= 47; ++format)
        formats[format] = es3Compressed;
    const bool astc = (!clamped || level == 4) &&
                      any({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    // No level grants ASTC by itself: the extension must be reported, and at level 4 it is looked
    // for even under the clamp.
    for (int format = 48; format <= 59; ++format)
        formats[format] = astc;
    const bool rg = HasRGTextures(layer, level, clamped);
    const bool halfFloats = desktop || es3 || (!clamped && any({"GL_OES_texture_half_float", "GL_ARB_texture_float"}));
    const bool floats = desktop || es3 || (!clamped && any({"GL_OES_texture_float", "GL_ARB_texture_float"}));
    // Formats 15, 16, 18 and 19 need two-channel texture support as well as the float type; 17 and
    // 20 need only the type.
    formats[15] = halfFloats && rg;
    formats[16] = halfFloats && rg;
    formats[17] = halfFloats;
    formats[18] = floats && rg;
    formats[19] = floats && rg;
    formats[20] = floats;
    const bool norm16 = !IsES(level) || ext("GL_EXT_texture_norm16");
    // Outside ES the 16-bit type is taken as given, so the swizzle value alone decides there.
    formats[9] = norm16 && gles.textureSwizzleSupport == 2;
    formats[2] = false;
    formats[5] = false;
    formats[6] = false;
    formats[7] = true;
    formats[8] = desktop;
    formats[14] = gles.textureSwizzleSupport != 0;

    // 16. Formats compute programs may write.
    std::fill(std::begin(caps.randomWriteFormatSupport), std::end(caps.randomWriteFormatSupport), false);
    if (caps.supportsComputeShaders)
    {
        // This set holds on every level with compute support, ES 3.1 included; the desktop list
        // below adds to it. The array was cleared first, so a repeated detection leaves no old
        // entries behind.
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.randomWriteFormatSupport[format] = true;
        if (desktop)
            for (int format : {8, 12, 13, 15, 16, 18})
                caps.randomWriteFormatSupport[format] = true;
    }
}

void DetectRenderTextureFormats(GLCallLayerGLES& layer, GraphicsCapabilities& caps)
{
    // Uses the level stored by DetectGLESCaps, which may be lower than the one requested. The
    // probes read the layer's translation table, so that must be filled before this runs.
    const int32_t level = caps.gles.apiLevel;
    const bool clamped = caps.gles.forceClamped;
    const bool desktop = IsDesktop(level);
    const bool es3 = IsES3(level);
    const bool rg = HasRGTextures(layer, level, clamped);
    // These flags decide only whether a probe is worth making. Desktop keeps both true, and ES 3
    // gets both without an extension, leaving the decision to the probe. A clamped level 1 gets
    // false for both.
    bool floatTargets = true;
    bool halfTargets = true;
    if (!desktop && (es3 || clamped))
        floatTargets = halfTargets = es3;
    else if (!desktop)
    {
        floatTargets = AnyExtension(layer, {"GL_EXT_color_buffer_float", "GL_ARB_texture_float",
                                            "WEBGL_color_buffer_float"});
        halfTargets = AnyExtension(layer, {"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    }
    const bool tenBitTargets = level != 1 || layer.HasGLExtension("GL_EXT_texture_type_2_10_10_10_REV");

    bool* support = caps.renderTextureFormatSupport;
    const auto probe = [&layer](int32_t format) { return ProbeRenderTextureFormat(layer, format); };
    // Format 0 is accepted without a probe, so there is always one render texture format to fall
    // back on.
    support[0] = true;
    support[1] = caps.hasDepthTextures;
    support[3] = caps.hasShadowSamplers;
    for (int32_t format : {4, 5, 6})
        support[format] = probe(format);
    // The probe stands last, so no texture or framebuffer is made once an earlier condition has
    // failed.
    support[14] = rg && floatTargets && probe(14);
    support[12] = rg && floatTargets && probe(12);
    support[11] = floatTargets && probe(11);
    support[15] = rg && halfTargets && probe(15);
    support[13] = rg && halfTargets && probe(13);
    support[2] = halfTargets && probe(2);
    support[8] = tenBitTargets && probe(8);
    // Level 1 is turned down without trying these formats.
    for (int32_t format : {17, 18, 19})
        support[format] = level != 1 && probe(format);
    // Rests on two-channel support alone and makes no test framebuffer.
    support[16] = rg;
    support[10] = false;
}
