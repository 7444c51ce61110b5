#pragma once

#include <cstddef>
#include <string>

// How the service stand-ins answer: never inside the call, always a frame later, as the phone's
// services answer from their own threads. An answer is a message to a named game object's scripts;
// it waits here until the start of the next frame, when the player loop hands every waiting
// answer to the engine's native-to-script message queue, which delivers them later in that frame.
// Answering is any thread; advancing is the main thread's, once a frame.
namespace Mirel::Services
{
// The engine's way into its message queue: a game object's name, a method name, a text argument.
using ScriptMessagePoster = bool (*)(const char* objectName, const char* methodName, const char* text);

// Queues the message for the next frame.
void AnswerNextFrame(std::string objectName, std::string methodName, std::string text);
// Queues the message for the frame that many frames on (1 is the next frame; less counts as 1).
void AnswerAfterFrames(int frames, std::string objectName, std::string methodName, std::string text);

// At the start of a frame: posts every waiting answer, in the order given, through post. The
// answers given from here on wait for the next frame.
void AdvanceServiceFrame(ScriptMessagePoster post);

size_t GetWaitingAnswerCount();
// Drops the waiting answers unposted (at shut-down, and between tests).
void DiscardWaitingAnswers();
} // namespace Mirel::Services
