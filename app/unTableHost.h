#pragma once

#include "unTable.h"

// What the program gives a table: its grid in the main window. Installed at start-up for the program's run.
class TProgramTableHost : public TTableHost {
public:
    std::unique_ptr<TTableView> CreateGrid(TTable& table, QObject* panel, const QList<QObject*>& popupMenus) override;
};
