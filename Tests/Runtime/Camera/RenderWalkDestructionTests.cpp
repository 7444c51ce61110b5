#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/Camera/Renderers/RendererComponentTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Destroying what the render road holds from the callbacks it makes: the renderer, its game object,
// the camera, its game object or an image filter's behaviour, from each callback in turn. Every
// destruction waits for the end of the camera's turn or of the walk, and nothing destroyed is
// called again meanwhile.

namespace RendererTesting
{
template <class TransferFunction>
void CallbackBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(CallbackBehaviour)

namespace
{
Object* ProduceCallbackBehaviour(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(CallbackBehaviour, label, label);
}

const MessageDescriptor* const kRenderMessages[] = {&kOnWillRenderObject, &kOnBecameVisible, &kOnBecameInvisible,
                                                    &kOnPreRender, &kOnPostRender};

void Receive(Object& receiver, int32_t messageIndex, MessagePayload&)
{
    auto& behaviour = static_cast<CallbackBehaviour&>(receiver);
    for (const MessageDescriptor* message : kRenderMessages)
    {
        if (message->messageIndex == messageIndex && behaviour.onMessage)
            behaviour.onMessage(message->name);
    }
}
} // namespace

void CallbackBehaviour::RegisterClass()
{
    AddClassRecord(kClassID, Behaviour::kClassID, "CallbackBehaviour", int32_t(sizeof(CallbackBehaviour)),
                   &ProduceCallbackBehaviour, false);
}

void CallbackBehaviour::InitializeClass()
{
    for (const MessageDescriptor* message : kRenderMessages)
        RegisterClassMessageHandler(kClassID, *message, &Receive, 0);
}

namespace
{
constexpr const char* kOnRenderImage = "OnRenderImage";

enum Victim
{
    kTheRenderer,
    kTheRenderersGameObject,
    kTheCamera,
    kTheCamerasGameObject,
    kTheFilterBehaviour,
};
const char* const kVictimNames[] = {"renderer", "renderer's game object", "camera", "camera's game object",
                                    "filter behaviour"};

// The object a test destroys, once it has asked.
InstanceID s_Victim = 0;

// Its end has begun for the walks: it waits in the queue or is gone. Its own destruction, when it
// runs, is neither (a renderer leaving the scene reports itself invisible).
bool VictimEnded()
{
    if (s_Victim == 0)
        return false;
    const Object* victim = FindObjectInInstanceIDMap(s_Victim);
    return victim == nullptr || IsDestructionDeferred(*victim);
}

// Who heard what, in order, and whether the victim had ended by then.
struct Heard
{
    Heard(std::string receiver_, std::string message_)
        : receiver(std::move(receiver_)), message(std::move(message_)), afterVictimsEnd(VictimEnded())
    {
    }
    std::string receiver;
    std::string message;
    bool afterVictimsEnd;
};
std::vector<Heard> s_Heard;

// A filter's call reaches its behaviour as "OnRenderImage".
void RunFilter(Object* target, RenderTexture*, RenderTexture*)
{
    auto* behaviour = static_cast<CallbackBehaviour*>(target);
    if (behaviour->onMessage)
        behaviour->onMessage(kOnRenderImage);
}

// The second filter runs for a behaviour of another kind, the camera's sky.
void RunSecondFilter(Object*, RenderTexture*, RenderTexture*)
{
    s_Heard.push_back({"filter behaviour", kOnRenderImage});
}

// A camera with a listening script and two image filters (the script's, then its sky's), and
// before it a drawable with a listening script, drawn through the recording
// device as the manager's turn draws.
class RenderWalkDestruction : public testing::Test
{
protected:
    // The camera's cull runs on a few workers.
    static void SetUpTestSuite() { CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker"); }
    static void TearDownTestSuite() { DestroyJobSystem(); }

    void SetUp() override
    {
        m_SavedCaps = SupportRenderTextures();
        GetGraphicsCaps().npotSupportRT = kNPOTFull;
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_BackBuffer = m_Device.AllocRenderSurface(true);
        m_BackBuffer->width = 1024;
        m_BackBuffer->height = 768;
        m_Device.SetBackBufferColorDepthSurface(m_BackBuffer, nullptr);
        SetGfxDevice(&m_Device);
        s_Heard.clear();
        s_Victim = 0;

        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        cameraScript = &Listen(*cameraObject, "camera script");
        filterBehaviour = AddComponent(*cameraObject, Skybox::kClassID);
        ASSERT_NE(filterBehaviour, nullptr);
        camera->AddImageFilter(ImageFilter {cameraScript, &RunFilter, 2, false, false});
        camera->AddImageFilter(ImageFilter {filterBehaviour, &RunSecondFilter, 3, false, false});

        rendererObject = &CreateGameObject("Drawable", "Transform", nullptr);
        rendererObject->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 20));
        drawable = static_cast<TestDrawable*>(AddComponent(*rendererObject, TestDrawable::kClassID));
        rendererScript = &Listen(*rendererObject, "renderer script");
        Renderer::UpdateAllSceneMemberships(true);
        m_Ids = {drawable->GetInstanceID(), rendererObject->GetInstanceID(), camera->GetInstanceID(),
                 cameraObject->GetInstanceID(), filterBehaviour->GetInstanceID()};
    }
    void TearDown() override
    {
        for (const InstanceID id : {m_Ids[kTheCamerasGameObject], m_Ids[kTheRenderersGameObject]})
            DestroyObjectHighLevel(FindObjectInInstanceIDMap(id));
        Renderer::UpdateAllSceneMemberships(true);
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        // The pooled temporaries hold surfaces of this device.
        DestroyTempBufferPool();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    CallbackBehaviour& Listen(GameObject& owner, const char* name)
    {
        auto* script = static_cast<CallbackBehaviour*>(AddComponent(owner, CallbackBehaviour::kClassID));
        script->onMessage = [name](const char* message) { s_Heard.push_back({name, message}); };
        return *script;
    }

    Object* Resolve(Victim victim) const { return FindObjectInInstanceIDMap(m_Ids[victim]); }

    // The camera's turn, then the frame's became-invisible walk, then a frame in which no camera
    // saw the drawable.
    void RunFrames()
    {
        GetCameraManager().RenderCameras(0);
        GetRendererScene().NotifyBecameInvisible();
        GetRendererScene().NotifyBecameInvisible();
    }

    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    CallbackBehaviour* cameraScript = nullptr;
    Component* filterBehaviour = nullptr;
    GameObject* rendererObject = nullptr;
    TestDrawable* drawable = nullptr;
    CallbackBehaviour* rendererScript = nullptr;

private:
    RecordingGfxDevice m_Device;
    RenderSurfaceBase* m_BackBuffer = nullptr;
    GraphicsCapabilities m_SavedCaps;
    std::vector<InstanceID> m_Ids;
};

TEST_F(RenderWalkDestruction, NothingHeldIsFreedOrCalledWhileTheWalkRuns)
{
    // Undisturbed, the road calls in this order.
    RunFrames();
    const std::vector<std::string> undisturbed = {"renderer script:OnBecameVisible",
                                                  "renderer script:OnWillRenderObject",
                                                  "camera script:OnPreRender",
                                                  "camera script:OnPostRender",
                                                  "camera script:OnRenderImage",
                                                  "filter behaviour:OnRenderImage",
                                                  "renderer script:OnBecameInvisible"};
    std::vector<std::string> heard;
    for (const Heard& h : s_Heard)
        heard.push_back(h.receiver + ":" + h.message);
    ASSERT_EQ(heard, undisturbed);
}

struct Trigger
{
    const char* receiver;
    const char* message;
};
const Trigger kTriggers[] = {
    {"renderer script", "OnWillRenderObject"}, {"renderer script", "OnBecameVisible"},
    {"renderer script", "OnBecameInvisible"},  {"camera script", "OnPreRender"},
    {"camera script", "OnPostRender"},         {"camera script", kOnRenderImage},
};

// Which receivers a victim silences: the scripts whose messages come from it or that live on it.
bool Silences(Victim victim, const std::string& receiver, const Trigger& trigger)
{
    if (receiver == "renderer script")
        return victim == kTheRenderer || victim == kTheRenderersGameObject;
    if (receiver == "camera script")
        return victim == kTheCamera || victim == kTheCamerasGameObject;
    // The chain is the camera's: a camera destroyed by a filter lets the chain run to its end.
    return victim == kTheFilterBehaviour || victim == kTheCamerasGameObject ||
           (victim == kTheCamera && std::strcmp(trigger.message, kOnRenderImage) != 0);
}

TEST_F(RenderWalkDestruction, DestroyingFromEachCallbackWaitsForTheEndOfTheWalk)
{
    for (const Trigger& trigger : kTriggers)
    {
        for (int v = kTheRenderer; v <= kTheFilterBehaviour; ++v)
        {
            const Victim victim = Victim(v);
            SCOPED_TRACE(std::string(trigger.receiver) + " " + trigger.message + " destroys the " + kVictimNames[v]);
            TearDown();
            SetUp();
            CallbackBehaviour* receiver = std::strcmp(trigger.receiver, "camera script") == 0 ? cameraScript
                                                                                              : rendererScript;
            const InstanceID victimID = Resolve(victim)->GetInstanceID();
            bool destroyed = false;
            const char* name = trigger.receiver;
            receiver->onMessage = [&, name](const char* message) {
                s_Heard.push_back({name, message});
                if (destroyed || std::strcmp(message, trigger.message) != 0)
                    return;
                destroyed = true;
                s_Victim = victimID;
                DestroyObjectHighLevel(FindObjectInInstanceIDMap(victimID));
                // Held by the walk that called: marked, still whole.
                if (Object* held = FindObjectInInstanceIDMap(victimID))
                    EXPECT_TRUE(IsDestructionDeferred(*held));
                else if (IsDestructionDeferralOpen())
                    ADD_FAILURE() << "freed under the walk";
            };
            RunFrames();
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(FindObjectInInstanceIDMap(victimID), nullptr) << "gone once the walk ended";
            EXPECT_FALSE(IsAnyDestructionDeferred());
            for (const Heard& h : s_Heard)
                EXPECT_FALSE(h.afterVictimsEnd && Silences(victim, h.receiver, trigger))
                    << h.receiver << " heard " << h.message << " after its end";
            int told = 0;
            for (const Heard& h : s_Heard)
                told += h.receiver == trigger.receiver && h.message == trigger.message ? 1 : 0;
            EXPECT_EQ(told, 1);
        }
    }
}

// A became-invisible handler that takes the renderers after it out of the scene: it disables
// one and destroys two, and one stays. Each renderer is told exactly once: by the walk, or by its
// own leaving.
TEST_F(RenderWalkDestruction, BecameInvisibleHandlerThatShrinksTheSceneTellsEachRendererOnce)
{
    std::vector<InstanceID> ids;
    std::vector<CallbackBehaviour*> scripts;
    for (int i = 0; i < 5; ++i)
    {
        GameObject& object = CreateGameObject("Drawable", "Transform", nullptr);
        object.QueryComponent<Transform>()->SetPosition(Vector3f(float(i) - 2.0f, 0, 20));
        AddComponent(object, TestDrawable::kClassID);
        scripts.push_back(static_cast<CallbackBehaviour*>(AddComponent(object, CallbackBehaviour::kClassID)));
        ids.push_back(object.GetInstanceID());
    }
    Renderer::UpdateAllSceneMemberships(true);
    GetCameraManager().RenderCameras(0);
    GetRendererScene().NotifyBecameInvisible();

    // The first of them told acts on the other four, which the walk has not reached yet.
    std::vector<InstanceID> told;
    std::vector<InstanceID> others;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        scripts[i]->onMessage = [&, id = ids[i]](const char* message) {
            if (std::strcmp(message, "OnBecameInvisible") != 0)
                return;
            told.push_back(id);
            if (told.size() != 1)
                return;
            for (const InstanceID other : ids)
                if (other != id)
                    others.push_back(other);
            static_cast<GameObject*>(FindObjectInInstanceIDMap(others[0]))
                ->QueryComponent<TestDrawable>()
                ->SetEnabled(false);
            DestroyObjectHighLevel(FindObjectInInstanceIDMap(others[1]));
            DestroyObjectHighLevel(FindObjectInInstanceIDMap(others[2]));
        };
    }
    GetRendererScene().NotifyBecameInvisible();

    ASSERT_EQ(others.size(), 4u);
    for (const InstanceID id : ids)
        EXPECT_EQ(std::count(told.begin(), told.end(), id), 1) << "renderer " << (&id - ids.data());
    EXPECT_EQ(FindObjectInInstanceIDMap(others[1]), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(others[2]), nullptr);
    // The scene kept its arrays whole: the one that stayed is seen and told again.
    told.clear();
    RunFrames();
    EXPECT_EQ(std::count(told.begin(), told.end(), others[3]), 1);
    for (const InstanceID id : ids)
        DestroyObjectHighLevel(FindObjectInInstanceIDMap(id));
}
} // namespace
} // namespace RendererTesting
