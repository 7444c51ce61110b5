#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Shader.h"

// Full-screen effects on a camera, run in the engine's image-effect step: the shared start-up
// checks of every effect and the game's downsampled blur, which can keep its result and show it
// while the camera stops drawing the scene behind it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The checks every effect makes before it draws: device support, its shaders, its materials.
// An effect that cannot run here disables itself.
class ImageEffectBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImageEffectBase, MirelEngine::MonoBehaviour, "Game", "ImageEffectBase")

public:
    ImageEffectBase() {}

    static constexpr const char* kMissingShader = "Missing shader in ";
    static constexpr const char* kUnsupportedShader = "The shader is not supported on this platform: ";
    static constexpr const char* kAutoDisabled = "The image effect has been disabled as it is not supported on this platform: ";

    MIREL_FIELD(bool, hdrTexturesSupported) = true;
    MIREL_FIELD(bool, computeShadersSupported) = false;
    MIREL_FIELD(bool, isSupported) = true;
    MIREL_FIELD(bool, started) = false;

    // Checks the effect's shaders and makes its materials; false when it cannot run.
    virtual bool CheckResources() = 0;

    Ref<MirelEngine::Material> CheckShaderAndCreateMaterial(Ref<MirelEngine::Shader> shader,
                                                           Ref<MirelEngine::Material> existing);
    Ref<MirelEngine::Material> CreateMaterial(Ref<MirelEngine::Shader> shader, Ref<MirelEngine::Material> existing);
    bool CheckSupport() { return CheckSupport(false); }
    bool CheckSupport(bool needDepth);
    bool CheckSupport(bool needDepth, bool needHdr);
    void NotSupported();
    void ReportAutoDisable();
    bool CheckShader(Ref<MirelEngine::Shader> shader);
    bool ComputeShadersSupported() { return computeShadersSupported; }
    // A one-pixel frame around target, drawn with every pass of the material.
    void DrawBorder(Ref<MirelEngine::RenderTexture> target, Ref<MirelEngine::Material> material);

    void Start();
    void OnEnable();
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)

protected:
    // The effect's name in its messages.
    std::string EffectName();
};

// A separable blur at a downsampled size, iterated; in freeze mode one frame is blurred and kept,
// and later frames show it while the camera draws nothing (a still backdrop behind menus).
class BlurImageEffect : public ImageEffectBase
{
    MIREL_CLASS(BlurImageEffect, ImageEffectBase, "Game", "BlurImageEffect")

public:
    static constexpr const char* kOffsetsProperty = "_BlurOffsets";
    static constexpr const char* kFrozenMissing = "The frozen blur is missing; blurring this frame again.";

    MIREL_FIELD(int32_t, downsampleShift) = 1;
    MIREL_FIELD(float, spread) = 3.0f;
    MIREL_FIELD(int32_t, iterations) = 2;
    MIREL_FIELD(int32_t, kernel) = 0;
    MIREL_FIELD(Ref<MirelEngine::Shader>, blurShader);
    MIREL_FIELD(bool, freezeResult) = true;
    MIREL_FIELD(bool, refreshRequested) = true;

    MIREL_FIELD(Ref<MirelEngine::Material>, blurMaterial);
    MIREL_FIELD(Ref<MirelEngine::RenderTexture>, frozenTexture);
    MIREL_FIELD(Ref<MirelEngine::Camera>, targetCamera);
    MIREL_FIELD(bool, cullingSuppressed) = false;
    MIREL_FIELD(int32_t, savedCullingMask) = -1;

    bool CheckResources() override;
    void Awake();
    void OnDisable();
    void OnRenderImage(Ref<MirelEngine::RenderTexture> source, Ref<MirelEngine::RenderTexture> destination);
    // Both ask the next frame to blur again (and, in freeze mode, to freeze that frame).
    void Refresh() { refreshRequested = true; }
    void RequestRefresh() { refreshRequested = true; }
    void SetCullingSuppressed(bool on);
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(OnRenderImage)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(RequestRefresh)
};

} // namespace Game
