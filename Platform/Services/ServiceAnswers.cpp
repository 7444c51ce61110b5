#include "Platform/Services/ServiceAnswers.h"

#include "Platform/Services/PushStandIn.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Mirel::Services
{
namespace
{
struct Answer
{
    std::string objectName;
    std::string methodName;
    std::string text;
    // Frames still to wait; posted when it reaches 1 at a frame's start.
    int frames = 1;
};

struct Answers
{
    std::mutex mutex;
    std::vector<Answer> waiting;
    // The batch being posted; main thread only, kept with its capacity.
    std::vector<Answer> batch;
};

Answers& GetAnswers()
{
    static Answers* answers = new Answers;
    return *answers;
}
} // namespace

void AnswerNextFrame(std::string objectName, std::string methodName, std::string text)
{
    AnswerAfterFrames(1, std::move(objectName), std::move(methodName), std::move(text));
}

void AnswerAfterFrames(int frames, std::string objectName, std::string methodName, std::string text)
{
    Answers& answers = GetAnswers();
    std::lock_guard<std::mutex> lock(answers.mutex);
    answers.waiting.push_back({std::move(objectName), std::move(methodName), std::move(text), frames < 1 ? 1 : frames});
}

void AdvanceServiceFrame(ScriptMessagePoster post)
{
    // The push stand-in's deliveries of the last frame reach the application first.
    AdvancePushFrame();
    Answers& answers = GetAnswers();
    {
        std::lock_guard<std::mutex> lock(answers.mutex);
        if (answers.waiting.empty())
            return;
        // Due answers leave in the order given; later ones keep theirs.
        size_t kept = 0;
        for (size_t i = 0; i < answers.waiting.size(); ++i)
        {
            Answer& answer = answers.waiting[i];
            if (answer.frames <= 1)
                answers.batch.push_back(std::move(answer));
            else
            {
                --answer.frames;
                if (kept != i)
                    answers.waiting[kept] = std::move(answer);
                ++kept;
            }
        }
        answers.waiting.resize(kept);
    }
    // Posted outside the lock: the queue takes its own, and a stand-in may answer meanwhile.
    for (const Answer& answer : answers.batch)
        post(answer.objectName.c_str(), answer.methodName.c_str(), answer.text.c_str());
    answers.batch.clear();
}

size_t GetWaitingAnswerCount()
{
    Answers& answers = GetAnswers();
    std::lock_guard<std::mutex> lock(answers.mutex);
    return answers.waiting.size();
}

void DiscardWaitingAnswers()
{
    Answers& answers = GetAnswers();
    std::lock_guard<std::mutex> lock(answers.mutex);
    answers.waiting.clear();
}
} // namespace Mirel::Services
