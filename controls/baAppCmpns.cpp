/*
 * Keeps a list of recently used files in a session file's knot tree, shows it as menu items, and
 * builds the filters for file dialogs. Changes to the list go through TRecentFiles, which removes
 * duplicates, trims to the maximum and then fires its change event; the menu filler reads the same
 * knots whenever Fill is called. A click on an item travels through a short timer to the handler
 * with the file name. Separately, the open and save dialogs turn their file types into a filter
 * string and store the chosen names only on success.
 */
#include "baAppCmpns.h"

#include "baDialogServices.h"
#include "baException.h"
#include "baExceptionGuard.h"
#include "baTimers.h"
#include "cuUtils.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kFileKnot = QStringLiteral("File");
const QString kFileNameParam = QStringLiteral("FileName");
constexpr int kClickDelay = 55;

// The timer of one reopen click; it carries the chosen file name.
class TClickTimer : public TTimer {
public:
    // The owner deletes the timer if it is destroyed before the click is delivered.
    TClickTimer(QObject* owner, QString fileName) : TTimer(owner), m_fileName(std::move(fileName)) {}
    const QString& FileName() const { return m_fileName; }

private:
    QString m_fileName;
};

void EnableByItems(QMenu* menu)
{
    menu->menuAction()->setEnabled(!menu->actions().isEmpty());
}

} // namespace

// ---- TSessionFile ----

TSessionFile::TSessionFile(QObject* owner) : QObject(owner), m_knot(MakeNode<TKnot>())
{
    m_knot->SetInheritedOptions(koUniqueParams | koSkipEmpty | koBareValues | koQuoteDoubling);
}

TSessionFile::~TSessionFile() = default;

void TSessionFile::Load()
{
    try {
        m_knot->LoadFromFile(m_fileName);
    } catch (const std::exception&) {
        // A missing or unreadable file leaves what the tree held.
    }
}

void TSessionFile::SaveAs(const QString& fileName)
{
    try {
        // Renames the root in memory too. m_fileName is not changed, so a later Load still reads
        // the file set there.
        m_knot->SetName(ExtractFileNameNoExt(fileName));
        m_knot->SaveToFile(fileName);
    } catch (const std::exception&) {
        // The list is not worth a message; the old file stays whole.
    }
}

// ---- TRecentFiles ----

TRecentFiles::TRecentFiles(QObject* owner) : QObject(owner) {}

// Detaches the session file without firing OnReopenChange: its handler belongs to the
// owner, which is being destroyed.
TRecentFiles::~TRecentFiles() = default;

void TRecentFiles::SetSessionFile(TSessionFile* sessionFile)
{
    if (m_sessionFile == sessionFile) return;
    // Drops the watch on the previous file first; otherwise its destruction would later detach the
    // new one.
    disconnect(m_sessionFileGone);
    m_sessionFile = sessionFile;
    if (sessionFile)
        m_sessionFileGone = connect(sessionFile, &QObject::destroyed, this,
                                    Guarded([this] { SetSessionFile(nullptr); }));
    ReopenChange();
}

void TRecentFiles::SetMaxStoredCount(int count)
{
    if (m_maxStoredCount == count) return;
    m_maxStoredCount = count;
    // Raising the maximum drops nothing and so fires no event.
    if (Trim()) ReopenChange();
}

TKnot* TRecentFiles::GetListKnot() const
{
    // Callers treat null as "no list". With a session file, an empty path makes the root itself
    // the list.
    if (!m_sessionFile) return nullptr;
    TKnot* root = m_sessionFile->Knot();
    TKnot* list = m_knotPath.isEmpty() ? root : root->GetKnotByPath(m_knotPath, true);
    // Written even while it holds no entry.
    list->IncludeKeepChildren();
    return list;
}

TKnot* TRecentFiles::FileKnot(const QString& fileName) const
{
    // An empty name matches no entry, so removing it does nothing.
    if (fileName.isEmpty()) return nullptr;
    const TKnot* list = GetListKnot();
    if (!list) return nullptr;
    for (TKnot* knot = list->FindKnot(kFileKnot); knot; knot = knot->FindNextKnot(kFileKnot))
        if (SameFileNames(knot->ReadString(kFileNameParam, QString()), fileName)) return knot;
    return nullptr;
}

TKnot* TRecentFiles::Add(const QString& fileName)
{
    TKnot* list = GetListKnot();
    // A maximum of zero must stop here, since Trim would free the new knot before it is returned.
    if (!list || m_maxStoredCount <= 0) return nullptr;
    // Removing the old entry first makes a reopened file move to the front instead of appearing
    // twice: with B in A, B, C the list becomes B, A, C. Knot pointers obtained earlier for this
    // file are no longer valid.
    FreeFileKnots(fileName);
    TKnot* knot = list->AddKnot(kFileKnot);
    knot->WriteString(kFileNameParam, fileName);
    // A knot that is already first must not be inserted before itself.
    if (knot != list->FirstKnot()) knot->InsertInto(list, list->FirstKnot());
    Trim();
    ReopenChange();
    return knot;
}

