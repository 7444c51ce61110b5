#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
IAnimation* g_AnimationModule = nullptr;
IEnlighten* g_EnlightenModule = nullptr;
GIChangeListener* g_GIChangeListener = nullptr;
IIMGUI* g_IMGUIModule = nullptr;
IPhysics2D* g_Physics2DModule = nullptr;
IPhysics* g_PhysicsModule = nullptr;
TextRendering::ITextRendering* g_TextRenderingModule = nullptr;
IRaycast* g_RaycastInterface = nullptr;
ITerrainManager* g_TerrainManager = nullptr;
ITerrain* g_TerrainModule = nullptr;
IAudio* g_AudioModule = nullptr;
IParticleSystem* g_ParticleSystemModule = nullptr;

IVRDisplay* g_VRDisplay = nullptr;
// The pause the stereo display was last asked to keep.
int g_VRDisplayPause = 0;
}

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return g_AnimationStateNetworkProvider; }
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { g_AnimationStateNetworkProvider = provider; }
IAnimation* GetAnimationModule() { return g_AnimationModule; }
void SetAnimationModule(IAnimation* module) { g_AnimationModule = module; }
IEnlighten* GetEnlightenModule() { return g_EnlightenModule; }
void SetEnlightenModule(IEnlighten* module) { g_EnlightenModule = module; }
GIChangeListener* GetGIChangeListener() { return g_GIChangeListener; }
void SetGIChangeListener(GIChangeListener* listener) { g_GIChangeListener = listener; }
IIMGUI* GetIMGUIModule() { return g_IMGUIModule; }
void SetIMGUIModule(IIMGUI* module) { g_IMGUIModule = module; }
IPhysics2D* GetPhysics2DModule() { return g_Physics2DModule; }
void SetPhysics2DModule(IPhysics2D* module) { g_Physics2DModule = module; }
IPhysics* GetPhysicsModule() { return g_PhysicsModule; }
void SetPhysicsModule(IPhysics* module) { g_PhysicsModule = module; }
TextRendering::ITextRendering* GetTextRenderingModule() { return g_TextRenderingModule; }
void SetTextRenderingModule(TextRendering::ITextRendering* module) { g_TextRenderingModule = module; }
IRaycast* GetRaycastInterface() { return g_RaycastInterface; }
void SetRaycastInterface(IRaycast* raycast) { g_RaycastInterface = raycast; }
ITerrainManager* GetTerrainManager() { return g_TerrainManager; }
void SetTerrainManager(ITerrainManager* manager) { g_TerrainManager = manager; }
ITerrain* GetTerrainModule() { return g_TerrainModule; }
void SetTerrainModule(ITerrain* module) { g_TerrainModule = module; }
IAudio* GetAudioModule() { return g_AudioModule; }
void SetAudioModule(IAudio* module) { g_AudioModule = module; }
IParticleSystem* GetParticleSystemModule() { return g_ParticleSystemModule; }
void SetParticleSystemModule(IParticleSystem* module) { g_ParticleSystemModule = module; }

IPauseHook* GetPauseHookInterface() { return nullptr; }
ITerrainPhysics* GetTerrainPhysicsInterface() { return nullptr; }
ICulling* GetCullingInterface() { return nullptr; }
IFrameTiming* GetFrameTimingInterface() { return nullptr; }
IVRDisplay* GetVRDisplayInterface() { return g_VRDisplay; }
void SetVRDisplayInterface(IVRDisplay* display) { g_VRDisplay = display; }

int FilterPauseThroughVRDisplay(int requestedPause)
{
    IVRDisplay* display = GetVRDisplayInterface();
    if (display == nullptr || !display->IsActive() || !display->HandlesPause())
        return requestedPause;
    if (display->MustKeepRunning())
    {
        g_VRDisplayPause = 0;
        return 0;
    }
    if (requestedPause != 0)
        g_VRDisplayPause = requestedPause;
    display->Pause();
    return g_VRDisplayPause;
}
