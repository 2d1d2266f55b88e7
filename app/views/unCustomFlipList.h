#pragma once

#include "baCanvas.h"
#include "cuDelegate.h"
#include "unCustomList.h"
#include "unValues.h"
#include "unWordWrapper.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <climits>
#include <memory>
#include <vector>

class TColumn;
class TPicturesStorage;
struct TCellPicture;
class TRecord;

// May replace the text a cell shows.
using TGetTextEvent = TDelegate<QObject* /*sender*/, int /*row*/, QString& /*text*/, const TColumn& /*column*/>;
// May fill a highlight range or marks of a cell (a caret position in First for a mark).
using TCellRangeEvent =
    TDelegate<QObject* /*sender*/, const TColumn& /*column*/, TMatchRange& /*range*/, const TRecord& /*record*/>;

// The layout of one cell, computed anew whenever it is needed.
//
// Ranges are 1-based character positions of CellText, first and last inclusive, shown when
// both are above 0. Caret positions are 0 before the first character and n after the n-th,
// shown when 0 or more. Both count across the display lines joined, which is CellText.
struct TFieldPaintData {
    QString CellText;
    // Each line keeps its trailing blanks and breaks, so that the lines joined give CellText.
    QStringList DisplayLines;
    // The picture shown instead of the text (shrunk to at most 1000 x 300); null for none.
    QImage CellPicture;
    // CellPicture is one of the two built-in icons for "+" and "-".
    bool IsIcon = false;
    bool IsNumber = false;
    // A number too wide for its cell, shown shortened in its middle: DisplayLines then hold
    // the shortened text, and the ranges and marks count its characters.
    bool Cut = false;
    // The content box (the text block or the scaled picture) in the coordinates of the
    // rectangle the cell was laid out in.
    qint64 ContentX = 0;
    qint64 ContentY = 0;
    int ContentWidth = 0;
    int ContentHeight = 0;
    TMatchRange BlindRange;
    TMatchRange FoundRange;
    TMatchRange IntervalMarks{-1, -1};
    int PositionMark = -1;

    bool ShowsPicture() const { return !CellPicture.isNull(); }
};

// A picture of w x h fitted into at most maxW x maxH, keeping its shape: shrunk, never
// enlarged; 0 x 0 for a box without room.
QSize FitPicture(QSize picture, qint64 maxWidth, qint64 maxHeight);

// The record list view that lays out cells: it builds a cell's layout for a row and a
// column, measures row heights and automatic column widths, and carries the callbacks
// through which its owner changes texts and adds highlights and marks.
//
// Row heights and column widths are measured without building layouts: the same decisions
// as the layout, line counts or the widest line, picture sizes from the files' headers.
// Cell texts (virtual values too) and column positions are kept while one event is handled.
class TCustomFlipList : public TCustomList {
public:
    // A row is at most this tall, its grid line aside.
    static constexpr int kMaxRowHeight = 300;
    // The automatic width stops looking at records once it reaches this.
    static constexpr int kMaxAutoWidth = 1000;
    // The edge of a layout rectangle without bound.
    static constexpr qint64 kUnbounded = 2147483647;

    explicit TCustomFlipList(QWidget* parent = nullptr);
    ~TCustomFlipList() override;

    // Binds the view to a record list and shows it from the top.
    void SetRecords(TRecords* records);
    int HorzOffset() const { return m_horzOffset; }
    // Scrolls the client area horizontally to the offset.
    void SetOffset(int value);
    // The pictures of picture cells and of the "+" and "-" icons; the program's cache unless
    // one is set. A list with neither draws those cells empty.
    void SetPictures(TPicturesStorage* pictures) { m_pictures = pictures; }

    TFieldPaintData GetPaintData(const TRect& rect, int row, const TColumn& column);
    int GetRowHeight(int row) override;
    // The width that shows the widest content of the column over all records, or over the
    // first rowLimit of them.
    int AutoColumnWidth(const TColumn& column, int rowLimit = INT_MAX);

    // The measures of the list font.
    const TTextMeasure& Measure() const { return *m_measure; }

    const TGetTextEvent& OnGetText() const { return m_onGetText; }
    void SetOnGetText(const TGetTextEvent& handler) { m_onGetText = handler; }
    const TCellRangeEvent& OnGetBlindRange() const { return m_onGetBlindRange; }
    void SetOnGetBlindRange(const TCellRangeEvent& handler) { m_onGetBlindRange = handler; }
    // Asked only for records whose Found flag is set.
    const TCellRangeEvent& OnGetFoundRange() const { return m_onGetFoundRange; }
    void SetOnGetFoundRange(const TCellRangeEvent& handler) { m_onGetFoundRange = handler; }
    const TCellRangeEvent& OnGetIntervalMarks() const { return m_onGetIntervalMarks; }
    void SetOnGetIntervalMarks(const TCellRangeEvent& handler) { m_onGetIntervalMarks = handler; }
    const TCellRangeEvent& OnGetPositionMark() const { return m_onGetPositionMark; }
    void SetOnGetPositionMark(const TCellRangeEvent& handler) { m_onGetPositionMark = handler; }

protected:
    // The text of a cell as shown (after OnGetText); kept for the scope unless keep is false.
    QString CellText(int row, const TColumn& column, bool keep = true);
    // The x of the column in unscrolled coordinates (TColumn::Left).
    int ColumnLeft(const TColumn& column);
    int MinRowHeight() const override;
    void DropEventCaches() override;
    void ApplyFont() override;

private:
    TPicturesStorage* Pictures() const;
    // The picture of a picture or icon cell and its size: none (0 x 0) without a cache.
    TCellPicture CellPicture(const QString& name) const;
    QSize CellPictureSize(const QString& name) const;
    // What a cell shows, before it is laid out: steps shared by the layout and the measures.
    enum class TCellKind { Text, WrappedText, Picture, Icon };
    TCellKind Decide(int row, const TColumn& column, TFieldPaintData& data, bool keepText = true);
    // The room inside the cell's margins.
    TRect ContentRoom(const TRect& rect, TCellKind kind) const;
    // The content's size, measured without building the layout: for a height (the width is
    // then 0 for texts), texts are counted in lines and wrapped no further than a row can grow;
    // for a width (the height is then 0 for texts), their widest line is measured.
    QSize MeasureContent(const TFieldPaintData& data, TCellKind kind, const TRect& room, bool forWidth);
    int WidestLine(const QString& text, bool wrapped, qint64 maxWidth) const;
    void Align(TFieldPaintData& data, TCellKind kind, const TColumn& column, const TRect& room) const;

    std::unique_ptr<TTextMeasure> m_measure;
    TPicturesStorage* m_pictures = nullptr;
    int m_horzOffset = 0;
    QHash<qint64, QString> m_cellTexts; // while a scope is open
    std::vector<int> m_columnLefts;     // the same, by column position
    TGetTextEvent m_onGetText;
    TCellRangeEvent m_onGetBlindRange;
    TCellRangeEvent m_onGetFoundRange;
    TCellRangeEvent m_onGetIntervalMarks;
    TCellRangeEvent m_onGetPositionMark;
};
