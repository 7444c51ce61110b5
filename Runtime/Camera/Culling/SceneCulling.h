#pragma once

// The scene half of a camera's cull: node culling, visible nodes and light culling, and the scene settings.

class Camera;
class CullResults;
class Object;
struct CullingParameters;
struct SceneNode;

// The second half of a camera's cull: the node-culling jobs of the five scene node lists, the
// visible nodes prepared from their survivors in jobs (lists 0-4 one after another, each in index
// order), the light culling stage when the parameters ask for it, the scene-nodes-culled hooks,
// "OnWillRenderObject" (with the renderer scene's changes deferred), the per-renderer-type hooks and
// the transform snapshots. Returns with everything done but the per-object light lists, whose
// handle is results.objectLightJob. parameters must stay unchanged until then (usually
// results.parameters). The results' index lists must be allocated. Main thread.
void RunSceneCullingPass(const CullingParameters& parameters, Camera& camera, CullResults& results);

// The light culling stage: the camera's active lights (main light first) and local light spheres,
// and the caster culling jobs of the shadowed lights (their records in results.shadowCasterRecords,
// each behind its own fence; local lights copy results.parameters).
void CullLightsForCamera(const CullingParameters& parameters, CullResults& results);

// The fade of the node's level-of-detail group as the cull's camera sees it; 0 for a node without
// a group or with one the camera has no state for. Any thread.
float GetSceneNodeLODFade(const CullingParameters& parameters, const SceneNode& node);

// The active scene's settings manager (global manager slot 23), the owner of the scene's occlusion
// data: null when the scene has none. Main thread.
Object* GetSceneSettingsPtr();
// The same for a caller that knows the scene has one.
Object& GetSceneSettings();
