// Reads the input as the stored data of a line renderer or a trail renderer (bit 7 of the first
// byte picks the class) in the kind the rest of the first byte picks: native, byte-swapped, or
// converting through the class's own type tree; for the line also converting through a tree that
// stores the world-space flag under its old name "m_WorldSpace". The line's positions are no more
// than the input could hold, a load keeps its scene wish in step with them, and what was read
// writes and reads back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>

namespace
{
constexpr size_t kStoredPositionSize = 12;

fuzz::StoredObjectReader<LineRenderer>* s_Lines = nullptr;
fuzz::StoredObjectReader<TrailRenderer>* s_Trails = nullptr;
TypeTree* s_OldLineTree = nullptr;

void CheckLine(LineRenderer& line, size_t size)
{
    fuzz::RequireFits(line.GetPositions().size(), kStoredPositionSize, size);
    line.InitializeAfterLoad(0);
    fuzz::Require(line.GetRenderableWish() == (line.GetPositions().size() > 1));
    AABB box;
    line.GetWorldAABB(box);
}

// The converting read through the tree of the renamed field.
void ReadOldLine(const uint8_t* data, size_t size)
{
    auto* line =
        static_cast<LineRenderer*>(ProduceObject(LineRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(line != nullptr);
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    fuzz::ReadStored(*line, input, fuzz::kConvertingRead, *s_OldLineTree);
    CheckLine(*line, size);
    DestroySingleObject(line);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Lines = new fuzz::StoredObjectReader<LineRenderer>();
    s_Trails = new fuzz::StoredObjectReader<TrailRenderer>();
    auto* line =
        static_cast<LineRenderer*>(ProduceObject(LineRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_OldLineTree = new TypeTree();
    s_OldLineTree->Reset();
    TypeTreeBuildTransfer build(*s_OldLineTree, kNoTransferOptions, line, sizeof(LineRenderer));
    line->TransferGenerateTypeTree(build);
    const TypeTreeIterator field = s_OldLineTree->FindByPath(s_OldLineTree->Root(), "m_UseWorldSpace");
    fuzz::Require(bool(field));
    s_OldLineTree->SetName(field, "m_WorldSpace");
    DestroySingleObject(line);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    if ((selector & 0x80) != 0)
    {
        TrailRenderer* trail = s_Trails->Read(data, size);
        if (trail == nullptr)
            return 0;
        s_Trails->RequireRewritesSame();
        fuzz::Require(trail->GetPointCount() == 0);
        fuzz::Require(!trail->HasShownTrail());
        return 0;
    }
    if (selector % 4 == 3)
    {
        ReadOldLine(data + 1, size - 1);
        return 0;
    }
    LineRenderer* line = s_Lines->Read(data, size);
    if (line == nullptr)
        return 0;
    s_Lines->RequireRewritesSame();
    CheckLine(*line, size);
    return 0;
}
