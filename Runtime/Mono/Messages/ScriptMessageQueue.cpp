#include "Runtime/Mono/Messages/ScriptMessageQueue.h"

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/Messages/ScriptMessageReceiver.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <new>
#include <utility>

namespace
{
// Deeper parts of a value arrive as null.
constexpr int32_t kMaxConversionDepth = 10;

// Nesting depth of the conversion running now; main thread only (delivery runs there).
int32_t s_ConversionDepth = 0;

// ---------------------------------------------------------------------------------------------
// Managed arguments

ScriptingObjectPtr ConvertValue(const MessageValue& value);

class ConversionDepthScope
{
public:
    ConversionDepthScope() { ++s_ConversionDepth; }
    ~ConversionDepthScope() { --s_ConversionDepth; }
    ConversionDepthScope(const ConversionDepthScope&) = delete;
    ConversionDepthScope& operator=(const ConversionDepthScope&) = delete;
};

ScriptingObjectPtr ConvertArray(const MessageValue& value)
{
    ScriptingArray* array = ScriptingArrayNew(ScriptingGetCoreClasses().object, sizeof(ManagedObject*),
                                              value.GetArrayCount());
    if (array == nullptr)
        return nullptr;
    // The array is held by this frame's stack while its elements are made, so the collector
    // keeps it.
    const MessageValue* source = value.GetArrayElements();
    for (int32_t i = 0; i < value.GetArrayCount(); ++i)
        ScriptingArraySetObject(array, i, static_cast<ManagedObject*>(ConvertValue(source[i])));
    return array;
}

ScriptingObjectPtr ConvertValue(const MessageValue& value)
{
    ConversionDepthScope depth;
    if (s_ConversionDepth > kMaxConversionDepth)
        return nullptr;
    const ScriptingCoreClasses& classes = ScriptingGetCoreClasses();
    switch (value.GetType())
    {
        case kMessageValueInt:
        {
            const int32_t number = value.GetInt();
            return ScriptingObjectBox(classes.int32, &number);
        }
        case kMessageValueFloat:
        {
            const float number = value.GetFloat();
            return ScriptingObjectBox(classes.single, &number);
        }
        case kMessageValueText:
            return ScriptingStringNewWithLength(value.GetText().GetTextOrEmpty(), value.GetText().GetLength());
        case kMessageValueArray:
            return ConvertArray(value);
        default:
            return nullptr;
    }
}

// Without the script runtime there is nobody to hand a managed value to.
ScriptingObjectPtr ConvertArgument(const MessageValue& value)
{
    if (!ScriptingRuntimeIsRunning())
        return nullptr;
    return ConvertValue(value);
}

void Deliver(const ScriptMessage& message)
{
    const char* objectName = message.objectName.GetTextOrEmpty();
    Transform* transform = FindGameObjectTransformByPath(objectName);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        LogPrintf("SendMessage: object %s not found!\n", objectName);
        return;
    }
    const char* methodName = message.methodName.GetTextOrEmpty();
    const ScriptingObjectPtr argument = ConvertArgument(message.value);
    if (!DeliverMessageToScripts(*gameObject, methodName, argument))
        LogPrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
}

