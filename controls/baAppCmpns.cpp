#include "baAppCmpns.h"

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
    if (Trim()) ReopenChange();
}

TKnot* TRecentFiles::GetListKnot() const
{
    if (!m_sessionFile) return nullptr;
    TKnot* root = m_sessionFile->Knot();
    TKnot* list = m_knotPath.isEmpty() ? root : root->GetKnotByPath(m_knotPath, true);
    // Written even while it holds no entry.
    list->IncludeKeepChildren();
    return list;
}

TKnot* TRecentFiles::FileKnot(const QString& fileName) const
{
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
    if (!list || m_maxStoredCount <= 0) return nullptr;
    if (TKnot* listed = FileKnot(fileName)) listed->Free();
    TKnot* knot = list->AddKnot(kFileKnot);
    knot->WriteString(kFileNameParam, fileName);
    if (knot != list->FirstKnot()) knot->InsertInto(list, list->FirstKnot());
    Trim();
    ReopenChange();
    return knot;
}

void TRecentFiles::Remove(const QString& fileName)
{
    TKnot* knot = FileKnot(fileName);
    if (!knot) return;
    knot->Free();
    ReopenChange();
}

bool TRecentFiles::Trim()
{
    const TKnot* list = GetListKnot();
    if (!list) return false;
    // Other elements standing among the entries count toward the maximum.
    TKnot* first = list->FindKnot(kFileKnot);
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
    for (qsizetype i = end - 1; i > start; --i) delete items[i];
    EnableByItems(parentItem);
}

void TReopenFilesMenuFiller::Fill(TRecentFiles* recentFiles, QMenu* parentItem,
                                  QAction* firstMarker, QAction* lastMarker, bool showPath,
                                  bool showExtension, int maxCount,
                                  const TRFItemCreatedEvent& onItemCreated)
{
    ClearItems(parentItem, firstMarker, lastMarker);
    const TKnot* list = recentFiles ? recentFiles->GetListKnot() : nullptr;
    if (list) {
        qsizetype position = firstMarker ? parentItem->actions().indexOf(firstMarker) + 1 : 0;
        int count = 0;
        for (const TKnot* knot = list->FindKnot(kFileKnot); knot && count < maxCount;
             knot = knot->FindNextKnot(kFileKnot), ++count) {
            const QString fileName = knot->ReadString(kFileNameParam, QString());
            auto* item = new QAction(ReopenCaption(fileName, showPath, showExtension), parentItem);
            item->setStatusTip(fileName);
            connect(item, &QAction::triggered, this, Guarded([this, item] { ItemClick(item); }));
            if (onItemCreated) onItemCreated(this, fileName, item);
            parentItem->insertAction(parentItem->actions().value(position), item);
            ++position;
        }
    }
    EnableByItems(parentItem);
}

void TReopenFilesMenuFiller::ItemClick(const QAction* item)
{
    auto* timer = new TClickTimer(this, item->statusTip());
    timer->SetInterval(kClickDelay);
    timer->SetOnTimer(TNotifyEvent::Make<&TReopenFilesMenuFiller::ClickTimer>(this));
}

void TReopenFilesMenuFiller::ClickTimer(QObject* timer)
{
    const QString fileName = static_cast<TClickTimer*>(timer)->FileName();
    delete timer;
    if (m_onMenuItemClick) m_onMenuItemClick(this, fileName);
}
