#pragma once

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Messages from native code outside the engine (plugins and their platform libraries) to game
// scripts: a game object's name, a method name and an argument. They may be posted from any
// thread at any time and are only queued; once a frame the player loop delivers the queue on the
// main thread to the named game objects' scripts.

// A private, zero-terminated copy of a text, under the NewDelete label. A missing text has length
// 0 and no copy. Copies are deep.
class MessageText
{
public:
    MessageText() = default;
    // Null gives the missing text; the length is taken from the zero terminator.
    explicit MessageText(const char* text);
    // length bytes of text (which may hold zero bytes); null text gives the missing text.
    MessageText(const char* text, uint32_t length);
    MessageText(const MessageText& other);
    MessageText(MessageText&& other) noexcept;
    MessageText& operator=(const MessageText& other);
    MessageText& operator=(MessageText&& other) noexcept;
    ~MessageText();

    uint32_t GetLength() const { return m_Length; }
    // The copy, or null for the missing text.
    const char* GetText() const { return m_Text; }
    // The copy, or "" for the missing text.
    const char* GetTextOrEmpty() const { return m_Text != nullptr ? m_Text : ""; }

private:
    void Assign(const char* text, uint32_t length);
    void Release();

    uint32_t m_Length = 0;
    char* m_Text = nullptr;
};

enum MessageValueType : int32_t
{
    kMessageValueNone = 0,
    kMessageValueInt = 2,
    kMessageValueFloat = 3,
    kMessageValueText = 4,
    kMessageValueArray = 5,
};

// The argument of a message: an integer, a float, a text or an array of values. Any other type
// carries nothing and arrives as null. Copies are deep.
class MessageValue
{
public:
    MessageValue() = default;
    static MessageValue Int(int32_t value);
    static MessageValue Float(float value);
    static MessageValue Text(const char* text);
    static MessageValue Text(MessageText text);
    // Copies count elements. A negative count, or null elements with a positive count, is refused
    // with an error and gives a value that carries nothing.
    static MessageValue Array(const MessageValue* elements, int32_t count);
    // The fields as given; for a type without a field of its own the fields stay as they are.
    static MessageValue Make(int32_t type, int32_t intValue, float floatValue, MessageText text);

    MessageValue(const MessageValue& other);
    MessageValue(MessageValue&& other) noexcept;
    MessageValue& operator=(const MessageValue& other);
    MessageValue& operator=(MessageValue&& other) noexcept;
    ~MessageValue();

    int32_t GetType() const { return m_Type; }
    int32_t GetInt() const { return m_Int; }
    float GetFloat() const { return m_Float; }
    const MessageText& GetText() const { return m_Text; }
    int32_t GetArrayCount() const { return m_ArrayCount; }
    const MessageValue* GetArrayElements() const { return m_Array; }

private:
    void CopyArray(const MessageValue* elements, int32_t count);
    void ReleaseArray();

    int32_t m_Type = kMessageValueNone;
    int32_t m_Int = 0;
    float m_Float = 0.0f;
    MessageText m_Text;
    int32_t m_ArrayCount = 0;
    MessageValue* m_Array = nullptr;
};

// One message: the game object's name (or slash-separated path; a leading '/' admits only root
// objects), the method's name and the argument. Copies are deep.
struct ScriptMessage
{
    ScriptMessage() = default;
    ScriptMessage(const char* objectName, const char* methodName, MessageValue value);

    MessageText objectName;
    MessageText methodName;
    MessageValue value;
};

// The process-wide queue: a lock and the messages in posting order. Posting takes the lock only
// for the append. Delivery takes the whole batch out under the lock and delivers it without the
// lock, so a receiving script may wait for a thread that posts; whatever is posted meanwhile,
// from any thread or from a receiving script itself, is delivered in the next frame.
class ScriptMessageQueue
{
public:
    ScriptMessageQueue() = default;
    ScriptMessageQueue(const ScriptMessageQueue&) = delete;
    ScriptMessageQueue& operator=(const ScriptMessageQueue&) = delete;

    // Messages waiting for the next delivery.
    size_t GetPendingCount() const;

private:
    friend bool PostScriptMessages(ScriptMessageQueue& queue, int32_t count, const ScriptMessage* messages);
    friend void SendMessage(ScriptMessageQueue& queue);

    mutable Mutex m_Mutex;
    std::vector<ScriptMessage> m_Messages;
    // Whether m_Messages holds any, written under the lock: a frame without messages looks here
    // and takes no lock. A post that races the look is delivered in the next frame, as it would be
    // anyway.
    std::atomic<bool> m_HasMessages{false};
    // The batch being delivered; main thread only. Kept between frames with its capacity, and
    // swapped with m_Messages, so that steady frames allocate nothing.
    std::vector<ScriptMessage> m_Batch;
    bool m_Delivering = false;
};

// The queue, created on first use and never destroyed. Any thread.
ScriptMessageQueue& GetScriptMessageQueue();

// Appends one message with a text argument (type 4, integer -1, float -1, a copy of the text) to
// the process-wide queue. The names may be null (no name); a null text is refused with an error.
// Any thread.
bool QueueScriptMessage(const char* objectName, const char* methodName, const char* text);

// Appends copies of count messages, in order, under the queue's lock. A negative count, or null
// messages with a positive count, is refused with an error and appends nothing. Any thread.
bool PostScriptMessages(ScriptMessageQueue& queue, int32_t count, const ScriptMessage* messages);

// Delivers every message queued before the call, in posting order, and leaves them destroyed:
// each finds its game object with the engine's name-or-path search ("SendMessage: object %s not
// found!" when none), converts its value to a managed argument (deeper than 10 levels is null)
// and hands it to the game object's script components through the installed
// IScriptMessageReceiver ("SendMessage: object %s does not have receiver for function %s!" when
// none has the method). Main thread; a call from inside a delivery returns at once.
void SendMessage(ScriptMessageQueue& queue);
