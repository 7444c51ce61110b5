#pragma once

// How procedural materials get linked and generated: the main thread copies a material's block into
// a snapshot and queues it, the worker links or computes it, and the snapshot's state comes back to
// the material. Main thread unless said otherwise.
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// A separately allocated copy of the material's block: new references to the linked data and the
// package's data, deep copies of inputs, image buffers and outputs, each output marked generated
// when its texture resolves.
ProceduralMaterialData* CreateSnapshot(const ProceduralMaterial& material);
// Releases both references and frees the owned images.
void DestroySnapshot(ProceduralMaterialData* snapshot);
// A linked material gets one computation queued (a queued one is refreshed instead); an unlinked
// one a pack request.
void QueueSubstance(SubstanceSystem& system, ProceduralMaterial& material, bool fromWorker);
// True when a pack request for the material was already pending.
bool RequestPack(SubstanceSystem& system, ProceduralMaterial& material);

// The output cache of the loading behaviours that keep generated textures, as the asset-bundle
// layer (which lies above this one) installs it; none installed: nothing is cached.
using SubstanceCacheLoad = bool (*)(ProceduralMaterial& material, std::set<uint32_t>& loaded);
using SubstanceCacheSave = void (*)(ProceduralMaterial& material, const std::vector<ProceduralGeneratedOutput>& outputs,
                                    const std::set<uint32_t>& loaded);
void SetSubstanceOutputCache(SubstanceCacheLoad load, SubstanceCacheSave save);

// Worker. True (results filled, every output found) when the cache serves the snapshot.
bool ReadCachedSubstanceOutputs(ProceduralMaterialData& snapshot, std::map<int32_t, SubstanceOutputResult>& results,
                                std::set<uint32_t>& cachedUids);
void WriteCachedSubstanceOutputs(ProceduralMaterialData& snapshot,
                                 const std::map<int32_t, SubstanceOutputResult>& results,
                                 const std::set<uint32_t>& cachedUids);
// One computation of the snapshot on its linked engine handle; false when no results may be
// delivered. Worker.
bool StartSubstanceComputation(SubstanceSystem& system, ProceduralMaterialData& snapshot,
                               std::map<int32_t, SubstanceOutputResult>& results);
// Copies the snapshot's state into its material, keeping input values set meanwhile, and destroys
// the snapshot. Main thread.
void ApplySnapshotToMaterial(ProceduralMaterialData* snapshot);

// The jobs the procedural-material system runs for procedural materials and their textures.
class ProceduralMaterialJobs : public SubstanceJobs
{
public:
    // The system the jobs serve; set before any command runs.
    void Attach(SubstanceSystem* system) { m_System = system; }

    const char* GetMaterialName(int32_t materialID) override;
    bool DecrementPendingGenerations(int32_t materialID) override;
    void ReleaseFirstResultsHold(int32_t materialID) override;
    bool UploadResult(int32_t textureID, const SubstanceOutputResult& result) override;
    bool UpdateAnimatedTime(int32_t materialID, float time) override;
    void ApplySnapshot(ProceduralMaterialData* snapshot, bool queue) override;
    void QueueFromWorker(int32_t materialID) override;
    bool ReadImageInput(int32_t materialID, int32_t textureID, SubstanceImage& destination) override;
    int32_t GetSnapshotMaterial(const ProceduralMaterialData& snapshot) override { return snapshot.instanceID; }
    LinkedSubstanceData* GetSnapshotHolder(const ProceduralMaterialData& snapshot) override { return snapshot.holder; }
    void DestroySnapshot(ProceduralMaterialData* snapshot) override { ::DestroySnapshot(snapshot); }
    // Links the list, then answers each snapshot: applied back only, or applied and queued.
    void PackSnapshots(std::vector<ProceduralMaterialData*>& list) override;
    bool StartComputation(ProceduralMaterialData& snapshot) override;

private:
    SubstanceSystem* m_System = nullptr;
};
