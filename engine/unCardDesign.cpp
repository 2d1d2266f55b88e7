/*
 * Holds the layout of a record card as child items tied to columns by caption, and fills, copies,
 * loads and saves it. Arrange refreshes the items that exist and then appends one for each caption
 * that has none. SingleLine is derived from the columns and neither copied nor stored, so
 * UpdateItems or Arrange has to run after LoadFromKnot or AssignItems before it can be relied on.
 * Loading accepts any number as a position; MoveIntoView brings such positions into range.
 */
#include "unCardDesign.h"

#include "cuKnot.h"
#include "unColumns.h"
#include "unOptions.h"

#include <algorithm>
#include <limits>

namespace {

const QString kUseCustomArrangement = QStringLiteral("UseCustomArrangement");
const QString kItem = QStringLiteral("Item");
const QString kColumn = QStringLiteral("Column");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

bool IsMultiline(const TColumn& column)
{
    return column.IsReal() && (column.Editor() == ceMultilineText || column.Editor() == ceLargeMultilineText);
}

// The rows the default arrangement gives a column: the option's line count for a multiline
// editor, twice that for a large one, one otherwise.
int ArrangedHeight(const TColumn& column)
{
    if (!IsMultiline(column)) return 1;
    const int lines = Options().Card().Lines().Value();
    return column.Editor() == ceLargeMultilineText ? 2 * lines : lines;
}

void LoadItem(TCardDesignItem& item, const TKnot& knot)
{
    item.Column = knot.ReadString(kColumn, item.Column);
    // min equal to max reads any number.
    item.Left = knot.ReadInteger(kLeft, item.Left, 0, 0);
    item.Top = knot.ReadInteger(kTop, item.Top, 0, 0);
    item.Width = knot.ReadInteger(kWidth, item.Width, kCardItemMinWidth, kCardItemMaxWidth);
    item.Height = knot.ReadInteger(kHeight, item.Height, kCardItemMinHeight, CardItemMaxHeight());
}

void SaveItem(const TCardDesignItem& item, TKnot& knot)
{
    knot.WriteString(kColumn, item.Column);
    knot.WriteInteger(kLeft, item.Left);
    knot.WriteInteger(kTop, item.Top);
    knot.WriteInteger(kWidth, item.Width);
    // A height of 1 is left out; LoadItem then keeps the 1 that a new item starts with.
    if (item.Height != 1) knot.WriteInteger(kHeight, item.Height);
}

} // namespace

int CardItemMaxHeight()
{
    return 2 * Options().Card().Lines().Max();
}

void TCardDesignItem::AssignBounds(const TCardDesignItem& other)
{
    Column = other.Column;
    Left = other.Left;
    Top = other.Top;
    Width = other.Width;
    Height = other.Height;
}

TCardDesignItem* TCardDesign::AddItem()
{
    auto* item = new TCardDesignItem;
    item->SetParent(this);
    return item;
}

TCardDesignItem* TCardDesign::FindItem(const QString& caption) const
{
    for (TCardDesignItem* item = FirstItem(); item; item = item->NextItem())
        if (item->Column == caption) return item;
    return nullptr;
}

void TCardDesign::Assign(const TCardDesign& other)
{
    m_useCustomArrangement = other.m_useCustomArrangement;
    AssignItems(other);
}

void TCardDesign::AssignItems(const TCardDesign& other)
{
    // Clear would free the very items that are to be copied.
    if (&other == this) return;
    Clear();
    for (const TCardDesignItem* item = other.FirstItem(); item; item = item->NextItem()) AddItem()->AssignBounds(*item);
}

void TCardDesign::UpdateItems(const TColumns& columns)
{
    // Where items share a caption, only the first is updated, as FindItem stops there.
    for (const TColumn* column : columns)
        if (TCardDesignItem* item = FindItem(column->Caption())) item->SingleLine = !IsMultiline(*column);
}

void TCardDesign::Arrange(const TColumns& columns)
{
    UpdateItems(columns);
    int y = 0;
    // y becomes the first row below all items: with one at Top 0, Height 1 and one at Top 4,
    // Height 3 it is 7. A new item one row high goes there and the next one to row 8.
    for (const TCardDesignItem* item = FirstItem(); item; item = item->NextItem()) y = std::max(y, item->Top + item->Height);
    for (const TColumn* column : columns) {
        const QString caption = column->Caption();
        // FindItem also sees the items added in this loop, so columns with equal captions share
        // one item.
        if (FindItem(caption)) continue;
        TCardDesignItem* item = AddItem();
        item->Column = caption;
        item->Top = y;
        item->SingleLine = !IsMultiline(*column);
        item->Height = ArrangedHeight(*column);
        y += item->Height;
    }
}

void TCardDesign::MoveIntoView()
{
    // Both minima start at 0, so a layout without negative places is not shifted. Left values of
    // -5 and 3 become 0 and 8. The differences are taken in 64 bits because a large place less a
    // negative one can exceed an int.
    qint64 left = 0;
    qint64 top = 0;
    for (const TCardDesignItem* item = FirstItem(); item; item = item->NextItem()) {
        left = std::min<qint64>(left, item->Left);
        top = std::min<qint64>(top, item->Top);
    }
    // Far beyond any layout a person makes, and small enough that a place in pixels fits a
    // window's coordinates and sums of places and sizes cannot overflow.
    constexpr qint64 kLargest = 65535;
    for (TCardDesignItem* item = FirstItem(); item; item = item->NextItem()) {
        item->Left = int(std::min(item->Left - left, kLargest));
        item->Top = int(std::min(item->Top - top, kLargest));
    }
}

void TCardDesign::LoadFromKnot(const TKnot& knot)
{
    Clear();
    m_useCustomArrangement = knot.ReadBool(kUseCustomArrangement, m_useCustomArrangement);
    for (const TKnot* child = knot.FirstKnot(); child; child = child->NextKnot()) LoadItem(*AddItem(), *child);
}

void TCardDesign::SaveToKnot(TKnot& knot) const
{
    knot.WriteBool(kUseCustomArrangement, m_useCustomArrangement);
    knot.IncludeKeepChildren();
    // The former children go first, otherwise each save would add a further set of items.
    knot.TNode::Clear();
    for (const TCardDesignItem* item = FirstItem(); item; item = item->NextItem()) SaveItem(*item, *knot.AddKnot(kItem));
}
