#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidgetItem;
class TTreeViewEx;

namespace Ui {
class WorkDirForm;
}

// Opens a table file; true when it was opened (false after a refused password or a failed
// open, which keeps the dialog open).
using TOpenTableCallback = std::function<bool(const QString& fileName)>;

// One table of the working folders: its file name as the folder holds it, without the
// folder, and the index of its working folder.
struct TWorkDirTable {
    QString FileName;
    int Folder = 0;
};

// The ".csv" files of the folders in any letter case, sorted by name without regard to case
// (names of different folders mix; a name in two folders comes once for each). A folder that
// does not exist gives none.
std::vector<TWorkDirTable> ListWorkDirTables(const QStringList& folders);

// The icon the desktop gives files with the extension (by its MIME type); null when it has
// none.
QIcon GetFileTypeSmallIcon(const QString& extension);
// Adds the icon, centred on a transparent picture of the list's size (16 x 16), to the image
// list; its index, or -1 for a null icon.
int AddIconToImageList(const QIcon& icon, QList<QImage>& images);

// The select-table dialog: the tables of all working folders in one sorted list with
// type-ahead; opens the chosen one through the caller's callback, opens a table or its ".gg"
// in the desktop's text editor or spreadsheet program, or its folder.
class TWorkDirForm : public QDialog {
public:
    enum TNodeFileKind { nfkTable = 0, nfkSettings = 1 };

    explicit TWorkDirForm(QWidget* parent = nullptr);
    ~TWorkDirForm() override;

    void Setup(const QString& currentFileName, TOpenTableCallback openTable);
    void FillTables();
    // The table file of the node (kind 0) or its ".gg" (kind 1).
    QString NodeFileName(const QTreeWidgetItem* node, TNodeFileKind kind) const;

    QLineEdit* ed1() const;
    TTreeViewEx* tv1() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;
    QPushButton* btPaths() const;
    QMenu* pm1() const { return m_pm1; }
    QAction* a_Choice() const { return m_aChoice; }
    QAction* a_Excel() const { return m_aExcel; }
    QAction* a_NotepadCSV() const { return m_aNotepadCSV; }
    QAction* a_NotepadGG() const { return m_aNotepadGG; }
    QAction* a_Dir() const { return m_aDir; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateActions();
    void ed1Change();
    bool ed1KeyDown(int key);
    void tv1Change();
    void tv1ChangeEvent(QObject* sender, QTreeWidgetItem* node);
    void tv1DblClickEvent(QObject* sender);
    void tv1InfoTip(QObject* sender, QTreeWidgetItem* node, QString& text);
    void bt1Click();
    void a_ExcelExecute();
    void a_NotepadExecute(TNodeFileKind kind);
    void a_DirExecute();
    void btPathsClick();
    QAction* AddAction(int message);
    const TWorkDirTable* NodeTable(const QTreeWidgetItem* node) const;

    std::unique_ptr<Ui::WorkDirForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    QMenu* m_pm1 = nullptr;     // owned through its Qt parent, the form
    QAction* m_aChoice = nullptr;
    QAction* m_aExcel = nullptr;
    QAction* m_aNotepadCSV = nullptr;
    QAction* m_aNotepadGG = nullptr;
    QAction* m_aDir = nullptr;
    QString m_currentFileName;
    TOpenTableCallback m_openTable;
    QStringList m_folders; // the working folders the list was filled from
    std::vector<TWorkDirTable> m_tables; // the nodes' data point into it
    bool m_updating = false;
};

// Shows the select-table dialog over the owner; openTable opens the chosen table.
void ExecuteSelectTable(QWidget* owner, const QString& currentFileName, TOpenTableCallback openTable);
