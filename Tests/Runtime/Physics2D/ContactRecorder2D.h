#pragma once

// A test-only component that records the 2D collision and trigger messages its game object
// receives, in order, into one log shared by every recorder, and may run a test's action on a
// message (to destroy or change things from inside the dispatch).
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Vector2.h"

#include <functional>
#include <string>
#include <vector>

class Collider2D;
class Rigidbody2D;

// One message as received: the receiving game object's name, the message, and for a collision the
// record's view for this receiver (the other side's body and collider, the normal and relative
// velocity turned as the script record turns them); for a trigger the other collider.
struct ReceivedContact2D
{
    std::string receiver;
    std::string message;
    const Collider2D* other = nullptr;
    const Rigidbody2D* otherBody = nullptr;
    int32_t pointCount = 0;
    Vector2f normal{0.0f, 0.0f};
    Vector2f relativeVelocity{0.0f, 0.0f};
};

class ContactRecorder2D : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(ContactRecorder2D, Component, 323)

public:
    explicit ContactRecorder2D(MemoryLabel label) : Component(label) {}

    static std::vector<ReceivedContact2D>& Log();
    // Run after a message is logged, with its entry; cleared by the fixture.
    static std::function<void(const ReceivedContact2D&)>& OnReceive();
};

// Enters the class and its message handlers into the started engine; once per process.
void RegisterContactRecorder2D();
