// The device client's state proxies and default tables, transforms, surface proxies, render
// targets and load tracking, threaded and forwarded, over the recording device.
#include "Tests/Runtime/GfxDevice/Threaded/GfxDeviceClientFixture.h"

#include <cstdio>
#include <regex>
#include <vector>

namespace
{
// Formats an address with "%p", the form in which the tests below expect it in the recorded call
// arguments, so that a bind can be checked by comparing strings.
std::string PointerText(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

// Mask 7 with alpha-to-mask on. The same mask with nothing else set is default entry 7, so this
// state differs from the table by one flag and has to be created.
GfxBlendState AlphaToMask()
{
    GfxBlendState state;
    state.renderTargetWriteMask = 7;
    state.alphaToMask = true;
    return state;
}

// Reads the state from the client's own record of the surface. No FinishRendering is needed before
// it, because the value changes during the client call and not when the worker catches up.
int32_t LoadState(RenderSurfaceBase* surface)
{
    return AsClientSurface(surface)->loadState;
}

using GfxDeviceClientStates = GfxDeviceClientFixture;

// States, targets, surfaces, immediate mode and notifications as a frame would send them.
void SendStateFrame(GfxDeviceClient& client)
{
    // Both surfaces are 16 by 8, so binding them together further down does not raise the size
    // mismatch message.
    RenderSurfaceBase* color = client.CreateRenderColorSurface(0, 16, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 16, 8, 1, kTexDim2D, 1, 0);
    client.SetBlendState(client.CreateBlendState(AlphaToMask()));
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    client.SetStencilState(client.CreateStencilState(stencil), 9);
    // This state sits in the default depth table at index 0 * 9 + 6 = 6, so its creation records
    // no command. The blend state above and the biased raster state below are outside their tables
    // and do record one, which puts both routes into the frame.
    client.SetDepthState(client.CreateDepthState(GfxDepthState{false, 6}));
    client.SetRasterState(client.CreateRasterState(GfxRasterState{0, 2.0f, 1.5f}));
    client.SetRenderTarget(color, depth);
    client.HintRenderSurface(color, 1, 2);
    client.SetRenderSurfaceName(color, "Reflection");
    ShaderChannelBindings bindings;
    bindings.Bind(1, 2);
    client.ImmediateBegin(kPrimitiveLines, &bindings);
    client.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
    client.ImmediateTexCoord(1, 0.5f, 0.75f, 0.0f);
    client.ImmediateTexCoordAll(0.25f, 0.5f, 1.0f);
    client.ImmediateNormal(0.0f, 1.0f, 0.0f);
    client.ImmediateVertex(1.0f, 2.0f, 3.0f);
    client.ImmediateVertex(4.0f, 5.0f, 6.0f);
    client.ImmediateEnd();
    client.GrabIntoRenderTexture(color, nullptr, 1, 2, 3, 4);
    client.ResolveDepthIntoTexture(nullptr, depth);
    client.SetStereoTarget(1);
    client.NotifyHost2(5);
    client.SetActiveDisplay(2);
    client.IssuePluginEvent(7);
    // Moves rendering back to the back buffer before the two surfaces are destroyed, so neither is
    // still the active target at that point.
    client.SetBackBufferActive();
    client.PresentFrameTo(color);
    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
    // Lets the worker run everything recorded so far. The callers read the backend's log straight
    // after this function, and in threaded mode it would still be growing without this wait.
    client.FinishRendering();
}

// Names and arguments, each address shown as "p": the real objects differ from run to run.
std::vector<std::string> AddressFreeCallLog(const RecordingGfxDevice& device)
{
    // Replaces the whole address, prefix included, so two runs compare equal even though their
    // objects live elsewhere. Which object a call named is therefore not compared here; the tests
    // that care use PointerText.
    static const std::regex kAddress("0x[0-9a-f]+");
    std::vector<std::string> log;
    for (const GfxDeviceCall& call : device.calls)
        log.push_back(call.name + "(" + std::regex_replace(call.arguments, kAddress, "p") + ")");
    return log;
}

// Sends the same frame through a forwarding client and a threaded one and compares the two backend
// logs. The first log is copied out as strings before the second Make, so the comparison does not
// depend on the first backend.
TEST_F(GfxDeviceClientStates, StateFrameReachesTheBackendAlikeThreadedAndForwarded)
{
    Make(0);
    SendStateFrame(*m_Client);
    const std::vector<std::string> forwarded = AddressFreeCallLog(Backend());
    // Two empty logs would also be equal; the lower bound makes sure that the frame really got to
    // the backend.
    ASSERT_GT(forwarded.size(), 25u);
    Make(kGfxClientThreaded);
    SendStateFrame(*m_Client);
    EXPECT_EQ(AddressFreeCallLog(Backend()), forwarded);
}

// Follows the command count and the map lookup count together. A state in a default table raises
// neither, a new state raises both, and a repeated one costs a lookup but no command.
TEST_F(GfxDeviceClientStates, DefaultStatesAnswerWithoutCommandsAndOthersAreMadeOnce)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    const uint64_t written = client.GetRecordedCommandCount();

    // The blend table is indexed by write mask: with nothing else set, mask 7 has to give the
    // address of entry 7 itself, not an equal copy.
    GfxBlendState noBlending;
    noBlending.renderTargetWriteMask = 7;
    EXPECT_EQ(client.CreateBlendState(noBlending), &client.GetDefaultBlendState(7));
    // Walks all 18 depth entries, nine compare functions without depth write and then nine with
    // it. Write on with function 3 is 1 * 9 + 3 = 12, the entry whose backend state is checked
    // further down.
    for (int32_t write = 0; write < 2; ++write)
        for (int32_t func = 0; func < 9; ++func)
            EXPECT_EQ(client.CreateDepthState(GfxDepthState{write != 0, func}),
                      &client.GetDefaultDepthState(write * 9 + func));
    // The raster table takes its index from the first field and holds entries with both biases at
    // zero; a nonzero bias falls outside it, as shown below.
    EXPECT_EQ(client.CreateRasterState(GfxRasterState{1, 0.0f, 0.0f}), &client.GetDefaultRasterState(1));
    EXPECT_EQ(client.GetRecordedCommandCount(), written);
    // Not even a map lookup.
    EXPECT_EQ(client.GetStateMapLookupCount(), 0u);
    // The defaults were made on the backend when it was bound.
    ASSERT_NE(client.GetDefaultBlendState(7).real, nullptr);
    EXPECT_EQ(client.GetDefaultBlendState(7).real->sourceState, noBlending);
    EXPECT_EQ(client.GetDefaultDepthState(12).real->sourceState, (GfxDepthState{true, 3}));

    // The first request looks in the map, finds nothing and records one creation. The second finds
    // that proxy and records nothing, which makes two lookups and one command.
    DeviceBlendState* blend = client.CreateBlendState(AlphaToMask());
    EXPECT_NE(blend, &client.GetDefaultBlendState(7));
    EXPECT_EQ(client.GetRecordedCommandCount(), written + 1);
    EXPECT_EQ(client.CreateBlendState(AlphaToMask()), blend);
    EXPECT_EQ(client.GetRecordedCommandCount(), written + 1);
    EXPECT_EQ(client.GetStateMapLookupCount(), 2u);

    // Outside the tables: a bias, and a compare function the depth table does not hold.
    DeviceRasterState* raster = client.CreateRasterState(GfxRasterState{1, 0.0f, 0.5f});
    DeviceDepthState* depth = client.CreateDepthState(GfxDepthState{true, 9});
    // Three creations since the start: one each for blend, raster and depth. The repeated blend
    // request added none.
    EXPECT_EQ(client.GetRecordedCommandCount(), written + 3);

    // Binding is recorded while the proxy may still lack its backend state. The worker runs the
    // creation first, so the real pointer is there when the bind is reached, and it may be read
    // here once FinishRendering returns.
    client.SetBlendState(blend);
    client.FinishRendering();
    const ClientBlendState& proxy = *static_cast<ClientBlendState*>(blend);
    ASSERT_NE(proxy.real, nullptr);
    EXPECT_EQ(proxy.real->sourceState, AlphaToMask());
    EXPECT_EQ(static_cast<ClientRasterState*>(raster)->real->sourceState.slopeScaledDepthBias, 0.5f);
    EXPECT_EQ(static_cast<ClientDepthState*>(depth)->real->sourceState.depthFunc, 9);
    // One creation ran away from the test's thread although the state was requested twice, so the
    // second request was answered on the client.
    EXPECT_EQ(CallsOnOtherThreads("CreateBlendState"), 1);
    // The bind names the real state the worker made.
    const std::vector<GfxDeviceCall> binds = Backend().CallsOf("SetBlendState");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].arguments, PointerText(proxy.real));
}

