#pragma once

#include "unSaveQuestionFrm.h"

#include <QStringList>
#include <deque>
#include <functional>

// The save question for tests: installs itself for its lifetime, records every question and
// answers from a script (Cancel once it runs out). onAsk, when set, runs before the answer
// (it may look at the window's state while the question is up).
class TFakeSaveQuestion : public TSaveQuestion {
public:
    TFakeSaveQuestion() { SetSaveQuestion(this); }
    ~TFakeSaveQuestion() override { SetSaveQuestion(nullptr); }

    std::deque<TMsgBoxResult> answers;
    std::function<void()> onAsk;
    QStringList questions;

    TMsgBoxResult Ask(const QString& question) override
    {
        questions.append(question);
        if (onAsk) onAsk();
        if (answers.empty()) return idCancel;
        const TMsgBoxResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
