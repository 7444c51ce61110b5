#include "Runtime/Camera/ImageFilters/ImageFilters.h"

#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"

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
    {
        texture->CorrectVerticalTexelSize(true);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

void ReleaseTemp(RenderTexture*& texture)
{
    if (texture != nullptr)
        GetTempBufferPool().ReleaseTempBuffer(texture);
    texture = nullptr;
}

// Before a filter writes the target: its colour need not be kept (the back buffer's always is);
// its depth is the camera's when it is the chain source's or the back buffer's, so only the
// cleared flag is reset, else it need not be kept either.
void PrepareFilterTarget(GfxDevice& device, RenderTexture* target, const BlitRedirectState& redirect)
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (!GetBlitTargetSurfaces(target, color, depth))
        return;
    if (color != nullptr && color->backBuffer == 0)
        device.DiscardContents(color);
    if (depth == nullptr)
        return;
    if (redirect.chainSource != nullptr && (depth == redirect.chainSource->GetDepthSurface() || depth->backBuffer != 0))
        device.ResetClearedFlag(depth);
    else
        device.DiscardContents(depth);
}

// After the chain: drawing that follows into the chain's destination tests against the camera's
// depth, when the active depth is another surface of the same size and samples.
void KeepCameraDepthForDestination(GfxDevice& device, const BlitRedirectState& redirect)
{
    RenderTexture* source = redirect.chainSource;
    RenderTexture* destination = redirect.chainDestination;
    if (source == nullptr || destination == nullptr || source->GetDepthSurface() == nullptr)
        return;
    RenderSurfaceHandle sourceDepth = source->GetDepthSurface();
    const RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
    const int32_t width = activeDepth != nullptr ? activeDepth->width : 0;
    const int32_t height = activeDepth != nullptr ? activeDepth->height : 0;
    const int32_t samples = activeDepth != nullptr ? activeDepth->samples : 1;
    if (sourceDepth == activeDepth || sourceDepth->width != width || sourceDepth->height != height ||
        sourceDepth->samples != samples)
        return;
    RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    RenderTexture* const textures[1] = {destination};
    RenderTexture::SetActiveTargets(1, &color, sourceDepth, textures, 0, -1, 0);
}

// The redirect state of the enclosing chain, put back on every way out of this one.
class RedirectScope
{
public:
    RedirectScope(RenderTexture* source, RenderTexture* destination) : m_Saved(GetBlitRedirectState())
    {
        BlitRedirectState& state = GetBlitRedirectState();
        state.insideFilter = false;
        state.chainSource = source;
        state.chainDestination = destination;
    }
    ~RedirectScope() { GetBlitRedirectState() = m_Saved; }
    RedirectScope(const RedirectScope&) = delete;
    RedirectScope& operator=(const RedirectScope&) = delete;

private:
    BlitRedirectState m_Saved;
};

void LogSkippedChain()
{
    LogMessage("Image filters skipped: no temporary render texture could be had; the camera's image is kept.", 0,
               __FILE__, __LINE__, kLogLog, 0, 0, 0);
}
} // namespace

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

bool ImageFilters::HasTarget(const Object* target) const
{
    for (const dynamic_array<ImageFilter>* list : {&opaqueFilters, &finalFilters})
    {
        for (const ImageFilter& entry : *list)
        {
            if (entry.target == target)
                return true;
        }
    }
    return false;
}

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
    for (const ImageFilter& filter : opaqueFilters)
        secondHDR = secondHDR && !filter.transformsToLDR;
    firstTemp = CreateTemp(true, hdr, antiAliasing);
    secondTemp = CreateTemp(false, secondHDR, antiAliasing);
    if (firstTemp == nullptr || secondTemp == nullptr)
    {
        // Without both the camera draws straight into its target and the chain is skipped.
        ReleaseTemp(firstTemp);
        ReleaseTemp(secondTemp);
        LogSkippedChain();
    }
}

void ImageFilters::Render(RenderTexture* destination, bool needsTemp, bool opaqueStage, bool rendersDirectly, bool hdr)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !DeviceRunsFilters())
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

    RedirectScope redirect(source, target);
    BlitRedirectState& state = GetBlitRedirectState();
    // A filter may destroy a later one's behaviour: that waits for the chain's end, and the
    // marked behaviour is passed over (DeferredDestruction.h).
    DestructionDeferralScope deferral;

    // Filters may register or unregister while the chain runs.
    const dynamic_array<ImageFilter> filters(opaqueStage ? opaqueFilters : finalFilters);
    const size_t count = filters.size();
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    bool chainHDR = hdr;
    // A filter never gets a missing texture: without one the chain stops, and what the camera
    // drew reaches the destination as it is.
    bool skipped = count > 0 && source == nullptr;
    for (size_t i = 0; i < count && !skipped; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* output = target;
        if (i + 1 < count)
        {
            if (filter.transformsToLDR && chainHDR)
            {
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
            if (output == nullptr)
            {
                LogSkippedChain();
                skipped = true;
                if (current != target)
                    Graphics::Blit(current, target);
                break;
            }
        }

        state.insideFilter = true;
        PrepareFilterTarget(*device, output, state);
        const bool destroyed = filter.target != nullptr && IsDestructionDeferred(*filter.target);
        if (destroyed)
        {
            // Its place in the chain passes the image on unchanged.
            state.insideFilter = false;
            if (current != output)
                Graphics::Blit(current, output);
        }
        else if (filter.function != nullptr)
            filter.function(filter.target, current, output);
        state.insideFilter = false;

        // The last filter wrote the destination: what is left to give back is the spare.
        RenderTexture* const left = spare;
        if (filter.transformsToLDR && hdr && !chainHDR)
        {
            if (current == firstTemp)
                firstTemp = nullptr;
            else if (current == secondTemp)
                secondTemp = nullptr;
            ReleaseTemp(current);
            spare = nullptr;
        }
        else
            spare = current;
        if (current != nullptr)
            current->CorrectVerticalTexelSize(true);
        current = i + 1 < count ? output : left;
    }

    bool copied = false;
    if (!opaqueStage && needsTemp && count == 0 && current != nullptr)
    {
        // The camera drew into a temporary that no filter consumed.
        if (destination == nullptr)
        {
            if (RenderSurfaceBase* backDepth = device->GetBackBufferDepthSurface())
                backDepth->loadAction = 1;
        }
        Graphics::Blit(current, destination);
        copied = true;
    }
    KeepCameraDepthForDestination(*device, state);
    if ((count > 0 && !skipped) || copied)
        lastOutput = target;
    if (spare != nullptr && spare != firstTemp && spare != secondTemp && spare != target)
        ReleaseTemp(spare);
    if (current != nullptr && current != firstTemp && current != secondTemp && current != target)
        ReleaseTemp(current);
    if (!opaqueStage)
    {
        if (lastOutput == secondTemp)
            lastOutput = nullptr;
        ReleaseTemp(firstTemp);
        ReleaseTemp(secondTemp);
    }
}
