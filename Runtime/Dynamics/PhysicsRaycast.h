#pragma once

#include "Runtime/Modules/IRaycast.h"

// The engine's raycast interface over the physics scene's queries.

class RuntimeCallbackRegistry;

// The engine's IRaycast over the physics' scene queries; installed in its slot while the physics
// runs.
class PhysicsRaycast final : public IRaycast
{
public:
    size_t BatchedRaycast(const dynamic_array<RaycastSegment>& segments, BatchedRaycastHit* results, int32_t layerMask,
                          bool includeDynamic, int32_t maxCandidates, QueryTriggerInteraction triggers,
                          bool acceptZeroDistance) override;
    bool Raycast(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers, RaycastHit& hit,
                 float maxDistance) override;
    dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers,
                                          dynamic_array<RaycastHit>& hits, float maxDistance) override;
    GameObject* GetHitOwner(const RaycastHit& hit) override;
};

// Installs the interface at module start and removes it at shut-down.
void PhysicsRaycastCreate(RuntimeCallbackRegistry& registry);
