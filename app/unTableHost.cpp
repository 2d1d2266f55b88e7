/*
 * Builds the grid that shows a table and passes what happens in it back to the table: the match
 * range of a found record and the activation of a record. The grid keeps a plain reference to its
 * table, so the table must outlive it.
 */
#include "unTableHost.h"

#include "unGrid.h"
#include "unSources.h"

#include <QMenu>
#include <QWidget>

namespace {

// The grid of a table: found records show the current search's match, and an activated
// record is announced by the table.
class TTableGrid : public TGrid {
public:
    TTableGrid(TTable& table, QWidget* panel, const QList<QMenu*>& popupMenus) : TGrid(panel), m_table(table)
    {
        Init(&table, table.Sources(), panel, popupMenus, true, TCellRangeEvent::Make<&TTableGrid::FoundRange>(this),
             TGetTextEvent(), TCellRangeEvent(), TCellRangeEvent());
        SetOnActivate(TNotifyEvent::Make<&TTableGrid::RecordActivated>(this));
    }

private:
    void FoundRange(QObject*, const TColumn& column, TMatchRange& range, const TRecord& record)
    {
        m_table.FoundRange(column, range, record);
    }
    void RecordActivated(QObject*) { m_table.RecordActivated(); }

    TTable& m_table;
};

} // namespace

std::unique_ptr<TTableView> TProgramTableHost::CreateGrid(TTable& table, QObject* panel,
                                                          const QList<QObject*>& popupMenus)
{
    QList<QMenu*> menus;
    // An object that is not a QMenu still adds an entry, a null one, so the others keep their
    // positions in the list.
    for (QObject* menu : popupMenus) menus.append(qobject_cast<QMenu*>(menu));
    return std::make_unique<TTableGrid>(table, qobject_cast<QWidget*>(panel), menus);
}
