/*
 * Checks the message system from identifier list to delivery. Registering the identifiers sorts
 * them by name and writes an index into each descriptor that goes into the table; handlers are
 * then registered per class, BuildTables resolves them along the class tree, and sends look up the
 * receiver's class and the message index. The fixture gives a test its own registry, while two
 * tests work through the process-wide handler. Handlers and the query record their calls in
 * file-level vectors, which have to be cleared before a step whose calls are counted.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace message_tests
{
namespace
{
// Registered classes the tests hang handlers on (ids from the engine's class list).
constexpr ClassID kComponentId = 2;
// A component that isn't a behaviour: the inheritance cases expect it to get Component's handlers
// but not those registered on Behaviour.
constexpr ClassID kTransformId = 4;
constexpr ClassID kBehaviourId = 8;
constexpr ClassID kCameraId = 20;
// With 26 and 96, one of the three classes expected to inherit from Renderer (25).
constexpr ClassID kMeshRendererId = 23;
constexpr ClassID kRendererId = 25;
constexpr ClassID kParticleRendererId = 26;
// Stands outside the component tree, so handlers registered on Component must not reach it.
constexpr ClassID kMeshId = 43;
constexpr ClassID kTrailRendererId = 96;
constexpr ClassID kLightId = 108;
constexpr ClassID kMonoBehaviourId = 114;

// An object that answers as an instance of any class id, so handlers can be reached without the
// component classes themselves.
class MessageTestObject : public Object
{
public:
    explicit MessageTestObject(ClassID classID) : Object(kMemBaseObject), m_ClassID(classID) { SetClassBits(); }
    // Handlers are found through this id, so MessageTestObject(23) gets what a MeshRenderer would
    // get, including handlers registered on Renderer.
    ClassID GetDynamicClassID() const override { return m_ClassID; }

private:
    ClassID m_ClassID;
};

// One call of a recording handler, stored in call order so that tests can check who was called,
// how often and with what.
struct Delivery
{
    int handler;
    // Useful for comparing addresses only. Send() builds its receiver on the stack, so after it
    // returns this pointer refers to an object that no longer exists.
    Object* receiver;
    int32_t messageIndex;
    // A copy taken during the call, which stays readable after the sender's payload is gone.
    MessagePayload payload;
    // Where the handler saw the payload. Comparing it with the sender's variable tells a payload
    // passed through from one copied on the way.
    const MessagePayload* payloadAddress;
};
std::vector<Delivery> s_Deliveries;

// Handlers are plain function pointers with no state of their own, so the number is a template
// argument: RecordingHandler<1> and RecordingHandler<2> are different functions, and the recorded
// number tells which one ran.
template <int kHandler>
void RecordingHandler(Object& receiver, int32_t messageIndex, MessagePayload& data)
{
    s_Deliveries.push_back({kHandler, &receiver, messageIndex, data, &data});
}

// Kept clear of the small numbers given to handlers for specific messages, so a recorded 100 can
// only mean the catch-all handler.
constexpr int kGenericHandler = 100;

// The script component's query: answers only for a method named "OnTriggerEnter".
const MessageRegistry* s_QueriedRegistry = nullptr;
// The parameter class of the payload passed to each query call. Its length is also the number of
// times the query was asked.
std::vector<int32_t> s_QueriedPayloadClasses;
bool HasTriggerEnterMethod(Object&, int32_t messageIndex, MessagePayload& data, int32_t)
{
    // Recorded before the answer is worked out, so a query that answers false is counted too.
    s_QueriedPayloadClasses.push_back(data.parameterClassId);
    // The query gets only an index, so the name is looked up in the registry under test;
    // s_QueriedRegistry has to point to it before any query runs.
    return std::strcmp(s_QueriedRegistry->GetMessageName(messageIndex), "OnTriggerEnter") == 0;
}

// A registry of its own over the engine's identifiers; the indices it writes are those of the
// process's table.
class MessageRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMessageIdentifierList(), nullptr);
        // Writes messageIndex into the shared global descriptors. Until this has run,
        // kOnTriggerEnter.messageIndex and the like can't be relied on as table indices. Handlers
        // and tables are left to the test, because registration has to come before BuildTables.
        m_Registry.RegisterMessages(*GetMessageIdentifierList());
        s_Deliveries.clear();
        s_QueriedPayloadClasses.clear();
        // m_Registry is new for each test, so the pointer has to be set again each time.
        s_QueriedRegistry = &m_Registry;
    }

    // The handler numbers that a send of the message to an object of the class reaches.
    std::vector<int> Send(ClassID classID, const MessageDescriptor& message)
    {
        MessageTestObject receiver(classID);
        MessagePayload data;
        // Drops earlier deliveries, so the result covers this send alone.
        s_Deliveries.clear();
        // The result is ignored because an empty list already says that nobody was reached. The
        // index may be -1 for a message left out of the table, and that has to give an empty list
        // as well.
        m_Registry.SendMessageToObject(receiver, message.messageIndex, data);
        std::vector<int> handlers;
        for (const Delivery& delivery : s_Deliveries)
            handlers.push_back(delivery.handler);
        return handlers;
    }

    MessageRegistry m_Registry;
};

// Expected contents of one table entry. The index is written out rather than taken from the row's
// position, so a misplaced row shows up as a mismatch against the registry.
struct TableRow
{
    int32_t index;
    const char* name;
    const char* scriptParameterName;
    int32_t parameterClassId;
    // Compared as a whole against the descriptor; the generic handler test also reads its
    // kMessageSendToScripts bit to decide which messages a script should get.
    uint32_t options;
};

// The message table in index order: names in ascending byte-wise order.
const TableRow kExpectedTable[] = {
    {0, "ForceRecreateCollider", nullptr, 0, 0u},
    {1, "OnAnimatorIK", nullptr, 100000, 5u},
    {2, "OnAnimatorMove", nullptr, 0, 5u},
    {3, "OnAnimatorMoveBuiltin", nullptr, 100006, 0u},
    {4, "OnApplicationFocus", nullptr, 100001, 1u},
    {5, "OnApplicationPause", nullptr, 100001, 1u},
    {6, "OnApplicationQuit", nullptr, 0, 1u},
    {7, "OnBecameInvisible", nullptr, 0, 1u},
    {8, "OnBecameVisible", nullptr, 0, 1u},
    {9, "OnBeforeTransformParentChanged", nullptr, 0, 1u},
    {10, "OnCanvasGroupChanged", nullptr, 0, 1u},
    {11, "OnCanvasHierarchyChanged", nullptr, 0, 1u},
    {12, "OnChangeAudioMixerBypassGroupEffects", nullptr, 100009, 0u},
    {13, "OnChangeAudioMixerBypassSingleEffect", nullptr, 100009, 0u},
    {14, "OnChangeAudioMixerFloat", nullptr, 100008, 0u},
    {15, "OnChangeAudioMixerMute", nullptr, 100009, 0u},
    {16, "OnChangeAudioMixerSolo", nullptr, 100009, 0u},
    {17, "OnCollisionEnter", nullptr, 100004, 1u},
    {18, "OnCollisionEnter2D", nullptr, 100007, 1u},
    {19, "OnCollisionExit", nullptr, 100004, 1u},
    {20, "OnCollisionExit2D", nullptr, 100007, 1u},
    {21, "OnCollisionStay", nullptr, 100004, 1u},
    {22, "OnCollisionStay2D", nullptr, 100007, 1u},
    {23, "OnConnectedToServer", nullptr, 0, 1u},
    {24, "OnControllerColliderHit", nullptr, 100003, 1u},
    {25, "OnDidAddComponent", nullptr, 2, 0u},
    {26, "OnDidDeleteBillboard", nullptr, 226, 0u},
    {27, "OnDidDeleteMotion", nullptr, 0, 0u},
    {28, "OnDidModifyAnimatorController", nullptr, 0, 0u},
    {29, "OnDidModifyAudioMixer", nullptr, 0, 0u},
    {30, "OnDidModifyAvatar", nullptr, 0, 0u},
    {31, "OnDidModifyBillboardBounds", nullptr, 226, 0u},
    {32, "OnDidModifyMesh", nullptr, 0, 0u},
    {33, "OnDidModifyMeshBounds", nullptr, 0, 0u},
    {34, "OnDidModifyMeshDelete", nullptr, 43, 0u},
    {35, "OnDidModifyMeshValidity", nullptr, 0, 0u},
    {36, "OnDidModifyMotion", nullptr, 0, 0u},
    {37, "OnDidRemoveComponent", nullptr, 2, 0u},
    {38, "OnDidVelocityChange", nullptr, 100005, 4u},
    {39, "OnDisconnectedFromMasterServer", "NetworkDisconnection", 100000, 1u},
    {40, "OnDisconnectedFromServer", "NetworkDisconnection", 100000, 1u},
    {41, "OnFailedToConnect", "NetworkConnectionError", 100000, 1u},
    {42, "OnFailedToConnectToMasterServer", "NetworkConnectionError", 100000, 1u},
    {43, "OnJointBreak", nullptr, 100002, 1u},
    {44, "OnJointBreak2D", nullptr, 230, 1u},
    {45, "OnLayersChanged", nullptr, 0, 0u},
    {46, "OnLevelWasLoaded", nullptr, 100000, 1u},
    {47, "OnMasterServerEvent", "MasterServerEvent", 100000, 1u},
    {48, "OnMovieEvent", nullptr, 100000, 1u},
    {49, "OnParticleCollision", nullptr, 1, 1u},
    {50, "OnPlayerConnected", "NetworkPlayer", 100000, 1u},
    {51, "OnPlayerDisconnected", "NetworkPlayer", 100000, 1u},
    {52, "OnPostRender", nullptr, 0, 5u},
    {53, "OnPreCull", nullptr, 0, 5u},
    {54, "OnPreRender", nullptr, 0, 5u},
    {55, "OnRectTransformDimensionsChange", nullptr, 0, 1u},
    {56, "OnRectTransformRemoved", nullptr, 0, 1u},
    {57, "OnServerInitialized", "NetworkPlayer", 100000, 1u},
    {58, "OnTerrainChanged", "TerrainChangedFlags", 100000, 1u},
    {59, "OnTransformChanged", nullptr, 100000, 0u},
    {60, "OnTransformChildrenChanged", nullptr, 0, 1u},
    {61, "OnTransformParentChanged", nullptr, 0, 1u},
    {62, "OnTriggerEnter", nullptr, 56, 1u},
    {63, "OnTriggerEnter2D", nullptr, 53, 1u},
    {64, "OnTriggerExit", nullptr, 56, 1u},
    {65, "OnTriggerExit2D", nullptr, 53, 1u},
    {66, "OnTriggerStay", nullptr, 56, 1u},
    {67, "OnTriggerStay2D", nullptr, 53, 1u},
    {68, "OnUpdateCollider2D", nullptr, 100010, 0u},
    {69, "OnWillRenderObject", nullptr, 0, 5u},
};

// Linear search by name, needed because the identifier list has a different order from the table.
// Gives nullptr for an unknown name, so callers check before using the result.
const MessageDescriptor* FindIdentifier(const char* name)
{
    for (const MessageDescriptor* identifier : *GetMessageIdentifierList())
        if (std::strcmp(identifier->name, name) == 0)
            return identifier;
    return nullptr;
}
}

TEST(MessageIdentifiers, ListHoldsEveryDeclaredIdentifierInOrder)
{
    const dynamic_array<MessageDescriptor*>* list = GetMessageIdentifierList();
    ASSERT_NE(list, nullptr);
    // Has to stop the test on failure, since the checks below index up to element 70.
    ASSERT_EQ(list->size(), 71u);
    EXPECT_EQ(kMessageIdentifierCount, 71);
    EXPECT_EQ((*list)[0], &kOnBeforeTransformParentChanged);
    // The list isn't sorted: kOnTriggerEnter is element 11 here but has index 62 in the table. A
    // position in this list must never be used as a message index.
    EXPECT_EQ((*list)[11], &kOnTriggerEnter);
    EXPECT_EQ((*list)[24], &kOnJointBreak);
    EXPECT_EQ((*list)[70], &kOnDestroyedComponent);
}

TEST(MessageIdentifiers, ProcessHandlerAssignsTheTableIndices)
{
    // Remembers whether this test made the handler, so that it destroys only its own and leaves
    // one that was already running in place.
    const bool created = GetMessageHandler() == nullptr;
    if (created)
        MessageRegistry::Initialize();
    const MessageRegistry* registry = GetMessageHandler();
    ASSERT_NE(registry, nullptr);

    // One less than the 71 identifiers, because OnDestroyedComponent is kept out of the table.
    ASSERT_EQ(registry->GetMessageCount(), 70);
    for (const TableRow& row : kExpectedTable)
    {
        SCOPED_TRACE(row.name);
        const MessageDescriptor entry = registry->GetMessageByIndex(row.index);
        EXPECT_STREQ(entry.name, row.name);
        EXPECT_STREQ(entry.scriptParameterName, row.scriptParameterName);
        EXPECT_EQ(entry.messageIndex, row.index);
        EXPECT_EQ(entry.parameterClassId, row.parameterClassId);
        EXPECT_EQ(entry.options, row.options);
        EXPECT_STREQ(registry->GetMessageName(row.index), row.name);
        EXPECT_EQ(registry->GetMessageParameterClass(row.index), row.parameterClassId);
        EXPECT_EQ(registry->FindMessageIndex(row.name), row.index);

        // The registry's entry and the global descriptor are separate things to check: senders
        // take the index from the descriptor, so both have to agree with the row.
        const MessageDescriptor* identifier = FindIdentifier(row.name);
        ASSERT_NE(identifier, nullptr);
        EXPECT_EQ(identifier->messageIndex, row.index);
        EXPECT_EQ(identifier->parameterClassId, row.parameterClassId);
        EXPECT_EQ(identifier->options, row.options);
    }
    EXPECT_EQ(kForceRecreateCollider.messageIndex, 0);
    EXPECT_EQ(kOnAnimatorIK.messageIndex, 1);
    EXPECT_EQ(kOnJointBreak.messageIndex, 43);
    EXPECT_EQ(kOnTriggerEnter.messageIndex, 62);
    EXPECT_EQ(kOnWillRenderObject.messageIndex, 69);
    // A descriptor left out of the table has index -1, the same value that a search for an unknown
    // name returns.
    EXPECT_EQ(kOnDestroyedComponent.messageIndex, -1);
    EXPECT_EQ(registry->FindMessageIndex("OnDestroyedComponent"), -1);
    EXPECT_EQ(registry->FindMessageIndex("OnNothing"), -1);

    if (created)
        MessageRegistry::Cleanup();
}

// Registers five definitions of one name, plus one name that sorts earlier and one that is flagged
// to stay out. Duplicates must collapse into a single entry that keeps the first definition's
// values, while every duplicate descriptor still receives the shared index.
TEST(MessageIdentifiers, ConflictingDefinitionsAreLoggedAndTheFirstWins)
{
    static const char kOtherTypeName[] = "OtherType";
    MessageDescriptor first = {"OnTestAlpha", nullptr, -1, 0, 1};
    // An exact repeat is legal and must log nothing; it would otherwise raise the conflict count
    // above two.
    MessageDescriptor sameAgain = {"OnTestAlpha", nullptr, -1, 0, 1};
    MessageDescriptor otherParameter = {"OnTestAlpha", nullptr, -1, kMessageParamInt, 1};
    // Differs only in the script parameter name, which counts as a parameter conflict even though
    // the parameter class is the same.
    MessageDescriptor otherTypeName = {"OnTestAlpha", kOtherTypeName, -1, 0, 1};
    // Differs only in its options, which is reported with a message of its own and so isn't part
    // of the count of two.
    MessageDescriptor otherOptions = {"OnTestAlpha", nullptr, -1, 0, 0};
    // Added late but sorts first, since 'a' comes before 'l' after the common "OnTestA". It takes
    // index 0 and moves OnTestAlpha to 1, which shows that indices follow names and not the order
    // of adding.
    MessageDescriptor earlierName = {"OnTestAardvark", nullptr, -1, kMessageParamFloat, 0};
    MessageDescriptor leftOut = {"OnTestBeta", nullptr, -1, 0, kMessageDontAddToTable};
    // Holds pointers, so the indices assigned by RegisterMessages land in the local descriptors
    // and can be checked afterwards.
    dynamic_array<MessageDescriptor*> identifiers(kMemTempAlloc);
    for (MessageDescriptor* identifier :
         {&first, &sameAgain, &otherParameter, &otherTypeName, &otherOptions, &earlierName, &leftOut})
        identifiers.push_back(identifier);

    MessageRegistry registry;
    LogCapture capture;
    registry.RegisterMessages(identifiers);

    const std::string definitions = "There are conflicting definitions of the message: OnTestAlpha. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    const std::string options = "There are conflicting options of the message: OnTestAlpha";
    const std::string text = capture.Text();
    size_t definitionCount = 0;
    // Counts occurrences by restarting one character past each hit. Two are expected, one for
    // otherParameter and one for otherTypeName.
    for (size_t at = text.find(definitions); at != std::string::npos; at = text.find(definitions, at + 1))
        ++definitionCount;
    EXPECT_EQ(definitionCount, 2u) << text;
    EXPECT_NE(text.find(options), std::string::npos) << text;

    ASSERT_EQ(registry.GetMessageCount(), 2);
    EXPECT_STREQ(registry.GetMessageName(0), "OnTestAardvark");
    EXPECT_STREQ(registry.GetMessageName(1), "OnTestAlpha");
    // The first definition's parameter class, 0, survives; kMessageParamInt from the third one
    // must not replace it.
    EXPECT_EQ(registry.GetMessageParameterClass(1), 0);
    EXPECT_EQ(registry.GetMessageByIndex(1).options, 1u);
    EXPECT_EQ(earlierName.messageIndex, 0);
    for (const MessageDescriptor* alpha : {&first, &sameAgain, &otherParameter, &otherTypeName, &otherOptions})
        EXPECT_EQ(alpha->messageIndex, 1);
    EXPECT_EQ(leftOut.messageIndex, -1);
}

TEST(MessageIdentifiers, MaxComponentClassIdIsTheLargestComponentClass)
{
    dynamic_array<ClassID> components(kMemTempAlloc);
    FindAllDerivedClasses(kComponentId, components, false);
    ASSERT_FALSE(components.empty());
    // Taking the last element as the largest relies on FindAllDerivedClasses returning ids in
    // ascending order.
    EXPECT_EQ(GetMaxComponentClassId(), components[components.size() - 1]);
    EXPECT_TRUE(IsDerivedFrom(GetMaxComponentClassId(), kComponentId));
}

TEST_F(MessageRegistryTest, SendsReachNobodyBeforeTheTablesAreBuilt)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnTransformChanged, &RecordingHandler<1>, 0);
    // Registering only stores the handler. Lookups read the built tables, so neither a send nor
    // HasMessageCallback sees it yet.
    EXPECT_TRUE(Send(kRendererId, kOnTransformChanged).empty());
    EXPECT_FALSE(m_Registry.HasMessageCallback(kRendererId, kOnTransformChanged.messageIndex));

    m_Registry.BuildTables();
    EXPECT_EQ(Send(kRendererId, kOnTransformChanged), std::vector<int>{1});
}

// A class uses its own handler or else that of its nearest base, and exactly one runs. For
// OnBecameVisible, Camera has none, Behaviour has 5 and Component has 4, so a Camera gets only 5;
// Transform, which skips Behaviour, gets 4.
TEST_F(MessageRegistryTest, HandlersAreInheritedNearestBaseFirst)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnTransformChanged, &RecordingHandler<1>, 0);
    m_Registry.RegisterClassMessageHandler(kTrailRendererId, kOnTransformChanged, &RecordingHandler<2>, 0);
    m_Registry.RegisterClassMessageHandler(kComponentId, kOnLayersChanged, &RecordingHandler<3>, 0);
    m_Registry.RegisterClassMessageHandler(kComponentId, kOnBecameVisible, &RecordingHandler<4>, 0);
    m_Registry.RegisterClassMessageHandler(kBehaviourId, kOnBecameVisible, &RecordingHandler<5>, 0);
    m_Registry.RegisterClassMessageHandler(kBehaviourId, kOnPreCull, &RecordingHandler<6>, 0);
    m_Registry.RegisterClassMessageHandler(kCameraId, kOnPreCull, &RecordingHandler<7>, 0);
    m_Registry.BuildTables();

    struct Case
    {
        ClassID classID;
        const MessageDescriptor* message;
        std::vector<int> handlers;
    };
    const Case cases[] = {
        {kRendererId, &kOnTransformChanged, {1}},
        // Derived, registers nothing itself.
        {kMeshRendererId, &kOnTransformChanged, {1}},
        {kParticleRendererId, &kOnTransformChanged, {1}},
        // Derived with its own handler.
        {kTrailRendererId, &kOnTransformChanged, {2}},
        // Two levels down: Camera -> Behaviour -> Component.
        {kCameraId, &kOnLayersChanged, {3}},
        {kCameraId, &kOnBecameVisible, {5}},
        {kCameraId, &kOnPreCull, {7}},
        {kBehaviourId, &kOnPreCull, {6}},
        {kTransformId, &kOnBecameVisible, {4}},
        {kMeshRendererId, &kOnLayersChanged, {3}},
        // Not supported.
        {kTransformId, &kOnPreCull, {}},
        {kRendererId, &kOnPreCull, {}},
        {kComponentId, &kOnTransformChanged, {}},
        {kMeshId, &kOnLayersChanged, {}},
        {TestWidget::kClassID, &kOnLayersChanged, {}},
        {kRendererId, &kOnDestroyedComponent, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "class " << c.classID << ", " << c.message->name);
        EXPECT_EQ(Send(c.classID, *c.message), c.handlers);
        // HasMessageCallback and an actual send have to agree in every case, including the index
        // of -1 for OnDestroyedComponent.
        EXPECT_EQ(m_Registry.HasMessageCallback(c.classID, c.message->messageIndex), !c.handlers.empty());
    }
    // Class ids serve as indices, so covering id n takes a count of at least n + 1.
    EXPECT_GE(m_Registry.GetClassCount(), TestWidget::kClassID + 1);
    EXPECT_EQ(m_Registry.GetMessageCount(), 70);
}

// OnTransformChanged declares an int parameter, class 100000. A handler registered with 0 is
// accepted whatever the message carries, one registered with the same class is accepted, and
// Light's float, 100002, is refused and logged.
TEST_F(MessageRegistryTest, ParameterClassMustMatchTheMessage)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnTransformChanged, &RecordingHandler<1>, 0);
    m_Registry.RegisterClassMessageHandler(kLightId, kOnTransformChanged, &RecordingHandler<2>, kMessageParamFloat);
    m_Registry.RegisterClassMessageHandler(kCameraId, kOnTransformChanged, &RecordingHandler<3>, kMessageParamInt);
    m_Registry.RegisterClassMessageHandler(kMeshId, kOnDidModifyMeshDelete, &RecordingHandler<4>, kMeshId);

    // Started after the registrations, so the expected text has to come from BuildTables, which is
    // where the parameter classes are compared.
    LogCapture capture;
    m_Registry.BuildTables();

    EXPECT_TRUE(m_Registry.HasMessageCallback(kRendererId, kOnTransformChanged.messageIndex));
    EXPECT_FALSE(m_Registry.HasMessageCallback(kLightId, kOnTransformChanged.messageIndex));
    EXPECT_TRUE(m_Registry.HasMessageCallback(kCameraId, kOnTransformChanged.messageIndex));
    EXPECT_TRUE(m_Registry.HasMessageCallback(kMeshId, kOnDidModifyMeshDelete.messageIndex));
    EXPECT_TRUE(Send(kLightId, kOnTransformChanged).empty());

    const std::string text = capture.Text();
    EXPECT_NE(text.find("The message: OnTransformChanged in the class with classID: 108 uses a parameter type that "
                        "is different from the message's parameter type: 100002 != 100000."),
              std::string::npos)
        << text;
    // The trailing space ends the number, so 25 can't match the start of a longer id. Neither
    // accepted handler may be reported.
    EXPECT_EQ(text.find("classID: 25 "), std::string::npos) << text;
    EXPECT_EQ(text.find("classID: 20 "), std::string::npos) << text;
}

TEST_F(MessageRegistryTest, AMessageSwitchedOffForAClassComesBackAsTheTablesSay)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnTransformChanged, &RecordingHandler<1>, 0);
    m_Registry.BuildTables();
    const int32_t message = kOnTransformChanged.messageIndex;
    // Changes the built table for this class and message, with no rebuild needed for it to take
    // effect.
    m_Registry.SetMessageEnabled(kRendererId, message, false);
    EXPECT_FALSE(m_Registry.HasMessageCallback(kRendererId, message));
    EXPECT_TRUE(Send(kRendererId, kOnTransformChanged).empty());
    // Brings back what BuildTables had worked out, so the handler doesn't have to be registered
    // again.
    m_Registry.SetMessageEnabled(kRendererId, message, true);
    EXPECT_TRUE(m_Registry.HasMessageCallback(kRendererId, message));
    // Switching on never adds support a class did not have.
    m_Registry.SetMessageEnabled(kLightId, message, true);
    EXPECT_FALSE(m_Registry.HasMessageCallback(kLightId, message));
    // No expectation follows: the call passes if a class id below the valid range is tolerated.
    m_Registry.SetMessageEnabled(-1, message, false);
}

// The generic handler fills each message that has the kMessageSendToScripts option, and a handler
// for a specific message takes precedence. OnDidAddComponent lacks that option, so the script
// class supports it only through its own handler.
TEST_F(MessageRegistryTest, GenericHandlerTakesEveryScriptMessage)
{
    m_Registry.RegisterAllMessagesHandler(kMonoBehaviourId, &RecordingHandler<kGenericHandler>, &HasTriggerEnterMethod);
    m_Registry.RegisterClassMessageHandler(kMonoBehaviourId, kOnDidAddComponent, &RecordingHandler<1>, kComponentId);
    m_Registry.BuildTables();

    for (const TableRow& row : kExpectedTable)
    {
        SCOPED_TRACE(row.name);
        const bool specific = row.index == kOnDidAddComponent.messageIndex;
        const bool supported = specific || (row.options & kMessageSendToScripts) != 0;
        EXPECT_EQ(m_Registry.HasMessageCallback(kMonoBehaviourId, row.index), supported);
        MessageTestObject script(kMonoBehaviourId);
        MessagePayload data;
        s_Deliveries.clear();
        // Sending doesn't consult the query: HasTriggerEnterMethod accepts just OnTriggerEnter,
        // yet every script message is expected to arrive. The empty payload is delivered too, even
        // where the message declares a parameter.
        EXPECT_EQ(m_Registry.SendMessageToObject(script, row.index, data), supported);
        if (supported)
        {
            ASSERT_EQ(s_Deliveries.size(), 1u);
            EXPECT_EQ(s_Deliveries[0].handler, specific ? 1 : kGenericHandler);
            EXPECT_EQ(s_Deliveries[0].messageIndex, row.index);
        }
        else
        {
            EXPECT_TRUE(s_Deliveries.empty());
        }
    }
    // The generic handler is inherited along the class tree only by classes below the script class.
    EXPECT_FALSE(m_Registry.HasMessageCallback(kBehaviourId, kOnTriggerEnter.messageIndex));
}

// A specific handler is a yes without further questions, and an unsupported message is a no. The
// query decides only when the generic handler would take the message, so for scripts
// OnTriggerEnter is true and OnTriggerExit false.
TEST_F(MessageRegistryTest, WillHandleAsksTheQueryOnlyForGenericMessages)
{
    m_Registry.RegisterAllMessagesHandler(kMonoBehaviourId, &RecordingHandler<kGenericHandler>, &HasTriggerEnterMethod);
    m_Registry.RegisterClassMessageHandler(kMonoBehaviourId, kOnLayersChanged, &RecordingHandler<1>, 0);
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnBecameVisible, &RecordingHandler<2>, 0);
    m_Registry.BuildTables();

    struct Case
    {
        ClassID classID;
        const MessageDescriptor* message;
        bool willHandle;
    };
    const Case cases[] = {
        {kMonoBehaviourId, &kOnTriggerEnter, true},
        {kMonoBehaviourId, &kOnTriggerExit, false},
        {kMonoBehaviourId, &kOnLayersChanged, true},
        {kMonoBehaviourId, &kOnDidModifyMesh, false},
        {kRendererId, &kOnBecameVisible, true},
        {kMeshRendererId, &kOnBecameVisible, true},
        {kRendererId, &kOnTriggerEnter, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "class " << c.classID << ", " << c.message->name);
        MessageTestObject receiver(c.classID);
        EXPECT_EQ(m_Registry.WillHandleMessage(receiver, c.message->messageIndex), c.willHandle);
    }
    // The query was asked twice (OnTriggerEnter, OnTriggerExit), each time with empty data.
    EXPECT_EQ(s_QueriedPayloadClasses, (std::vector<int32_t>{0, 0}));
    // Asking whether a message would be handled must not run any handler.
    EXPECT_TRUE(s_Deliveries.empty());
}

TEST_F(MessageRegistryTest, PayloadReachesTheHandlerUnchanged)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnLevelWasLoaded, &RecordingHandler<1>, kMessageParamInt);
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnApplicationPause, &RecordingHandler<1>, kMessageParamBool);
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnJointBreak, &RecordingHandler<1>, kMessageParamFloat);
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnTriggerEnter, &RecordingHandler<1>, 56);
    // Registered with 0 although the message declares a parameter class; the payload must still
    // arrive whole, with its script object.
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnControllerColliderHit, &RecordingHandler<1>, 0);
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnBecameVisible, &RecordingHandler<1>, 0);
    m_Registry.BuildTables();

    MessageTestObject collider(65);
    int scriptObject = 0;
    MessagePayload scriptPayload = MessagePayload::Pointer(kMessageParamScriptObject, nullptr);
    // The script object travels in a field of its own beside the value, so it is set separately
    // and checked separately below.
    scriptPayload.scriptObject = &scriptObject;

    struct Case
    {
        const MessageDescriptor* message;
        MessagePayload payload;
    };
    const Case cases[] = {
        {&kOnLevelWasLoaded, MessagePayload::Int(-7)},
        {&kOnApplicationPause, MessagePayload::Bool(true)},
        {&kOnJointBreak, MessagePayload::Float(2.5f)},
        {&kOnTriggerEnter, MessagePayload::Pointer(56, &collider)},
        {&kOnControllerColliderHit, scriptPayload},
        {&kOnBecameVisible, MessagePayload()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message->name);
        // A MeshRenderer, while the handlers belong to Renderer, so each payload also passes
        // through an inherited entry.
        MessageTestObject renderer(kMeshRendererId);
        // A fresh copy per case, because handlers take the payload by non-const reference and its
        // address is compared below.
        MessagePayload data = c.payload;
        s_Deliveries.clear();
        ASSERT_TRUE(m_Registry.SendMessageToObject(renderer, c.message->messageIndex, data));
        ASSERT_EQ(s_Deliveries.size(), 1u);
        const Delivery& delivery = s_Deliveries[0];
        EXPECT_EQ(delivery.receiver, &renderer);
        EXPECT_EQ(delivery.messageIndex, c.message->messageIndex);
        // Passed by pointer: the handler sees the sender's payload itself.
        EXPECT_EQ(delivery.payloadAddress, &data);
        EXPECT_EQ(delivery.payload.parameterClassId, c.payload.parameterClassId);
        // Compares the raw bits, so one check covers int, bool, float and pointer payloads alike.
        EXPECT_EQ(delivery.payload.value.bits, c.payload.value.bits);
        EXPECT_EQ(delivery.payload.scriptObject, c.payload.scriptObject);
    }
    EXPECT_EQ(MessagePayload().parameterClassId, 0);
    EXPECT_EQ(MessagePayload().value.bits, 0u);
    EXPECT_EQ(MessagePayload::Int(-7).value.intValue, -7);
    EXPECT_FLOAT_EQ(MessagePayload::Float(2.5f).value.floatValue, 2.5f);
    EXPECT_EQ(MessagePayload::Pointer(56, &collider).value.pointer, &collider);
}

// The descriptor's index is -1, so its handler has no slot in the table. Trying every valid index
// makes sure the registration didn't land on some other message, and -1 itself must be refused as
// well.
TEST_F(MessageRegistryTest, MessageLeftOutOfTheTableRegistersNothing)
{
    m_Registry.RegisterClassMessageHandler(kRendererId, kOnDestroyedComponent, &RecordingHandler<1>, 0);
    m_Registry.BuildTables();
    for (ClassID classID : {kRendererId, kMeshRendererId})
    {
        MessageTestObject receiver(classID);
        MessagePayload data;
        for (int32_t m = 0; m < m_Registry.GetMessageCount(); ++m)
            EXPECT_FALSE(m_Registry.SendMessageToObject(receiver, m, data)) << m;
        EXPECT_FALSE(m_Registry.SendMessageToObject(receiver, -1, data));
    }
    EXPECT_TRUE(s_Deliveries.empty());
}

TEST(MessageHandler, SendMessageToComponentGoesThroughTheProcessHandler)
{
    // Only with a process handler of its own: the tables of an engine handler stay untouched.
    if (GetMessageHandler() != nullptr)
        GTEST_SKIP() << "the process's message handler is in use";
    // Has to come first: the free registration functions below work on the process handler, and
    // BuildTables must follow them before anything can be delivered.
    MessageRegistry::Initialize();
    RegisterClassMessageHandler(kRendererId, kOnJointBreak, &RecordingHandler<1>, kMessageParamFloat);
    RegisterAllMessagesHandler(kMonoBehaviourId, &RecordingHandler<kGenericHandler>, &HasTriggerEnterMethod);
    GetMessageHandler()->BuildTables();

    MessageTestObject renderer(kMeshRendererId);
    MessageTestObject script(kMonoBehaviourId);
    MessageTestObject mesh(kMeshId);
    s_Deliveries.clear();
    MessagePayload data = MessagePayload::Float(12.0f);
    SendMessageToComponent(renderer, kOnJointBreak, data);
    SendMessageToComponent(script, kOnJointBreak, data);
    // Mesh has no handler for this message, so the send is dropped silently. With the next one,
    // whose index is -1, that leaves two deliveries out of four sends.
    SendMessageToComponent(mesh, kOnJointBreak, data);
    SendMessageToComponent(script, kOnDestroyedComponent, data);
    ASSERT_EQ(s_Deliveries.size(), 2u);
    EXPECT_EQ(s_Deliveries[0].handler, 1);
    EXPECT_EQ(s_Deliveries[0].receiver, &renderer);
    // The script gets OnJointBreak although its query would refuse that name, since sending
    // doesn't ask.
    EXPECT_EQ(s_Deliveries[1].handler, kGenericHandler);
    EXPECT_EQ(s_Deliveries[1].receiver, &script);
    EXPECT_FLOAT_EQ(s_Deliveries[1].payload.value.floatValue, 12.0f);

    MessageRegistry::Cleanup();
    EXPECT_EQ(GetMessageHandler(), nullptr);
    s_Deliveries.clear();
    // With no process handler the send must simply do nothing, so callers needn't check for one
    // first.
    SendMessageToComponent(renderer, kOnJointBreak, data);
    EXPECT_TRUE(s_Deliveries.empty());
}
} // namespace message_tests
