#pragma once

#include "unConditions.h"
#include "unTable.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class TRecords;
class TTable;
class TTableSources;

// The three search dialogs of the program. The engine only asks for them; the program
// installs its implementation at start-up, tests install scripted ones. Without one
// (headless runs) every dialog counts as cancelled.
class TSearchDialogs {
public:
    virtual ~TSearchDialogs() = default;

    // The record card in Normal Search mode over records ("All") with values, one text per
    // column in column order; true when confirmed, values then holding the entered texts.
    virtual bool EditSearchValuesByCard(TRecords& records, QStringList& values) = 0;
    // The quick search dialog over text; true when confirmed, with the new text.
    virtual bool ExecuteQuickSearch(QString& text) = 0;
    // The advanced search wizard over the table's lists; true when finished, search then
    // holding a new search whose source list and collect mode are set.
    virtual bool ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search) = 0;
};

// The dialogs in use: the installed ones, else the headless default.
TSearchDialogs& SearchDialogs();
// Installs the dialogs (not owned; they must outlive their use); null goes back to the default.
void SetSearchDialogs(TSearchDialogs* dialogs);

// The entry routines through which the search manager shows the dialogs.
bool EditSearchValuesByCard(TRecords& records, QStringList& values);
bool ExecuteQuickSearch(QString& text);
bool ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search);

// A search that was replaced as the current one.
struct THistoryItem {
    std::unique_ptr<TSearch> Search;
};

// The searches of one table: runs the quick, normal and advanced search commands into
// "Search Results", keeps the last search run as the current one (whose matches the grid
// highlights) and, while the option Search.StoreHistory is on, up to kMaxHistory earlier
// ones to prefill the next dialog of the same kind. A change of the table's columns forgets
// them all, since their conditions and values are tied to the columns.
class TSearchManager : public TTableSearchManager {
public:
    static constexpr int kMaxHistory = 32;

    explicit TSearchManager(TTable& table);
    ~TSearchManager() override;
    TSearchManager(const TSearchManager&) = delete;
    TSearchManager& operator=(const TSearchManager&) = delete;

    TTable& Table() const { return *m_table; }
    TTableSources& Sources() const { return *m_sources; }
    // Oldest first.
    const std::deque<THistoryItem>& History() const { return m_history; }
    // Null before the first search and after ClearHistory.
    TSearch* Current() const { return m_current.get(); }

    // The three search commands: each shows its dialog and runs the search when confirmed.
    void FindFast();
    void FindNormal();
    void FindAdvanced();

    // Makes the search the current one (filing the former one in the history) and changes
    // "Search Results" by its collect mode with one undoable operation, which is left out when
    // it would change nothing. Then moves the view to the result and reports the count.
    // An error of the filter or the operation passes on; the search is current all the same.
    void Run(std::unique_ptr<TSearch> search);

    // The search of Class to prefill its dialog from: the current one, else the newest in
    // the history; null with the option Search.Reset on or when there is none.
    template <typename Class>
    Class* PreviousSearch() const
    {
        if (DialogsStartEmpty()) return nullptr;
        if (auto* search = dynamic_cast<Class*>(m_current.get())) return search;
        for (auto it = m_history.rbegin(); it != m_history.rend(); ++it)
            if (auto* search = dynamic_cast<Class*>(it->Search.get())) return search;
        return nullptr;
    }

    // The current search's match inside the cell; range stays as it is without one.
    void Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) override;

    // Frees the history and the current search.
    void ClearHistory();

private:
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    static bool DialogsStartEmpty();
    void MakeCurrent(std::unique_ptr<TSearch> search);
    int CollectFound(const TSearch& search);
    void ShowResult();
    static void ReportCount(int count);

    TTable* m_table;
    TTableSources* m_sources;
    std::deque<THistoryItem> m_history;
    std::unique_ptr<TSearch> m_current;
};
