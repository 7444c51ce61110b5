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
    Answers& answers = GetAnswers();
    std::lock_guard<std::mutex> lock(answers.mutex);
    answers.waiting.push_back({std::move(objectName), std::move(methodName), std::move(text)});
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
        answers.batch.swap(answers.waiting);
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
