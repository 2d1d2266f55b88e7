#pragma once

#include "baEvents.h"
#include "cuKnot.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QMenu;

// The list of recently used table files: kept in an element tree loaded from and saved to
// one file, newest first, and shown in a menu between two marker items.

// An element tree that lives in one file (the recent-files file). Loading and saving never
// raise: a missing or unreadable file leaves the tree as it was, a failed save loses the
// tree silently but never the old file, which the save replaces only when it is complete.
class TSessionFile : public QObject {
public:
    explicit TSessionFile(QObject* owner = nullptr);
    ~TSessionFile() override;

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    TKnot* Knot() const { return m_knot.get(); }

    void Load();
    void Save() { SaveAs(m_fileName); }
    // Names the root after the file's base name and writes the tree there (ANSI).
    void SaveAs(const QString& fileName);

private:
    QString m_fileName;
    TNodePtr<TKnot> m_knot;
};

// The list itself: "File" elements with the attribute "FileName", newest first, at most
// MaxStoredCount of them. File names are compared as this file system compares them,
// letter case included. Every change of the list fires OnReopenChange.
class TRecentFiles : public QObject {
public:
    explicit TRecentFiles(QObject* owner = nullptr);
    ~TRecentFiles() override;

    // The file that holds the list; not owned. Destroying it detaches it from the list.
    TSessionFile* SessionFile() const { return m_sessionFile; }
    void SetSessionFile(TSessionFile* sessionFile);
    // A dotted path from the root to the element holding the list; empty: the root.
    const QString& KnotPath() const { return m_knotPath; }
    void SetKnotPath(const QString& knotPath) { m_knotPath = knotPath; }
    // 32 by default; 0 or less keeps nothing.
    int MaxStoredCount() const { return m_maxStoredCount; }
    void SetMaxStoredCount(int count);
    const TNotifyEvent& OnReopenChange() const { return m_onReopenChange; }
    void SetOnReopenChange(const TNotifyEvent& handler) { m_onReopenChange = handler; }

    // The element holding the list (made when missing), or null without a session file.
    TKnot* GetListKnot() const;
    // The entry of a file name; null for an empty name or when there is none.
    TKnot* FileKnot(const QString& fileName) const;

    // Makes the file the newest entry (moving it when listed); null when nothing is kept.
    TKnot* Add(const QString& fileName);
    // Drops every entry of the file.
    void Remove(const QString& fileName);
    // Keeps MaxStoredCount elements from the first entry on; true when it deleted any.
    bool Trim();

private:
    // A hand-edited list file may name one file twice; every such entry goes.
    bool FreeFileKnots(const QString& fileName);
    void ReopenChange();

    TSessionFile* m_sessionFile = nullptr;
    QMetaObject::Connection m_sessionFileGone;
    QString m_knotPath;
    int m_maxStoredCount = 32;
    TNotifyEvent m_onReopenChange;
};

// (filler, full file name) of the chosen reopen item.
using TRFMenuItemClickEvent = TDelegate<QObject*, const QString&>;
// (filler, full file name, new item) before the item is inserted.
using TRFItemCreatedEvent = TDelegate<QObject*, const QString&, QAction*>;

// Fills a menu with the recent files between two marker items and reports the choice of
// one of them 55 ms later, from the event loop, so that the handler may refill the menu.
class TReopenFilesMenuFiller : public QObject {
public:
    explicit TReopenFilesMenuFiller(QObject* owner = nullptr);

    const TRFMenuItemClickEvent& OnMenuItemClick() const { return m_onMenuItemClick; }
    void SetOnMenuItemClick(const TRFMenuItemClickEvent& handler) { m_onMenuItemClick = handler; }

    // Replaces the items strictly between the markers (a missing first marker means the top
    // of the menu, a missing last one its end) by at most maxCount entries of the list, in
    // its order, captioned by the file name (without folder unless showPath, without
    // extension unless showExtension) with the full name as status tip. The menu is enabled
    // exactly when it has items. Without a list the items are only removed.
    void Fill(TRecentFiles* recentFiles, QMenu* parentItem, QAction* firstMarker,
              QAction* lastMarker, bool showPath, bool showExtension, int maxCount,
              const TRFItemCreatedEvent& onItemCreated = TRFItemCreatedEvent());
    void ClearItems(QMenu* parentItem, QAction* firstMarker, QAction* lastMarker);

private:
    void ItemClick(const QAction* item);
    void ClickTimer(QObject* timer);