// Without a worker the creation call goes straight through, so the proxy's real pointer is set on
// return and no FinishRendering appears here. The second request returns the same proxy.
TEST_F(GfxDeviceClientStates, ForwardedCreationStoresTheBackendStateAtOnce)
{
    GfxDeviceClient& client = Make(0);
    const ClientStencilState* stencil =
        static_cast<const ClientStencilState*>(client.CreateStencilState(GfxStencilState{}));
    ASSERT_NE(stencil->real, nullptr);
    EXPECT_EQ(stencil->real->sourceState, GfxStencilState{});
    EXPECT_EQ(Backend().CallsOf("CreateStencilState").size(), 1u);
    EXPECT_EQ(client.CreateStencilState(GfxStencilState{}), stencil);
    client.SetStencilState(stencil, 4);
    const std::vector<GfxDeviceCall> binds = Backend().CallsOf("SetStencilState");
    ASSERT_EQ(binds.size(), 1u);
    // The backend has to receive its own state's address, not the proxy's, followed by the stencil
    // reference 4.
    EXPECT_EQ(binds[0].arguments, PointerText(stencil->real) + ", 4");
}

// The size check runs on the calling thread inside SetRenderTarget: the message is looked for
// before any FinishRendering. It reports but does not refuse, so the client's active targets still
// change.
TEST_F(GfxDeviceClientStates, MismatchedTargetSizesAreReportedOnlyForTextureTargets)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    RenderSurfaceBase* color = client.CreateRenderColorSurface(0, 64, 64, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 32, 32, 1, kTexDim2D, 1, 0);
    const char* kMessage = "Dimensions of color surface does not match dimensions of depth surface";
    {
        LogCapture log;
        client.SetRenderTarget(color, depth);
        EXPECT_NE(log.Text().find(kMessage), std::string::npos);
    }
    // Set anyway.
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    // With a 64 wide color surface and a 32 wide depth surface, the target width is the color
    // surface's.
    EXPECT_EQ(client.GetActiveRenderTargetWidth(), 64);
    {
        LogCapture log;
        // Two cases that must stay quiet: a back buffer color surface with a 32 by 32 depth
        // texture, and a color texture without any depth surface.
        client.SetRenderTarget(client.GetBackBufferColorSurface(), depth);
        client.SetRenderTarget(color, nullptr);
        EXPECT_EQ(log.Text().find(kMessage), std::string::npos);
    }
    // The last binding was color without depth, so that is the setup the backend holds. The wait
    // is also needed before RealSurface, since the worker fills in that pointer.
    client.FinishRendering();
    EXPECT_EQ(Backend().GetLastRenderTargetSetup().color[0], RealSurface(color));
    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
}

