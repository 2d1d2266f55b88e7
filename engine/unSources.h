#pragma once

#include "cuNode.h"
#include "cuProperties.h"

#include <QString>

#include <memory>
#include <vector>

class TColumns;
class TKnot;
class TRecord;
class TRecords;

// Named record lists over one column list, each visible or not, one of them current. The set
// owns its column list and its record lists, and announces as itself
// msgCurrentSourceChanged and msgSourceVisibilityChanged.
class TSources {
public:
    TSources();
    // Frees the lists from the last to the first (the views before the master that owns the
    // records), then the columns.
    virtual ~TSources();
    TSources(const TSources&) = delete;
    TSources& operator=(const TSources&) = delete;

    TColumns& Columns() const { return *m_columns; }

    // A new visible list on the set's columns; null master makes it its own master.
    TRecords* AddSource(const QString& caption, TRecords* master);
    // The same, captioned by a message read anew each time the caption is asked for, so that
    // the caption follows a change of language while the list lives.
    TRecords* AddSource(int captionMessage, TRecords* master);

    int Count() const { return int(m_sources.size()); }
    TRecords& Sources(int index) const { return *m_sources[size_t(index)].Records; }
    bool Visible(int index) const { return m_sources[size_t(index)].Visible; }
    // Hiding the current list makes the next visible one current.
    void SetVisible(int index, bool value);
    // The caption, followed by ": " and the grouped record count when the list has records.
    QString Captions(int index) const;

    int Current() const { return m_current; }
    void SetCurrent(int index);
    // The current list; null without one.
    TRecords* CurrentRecords() const;
    // The current record of the current list; null without one.
    TRecord* CurrentRecord() const;
    // The first visible list after the current one, else the first from the start up to the
    // current one; -1 when none is visible.
    int NextVisible() const;

private:
    struct TSource {
        QString Caption;
        int CaptionMessage = 0; // 0: the fixed Caption
        std::unique_ptr<TRecords> Records;
        bool Visible = true;
    };

    std::unique_ptr<TColumns> m_columns;
    std::vector<TSource> m_sources;
    int m_current = 0;
};

// The lists of a table: "All" (the master, owning the records), "Search Results" and
// "Chosen", captioned in the language of the moment (a table outlives a change of language),
// and the view values that the ".gg"
// section "Session" keeps.
class TTableSources : public TSources {
public:
    enum { siAll = 0, siSearchResults = 1, siChosen = 2 };

    TTableSources();
    ~TTableSources() override;

    TRecords& All() const { return Sources(siAll); }
    TRecords& SearchResults() const { return Sources(siSearchResults); }
    TRecords& Chosen() const { return Sources(siChosen); }

    // The grid's horizontal scroll position, the current record of "All" and its first
    // visible row.
    TIntegerProperty& HorzPoz() const { return *m_horzPoz; }
    TIntegerProperty& SelIndex() const { return *m_selIndex; }
    TIntegerProperty& TopIndex() const { return *m_topIndex; }

    // Reads the child element "Session" (made when missing).
    void LoadSession(TKnot& knot);
    // Takes SelIndex from "All", then writes the values that are not 0 into "Session".
    void SaveSession(TKnot& knot);

private:
    TNodePtr<TProperty> m_session;
    TIntegerProperty* m_horzPoz;
    TIntegerProperty* m_selIndex;
    TIntegerProperty* m_topIndex;
};
