#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <cstddef>
#include <cstdint>

// The particle texture-sheet animation module.

class ParticleStore;

// Texture-sheet animation: each particle's sheet frame, its place in a sheet of tilesX × tilesY
// tiles as a fraction of the whole sheet in reading order, from the frame curve over its age,
// run "cycles" times over its life, through the whole sheet or through one row. Settings are
// written on the main thread, the evaluation runs in geometry jobs.
class UVModule : public ParticleSystemModule
{
public:
    enum AnimationType : int32_t
    {
        kWholeSheet = 0,
        kSingleRow = 1,
    };

    UVModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "UVModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    // Brings the settings into their limits: one of the two animation types, at least one tile
    // each way and a tile count a 32-bit integer holds, whole cycles of at least one, a row of the
    // sheet and a frame multiplier in [0, 1].
    void CheckConsistency();

    // frames[from, to) for the particles of the store.
    void Evaluate(const ParticleStore& store, float* frames, size_t from, size_t to) const;

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};