// Binds a setup whose surfaces are left empty and checks that the backend sees its own back buffer
// records in their place, not null and not the client's proxies.
TEST_F(GfxDeviceClientStates, MissingTargetsBindTheBackendsBackBufferThreadedAndForwarded)
{
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = Make(flags);
        RenderSurfaceBase* color = client.CreateRenderColorSurface(0, 40, 30, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 40, 30, 1, kTexDim2D, 1, 0);
        client.SetBackBufferColorDepthSurface(color, depth);
        // The client's back-buffer proxies take the descriptions and stay back buffers.
        RenderSurfaceBase* back = client.GetBackBufferColorSurface();
        EXPECT_EQ(back->width, 40);
        EXPECT_EQ(back->backBuffer, 1);
        EXPECT_EQ(back->colorSurface, 1);
        EXPECT_EQ(client.GetBackBufferDepthSurface()->backBuffer, 1);

        // One color slot is announced but its pointer is not filled in, and neither is the depth
        // pointer. This is how a caller asks for the back buffer.
        RenderTargetSetup setup;
        setup.colorCount = 1;
        client.SetRenderTargets(setup);
        client.FinishRendering();
        const RenderTargetSetup& received = Backend().GetLastRenderTargetSetup();
        ASSERT_NE(received.color[0], nullptr);
        EXPECT_EQ(received.color[0], Backend().GetBackBufferColorSurface());
        EXPECT_EQ(received.depth, Backend().GetBackBufferDepthSurface());
        // The width of 40 came from the surface given to SetBackBufferColorDepthSurface, so the
        // description reached the backend's own record as well as the client's proxy.
        EXPECT_EQ(received.color[0]->width, 40);
        client.DestroyRenderSurface(color);
        client.DestroyRenderSurface(depth);
    }
}

