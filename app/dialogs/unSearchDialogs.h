#pragma once

#include "unSearch.h"

// The search dialogs of the program, which the search manager opens: each entry builds its
// dialog over the active window, shows it modally and frees it. Installed for its lifetime.
class TQtSearchDialogs : public TSearchDialogs {
public:
    TQtSearchDialogs();
    ~TQtSearchDialogs() override;
    TQtSearchDialogs(const TQtSearchDialogs&) = delete;
    TQtSearchDialogs& operator=(const TQtSearchDialogs&) = delete;

    bool EditSearchValuesByCard(TRecords& records, QStringList& values) override;
    bool ExecuteQuickSearch(QString& text) override;
    bool ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search) override;
};
