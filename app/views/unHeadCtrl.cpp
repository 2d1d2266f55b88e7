#include "unHeadCtrl.h"

#include "unColumns.h"

#include <algorithm>

// ---- THeadButtons ----

bool THeadButtons::SplitCaption(const QString& text, QString& group, QString& rest)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) return false;
    group = text.left(colon);
    rest = text.mid(colon + 1);
    return true;
}

void THeadButtons::Build(const TColumns& columns)
{
    Clear();
    for (TColumn* column : columns)
        if (column->Visible()) AddPath(-1, column->Caption(), column);
}

void THeadButtons::AddPath(int parent, const QString& text, TColumn* column)
{
    QString group, rest;
    if (m_owner.Grouped() && SplitCaption(text, group, rest)) {
        int groupButton = LastChild(parent);
        // Adjacent columns of one group share its button; anything between them starts anew.
        if (groupButton < 0 || !Items(groupButton).IsGroup()
            || Items(groupButton).ButtonCaption.trimmed() != group.trimmed())
            groupButton = Add(parent, group, nullptr);
        AddPath(groupButton, rest, column);
        return;
    }
    Add(parent, text, column);
}

int THeadButtons::Add(int parent, const QString& text, TColumn* column)
{
    THeadButton button;
    button.ParentButton = parent;
    button.ButtonCaption = text.trimmed();
    if (button.ButtonCaption.isEmpty()) button.ButtonCaption = QStringLiteral(" ");
    button.ButtonColumn = column;
    m_items.push_back(std::move(button));
    return Count() - 1;
}

int THeadButtons::HitTest(int x, int y) const
{
    for (int i = 0; i < Count(); ++i) {
        const THeadButton& b = Items(i);
        if (x >= b.ButtonLeft && x < b.ButtonRight && y >= b.ButtonTop && y < b.ButtonBottom) return i;
    }
    return -1;
}

TColumn* THeadButtons::EdgeAt(int x, int y, int tolerance) const
{
    for (int i = 0; i < Count(); ++i) {
        const THeadButton& b = Items(i);
        if (b.IsGroup() || b.ButtonBottom <= y) continue;
        if (x < b.ButtonRight - tolerance || x >= b.ButtonRight + tolerance) continue;
        // The edge of a group's last column runs up through the group captions above it.
        const bool lastOfGroup = b.ParentButton >= 0 && LastChild(b.ParentButton) == i;
        if (y >= b.ButtonTop || (y >= 0 && lastOfGroup)) return b.ButtonColumn;
    }
    return nullptr;
}

int THeadButtons::FirstChild(int parent) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).ParentButton == parent) return i;
    return -1;
}

int THeadButtons::LastChild(int parent) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i).ParentButton == parent) return i;
    return -1;
}

int THeadButtons::UpdateLayout()
{
    // Children follow their group, so going backwards places them before the group spans them.
    for (int i = Count() - 1; i >= 0; --i) PlaceHorizontally(i);
    int height = m_owner.LineHeight() + 6;
    for (int i = 0; i < Count(); ++i) height = std::max(height, PlaceVertically(i));
    height = std::min(height, kMaxHeight);
    FitInto(height);
    return height;
}

void THeadButtons::PlaceHorizontally(int index)
{
    THeadButton& b = m_items[size_t(index)];
    if (b.IsGroup()) {
        const int first = FirstChild(index);
        const int last = LastChild(index);
        b.ButtonLeft = first >= 0 ? Items(first).ButtonLeft : 0;
        b.ButtonRight = last >= 0 ? Items(last).ButtonRight : 0;
        return;
    }
    // The first column's button also covers the room of the choice boxes.
    b.ButtonLeft = b.ButtonColumn->Left();
    b.ButtonRight = b.ButtonLeft + b.ButtonColumn->Width() + b.ButtonColumn->ChoiceIndent();
}

int THeadButtons::PlaceVertically(int index)
{
    THeadButton& b = m_items[size_t(index)];
    b.ButtonTop = b.ParentButton >= 0 ? Items(b.ParentButton).ButtonBottom : 0;
    int textHeight = m_owner.CaptionHeight(b.ButtonCaption, b.ButtonRight - 7 - b.ButtonLeft);
    textHeight = std::min(std::max(textHeight, m_owner.LineHeight()), kMaxTextHeight);
    b.ButtonBottom = b.ButtonTop + textHeight + 6 + (b.IsGroup() ? 1 : 0);
    return b.ButtonBottom;
}

void THeadButtons::FitInto(int height)
{
    // Column buttons reach down to the bottom whatever their level. When group levels fill
    // the whole height, a column button still keeps one line of room and the deeper groups
    // are cut, so that no button ends above its own top.
    const int lowestTop = height - (m_owner.LineHeight() + 6);
    for (THeadButton& b : m_items) {
        b.ButtonTop = std::min(b.ButtonTop, lowestTop);
        if (b.IsGroup())
            b.ButtonBottom = std::max(std::min(b.ButtonBottom, lowestTop), b.ButtonTop);
        else
            b.ButtonBottom = height;
    }
}