// No FinishRendering appears in this test: the values read have to come from the client's copies,
// which change as soon as the setter returns. The command count shows which setters wrote to the
// stream.
TEST_F(GfxDeviceClientStates, TransformsAndScissorAnswerFromTheClient)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    EXPECT_FALSE(client.IsScissorEnabled());
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 4.0f;
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[13] = -3.0f;
    client.SetWorldMatrix(world);
    EXPECT_EQ(client.GetWorldViewMatrix().m_Data[12], 4.0f);
    client.SetViewMatrix(view);
    // Setting the view resets the world matrix to identity, so the translation of 4 is gone and
    // world-view equals the view alone. A caller has to set the view first and the world after it,
    // as the second SetWorldMatrix does.
    EXPECT_EQ(client.GetWorldMatrix().m_Data[12], 0.0f);
    EXPECT_EQ(client.GetWorldViewMatrix().m_Data[13], -3.0f);
    EXPECT_EQ(client.GetWorldViewMatrix().m_Data[12], 0.0f);
    client.SetWorldMatrix(world);
    EXPECT_EQ(client.GetWorldViewMatrix().m_Data[12], 4.0f);
    EXPECT_EQ(client.GetViewMatrix().m_Data[13], -3.0f);

    client.SetScissorRect({1, 2, 3, 4});
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());

    // The flip happens once; asking for the flag it already has writes nothing.
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[5] = 2.0f;
    client.SetProjectionMatrix(projection);
    // The device matrix is compared with its own earlier value and not with 2, because the
    // conversion from the projection to the device's form may depend on the backend.
    const float scaleY = client.GetDeviceProjectionMatrix().m_Data[5];
    uint64_t written = client.GetRecordedCommandCount();
    client.SetInvertProjectionMatrix(false);
    EXPECT_EQ(client.GetRecordedCommandCount(), written);
    client.SetInvertProjectionMatrix(true);
    client.SetInvertProjectionMatrix(true);
    EXPECT_EQ(client.GetRecordedCommandCount(), written + 1);
    EXPECT_EQ(client.GetDeviceProjectionMatrix().m_Data[5], -scaleY);
    // The flip touches the device matrix alone; the projection that the caller set reads back
    // unchanged.
    EXPECT_EQ(client.GetProjectionMatrix().m_Data[5], 2.0f);

    // Invalidation costs one command and resets the client's matrices at once: the view offset of
    // -3, the world offset of 4 and the projection scale of 2 all fall back to identity values.
    written = client.GetRecordedCommandCount();
    client.InvalidateState();
    EXPECT_EQ(client.GetRecordedCommandCount(), written + 1);
    EXPECT_EQ(client.GetWorldViewMatrix().m_Data[13], 0.0f);
    EXPECT_EQ(client.GetWorldMatrix().m_Data[12], 0.0f);
    EXPECT_EQ(client.GetProjectionMatrix().m_Data[5], 1.0f);
}

// Follows a surface through allocation, failed creation and release in both modes, since the proxy
// and the backend's record have to be released together whichever thread does it.
TEST_F(GfxDeviceClientStates, SurfaceProxiesCarryFailuresAndAreFreedWhoeverDeallocates)
{
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded), 0u})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = Make(flags);
        EXPECT_EQ(client.GetRenderSurfaceRecordSize(), 48);
        RenderSurfaceBase* plain = client.AllocRenderSurface(true);
        EXPECT_EQ(plain->samples, 1);
        EXPECT_EQ(plain->dim, kTexDim2D);
        EXPECT_EQ(plain->colorSurface, 1);
        client.DeallocRenderSurface(plain);

        Backend().surfacesSucceed = false;
        RenderSurfaceBase* color = client.CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, 0);
        // The failure is known once the backend has been asked, so in threaded mode the proxy's
        // flag can be read only after this wait.
        client.FinishRendering();
        EXPECT_NE(color->flags & kSurfaceCreateFailed, 0);
        EXPECT_NE(RealSurface(color)->flags & kSurfaceCreateFailed, 0);
        // The real record was described from the proxy before the backend was asked.
        EXPECT_EQ(RealSurface(color)->width, 8);

        // Takes the pointer by reference and clears it, so the caller is not left holding a
        // released proxy. The release happens although creation failed.
        client.DestroyRenderSurface(color);
        EXPECT_EQ(color, nullptr);
        client.FinishRendering();
        // The platform destroy ran for the created surface alone, while the plain record was just
        // deallocated. Deallocation ran for both, hence one call against two.
        EXPECT_EQ(Backend().CallsOf("DestroyRenderSurfacePlatform").size(), 1u);
        EXPECT_EQ(Backend().CallsOf("DeallocRenderSurface").size(), 2u);
    }
}

