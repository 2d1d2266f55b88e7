#pragma once

#include "cuItfObject.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QMenu;
class QSessionManager;
class QMenuBar;
class QToolBar;
class TOpenSaveDialog;
class TRecentFiles;
class TReopenFilesMenuFiller;
class TGrid;
class TMainActions;
class TTable;

// The main window. It holds at most one open table, which it owns: every way a table enters
// (open, recent files, a drop, the start-up table, a new table) or leaves (close, exit) goes
// through CloseTable, so that a modified table is offered for saving first.
//
// Creating the window loads the options from the settings and restores its remembered state;
// destroying it writes both back into the settings, which the global data module saves
// afterwards.
class TMainForm : public QMainWindow {
public:
    TMainForm();
    ~TMainForm() override;

    // The open table; null when none is.
    TTable* Table() const { return m_table.get(); }

    // Closes the open table (CloseTable), asks for the password of a protected file and opens
    // the file; true when the file was opened. Failures are shown; nothing raises.
    bool OpenTable(const QString& fileName);
    // Offers to save a modified table and closes it: true when no table is open afterwards.
    // An error of the save passes on, the table staying open.
    bool CloseTable();
    // The session ends from outside (a signal): the window closes as the user's close does,
    // writing the settings and the recent files, but asks nothing and does not save a
    // modified table. Work under way ends first: a loop under the busy cursor is waited
    // for, a modal or popup window is cancelled.
    void EndSession();
    // Frees the open table, remembering its file, and shows the given one (or none).
    void SetTable(std::unique_ptr<TTable> table);
    // The table of the command line, else the one the start mode asks for.
    void OpenStartupTable();

    // The title, after the open table's name (and its read-only mark) when one is open.
    void UpdateCaption();
    // The enabled state of the table's commands.
    void RefreshActions();

    // The pause before a wrong password is reported, so that guessing stays slow; tests set
    // one that does not sleep.
    using TWait = std::function<void(int milliseconds)>;
    void SetWait(TWait wait) { m_wait = std::move(wait); }

    // The commands, in the order of the options dialog's tools.
    const QList<QAction*>& Actions() const { return al1; }
    TMainActions& MainActions() const { return *m_actions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // None: Qt's menu of the bars would hide the toolbar behind View › Tool Bar's back.
    QMenu* createPopupMenu() override;

private:
    void CreateComponents();
    void ConnectCommands();
    void CreateMenus();
    void CreateHelpMenu(QMenuBar* menuBar);
    void CreatePopupMenus();
    void ApplyCommandLine();
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    void OptionsChanged();
    // Runs a record-status change of the open table, with its current record when asked.
    void ChangeStatus(int kind, bool withCurrent);
    void ShowAbout();
    void OpenOptions();
    void FormCreate();
    void FormDestroy();
    void LoadState();
    void SaveState();
    void Localize();
    void LocalizationChanged(TItfObject* sender, NativeInt code, NativeInt param1, NativeInt param2);
    void UndoRedoChanged(TItfObject* sender, NativeInt code, NativeInt param1, NativeInt param2);

    // The save question for a modified table: true when the table may go (saved, or the
    // user said No); false when it stays (cancelled, or the save failed).
    bool OfferToSave();
    // The desktop's session manager asks before a logout: the save question when a table is
    // modified and the manager lets us ask; a cancel cancels the logout.
    void CommitSessionData(QSessionManager& manager);

    // dataFile: the file whose password is checked (TTable::SettleFiles).
    bool AskPassword(const QString& fileName, const QString& dataFile, QString& password);
    void ShowReadOnlyNotice() const;
    void SaveTable();
    void SaveTableAs();
    void OpenDroppedFile();
    void SelectTable(const QString& currentFileName);
    TGrid* Grid() const;
    // The section layout of the checked view action (a TSectionLayout).
    int CheckedSectionLayout() const;

    void f_NewExecute();
    void f_OpenExecute();
    void f_WorkDirExecute();
    void f_SaveExecute();
    void f_SaveAsExecute();
    void f_CloseExecute();
    void f_ExitExecute();
    void t_ImportExecute();
    void v_ToolBarExecute();
    void v_SectionsExecute();
    void RecentFilesReopenChange(QObject* sender);
    void ReopenFilesMenuFillerMenuItemClick(QObject* sender, const QString& fileName);

    // Owned through their Qt parent, this window.
    QWidget* pn1;
    QToolBar* tbr1;
    QMenu* miFile;
    QMenu* miEdit;
    QMenu* miAll;
    QMenu* miFound;
    QMenu* miChoiced;
    QMenu* miService;
    QMenu* miView;
    QMenu* miHelp;
    QAction* miCheckUpdates;
    QAction* miHomePage;
    QAction* miProgramForum;
    QAction* miSendMessage;
    QAction* miRecentFirst;
    QAction* miRecentLast;
    QMenu* pm1;
    QMenu* pm2;
    QMenu* pm3;
    TMainActions* m_actions;
    QList<QAction*> al1;
    QAction* f_New;
    QAction* f_Open;
    QAction* f_WorkDir;
    QAction* f_Save;
    QAction* f_SaveAs;
    QAction* f_Close;
    QAction* f_Exit;
    QAction* t_Import;
    QAction* v_ToolBar;
    QAction* v_NoSections;
    QAction* v_SectionBottom;
    QAction* v_SectionRight;
    TOpenSaveDialog* osd1;
    TRecentFiles* RecentFiles;
    TReopenFilesMenuFiller* ReopenFilesMenuFiller;

    std::unique_ptr<TTable> m_table;
    QString m_droppedFile; // the file of the last drop, opened once the drop has returned
    TWait m_wait;
    int m_handledKey = 0; // a key the window took before the shortcuts, whose press follows
};
