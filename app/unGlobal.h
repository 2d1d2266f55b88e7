#pragma once

#include "cuItfObject.h"
#include "cuKnot.h"
#include "unCommandLine.h"
#include "unPicturesStorage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QIcon;
class QMenu;
class QToolBar;
class QWidget;
class TComEdit;
class TQtTranslations;
class TSessionFile;

// The program's global data, made before the main window and freed after it: the parsed
// command line, the settings tree read from the settings file at start-up and written back
// at shut-down, the recent-files file, the image lists, the picture cache and the date-macro
// menu, with the small services every window of the program uses.
class TGlobal : public QObject {
public:
    // The start-up work of the data module; arguments without the program's name, startFolder
    // the current folder when the program started. Becomes the one instance Global().
    TGlobal(const QStringList& arguments, const QString& startFolder);
    // Saves the recent-files file and the settings file (not one that could be neither read
    // nor kept aside at start-up); failures to write are ignored.
    ~TGlobal() override;

    // The 32 pictures (16 x 16) of every menu, toolbar, action and window icon.
    const QList<QImage>& iml1() const { return m_iml1; }
    // The icons of the cell values "+" (0) and "-" (1).
    const QList<QImage>& iml2() const { return m_iml2; }
    // The file-type icons of the select-table dialog, which fills it.
    QList<QImage>& imlWorkDir() { return m_imlWorkDir; }
    // The date-macro menu; its items are made by the first AttachMacrosMenu.
    QMenu* pmMacros() const { return m_pmMacros.get(); }
    TSessionFile* RecentFilesFile() const { return m_recentFilesFile; }

    // The settings tree: its root "Quillery" holds "Options" and "Session".
    TKnot* Settings() const { return m_settings.get(); }
    const TCommandLine& CommandLine() const { return *m_commandLine; }
    TPicturesStorage& Pictures() const { return *m_pictures; }
    // The Title argument, else the product's title in the current language.
    QString ApplicationTitle() const;

    // Gives a window with a single or sizeable border the picture of iml1 as its icon; other
    // windows, and the index -1, keep their icon.
    void SetFormIcon(QWidget* form, int imageIndex) const;
    // Replaces the placeholder by a toolbar with one button that opens the online-help page
    // of the topic (F1; hidden and disabled with the NoHelp switch) and returns the toolbar.
    // The placeholder is freed.
    QToolBar* CreateHelpButton(QWidget* placeholder, const QString& topic);
    // Makes the edit's side button pop up the date-macro menu, whose items insert their
    // caption at the edit's caret, replacing the selection.
    void AttachMacrosMenu(TComEdit* edit);
    // Follows the Language option: its language when the system knows the code, else the
    // default language (code 1 only); Qt's own texts follow it too.
    void LanguageChanged(TItfObject* sender, NativeInt code, NativeInt param1, NativeInt param2);
    // What start-up has to tell the user (a settings or recent-files file that could not be
    // read whole, kept aside or left as it is), in the current language; each is given once.
    QStringList TakeStartNotices();

private:
    struct TStartNotice {
        int Message;
        QStringList Arguments;
    };

    void LoadImageLists();
    void LoadSettings();
    bool LoadKeptTree(const QString& fileName, TKnot& root);
    void SaveSettings();
    void PopupMacros(QObject* sender);
    void InsertMacro(const QString& macro);
    void CreateMacroItems();

    QList<QImage> m_iml1;
    QList<QImage> m_iml2;
    QList<QImage> m_imlWorkDir;
    std::unique_ptr<QMenu> m_pmMacros;
    QPointer<TComEdit> m_macrosEdit; // the edit whose button popped the menu up
    TSessionFile* m_recentFilesFile; // owned through its Qt parent, this
    std::unique_ptr<TQtTranslations> m_qtTranslations;
    std::unique_ptr<TCommandLine> m_commandLine;
    TNodePtr<TKnot> m_settings;
    std::unique_ptr<TPicturesStorage> m_pictures;
    std::vector<TStartNotice> m_startNotices;
    bool m_writeSettings = true;    // false: a file that could be neither read nor kept aside
    bool m_writeRecentFiles = true;
};

// The one instance; it exists from the start of the program to its end.
TGlobal& Global();
// Whether the instance exists: windows made without the program around them (previews, the
// screenshot run, tests) do without it.
bool GlobalExists();

// The icon of the picture at index in an image list; an empty icon outside the list.
QIcon ImageListIcon(const QList<QImage>& images, int index);

// The address of the online-help page of a topic: the help folder of the build, then the
// topic and ".html" (the folder alone for an empty topic).
QString HelpPageAddress(const QString& topic);
// Opens the online-help page of the topic in the desktop's browser.
void OpenHelpPage(const QString& topic);

// The element "Session" of the settings, then its child named after the window's object
// name; both are made when missing.
TKnot* GetFormSessionKnot(const QWidget* form);
// The same for a window known by its name.
TKnot* GetFormSessionKnot(const QString& formName);
// The first action of the list, in list order, whose object name is exactly the name
// (letter case included); null for an empty name or when none is.
QAction* FindActionByName(const QList<QAction*>& actions, const QString& name);