// Copying a record must carry over the description but leave the target's pointer to its backend
// record. Otherwise both proxies would name the source's record, and so would the two releases at
// the end.
TEST_F(GfxDeviceClientStates, CopiedRecordsKeepTheirOwnRealRecord)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    RenderSurfaceBase* source = client.CreateRenderColorSurface(0, 77, 33, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* copy = client.AllocRenderSurface(true);
    // The worker allocates the backend record, so the pointer has to be waited for before it can
    // be remembered.
    client.FinishRendering();
    RenderSurfaceBase* real = RealSurface(copy);
    ASSERT_NE(real, nullptr);
    client.CopyRenderSurfaceRecord(copy, source);
    EXPECT_EQ(copy->width, 77);
    EXPECT_EQ(RealSurface(copy), real);
    client.FinishRendering();
    // The copy also ran on the backend's side: the remembered record now has the source's width of
    // 77.
    EXPECT_EQ(real->width, 77);

    client.PresentFrameTo(copy);
    client.FinishRendering();
    const std::vector<GfxDeviceCall> presents = Backend().CallsOf("PresentFrameTo");
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(presents[0].arguments, PointerText(real));
    client.DeallocRenderSurface(copy);
    client.DestroyRenderSurface(source);
}

// BeforeDrawCall is enough to count as a draw here, so no geometry is sent. The states are read
// after each client call without waiting for the worker.
TEST_F(GfxDeviceClientStates, LoadStatesFollowClearsDrawsAndTargetChangesWhileTimed)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    RenderSurfaceBase* a = client.CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* b = client.CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 1, 0);
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);

    client.SetRenderTarget(a, depth);
    client.Clear(kGfxClearAll, black, 1.0f, 0);
    client.BeforeDrawCall();
    // The stats timer has not begun, so neither the clear nor the draw leaves a mark.
    EXPECT_EQ(LoadState(a), kSurfaceLoadNothing);

    client.BeginStatsTimer();
    // A color clear marks the color surface alone. The stencil clear after it is enough to mark
    // the depth surface, even without the depth flag.
    client.Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(LoadState(a), kSurfaceLoadCleared);
    EXPECT_EQ(LoadState(depth), kSurfaceLoadNothing);
    client.Clear(kGfxClearStencil, black, 1.0f, 0);
    EXPECT_EQ(LoadState(depth), kSurfaceLoadCleared);
    client.BeforeDrawCall();
    EXPECT_EQ(LoadState(a), kSurfaceLoadRendered);
    EXPECT_EQ(LoadState(depth), kSurfaceLoadRendered);
    // a leaves with its contents; the depth surface stays.
    client.SetRenderTarget(b, depth);
    EXPECT_EQ(LoadState(a), kSurfaceLoadLeftWithContents);
    EXPECT_EQ(LoadState(depth), kSurfaceLoadRendered);
    EXPECT_EQ(LoadState(b), kSurfaceLoadNothing);
    client.BeforeDrawCall();
    // Resets the surfaces bound now, b and depth. Surface a was unbound earlier and keeps its
    // state until it is reset by name.
    client.ResetClearedFlagOfActiveTargets();
    EXPECT_EQ(LoadState(b), kSurfaceLoadNothing);
    EXPECT_EQ(LoadState(depth), kSurfaceLoadNothing);
    client.ResetClearedFlag(a);
    EXPECT_EQ(LoadState(a), kSurfaceLoadNothing);
    client.BeforeDrawCall();
    client.DiscardContents(b);
    EXPECT_EQ(LoadState(b), kSurfaceLoadNothing);

    client.SetBackBufferActive();
    client.BeforeDrawCall();
    EXPECT_EQ(LoadState(client.GetBackBufferColorSurface()), kSurfaceLoadRendered);
    // Presenting ends the use of the back buffer's contents, so both of its surfaces return to the
    // initial state.
    client.PresentFrame();
    EXPECT_EQ(LoadState(client.GetBackBufferColorSurface()), kSurfaceLoadNothing);
    EXPECT_EQ(LoadState(client.GetBackBufferDepthSurface()), kSurfaceLoadNothing);
    client.EndStatsTimer();
    client.FinishRendering();
    // The loop variable is a copy, so clearing it in DestroyRenderSurface leaves a, b and depth
    // themselves unchanged; they must not be used after this.
    for (RenderSurfaceBase* surface : {a, b, depth})
        client.DestroyRenderSurface(surface);
}
} // namespace
