#pragma once

#include <QMainWindow>

class QCloseEvent;

// The main window. Creating it loads the options from the settings and restores the window's
// remembered state; destroying it writes both back into the settings, which the global data
// module saves afterwards.
class TMainForm : public QMainWindow {
public:
    TMainForm();
    ~TMainForm() override;

    // The caption is the application title.
    void UpdateCaption();

private:
    void FormCreate();
    void FormDestroy();
    void LoadOptions();
    void SaveState();

    QWidget* pn1; // the client panel, owned through its Qt parent
};
