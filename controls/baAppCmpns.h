#pragma once

#include "baEvents.h"
#include "cuKnot.h"

#include <QObject>
#include <QString>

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
    void Remove(const QString& fileName);
    // Keeps MaxStoredCount elements from the first entry on; true when it deleted any.
    bool Trim();

private:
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