void TRecentFiles::Remove(const QString& fileName)
{
    if (FreeFileKnots(fileName)) ReopenChange();
}

bool TRecentFiles::FreeFileKnots(const QString& fileName)
{
    bool freed = false;
    // Searches from the start each time, because a freed knot cannot lead to the next one. This
    // also removes duplicates that were loaded from the file.
    while (TKnot* knot = FileKnot(fileName)) {
        knot->Free();
        freed = true;
    }
    return freed;
}

bool TRecentFiles::Trim()
{
    const TKnot* list = GetListKnot();
    if (!list) return false;
    // Other elements standing among the entries count toward the maximum.
    TKnot* first = list->FindKnot(kFileKnot);
    // Ends on the first knot beyond the maximum: with 3 and the entries A to E it stops at D. The
    // loop below then frees E, and D goes last because it is the anchor for finding the others.
    for (int i = 0; i < m_maxStoredCount && first; ++i) first = first->NextKnot();
    if (!first) return false;
    while (TKnot* next = first->NextKnot()) next->Free();
    first->Free();
    return true;
}

void TRecentFiles::ReopenChange()
{
    if (m_onReopenChange) m_onReopenChange(this);
}

// ---- TReopenFilesMenuFiller ----

QString ReopenCaption(const QString& fileName, bool showPath, bool showExtension)
{
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and the folder is empty. For
    // "/home/notes.txt" it starts at 6, giving "/home/" and "notes.txt".
    const qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
    const QString folder = showPath ? fileName.left(nameStart) : QString();
    const QString name = showExtension ? fileName.mid(nameStart) : ExtractFileNameNoExt(fileName);
    return folder + name;
}

TReopenFilesMenuFiller::TReopenFilesMenuFiller(QObject* owner) : QObject(owner) {}

void TReopenFilesMenuFiller::ClearItems(QMenu* parentItem, QAction* firstMarker, QAction* lastMarker)
{
    const QList<QAction*> items = parentItem->actions();
    const qsizetype end = lastMarker ? items.indexOf(lastMarker) : items.size();
    const qsizetype start = firstMarker ? items.indexOf(firstMarker) : -1;
    // Deletes every action strictly between the markers, whoever created it; a null marker extends
    // the range to that end of the menu. For Open, first, a, b, last the indexes 3 and 2 go.
    // Deleting an action also takes it out of the menu.
    for (qsizetype i = end - 1; i > start; --i) delete items[i];
    EnableByItems(parentItem);
}

void TReopenFilesMenuFiller::Fill(TRecentFiles* recentFiles, QMenu* parentItem,
                                  QAction* firstMarker, QAction* lastMarker, bool showPath,
                                  bool showExtension, int maxCount,
                                  const TRFItemCreatedEvent& onItemCreated)
{
    ClearItems(parentItem, firstMarker, lastMarker);
    // Without a list the range stays cleared.
    const TKnot* list = recentFiles ? recentFiles->GetListKnot() : nullptr;
    if (list) {
        qsizetype position = firstMarker ? parentItem->actions().indexOf(firstMarker) + 1 : 0;
        int count = 0;
        for (const TKnot* knot = list->FindKnot(kFileKnot); knot && count < maxCount;
             knot = knot->FindNextKnot(kFileKnot), ++count) {
            const QString fileName = knot->ReadString(kFileNameParam, QString());
            auto* item = new QAction(ReopenCaption(fileName, showPath, showExtension), parentItem);
            // ItemClick takes the full name from the status tip, so a creation handler that
            // changes the tip changes which file is reopened.
            item->setStatusTip(fileName);
            connect(item, &QAction::triggered, this, Guarded([this, item] { ItemClick(item); }));
            // Called before the item is in the menu, so the handler can adjust it but not find it
            // there.
            if (onItemCreated) onItemCreated(this, fileName, item);
            // Past the end value() gives null, and insertAction then appends.
            parentItem->insertAction(parentItem->actions().value(position), item);
            ++position;
        }
    }
    EnableByItems(parentItem);
}

void TReopenFilesMenuFiller::ItemClick(const QAction* item)
{
    // The timer keeps its own copy of the name, so the click still works if the menu is refilled,
    // and the item deleted, before it fires.
    auto* timer = new TClickTimer(this, item->statusTip());
    timer->SetInterval(kClickDelay);
    timer->SetOnTimer(TNotifyEvent::Make<&TReopenFilesMenuFiller::ClickTimer>(this));
}

void TReopenFilesMenuFiller::ClickTimer(QObject* timer)
{
    // Copied before the timer that holds it is deleted. Deleting it makes the click fire once; the
    // handler comes last, with nothing left to clean up.
    const QString fileName = static_cast<TClickTimer*>(timer)->FileName();
    delete timer;
    if (m_onMenuItemClick) m_onMenuItemClick(this, fileName);
}

// ---- TFileFilters ----

const QString kAllFilesFilter = QStringLiteral("All Files (*.*)|*.*");

