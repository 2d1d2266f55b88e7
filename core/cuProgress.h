#pragma once

#include <QString>

#include <memory>

// One progress window on the screen. Destroying it repaints it a last time, closes it and
// gives back what showing it took: the other windows are enabled again, and the window and
// the keyboard focus that were active get them back when they still exist.
class TProgressWindow {
public:
    virtual ~TProgressWindow() = default;
    virtual void SetText(const QString& text) = 0;
    // Shows the bar (hidden until the first call) at position of maximum.
    virtual void SetBar(int position, int maximum) = 0;
    // Repaints what changed and lets the platform handle its pending messages, so that the
    // program stays responsive while the loop runs.
    virtual void ProcessMessages() = 0;
};

// Makes the progress windows. The program installs the Qt one at start-up; without one,
// progress runs without a window.
class TProgressWindowFactory {
public:
    virtual ~TProgressWindowFactory() = default;
    // Shows a window with the title over the active window and disables the other windows
    // of the program while it is up.
    virtual std::unique_ptr<TProgressWindow> ShowProgressWindow(const QString& title) = 0;
};

// Installs the factory (not owned; it must outlive its use); null for none.
void SetProgressWindowFactory(TProgressWindowFactory* factory);

// The progress of one long loop at a time. Start and Finish bracket the loop (Finish in every
// case, also when the loop raises) and keep the busy cursor up; the loop reports its steps
// while the user wants progress shown. A window appears only when the loop is still within
// its first 30 % at least 200 ms after the start, looked at on every fourth step, so short
// loops never flash one; once up, it follows the steps at most about 30 times a second.
class TProgress {
public:
    // The caption titles the window; empty means the program's title. Raises when a
    // progress already runs.
    static void Start(const QString& caption);
    // Step index (from 0) of count is being done; the window shows the percentage.
    static void Step(int index, int count);
    // The same, showing the text instead (the percentage when it is empty).
    static void StepWithText(const QString& text, int index, int count);
    // Ends the progress that runs, if any.
    static void Finish();
};

// One run of the progress around a loop: started and shown at 0 of count when made,
// finished however the loop ends.
class TProgressScope {
public:
    explicit TProgressScope(int count, const QString& caption = QString());
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
};