    TRFMenuItemClickEvent m_onMenuItemClick;
};

// The caption of a reopen item for a full file name.
QString ReopenCaption(const QString& fileName, bool showPath, bool showExtension);

// ---- File dialogs with filter lists ----

// One file type the open and save dialogs offer.
class TFileFilter {
public:
    // The extension without dot.
    const QString& FileExt() const { return m_fileExt; }
    void SetFileExt(const QString& fileExt) { m_fileExt = fileExt; }
    // The display text; empty shows the extension in capitals.
    const QString& Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    bool UseForOpen() const { return m_useForOpen; }
    void SetUseForOpen(bool use) { m_useForOpen = use; }
    bool UseForSave() const { return m_useForSave; }
    void SetUseForSave(bool use) { m_useForSave = use; }

private:
    QString m_fileExt = QStringLiteral("txt");
    QString m_text;
    bool m_useForOpen = true;
    bool m_useForSave = true;
};

// The file types of a dialog, in the order they were added. Copying copies the items.
class TFileFilters {
public:
    TFileFilters() = default;
    TFileFilters(const TFileFilters& other) { *this = other; }
    TFileFilters& operator=(const TFileFilters& other);

    // Appends a type with the defaults (extension "txt", both uses).
    TFileFilter* Add();
    int Count() const { return int(m_items.size()); }
    TFileFilter* Item(int index) const { return m_items.at(std::size_t(index)).get(); }
    void Clear() { m_items.clear(); }

    // The dialog's filter entries "Text (*.a, *.b)|*.a;*.b" joined by '|', of the types used
    // for opening (forOpen) or for saving, each type in its own entry or, with merge, those of
    // one text (letter case aside) in one entry; the entry of all files first or last when
    // asked. extensions, when given, receives each entry's first extension (an empty line
    // for the entry of all files).
    void BuildFilter(bool forOpen, bool merge, bool allFirst, bool allLast, QStringList* extensions,
                     QString& filter) const;

private:
    std::vector<std::unique_ptr<TFileFilter>> m_items;
};

// The entry of all files in the dialogs' filters.
extern const QString kAllFilesFilter;

enum TOpenSaveOption : unsigned {
    osoOpenNoAllFiles = 0x01,     // the open dialogs offer no entry of all files
    osoSaveNoAllFiles = 0x02,     // the save dialog offers none
    osoNoMergeOpenFilters = 0x04, // the open dialogs keep types of one text apart
    osoDefaultFilterAll = 0x08,   // the open dialogs offer all files first (preselected)
};
Q_DECLARE_FLAGS(TOpenSaveOptions, TOpenSaveOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenSaveOptions)

// The open and save dialogs over one list of file types. The dialogs run through the dialog
// services; each Execute answers true when the user confirmed.
class TOpenSaveDialog : public QObject {
public:
    explicit TOpenSaveDialog(QObject* owner = nullptr);
    ~TOpenSaveDialog() override;

    // Empty: the dialog's own title.
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    TOpenSaveOptions Options() const { return m_options; }
    void SetOptions(TOpenSaveOptions options) { m_options = options; }
    TFileFilters& FileFilters() { return m_fileFilters; }
    const TFileFilters& FileFilters() const { return m_fileFilters; }
    void SetFileFilters(const TFileFilters& filters) { m_fileFilters = filters; }
    // The choice of the last single-file dialog, and the proposal of the next one.
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    // The choice of the last dialog for several files.
    const QStringList& Files() const { return m_files; }

    // One existing file into FileName.
    bool ExecuteOpen();
    // One or more existing files into Files.
    bool ExecuteOpenMulti();
    // A name to save under into FileName; an existing file is confirmed first. Raises,
    // showing nothing, when no type is offered for saving and the entry of all files is off.
    bool ExecuteSave();

private:
    QString OpenFilter() const;

    QString m_title;
    TOpenSaveOptions m_options;
    TFileFilters m_fileFilters;
    QString m_fileName;
    QStringList m_files;
};