// Destroys the delivered batch, last to first, however the delivery ends; the capacity stays.
class DeliveryScope
{
public:
    DeliveryScope(std::vector<ScriptMessage>& batch, bool& delivering) : m_Batch(batch), m_Delivering(delivering)
    {
        m_Delivering = true;
    }
    ~DeliveryScope()
    {
        while (!m_Batch.empty())
            m_Batch.pop_back();
        m_Delivering = false;
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    std::vector<ScriptMessage>& m_Batch;
    bool& m_Delivering;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Texts

MessageText::MessageText(const char* text)
{
    if (text != nullptr)
        Assign(text, uint32_t(std::strlen(text)));
}

MessageText::MessageText(const char* text, uint32_t length)
{
    if (text != nullptr)
        Assign(text, length);
}

MessageText::MessageText(const MessageText& other)
{
    if (other.m_Text != nullptr)
        Assign(other.m_Text, other.m_Length);
}

MessageText::MessageText(MessageText&& other) noexcept : m_Length(other.m_Length), m_Text(other.m_Text)
{
    other.m_Length = 0;
    other.m_Text = nullptr;
}

MessageText& MessageText::operator=(const MessageText& other)
{
    if (this != &other)
    {
        MessageText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MessageText& MessageText::operator=(MessageText&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Length = other.m_Length;
        m_Text = other.m_Text;
        other.m_Length = 0;
        other.m_Text = nullptr;
    }
    return *this;
}

MessageText::~MessageText()
{
    Release();
}

void MessageText::Assign(const char* text, uint32_t length)
{
    m_Text = static_cast<char*>(MIREL_MALLOC(kMemNewDelete, size_t(length) + 1));
    std::memcpy(m_Text, text, length);
    m_Text[length] = '\0';
    m_Length = length;
}

void MessageText::Release()
{
    MIREL_FREE(kMemNewDelete, m_Text);
    m_Text = nullptr;
    m_Length = 0;
}

// ---------------------------------------------------------------------------------------------
// Values

MessageValue MessageValue::Int(int32_t value)
{
    MessageValue result;
    result.m_Type = kMessageValueInt;
    result.m_Int = value;
    return result;
}

MessageValue MessageValue::Float(float value)
{
    MessageValue result;
    result.m_Type = kMessageValueFloat;
    result.m_Float = value;
    return result;
}

MessageValue MessageValue::Text(const char* text)
{
    return Text(MessageText(text));
}

MessageValue MessageValue::Text(MessageText text)
{
    MessageValue result;
    result.m_Type = kMessageValueText;
    result.m_Text = std::move(text);
    return result;
}

MessageValue MessageValue::Array(const MessageValue* elements, int32_t count)
{
    MessageValue result;
    if (count < 0 || (count > 0 && elements == nullptr))
    {
        MIREL_LOG_ERROR("A message value array of %d elements at %p is refused.", int(count),
                        static_cast<const void*>(elements));
        return result;
    }
    result.m_Type = kMessageValueArray;
    result.CopyArray(elements, count);
    return result;
}

MessageValue MessageValue::Make(int32_t type, int32_t intValue, float floatValue, MessageText text)
{
    MessageValue result;
    result.m_Type = type;
    result.m_Int = intValue;
    result.m_Float = floatValue;
    result.m_Text = std::move(text);
    return result;
}

MessageValue::MessageValue(const MessageValue& other)
    : m_Type(other.m_Type), m_Int(other.m_Int), m_Float(other.m_Float), m_Text(other.m_Text)
{
    CopyArray(other.m_Array, other.m_ArrayCount);
}

MessageValue::MessageValue(MessageValue&& other) noexcept
    : m_Type(other.m_Type),
      m_Int(other.m_Int),
      m_Float(other.m_Float),
      m_Text(std::move(other.m_Text)),
      m_ArrayCount(other.m_ArrayCount),
      m_Array(other.m_Array)
{
    other.m_ArrayCount = 0;
    other.m_Array = nullptr;
}

MessageValue& MessageValue::operator=(const MessageValue& other)
{
    if (this != &other)
    {
        MessageValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MessageValue& MessageValue::operator=(MessageValue&& other) noexcept
{
    if (this != &other)
    {
        ReleaseArray();
        m_Type = other.m_Type;
        m_Int = other.m_Int;
        m_Float = other.m_Float;
        m_Text = std::move(other.m_Text);
        m_ArrayCount = other.m_ArrayCount;
        m_Array = other.m_Array;
        other.m_ArrayCount = 0;
        other.m_Array = nullptr;
    }
    return *this;
}

MessageValue::~MessageValue()
{
    ReleaseArray();
}

void MessageValue::CopyArray(const MessageValue* elements, int32_t count)
{
    if (count <= 0 || elements == nullptr)
        return;
    m_Array = static_cast<MessageValue*>(MIREL_MALLOC(kMemNewDelete, sizeof(MessageValue) * size_t(count)));
    for (int32_t i = 0; i < count; ++i)
        new (&m_Array[i]) MessageValue(elements[i]);
    m_ArrayCount = count;
}

void MessageValue::ReleaseArray()
{
    for (int32_t i = m_ArrayCount; i-- > 0;)
        m_Array[i].~MessageValue();
    MIREL_FREE(kMemNewDelete, m_Array);
    m_Array = nullptr;
    m_ArrayCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Messages and the queue

ScriptMessage::ScriptMessage(const char* object, const char* method, MessageValue argument)
    : objectName(object), methodName(method), value(std::move(argument))
{
}

size_t ScriptMessageQueue::GetPendingCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    // Never destroyed: threads outside the engine may still post while the process exits.
    alignas(ScriptMessageQueue) static unsigned char s_Storage[sizeof(ScriptMessageQueue)];
    static ScriptMessageQueue* const s_Queue = new (s_Storage) ScriptMessageQueue();
    return *s_Queue;
}

bool QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    if (text == nullptr)
    {
        MIREL_LOG_ERROR("A message to %s.%s without a text is refused.", objectName != nullptr ? objectName : "",
                        methodName != nullptr ? methodName : "");
        return false;
    }
    // The number fields of a text message read -1.
    const ScriptMessage message(objectName, methodName,
                                MessageValue::Make(kMessageValueText, -1, -1.0f, MessageText(text)));
    return PostScriptMessages(GetScriptMessageQueue(), 1, &message);
}

bool PostScriptMessages(ScriptMessageQueue& queue, int32_t count, const ScriptMessage* messages)
{
    if (count < 0 || (count > 0 && messages == nullptr))
    {
        MIREL_LOG_ERROR("Posting %d script messages from %p is refused.", int(count),
                        static_cast<const void*>(messages));
        return false;
    }
    // The array grows at least to twice its size, so posting one at a time stays amortised.
    Mutex::AutoLock lock(queue.m_Mutex);
    queue.m_Messages.insert(queue.m_Messages.end(), messages, messages + count);
    if (count > 0)
        queue.m_HasMessages.store(true, std::memory_order_release);
    return true;
}

void SendMessage(ScriptMessageQueue& queue)
{
    if (queue.m_Delivering || !queue.m_HasMessages.load(std::memory_order_acquire))
        return;
    {
        // Only the hand-over happens under the lock: a receiving script may wait for a thread
        // that posts, and that post must not wait for the delivery.
        Mutex::AutoLock lock(queue.m_Mutex);
        queue.m_Batch.swap(queue.m_Messages);
        queue.m_HasMessages.store(false, std::memory_order_relaxed);
    }
    DeliveryScope scope(queue.m_Batch, queue.m_Delivering);
    for (const ScriptMessage& message : queue.m_Batch)
        Deliver(message);
}
