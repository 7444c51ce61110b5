// Reads the input as the stored data of a canvas (first byte even) or a canvas group (odd), in the
// kind the next byte picks (native, byte-swapped, or converting through the class's own type
// tree); what was read must write and read back to the same bytes. After the consistency check a
// canvas keeps its scale factor, reference pixels per unit and bucket size in range and a known
// render mode, and a group its alpha in 0..1; the scripted setters keep their limits whatever was
// stored.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"

#include <cmath>
#include <cstdint>

namespace
{
fuzz::StoredObjectReader<UI::Canvas>* s_Canvases = nullptr;
fuzz::StoredObjectReader<UI::CanvasGroup>* s_Groups = nullptr;

void CheckCanvas(UI::Canvas& canvas)
{
    canvas.CheckConsistency();
    fuzz::Require(canvas.GetScaleFactor() >= 0.001f);
    fuzz::Require(canvas.GetReferencePixelsPerUnit() >= 0.001f);
    fuzz::Require(canvas.GetSortingBucketNormalizedSize() >= 0.0f && canvas.GetSortingBucketNormalizedSize() <= 1.0f);
    const int32_t mode = canvas.GetRenderMode();
    fuzz::Require(mode >= UI::Canvas::kScreenSpaceOverlay && mode <= UI::Canvas::kWorldSpace);
    const int32_t order = canvas.GetSortingOrder();
    fuzz::Require(order >= -32768 && order <= 32767);
    canvas.SetScaleFactor(0.0f);
    fuzz::Require(canvas.GetScaleFactor() >= UI::Canvas::kMinimumScaleFactor);
}

void CheckGroup(UI::CanvasGroup& group)
{
    group.CheckConsistency();
    fuzz::Require(group.GetAlpha() >= 0.0f && group.GetAlpha() <= 1.0f);
    group.SetAlpha(-5.0f);
    fuzz::Require(group.GetAlpha() == 0.0f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Canvases = new fuzz::StoredObjectReader<UI::Canvas>();
    s_Groups = new fuzz::StoredObjectReader<UI::CanvasGroup>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t which = 0;
    if (!fuzz::TakeLeading(data, size, which))
        return 0;
    if ((which & 1) == 0)
    {
        UI::Canvas* canvas = s_Canvases->Read(data, size);
        if (canvas == nullptr)
            return 0;
        s_Canvases->RequireRewritesSame();
        CheckCanvas(*canvas);
    }
    else
    {
        UI::CanvasGroup* group = s_Groups->Read(data, size);
        if (group == nullptr)
            return 0;
        s_Groups->RequireRewritesSame();
        CheckGroup(*group);
    }
    return 0;
}
