#pragma once

#include "cuNode.h"

#include <QString>

class TColumns;
class TKnot;

// The bounds of an item's size in grid cells when a layout is read. Heights go up to the
// tallest item the default arrangement makes (twice the largest "Lines" option), so that an
// arranged layout reads back as it was saved.
inline constexpr int kCardItemMinWidth = 3;
inline constexpr int kCardItemMaxWidth = 160;
inline constexpr int kCardItemMinHeight = 1;
int CardItemMaxHeight();

// The place of one column on the record card, in grid cells.
class TCardDesignItem : public TNode {
public:
    QString Column;      // the caption of the column placed
    int Left = 0;
    int Top = 0;
    int Width = 14;
    int Height = 1;      // in text lines
    bool SingleLine = false; // from the column's editor; not stored

    TCardDesignItem* NextItem() const { return static_cast<TCardDesignItem*>(NextSibling()); }
    // Column and bounds; SingleLine stays.
    void AssignBounds(const TCardDesignItem& other);
};

// The layout of a table's record card: one item per column, in placing order (the children),
// and whether the card uses it or arranges its rows by itself. The table keeps it in the
// section "CardDesign" of its ".gg" file.
class TCardDesign : public TNode {
public:
    bool UseCustomArrangement() const { return m_useCustomArrangement; }
    void SetUseCustomArrangement(bool value) { m_useCustomArrangement = value; }

    TCardDesignItem* FirstItem() const { return static_cast<TCardDesignItem*>(FirstChild()); }
    // A new item with the defaults, appended. TNode::Clear frees all items.
    TCardDesignItem* AddItem();
    // The first item whose Column is exactly the caption (letter case counts); null when none.
    TCardDesignItem* FindItem(const QString& caption) const;

    // The flag and copies of the items.
    void Assign(const TCardDesign& other);
    // Copies of the other design's items in place of this one's.
    void AssignItems(const TCardDesign& other);

    // SingleLine of every item that places one of the columns, from that column.
    void UpdateItems(const TColumns& columns);
    // The default arrangement: items updated, then every column without an item gets one
    // below all items, as tall as its editor needs. Items of columns that no longer exist
    // stay.
    void Arrange(const TColumns& columns);
    // Moves every item by one offset so that none stands left of or above the first cell (a
    // ".gg" may hold any position, and the card and the designer show cells from 0 on); the
    // items keep their places among themselves, none further than 65,535 cells out.
    void MoveIntoView();

    // The section element itself: its attribute "UseCustomArrangement" and one child
    // element per item, whatever its name. Values that are missing, not numbers or out of
    // range keep the item's defaults.
    void LoadFromKnot(const TKnot& knot);
    // Writes the attribute, marks the element to keep its children and replaces them by
    // one "Item" element per item.
    void SaveToKnot(TKnot& knot) const;

private:
    bool m_useCustomArrangement = false;
};
