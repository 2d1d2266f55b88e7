/*
 * Lets a test script its answers, run the code under test and then read what was asked for.
 * Requests are stored before they are answered, so a refused or cancelled one is on record too.
 * The cursor is state shared between calls: SetScreenCursor changes it, and later OpenUrl and
 * StartProgram calls store it, which shows the cursor in force at that moment.
 */
#pragma once

#include "cuUserInterface.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <vector>

// A user interface for tests: installs itself for its lifetime, records every call (with the
// screen cursor at that moment) and answers from scripted values. Nothing is ever shown.
class TFakeUserInterface : public TUserInterface {
public:
    struct TMessageBoxCall {
        QString text;
        QString caption;
        TMsgBoxFlags flags;
        bool topmost;
    };
    struct TProgramCall {
        QString program;
        QStringList arguments;
        TCursor cursor;
    };
    struct TUrlCall {
        QUrl url;
        TCursor cursor;
    };
    struct TBrowseCall {
        QString caption;
        QString root;
        // The folder passed in, before any answer replaces it.
        QString folder;
    };

    TFakeUserInterface() { SetUserInterface(this); }
    // Leaves no interface installed, not the one that was there before, so two of these should not
    // overlap.
    ~TFakeUserInterface() override { SetUserInterface(nullptr); }

    // Scripted answers.
    std::deque<TMsgBoxResult> messageBoxAnswers; // in order; idOK once they run out
    bool activeWindowStaysOnTop = false;
    bool openUrlResult = true;
    bool startProgramResult = true;
    QString chosenProgram;          // empty: the chooser is cancelled
    bool folderChosen = false;
    QString chosenFolder;

    // Recorded calls.
    std::vector<TMessageBoxCall> messageBoxes;
    // Holds each value set through SetScreenCursor, repeats included, but not the starting
    // crDefault.
    std::vector<TCursor> cursorChanges;
    std::vector<TUrlCall> openedUrls;
    std::vector<TProgramCall> startedPrograms;
    QStringList chooseProgramFiles;
    std::vector<TBrowseCall> browseCalls;
    int beeps = 0;
    TCursor cursor = crDefault;

    TMsgBoxResult MessageBox(const QString& text, const QString& caption, TMsgBoxFlags flags,
                             bool topmost) override
    {
        messageBoxes.push_back({text, caption, flags, topmost});
        if (messageBoxAnswers.empty()) return idOK;
        const TMsgBoxResult answer = messageBoxAnswers.front();
        // Each answer serves one box: with two scripted, the third box gets idOK.
        messageBoxAnswers.pop_front();
        return answer;
    }
    bool ActiveWindowStaysOnTop() override { return activeWindowStaysOnTop; }
    TCursor ScreenCursor() override { return cursor; }
    void SetScreenCursor(TCursor newCursor) override
    {
        cursor = newCursor;
        cursorChanges.push_back(newCursor);
    }
    bool OpenUrl(const QUrl& url) override
    {
        openedUrls.push_back({url, cursor});
        return openUrlResult;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        startedPrograms.push_back({program, arguments, cursor});
        return startProgramResult;
    }
    QString ChooseProgram(const QString& fileName) override
    {
        chooseProgramFiles.append(fileName);
        return chosenProgram;
    }
    bool BrowseForFolder(const QString& caption, const QString& root, QString& folder) override
    {
        browseCalls.push_back({caption, root, folder});
        // When cancelled, the caller's folder keeps its value and chosenFolder is ignored.
        if (folderChosen) folder = chosenFolder;
        return folderChosen;
    }
    void Beep() override { ++beeps; }
};
