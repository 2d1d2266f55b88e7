#pragma once

#include "baTreeViewEx.h"
#include "cuItfObject.h"

class TColumn;
class TColumns;
class TRecords;
class TSources;

// The pickers of the dialogs: a list of a table's record lists and a list of its columns.
// Both follow the message bus, so that they stay current while a dialog is open.

// A flat list of the visible record lists of a set, the current one selected and bold.
class TSourcesView : public TTreeViewEx {
public:
    explicit TSourcesView(QWidget* parent = nullptr);
    ~TSourcesView() override;

    TSources* Sources() const { return m_sources; }
    void SetSources(TSources* sources);
    void Rebuild();
    // The list of the selected node; null when none is.
    TRecords* SelectedSource() const;

private:
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);

    TSources* m_sources = nullptr;
};

// Which flag of the columns the check boxes of a TColumnsView stand for; with ccCustom none,
// and the owner uses the boxes as it likes.
enum TColumnsChecking { ccCustom, ccVisible, ccToExport, ccToPrint };

// A flat list of the columns of a list, optionally without the virtual ones; with check
// boxes, optionally bound to a flag of the columns. A right click checks all boxes when none
// is checked and unchecks all otherwise (not for the visibility, which must keep a column).
class TColumnsView : public TTreeViewEx {
public:
    explicit TColumnsView(QWidget* parent = nullptr);
    ~TColumnsView() override;

    TColumns* Columns() const { return m_columns; }
    void SetColumns(TColumns* columns);
    TColumnsChecking ColumnsChecking() const { return m_columnsChecking; }
    void SetColumnsChecking(TColumnsChecking value);
    bool HideVirtualColumns() const { return m_hideVirtualColumns; }
    void SetHideVirtualColumns(bool value);

    // Builds the nodes anew, keeping the selected and the top node's places (the selection
    // moves up to the last node when the list became shorter); OnChange fires once.
    void Rebuild();
    // The column of the selected node; null when none is.
    TColumn* SelectedColumn() const;
    // The column's flag that the boxes stand for; false with ccCustom.
    bool ColumnFlag(const TColumn* column) const;
    // Sets that flag of the column directly, not as a table operation.
    void SetColumnFlag(TColumn* column, bool value) const;
    // Every box takes its column's flag.
    void RefreshChecks();
    // Every column whose flag differs from its box takes the box's state; when any did, one
    // message of that flag goes out from the column list.
    void ApplyChecks();

protected:
    void DoInfoTip(QTreeWidgetItem* node, QString& text) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    void ColumnChanged(const TColumn* column);
    static TColumn* NodeColumn(const QTreeWidgetItem* node);

    TColumns* m_columns = nullptr;
    TColumnsChecking m_columnsChecking = ccCustom;
    bool m_hideVirtualColumns = false;
};
