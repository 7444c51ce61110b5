#pragma once

// A GI system's albedo and emission in the solver's input form: the system's renderers rendered
// through the meta pass at twice the output size, dilated once, downsampled once, stored as the
// record's albedo and emission texture data and converted by the kit into its albedo and emissive
// buffers; and the fast path for one renderer's emission colour, which patches the kit's material
// and rebuilds the emissive buffer from the stored emission without rendering. The results reach
// the solver with the system's next albedo upload. Main thread; the record stays in the data store
// for the call.
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

class EnlightenSceneMapping;
struct RadiosityData;

// The renderer's instance hash and its system's input hash.
struct GIRendererSystemIds
{
    Hash128 instanceHash;
    Hash128 systemHash;
};

// A terrain chunk's scale-offset S composed with the terrain's chunk scale-offset T:
// (S.x T.x, S.y T.y, S.z + S.x T.z, S.w + S.y T.w).
void ComposeTerrainChunkScaleOffset(const float s[4], const float t[4], float out[4]);

// One entry per renderer of the mapped system whose input hash is systemGuid, in mapping order;
// empty when no system has it.
void BuildSystemRenderRequest(const EnlightenSceneMapping& mapping, const Hash128& systemGuid,
                              std::vector<GIRenderRequestEntry>& request);

// Renders the system's albedo (and its emission when asked; zeros otherwise) into the record's
// texture data and runs the kit's albedo and emissive steps. The caller finds the record (the
// data store's record of the system's data hash). False on a null record, missing on-demand items
// or material data, a failed render or a failed kit step.
bool RenderSystemAlbedo(const Hash128& systemGuid, RadiosityData* record, bool renderEmission);

// The renderer's material in the system switched to dynamic emission of the colour (gamma space;
// converted to linear, alpha as given), then the emissive buffer rebuilt from the stored emission
// texture data. False on a null record, missing items or a failed kit call.
bool UpdateSystemEmissionFast(const GIRendererSystemIds& ids, RadiosityData* record, const float colour[4]);