namespace {

// The types of one filter entry: the text they share and their extensions.
struct TFilterGroup {
    QString key;
    QStringList extensions;
};

// The pointer is into the vector, so it is valid only until another group is added.
TFilterGroup* FindGroup(std::vector<TFilterGroup>& groups, const QString& key)
{
    for (TFilterGroup& group : groups)
        if (group.key.compare(key, Qt::CaseInsensitive) == 0) return &group;
    return nullptr;
}

QString FilterEntry(const TFilterGroup& group)
{
    // The key "Images" with png and jpg gives "Images (*.png, *.jpg)|*.png;*.jpg".
    QStringList patterns;
    for (const QString& extension : group.extensions) patterns.append(QStringLiteral("*.") + extension);
    return QStringLiteral("%1 (%2)|%3").arg(group.key, patterns.join(QStringLiteral(", ")), patterns.join(u';'));
}

} // namespace

TFileFilters& TFileFilters::operator=(const TFileFilters& other)
{
    // Without this check a self-assignment would clear the items before copying them.
    if (this == &other) return *this;
    m_items.clear();
    for (const auto& item : other.m_items) m_items.push_back(std::make_unique<TFileFilter>(*item));
    return *this;
}

TFileFilter* TFileFilters::Add()
{
    // Each item is allocated separately, so the returned pointer survives later additions;
    // assigning to the whole collection ends it.
    m_items.push_back(std::make_unique<TFileFilter>());
    return m_items.back().get();
}

void TFileFilters::BuildFilter(bool forOpen, bool merge, bool allFirst, bool allLast,
                               QStringList* extensions, QString& filter) const
{
    std::vector<TFilterGroup> groups;
    for (const auto& item : m_items) {
        if (!(forOpen ? item->UseForOpen() : item->UseForSave())) continue;
        // A type without a text is grouped under its extension in capitals, "txt" as "TXT".
        const QString key = item->Text().isEmpty() ? item->FileExt().toUpper() : item->Text();
        // Merging ignores case and keeps the first type's spelling and position. Without merging
        // each type gets its own entry, even with an equal text.
        TFilterGroup* group = merge ? FindGroup(groups, key) : nullptr;
        if (!group) group = &groups.emplace_back(TFilterGroup{key, {}});
        group->extensions.append(item->FileExt().toLower());
    }
    QStringList entries;
    QStringList firstExtensions;
    if (allFirst) {
        entries.append(kAllFilesFilter);
        // An empty extension keeps this list in step with the entries, so that one index serves
        // both.
        firstExtensions.append(QString());
    }
    for (const TFilterGroup& group : groups) {
        entries.append(FilterEntry(group));
        firstExtensions.append(group.extensions.first());
    }
    if (allLast) {
        entries.append(kAllFilesFilter);
        firstExtensions.append(QString());
    }
    filter = entries.join(u'|');
    if (extensions) *extensions = firstExtensions;
}

// ---- TOpenSaveDialog ----

TOpenSaveDialog::TOpenSaveDialog(QObject* owner) : QObject(owner) {}

TOpenSaveDialog::~TOpenSaveDialog() = default;

QString TOpenSaveDialog::OpenFilter() const
{
    const bool allFiles = !(m_options & osoOpenNoAllFiles);
    const bool allFirst = m_options & osoDefaultFilterAll;
    QString filter;
    // The all-files entry comes first with osoDefaultFilterAll and last otherwise;
    // osoOpenNoAllFiles drops it in both cases.
    m_fileFilters.BuildFilter(true, !(m_options & osoNoMergeOpenFilters), allFiles && allFirst,
                              allFiles && !allFirst, nullptr, filter);
    return filter;
}

bool TOpenSaveDialog::ExecuteOpen()
{
    const TFileDialogRequest request{fdkOpen, m_title, OpenFilter(), 1, m_fileName};
    TFileDialogResult result;
    if (!DialogServices().ExecuteFileDialog(request, result) || result.Files.isEmpty()) return false;
    m_fileName = result.Files.first();
    return true;
}

bool TOpenSaveDialog::ExecuteOpenMulti()
{
    const TFileDialogRequest request{fdkOpenMulti, m_title, OpenFilter()};
    TFileDialogResult result;
    if (!DialogServices().ExecuteFileDialog(request, result) || result.Files.isEmpty()) return false;
    // Only the list is stored; m_fileName keeps its value.
    m_files = result.Files;
    return true;
}

bool TOpenSaveDialog::ExecuteSave()
{
    QStringList extensions;
    TFileDialogRequest request{fdkSave, m_title};
    // All files goes last so that a real type, if there is one, supplies the default extension.
    // With no type for saving but all files allowed, the only extension is empty and the dialog
    // still opens.
    m_fileFilters.BuildFilter(false, false, false, !(m_options & osoSaveNoAllFiles), &extensions, request.Filter);
    // Without an entry the dialog would have no default extension and nothing to offer.
    if (extensions.isEmpty()) throw Exception(QStringLiteral("The save dialog has no file type to offer."));
    request.DefaultExt = extensions.first();
    request.FileName = m_fileName;
    TFileDialogResult result;
    if (!DialogServices().ExecuteFileDialog(request, result) || result.Files.isEmpty()) return false;
    m_fileName = result.Files.first();
    return true;
}
