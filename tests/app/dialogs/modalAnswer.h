#pragma once

#include "testinput.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

// Answers the next modal dialog by a step, run on it once it shows; a watchdog cancels it
// when it is still open five seconds later, so that no test hangs on it.
template <typename Step>
void AnswerModal(Step step)
{
    QTimer::singleShot(0, [step] {
        ASSERT_TRUE(TestInput::WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = static_cast<QDialog*>(QApplication::activeModalWidget());
        QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
        step(*dialog);
    });
}
