#include "unSearch.h"

#include "cuLocalization.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"

namespace {

constexpr int kNoResultsMessage = 3243;
constexpr int kRecordsFoundMessage = 3244;

// Headless: no dialog can be shown, so every one counts as cancelled.
class TNoSearchDialogs : public TSearchDialogs {
public:
    bool EditSearchValuesByCard(TRecords&, QStringList&) override { return false; }
    bool ExecuteQuickSearch(QString&) override { return false; }
    bool ExecuteAdvancedSearch(TTableSources&, std::unique_ptr<TSearch>&) override { return false; }
};

TSearchDialogs* g_searchDialogs = nullptr;

bool IsColumnListChange(int code)
{
    return code == msgColumnAdded || code == msgColumnRemoved || code == msgColumnMoved || code == msgColumnsReset;
}

void ShowInformation(const QString& text)
{
    ShowMessageBox(text, QString(), mbOK | mbIconInformation);
}

} // namespace

TSearchDialogs& SearchDialogs()
{
    static TNoSearchDialogs noDialogs;
    return g_searchDialogs ? *g_searchDialogs : noDialogs;
}

void SetSearchDialogs(TSearchDialogs* dialogs)
{
    g_searchDialogs = dialogs;
}

bool EditSearchValuesByCard(TRecords& records, QStringList& values)
{
    return SearchDialogs().EditSearchValuesByCard(records, values);
}

bool ExecuteQuickSearch(QString& text)
{
    return SearchDialogs().ExecuteQuickSearch(text);
}

bool ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search)
{
    return SearchDialogs().ExecuteAdvancedSearch(sources, search);
}

// ---- TSearchManager ----

TSearchManager::TSearchManager(TTable& table) : m_table(&table), m_sources(&table.Sources())
{
    MsgSender().AddListener(TMsgListener::Make<&TSearchManager::MessageReceived>(this));
}

TSearchManager::~TSearchManager()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TSearchManager::MessageReceived>(this));
    ClearHistory();
}

void TSearchManager::FindFast()
{
    const TFastSearch* previous = PreviousSearch<TFastSearch>();
    QString text = previous ? previous->Text() : QString();
    if (ExecuteQuickSearch(text)) Run(std::make_unique<TFastSearch>(m_sources->All(), text));
}

void TSearchManager::FindNormal()
{
    const TUsualSearch* previous = PreviousSearch<TUsualSearch>();
    QStringList values = previous ? previous->Values() : QStringList(m_sources->Columns().Count(), QString());
    if (EditSearchValuesByCard(m_sources->All(), values))
        Run(std::make_unique<TUsualSearch>(m_sources->All(), values));
}

void TSearchManager::FindAdvanced()
{
    std::unique_ptr<TSearch> search;
    if (ExecuteAdvancedSearch(*m_sources, search) && search) Run(std::move(search));
}

void TSearchManager::Run(std::unique_ptr<TSearch> search)
{
    MakeCurrent(std::move(search));
    const int found = CollectFound(*m_current);
    ShowResult();
    ReportCount(found);
}

void TSearchManager::Highlight(const TColumn& column, const TRecord& record, TMatchRange& range)
{
    if (m_current) m_current->Highlight(column, record, range);
}

void TSearchManager::ClearHistory()
{
    m_history.clear();
    m_current.reset();
}

void TSearchManager::MessageReceived(const void* sender, int code, int, NativeInt)
{
    if (sender == &m_sources->Columns() && IsColumnListChange(code)) ClearHistory();
}

bool TSearchManager::DialogsStartEmpty()
{
    return Options().Search().Reset().Value();
}

// The former current search is filed as the newest history entry, the oldest ones making
// room for it; without the history option it is simply freed.
void TSearchManager::MakeCurrent(std::unique_ptr<TSearch> search)
{
    if (Options().Search().StoreHistory().Value()) {
        while (int(m_history.size()) >= kMaxHistory) m_history.pop_front();
        if (m_current) m_history.push_back({std::move(m_current)});
    }
    m_current = std::move(search);
}

// Filters a copy of the search's source list and changes "Search Results" by the collect
// mode with one undoable operation; the number of records found. A replacing search that
// finds nothing still empties a non-empty "Search Results"; otherwise finding nothing runs
// no operation, so the undo history gets no empty entry.
int TSearchManager::CollectFound(const TSearch& search)
{
    TRecords& source = search.Records();
    TRecords found(source.Columns(), source.Master());
    found.BeginUpdate();
    try {
        found.Assign(source);
        search.Filter(found);
    } catch (...) {
        found.EndUpdate();
        throw;
    }
    found.EndUpdate();
    const int count = found.Count();
    const bool resultsEmpty = m_sources->SearchResults().Count() == 0;
    switch (search.CollectMode()) {
    case cmAdd:
        if (count > 0) m_table->ChangeRecordsStatus(rsAddFound, nullptr, &found);
        break;
    case cmRemove:
        if (count > 0) m_table->ChangeRecordsStatus(rsRemoveFound, nullptr, &found);
        break;
    case cmReplace:
        if (count > 0 || !resultsEmpty) m_table->ChangeRecordsStatus(rsReplaceFound, nullptr, &found);
        break;
    }
    return count;
}

// Shows the result: its page, or its first record as the current record of "All".
void TSearchManager::ShowResult()
{
    const TRecords& results = m_sources->SearchResults();
    if (results.Count() == 0) return;
    if (Options().Search().OpenFoundPage().Value()) {
        m_sources->SetCurrent(TTableSources::siSearchResults);
    } else {
        TRecords& all = m_sources->All();
        all.SetItemIndex(all.IndexOf(results[0]));
    }
}

// Counts the records found, also when the collect mode took them out of "Search Results".
void TSearchManager::ReportCount(int count)
{
    if (count > 0 && Options().Search().InformCount().Value()) {
        QString text = LoadMessage(kRecordsFoundMessage);
        text.replace(QStringLiteral("%s"), IntToStrGrouped(count));
        ShowInformation(text);
    } else if (count == 0 && Options().Search().InformEmpty().Value()) {
        ShowInformation(LoadMessage(kNoResultsMessage));
    }
}
