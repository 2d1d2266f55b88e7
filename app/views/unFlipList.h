#pragma once

#include "cuColors.h"
#include "unCustomFlipList.h"
#include "unHyperlinks.h"

#include <QString>

class TCanvas;
class TColumn;

// A left click on the choice area of a row.
using TCheckClickEvent = TDelegate<QObject* /*sender*/, int /*row*/>;

// The record list view the user sees: it paints the rows cell by cell with the colours, grid
// lines and highlights of the options, the check mark of chosen records in the choice area of
// the first column, shows links in the cells and opens them on a click, reports clicks on the
// choice area, and offers the full text of a cell that cannot show it as a hint.
//
// Only the rows that meet the paint region are painted, and within a row only the columns
// from the one under the region's left edge to its right edge.
class TFlipList : public TCustomFlipList {
public:
    // The grid lines of the current row are its background darkened by this much.
    static constexpr int kDarkenAmount = 20;
    // The check mark of chosen records is this many pixels square.
    static constexpr int kCheckMarkSize = 13;

    explicit TFlipList(QWidget* parent = nullptr);

    // The background of a cell; column null for the area right of the last column.
    TColor CellColor(int row, const TColumn* column);
    TColor FontColor(int row) const;
    // The colour of the vertical grid lines of a row.
    TColor LineColor(int row);

    // The links of one display line of a cell: none in counter and picture columns; a file
    // path standing alone counts only in file columns.
    bool FindLinks(const TColumn& column, const QString& text, THyperlinks& links) const;
    // The link under the client point, or empty; row <- the row under y.
    QString LinkAt(int x, int y, int& row);
    // The row whose choice area lies under the client point, or -1.
    int CheckAreaAt(int x, int y);

    void GetCellHint(int row, int x, QRect& rect, QString& hint) override;

    const TCheckClickEvent& OnCheckClick() const { return m_onCheckClick; }
    void SetOnCheckClick(const TCheckClickEvent& handler) { m_onCheckClick = handler; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MessageReceived(const void* sender, int code, int param, NativeInt obj) override;

private:
    void PaintRow(TCanvas& canvas, const TRect& rect, int row, qint64 x, int firstColumn);
    void PaintCell(TCanvas& canvas, int row, const TColumn& column, const TRect& cell);
    void PaintText(TCanvas& canvas, int row, const TColumn& column, const TFieldPaintData& data);
    void PaintLinks(TCanvas& canvas, const TColumn& column, const TFieldPaintData& data);
    // The cell of the row and column in client coordinates, as links and hints see it.
    TRect CellRect(int row, const TColumn& column);
    const TColumn* ColumnUnder(int x) const;
    void OpenLink(const QString& link, int row, const TColumn& column);
    // The body of a mail link: every column's caption and value in the record of the row.
    QString MailBody(int row);

    int m_pressedCheckRow = -1;
    QString m_pressedLink;
    TCheckClickEvent m_onCheckClick;
};

// The colour with its red, green and blue each lowered by amount (system colours resolved
// first), kept within 0..255.
TColor Darken(TColor color, int amount);
// The text made safe for the body of a mail link: letters A-Z and a-z and digits stay, every
// other character becomes its UTF-8 bytes, each as '%' and two upper-case hex digits.
QString EncodeMailBody(const QString& text);
// Whether opening the file could run it: an executable, a script or a desktop launcher.
bool IsProgramFile(const QString& fileName);
