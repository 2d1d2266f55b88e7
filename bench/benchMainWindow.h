#pragma once

// The main window of a benchmark, offscreen, with the services a program run installs.

#include "cuLocalization.h"
#include "cuUserInterface.h"
#include "unGlobal.h"
#include "unMainFrm.h"
#include "unOptions.h"
#include "unSaveQuestionFrm.h"
#include "unTableHost.h"

#include <QApplication>
#include <QTemporaryDir>

// Runs the commands through without a word: questions are confirmed.
class TBenchUserInterface : public TUserInterface {
public:
    TMsgBoxResult MessageBox(const QString&, const QString&, TMsgBoxFlags flags, bool) override
    {
        return (flags & mbButtonsMask) == mbYesNo ? idYes : idOK;
    }
    bool ActiveWindowStaysOnTop() override { return false; }
    TCursor ScreenCursor() override { return crDefault; }
    void SetScreenCursor(TCursor) override {}
    bool OpenUrl(const QUrl&) override { return false; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
    QString ChooseProgram(const QString&) override { return {}; }
    bool BrowseForFolder(const QString&, const QString&, QString&) override { return false; }
    void Beep() override {}
};

// The offer to save a changed table, always answered alike (Yes, No or Cancel).
class TBenchSaveQuestion : public TSaveQuestion {
public:
    explicit TBenchSaveQuestion(TMsgBoxResult answer) : m_answer(answer) { SetSaveQuestion(this); }
    ~TBenchSaveQuestion() override { SetSaveQuestion(nullptr); }
    TBenchSaveQuestion(const TBenchSaveQuestion&) = delete;
    TBenchSaveQuestion& operator=(const TBenchSaveQuestion&) = delete;

    TMsgBoxResult Ask(const QString&) override { return m_answer; }

private:
    TMsgBoxResult m_answer;
};

// The main window shown at 1000 x 700 over the settings of a folder of its own, starting with
// no table and with the "Chosen" list in use, in English; the offer to save a changed table
// gets the answer given.
class TBenchMainWindow {
public:
    explicit TBenchMainWindow(TMsgBoxResult saveAnswer) : m_saveQuestion(saveAnswer)
    {
        Localization().SetLanguage(1033);
        SetUserInterface(&m_ui);
        SetTableHost(&m_host);
        m_global = std::make_unique<TGlobal>(
            QStringList{QStringLiteral("Options=") + m_dir.filePath(QStringLiteral("bench.settings"))}, m_dir.path());
        m_form = std::make_unique<TMainForm>();
        Options().Main().StartMode().SetValue(2);
        Options().Main().UseChoice().SetValue(true);
        m_form->resize(1000, 700);
        m_form->show();
        QApplication::processEvents();
    }
    ~TBenchMainWindow()
    {
        m_form.reset();
        m_global.reset();
        SetTableHost(nullptr);
        SetUserInterface(nullptr);
    }
    TBenchMainWindow(const TBenchMainWindow&) = delete;
    TBenchMainWindow& operator=(const TBenchMainWindow&) = delete;

    TMainForm& Form() const { return *m_form; }
    // A folder that goes with the window.
    const QTemporaryDir& Folder() const { return m_dir; }

private:
    QTemporaryDir m_dir;
    TBenchUserInterface m_ui;
    TBenchSaveQuestion m_saveQuestion;
    TProgramTableHost m_host;
    std::unique_ptr<TGlobal> m_global;
    std::unique_ptr<TMainForm> m_form;
};
