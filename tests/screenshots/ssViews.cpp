// The record list view in its interesting states: colours of the current row with and
// without the focus, odd rows, the sort column, found records and their ranges, type-ahead
// ranges, marks, links, pictures, icons, check marks of chosen records, wrapped texts.

#include "ssRegistry.h"

#include "unColumns.h"
#include "unFlipList.h"
#include "unOptions.h"
#include "unPicturesStorage.h"
#include "unRecords.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The horizontal bar is drawn for every sign, and "+" adds the vertical one, so any other text
// gives a minus. The fill comes first because a new QImage holds undefined pixels, which would
// show around the circle.
QImage Icon(QColor color, const QString& sign)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    if (sign == QLatin1String("+")) painter.drawLine(QPointF(8, 4), QPointF(8, 12));
    return icon;
}

// Pictures the cells name, made once for the whole run.
QString PictureFile(const QString& name, QSize size, QColor from, QColor to)
{
    // The folder lives until the program ends, so the paths stored in cells stay valid for every
    // sample. The name alone is the key: a second call with the same name but another size or
    // other colours returns the first picture.
    static QTemporaryDir folder;
    const QString fileName = folder.filePath(name);
    if (QFile::exists(fileName)) return fileName;
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // Painting ends before the save, so that the file gets the finished image with no painter
    // still active on it.
    painter.end();
    image.save(fileName, "PNG");
    return fileName;
}

// Marks the text "an" in every cell that holds it, as the grid's type-ahead and searches do.
class TSampleHighlights : public QObject {
public:
    void Blind(QObject*, const TColumn& column, TMatchRange& range, const TRecord& record)
    {
        const qsizetype at = record.GetField(column).indexOf(QLatin1String("an"));
        // Only the first match in the column at position 0 counts, and the search is
        // case-sensitive. "Jane Doe" has "an" at index 1, which gives {2, 3}, the letters counted
        // from one; "Anna Berg" has no lower-case "an" and leaves the range as it came.
        if (at >= 0 && column.Position() == 0) range = {int(at) + 1, int(at) + 2};
    }
    void Found(QObject*, const TColumn& column, TMatchRange& range, const TRecord& record)
    {
        const qsizetype at = record.GetField(column).indexOf(QLatin1String("er"));
        // Works on any column and doesn't ask whether the record is marked as found. "Peter Olsen"
        // has its first "er" at index 3, which gives {4, 5}.
        if (at >= 0) range = {int(at) + 1, int(at) + 2};
    }
    void Marks(QObject*, const TColumn& column, TMatchRange& range, const TRecord& record)
    {
        // Of the sample rows only "Listed twice" passes: "Likes" and "Lives" differ at the third
        // letter.
        if (column.Position() == 1 && record.GetField(column).startsWith(QLatin1String("Lis"))) range = {0, 4};
    }
};

// A list view with the records it shows.
class TViewSample : public QWidget {
public:
    TViewSample() : m_pictures({Icon(QColor(0, 140, 0), "+"), Icon(QColor(190, 0, 0), "-")}), m_records(m_columns)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_list = new TFlipList(this);
        m_list->SetPictures(&m_pictures);
        layout->addWidget(m_list);
    }
    ~TViewSample() override
    {
        // The list holds pointers to the pictures, the records and the highlights. Left to
        // QWidget, it would be deleted as a child only after those members are gone, so it has to
        // go first.
        delete m_list;
        // The options are shared by the whole run, so the changes made for this sample are undone
        // for whatever is made next.
        Options().ResetToDefault();
    }

    TColumn* Add(const QString& caption, int width, TColumnType type = ctGeneral)
    {
        TColumn* column = m_columns.AddNew(false);
        column->SetCaption(caption);
        column->SetWidth(width);
        column->SetColumnType(type);
        return column;
    }
    TRecord* Row(const QStringList& values)
    {
        // The record is sized by the columns that exist now, so all columns must be added before
        // the first row. Values fill the columns in order, and there must not be more values than
        // columns.
        auto* record = new TRecord(m_columns.RealCount());
        for (int i = 0; i < values.size(); ++i) record->SetField(*m_columns[i], values[i]);
        m_records.Add(record);
        return record;
    }
    void Bind()
    {
        m_list->SetOnGetBlindRange(TCellRangeEvent::Make<&TSampleHighlights::Blind>(&m_highlights));
        m_list->SetOnGetFoundRange(TCellRangeEvent::Make<&TSampleHighlights::Found>(&m_highlights));
        m_list->SetOnGetIntervalMarks(TCellRangeEvent::Make<&TSampleHighlights::Marks>(&m_highlights));
        m_list->SetRecords(&m_records);
    }

    TFlipList* m_list;
    // Must stay declared before m_records, which is constructed from it.
    TColumns m_columns;
    TPicturesStorage m_pictures;
    TRecords m_records;
    TSampleHighlights m_highlights;
};

