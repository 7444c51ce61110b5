#pragma once

// Shadow caster culling: each shadowed light's caster culling planes and its caster lists, culled in
// block jobs over the camera's five scene node lists.

#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class CullResults;
struct ActiveLight;
struct ShadowCullParams;

constexpr int32_t kMaxShadowCasterCullPlanes = 10;

// One shadowed light of a camera's cull: a copy of the cull's parameters whose planes are the
// light's caster culling planes, the camera values level-of-detail selection reads, what the
// shadow-caster test reads, and per scene node list the indices of the light's casters. Made on the
// main thread and owned by the cull results (CullResults::shadowCasterRecords); the light's block
// jobs read it and write only their own part of the caster lists until fence has been waited on.
struct ShadowCasterCullRecord
{
    ShadowCasterCullRecord();
    // Waits for the jobs, then frees the caster lists.
    ~ShadowCasterCullRecord();
    ShadowCasterCullRecord(const ShadowCasterCullRecord&) = delete;
    ShadowCasterCullRecord& operator=(const ShadowCasterCullRecord&) = delete;

    // Storage for each caster list at its node list's count (the record's parameters' lists).
    void AllocateCasterLists();
    // Waits for the light's caster jobs when they still run.
    void SyncJobs();

    // The light's index in the cull's active lights.
    int32_t activeLightIndex = -1;
    CullingParameters parameters;
    Matrix4x4f worldToClip = Matrix4x4f::Identity();
    Vector3f position{0.0f, 0.0f, 0.0f};
    bool orthographic = false;
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    float pixelHeight = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Minus the light's forward axis; zero for a local light.
    Vector3f reversedLightDirection{0.0f, 0.0f, 0.0f};
    // The light's type, its world-to-local matrix and its range, for the local block jobs.
    int32_t lightType = 0;
    Matrix4x4f lightWorldToLocal = Matrix4x4f::Identity();
    Vector3f lightPosition{0.0f, 0.0f, 0.0f};
    float lightRange = 0.0f;
    float spotCotangent = 1.0f;
    ShadowCullRange casterRange;
    VisibleIndexList casters[kSceneNodeListCount];
    JobGroupHandle fence;
};

// The caster culling planes of one light (at most ten): the culling planes that face away from a
// directional light, or that a local light lies inside of (a plane it lies behind by less than 0.01
// moved through it), then the planes through the silhouette edges of the culling volume as the light
// sees it. skipPlane leaves planes out (the per-cascade test skips the side planes and near or far);
// lightVector is a directional light's forward axis and a local light's position. A perspective
// camera's edge points are pulled toward the camera by nearFraction (near points) or farFraction.
// Any thread.
void CalculateShadowCasterCullPlanes(bool orthographic, const Plane cullPlanes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                     Plane outPlanes[kMaxShadowCasterCullPlanes], int32_t& outCount,
                                     const bool skipPlane[6], float nearFraction, float farFraction);
// The plane through the edge that planes a and b share, bounded by boundingPlane, and containing
// the light's direction (directional) or the light; oriented toward the two planes' inner sides.
// False when a directional light runs along the edge.
bool AddSilhouetteEdgePlane(bool orthographic, const Plane cullPlanes[6], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int32_t planeA, int32_t planeB, int32_t boundingPlane,
                            int32_t lightType, float nearFraction, float farFraction, const Vector3f& lightVector,
                            Plane& out);
// Fills the record's planes and camera values for the light (its parameters already copied from
// the cull's). Main thread.
void PrepareLightCasterCulling(const ActiveLight& light, const ShadowCullParams& camera,
                               ShadowCasterCullRecord& record);

// Makes a record for each light of the active lights in [first, end) that is on screen, casts
// shadows here and has a shadow type, links it from the light (ActiveLight::casterCulling) and
// returns how many were added. Main thread.
int32_t AddShadowCasterCullRecords(CullResults& sceneCullData, int32_t first, int32_t end);
// The caster jobs of the first recordCount records (the directional lights'): each light's record
// takes a copy of cullParameters and its planes, then each non-empty node list is culled in blocks
// of at least 4096 nodes (at most 16) and packed into the light's caster list in block order, all
// behind the record's fence. Main thread.
void CullDirectionalShadowCasters(int32_t recordCount, const CullingParameters& cullParameters,
                                  CullResults& sceneCullData);
// The same for the records [firstRecord, endRecord) of spot and point lights, whose block jobs also
// keep only what reaches the light's cone or range.
void CullLocalShadowCasters(int32_t firstRecord, int32_t endRecord, CullResults& sceneCullData);
