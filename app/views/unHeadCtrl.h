#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class TColumn;
class TColumns;

// What the buttons need of the header that owns them: the options that shape them and the
// measure of a caption in the header's font.
class THeadMetrics {
public:
    virtual ~THeadMetrics() = default;
    // Captions "Group:Rest" share a group button.
    virtual bool Grouped() const = 0;
    // The height of the caption drawn centred into width (word-wrapped when the header
    // wraps its captions).
    virtual int CaptionHeight(const QString& caption, int width) const = 0;
    // The height of "A" in the header's font.
    virtual int LineHeight() const = 0;
};

// One button of the header: a column button, or a group button over the columns whose
// captions begin with its name. Coordinates are those of the unscrolled header.
struct THeadButton {
    int ParentButton = -1; // index of its group button; -1 on the top level
    QString ButtonCaption;
    TColumn* ButtonColumn = nullptr; // null for a group button
    int ButtonLeft = 0;
    int ButtonTop = 0;
    int ButtonRight = 0;
    int ButtonBottom = 0;

    bool IsGroup() const { return ButtonColumn == nullptr; }
    QRect Rect() const { return QRect(QPoint(ButtonLeft, ButtonTop), QPoint(ButtonRight - 1, ButtonBottom - 1)); }
};

// The buttons of a header in list order: every group button before its children, column
// buttons in the order of the visible columns.
class THeadButtons {
public:
    // The highest a header grows, and the most a single caption's text takes of it.
    static constexpr int kMaxHeight = 320;
    static constexpr int kMaxTextHeight = 70;
    // How far from a column's right edge a press still takes the edge.
    static constexpr int kEdgeTolerance = 4;

    explicit THeadButtons(const THeadMetrics& owner) : m_owner(owner) {}

    int Count() const { return int(m_items.size()); }
    const THeadButton& Items(int index) const { return m_items[size_t(index)]; }
    void Clear() { m_items.clear(); }

    // One path of buttons per visible column, in list order.
    void Build(const TColumns& columns);
    // The column button for text under parent, under the group buttons its text names.
    void AddPath(int parent, const QString& text, TColumn* column);
    // Appends a button captioned text trimmed (a blank when nothing is left); its index.
    int Add(int parent, const QString& text, TColumn* column);

    // The first button that contains the point; -1 when none.
    int HitTest(int x, int y) const;
    // The column whose right edge lies under the point; null when none.
    TColumn* EdgeAt(int x, int y, int tolerance) const;
    // The first and the last button under parent (-1: on the top level); -1 when none.
    int FirstChild(int parent) const;
    int LastChild(int parent) const;

    // Places every button and returns the header's height.
    int UpdateLayout();

    // A caption "Group:Rest" splits at its first colon unless that is its first or last
    // character.
    static bool SplitCaption(const QString& text, QString& group, QString& rest);

private:
    void PlaceHorizontally(int index);
    int PlaceVertically(int index);
    void FitInto(int height);

    const THeadMetrics& m_owner;
    std::vector<THeadButton> m_items;
};
