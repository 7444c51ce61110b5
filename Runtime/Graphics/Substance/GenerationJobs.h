#pragma once

// How procedural materials get linked and generated: the main thread copies a material's block into
// a snapshot and queues it, the worker links or computes it, and the snapshot's state comes back to
// the material. Main thread unless said otherwise.
#include <cstdint>

class ProceduralMaterial;
class SubstanceSystem;
struct ProceduralMaterialData;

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
