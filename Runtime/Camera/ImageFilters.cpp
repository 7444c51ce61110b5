/*
 * Runs a camera's image through two ordered lists of filter callbacks, opaque and final, passing
 * it between temporary render textures. Prepare makes firstTemp and secondTemp, and each Render
 * call runs one of the lists. The opaque stage has to come before the final one, because it can
 * leave its result in secondTemp and the final stage gives both temporaries back to the pool.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>

namespace
{
bool DeviceRunsFilters()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    return caps.supportsRenderTextures && caps.npotSupportRT != kNPOTNone;
}

// A camera-sized temporary for the chain.
RenderTexture* CreateTemp(bool withDepth, bool hdr, int32_t antiAliasing)
{
    GfxDevice* device = GetGfxDevicePtr();
    const int32_t format =
        device == nullptr ? 0 : (hdr ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat());
    RenderTexture* texture =
        GetTempBufferPool().GetTempBuffer(0, 0, withDepth ? 2 : 0, format, 0, 0, std::max(antiAliasing, 1));
    if (texture != nullptr)
        texture->SetName("ImageEffects Temp");
    return texture;
}

void ReleaseTemp(RenderTexture*& texture)
{
    if (texture != nullptr)
        GetTempBufferPool().ReleaseTempBuffer(texture);
    // Clearing the caller's pointer makes a second release of it do nothing.
    texture = nullptr;
}

// The plain copy of a stage that had no filter to consume the camera's temporary: the source made
// active and its pixels taken into the destination. The back buffer cannot take pixels this way;
// that copy waits for the blit material.
void CopyInto(RenderTexture* source, RenderTexture* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    if (!RenderTexture::BindAsRenderTarget(source, 0, -1, 0))
        return;
    destination->GrabPixelsFromActiveTarget(0, 0, source->GetWidth(), source->GetHeight());
    RenderTexture::BindAsRenderTarget(destination, 0, -1, 0);
}
} // namespace

// Keeps the list sorted by componentIndex, with equal indices in the order they were added. The
// search runs from the back: with indices 1, 3, 5 a new 3 gets position 2 and the 5 moves to slot
// 3. When every entry is larger, position stays 0.
void ImageFilters::AddFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.opaque ? opaqueFilters : finalFilters;
    size_t position = 0;
    for (size_t i = list.size(); i > 0; --i)
    {
        if (list[i - 1].componentIndex <= filter.componentIndex)
        {
            position = i;
            break;
        }
    }
    list.push_back(filter);
    for (size_t i = list.size() - 1; i > position; --i)
        list[i] = list[i - 1];
    list[position] = filter;
}

// Compacts both lists in place, keeping the order of what stays. Only target and function are
// compared, so duplicates go together and the opaque flag need not match.
void ImageFilters::RemoveFilter(const ImageFilter& filter)
{
    for (dynamic_array<ImageFilter>* list : {&opaqueFilters, &finalFilters})
    {
        size_t kept = 0;
        for (size_t i = 0; i < list->size(); ++i)
        {
            const ImageFilter entry = (*list)[i];
            if (entry.target != filter.target || entry.function != filter.function)
                (*list)[kept++] = entry;
        }
        list->resize_uninitialized(kept);
    }
}

// Answers secondTemp only when an opaque stage leaves its result there for a later step. This test
// has to stay in step with the target and source choices in Render, or a stage would read the
// wrong texture.
RenderTexture* ImageFilters::GetTarget(bool needsTemp, bool forFinal) const
{
    if (opaqueFilters.empty() || (finalFilters.empty() && !needsTemp) || (!needsTemp && forFinal))
        return firstTemp;
    return secondTemp;
}

void ImageFilters::Prepare(bool needsTemp, bool hdr, int32_t antiAliasing)
{
    if (IsEmpty() && !needsTemp)
        return;
    if (!DeviceRunsFilters())
    {
        LogMessageOnce("can't use image filters (npot-RT are not supported or RT are disabled completely)", kLogError,
                       0);
        return;
    }
    bool secondHDR = hdr;
    // secondTemp receives the opaque chain's output, so one converting opaque filter is enough to
    // make it LDR.
    for (const ImageFilter& filter : opaqueFilters)
        secondHDR = secondHDR && !filter.transformsToLDR;
    firstTemp = CreateTemp(true, hdr, antiAliasing);
    secondTemp = CreateTemp(false, secondHDR, antiAliasing);
}

void ImageFilters::Render(RenderTexture* destination, bool needsTemp, bool opaqueStage, bool rendersDirectly, bool hdr)
{
    if (!DeviceRunsFilters())
        return;
    lastOutput = RenderTexture::GetActive(0);
    RenderTexture* source = nullptr;
    RenderTexture* target = destination;
    if (opaqueStage)
    {
        source = firstTemp;
        if (needsTemp || (!finalFilters.empty() && !rendersDirectly))
            target = secondTemp;
    }
    else
    {
        const bool first =
            opaqueFilters.empty() || (finalFilters.empty() && !needsTemp) || (!needsTemp && rendersDirectly);
        source = first ? firstTemp : secondTemp;
    }

    // Filters may register or unregister while the chain runs.
    const dynamic_array<ImageFilter> filters(opaqueStage ? opaqueFilters : finalFilters);
    const size_t count = filters.size();
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    bool chainHDR = hdr;
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        const bool toLDR = filter.transformsToLDR && chainHDR;
        RenderTexture* output = target;
        if (i + 1 < count)
        {
            if (toLDR)
            {
                // An LDR texture replaces the spare. If the spare was firstTemp or secondTemp,
                // that member takes over the new texture, so it does not keep pointing at one
                // already given back.
                RenderTexture* ldr = CreateTemp(false, false, 1);
                if (spare == firstTemp)
                    firstTemp = ldr;
                else if (spare == secondTemp)
                    secondTemp = ldr;
                if (spare != nullptr)
                    GetTempBufferPool().ReleaseTempBuffer(spare);
                spare = ldr;
                chainHDR = false;
            }
            if (spare == nullptr)
                spare = CreateTemp(false, chainHDR, 1);
            output = spare;
        }
        if (filter.function != nullptr)
            filter.function(filter.target, current, output);
        if (filter.transformsToLDR && hdr && !chainHDR)
        {
            // The member is cleared before its texture is released, or the end of the final stage
            // would release it again.
            if (current == firstTemp)
                firstTemp = nullptr;
            else if (current == secondTemp)
                secondTemp = nullptr;
            ReleaseTemp(current);
            spare = nullptr;
        }
        else
            spare = current;
        // With two filters and no conversion, filter 0 reads the source and writes a new
        // temporary, the source becomes the spare, and filter 1 reads that temporary and writes
        // target.
        current = output;
    }

    bool copied = false;
    if (!opaqueStage && needsTemp && count == 0)
    {
        CopyInto(current, destination);
        copied = true;
    }
    if (count > 0 || copied)
        lastOutput = target;
    // The final stage may still need firstTemp and secondTemp, and target is either secondTemp or
    // the caller's destination, so none of them is released here.
    if (spare != nullptr && spare != firstTemp && spare != secondTemp && spare != target)
        ReleaseTemp(spare);
    if (current != nullptr && current != firstTemp && current != secondTemp && current != target)
        ReleaseTemp(current);
    if (!opaqueStage)
    {
        // secondTemp is about to go back to the pool, so lastOutput must not keep pointing at it.
        if (lastOutput == secondTemp)
            lastOutput = nullptr;
        ReleaseTemp(firstTemp);
        ReleaseTemp(secondTemp);
    }
}