// Sets the options, then adds the columns, the rows, the sort and the handlers, and picks the
// current row last. The options are reset first, so a caller that wants another setting must
// change it after this returns.
std::unique_ptr<TViewSample> MakeSample()
{
    Options().ResetToDefault();
    Options().Main().UseChoice().SetValue(true);
    Options().Main().UseChecksForChoice().SetValue(true);
    Options().Flip().HighlightOdd().SetValue(true);
    Options().Flip().HighlightSorted().SetValue(true);
    auto sample = std::make_unique<TViewSample>();
    // The widths add up to 680, which fits the 700 wide pictures but not the 420 wide scrolled
    // one.
    sample->Add(QStringLiteral("Name"), 120);
    sample->Add(QStringLiteral("Notes"), 170, ctWordWrap);
    sample->Add(QStringLiteral("Amount"), 70);
    sample->Add(QStringLiteral("Photo"), 90, ctPicture);
    sample->Add(QStringLiteral("Flag"), 40);
    sample->Add(QStringLiteral("Contact"), 190);
    const QString wide = PictureFile(QStringLiteral("wide.png"), {400, 200}, QColor(40, 90, 200), QColor(250, 220, 90));
    const QString tall = PictureFile(QStringLiteral("tall.png"), {60, 120}, QColor(200, 40, 90), QColor(90, 220, 250));
    sample->Row({"Anna Berg", "Likes long walks by the river and reading in the evening", "12.50", wide, "+",
                 "anna@example.org"})
        ->SetChosen(true);
    sample->Row({"Peter Olsen", "Lives abroad", "-3", "", "-", "see www.example.org, or call"});
    // The line break inside the note and the tall picture try a row whose content needs more than
    // one line of height.
    TRecord* found = sample->Row({"Bernhard Meyer", "Listed twice\r\nsecond line", "1000", tall, "", ""});
    found->SetFound(true);
    found->SetChosen(true);
    // The awkward values: an empty note, an amount that is no number among the numeric ones, and a
    // picture path with no file behind it.
    sample->Row({"Jane Doe", "", "n/a", "/no/such/picture.png", "+", "ftp://files.example.org/x"});
    sample->Row({"Oscar Hansen", "Short", "7", "", "", "plain text"})->SetChosen(true);
    sample->Row({"Ida Nielsen", "Another note that wraps onto a second line", "42", "", "-", ""});
    sample->m_records.SortByColumn(sample->m_columns[2], false);
    sample->Bind();
    // Set after the sort by Amount, so the index doesn't follow the order in which the rows were
    // added above.
    sample->m_records.SetItemIndex(1);
    return sample;
}

TScreenshot s_focused(QStringLiteral("views-fliplist-focused"), {700, 420}, [] { return MakeSample(); },
                      [](QWidget& widget) {
                          auto& sample = static_cast<TViewSample&>(widget);
                          // The window is activated before the focus is set, because a widget has
                          // the keyboard focus only while its window is active.
                          sample.activateWindow();
                          sample.m_list->setFocus();
                      });

TScreenshot s_inactive(QStringLiteral("views-fliplist-inactive"), {700, 420}, [] {
    auto sample = MakeSample();
    sample->m_records.SetItemIndex(2);
    return sample;
}, [](QWidget& widget) { static_cast<TViewSample&>(widget).m_list->clearFocus(); });

TScreenshot s_scrolled(QStringLiteral("views-fliplist-scrolled"), {420, 160}, [] {
    auto sample = MakeSample();
    // Has to follow MakeSample, whose reset would otherwise undo it.
    Options().Flip().VertLines().SetValue(false);
    return sample;
}, [](QWidget& widget) {
    auto& sample = static_cast<TViewSample&>(widget);
    sample.m_list->SetTopIndex(2);
    sample.m_list->SetOffset(150);
});

} // namespace
