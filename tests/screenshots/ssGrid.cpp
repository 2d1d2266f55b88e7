// The column header, the tab strip and the grid, each themed and classic.

#include "ssRegistry.h"

#include "baThemes.h"
#include "unGrid.h"
#include "unColumns.h"
#include "unHeadCtrl.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTabsCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <span>

namespace {

// A page of pictures of controls, each taken themed and classic, with the data they show.
class TGallery : public QWidget {
public:
    TGallery() { m_layout = new QVBoxLayout(this); }

    // Takes two pictures of the control as it stands, so a caller sets its state first. Only
    // pixmaps are kept, so the control may be a local of the caller and change before the next
    // call.
    void Add(const QString& caption, QWidget& control)
    {
        for (bool themed : {true, false}) {
            SetThemesEnabled(themed);
            m_layout->addWidget(new QLabel(caption + (themed ? " (themed)" : " (classic)"), this));
            auto* picture = new QLabel(this);
            picture->setPixmap(control.grab());
            m_layout->addWidget(picture);
        }
        // The switch is shared by the whole program and the loop leaves it off, so it is turned on
        // again for whatever is drawn next.
        SetThemesEnabled(true);
    }
    // Called after the last Add: the stretch takes the spare height and keeps the pictures
    // together at the top.
    void Finish() { m_layout->addStretch(); }

    // Lists for a control that needs them to outlive it; MakeHeaders is the scene that fills them.
    std::unique_ptr<TSources> sources = std::make_unique<TSources>();

private:
    QVBoxLayout* m_layout;
};

void AddColumn(TSources& sources, const QString& caption, int width)
{
    TColumn* column = sources.Columns().AddNew(false);
    column->SetCaption(caption);
    column->SetWidth(width);
}

std::unique_ptr<QWidget> MakeHeaders()
{
    auto gallery = std::make_unique<TGallery>();
    TSources& sources = *gallery->sources;
    // Colons separate the levels of a group: Home and Work share Phone, which shares Address with
    // Street and City.
    AddColumn(sources, "Address:Street", 110);
    AddColumn(sources, "Address:City", 90);
    AddColumn(sources, "Address:Phone:Home", 90);
    AddColumn(sources, "Address:Phone:Work", 90);
    AddColumn(sources, "Name", 80);
    AddColumn(sources, "Notes that need a second line", 100);
    TRecords* records = sources.AddSource("All", nullptr);
    // One record is enough for the header; its only text is under Name, index 4, the column sorted
    // by next.
    records->Add(std::make_unique<TRecord>(TFieldValues(QStringList{"", "", "", "", "Ann", ""})));
    records->SortByColumn(sources.Columns()[4], false);

    // Declared after the gallery, so it is destroyed first and the records it was given are still
    // there.
    THeadCtrl header;
    header.resize(620, header.height());
    header.SetRecords(records);
    gallery->Add("Groups, the sort column Name", header);
    header.SetHot(2);
    gallery->Add("City hot", header);
    header.SetHot(-1);
    header.SetOffset(60);
    gallery->Add("Scrolled by 60 pixels", header);
    gallery->Finish();
    return gallery;
}

std::unique_ptr<QWidget> MakeTabStrips()
{
    auto gallery = std::make_unique<TGallery>();
    TTabsCtrl tabs;
    tabs.resize(420, tabs.height());
    tabs.SetTabs({"All: 1 204", "Search Results: 12", "Chosen"});
    tabs.SetTabIndex(1);
    tabs.SetSizeGrip(true);
    gallery->Add("Search Results selected, size grip", tabs);
    // The selection leaves tab 1 before that tab is hidden, so the hidden tab is not the selected
    // one.
    tabs.SetTabIndex(0);
    tabs.SetTabVisible(1, false);
    tabs.SetSizeGrip(false);
    gallery->Add("All selected, Search Results hidden", tabs);
    gallery->Finish();
    return gallery;
}

using TSampleRow = std::array<const char*, 5>;

const TSampleRow kContacts[] = {
    {"Anna Berg", "Mill Lane 4", "Oslo", "555 0101", "Sister of Carl"},
    {"Carl Berg", "Harbour Road 12", "Bergen", "555 0199", ""},
    {"Dana Fox", "Elm Street 7", "Leeds", "555 0110", "Met at the conference, call back before June"},
    {"Eli Stone", "High Street 1", "York", "555 0123", ""},
    {"Frida Lund", "Lake View 3", "Malmo", "555 0144", ""},
    {"Hanna Lee", "Ring Road 9", "Oslo", "555 0177", "Plays the cello"},
};

// Latin, Arabic and mixed values, as a right-to-left window shows them.
const TSampleRow kMixedDirections[] = {
    {"Oak, extendable", "a/b/c", "A++", "555 0101", "\u0637\u0627\u0648\u0644\u0629 Oak, 2"},
    {"\u0643\u0631\u0633\u064A", "\u0634\u0627\u0631\u0639 12", "Oslo", "(555) 0199", "1990,"},
    {"Pine (old)", "x/y", "C#", "555 0110", "\u062C\u062F\u064A\u062F"},
};

// A grid over the three lists of a table, without the table's files.
class TGridPanel : public QWidget {
public:
    // Needs at least three rows, because all[2] is read without a check of the count;
    // kMixedDirections has exactly three.
    explicit TGridPanel(std::span<const TSampleRow> rows = kContacts)
    {
        TColumns& columns = m_sources.Columns();
        const std::pair<const char*, int> captions[] = {
            {"Name", 110}, {"Address:Street", 130}, {"Address:City", 90}, {"Phone", 90}, {"Notes", 200}};
        for (const auto& [caption, width] : captions) {
            TColumn* column = columns.AddNew(false);
            column->SetCaption(caption);
            column->SetWidth(width);
        }
        TRecords& all = m_sources.All();
        for (const TSampleRow& row : rows) {
            QStringList values;
            for (const char* value : row) values << QString::fromUtf8(value);
            all.Add(std::make_unique<TRecord>(TFieldValues(values)));
        }
        // Positions here are those of the sample rows, since the sort comes later: of the
        // contacts, Dana Fox and Hanna Lee are found and Carl Berg is chosen.
        m_sources.SearchResults().Add(all[2]);
        if (all.Count() > 5) m_sources.SearchResults().Add(all[5]);
        for (TRecord* record : m_sources.SearchResults()) record->SetFound(true);
        m_sources.Chosen().Add(all[1]);
        all[1]->SetChosen(true);
        all.SortByColumn(columns[0], false);
        // Set after the sort, so that the third place is counted in the sorted list.
        all.SetItemIndex(2);

        resize(720, 260);
        grid = new TGrid(this);
        grid->Init(nullptr, m_sources, this, {}, true, TCellRangeEvent(), TGetTextEvent(), TCellRangeEvent(),
                   TCellRangeEvent());
    }

    // The grid goes before the lists it shows.
    ~TGridPanel() override { delete grid; }

    // Deleted by hand although it is a child of the panel: Qt deletes children in the base
    // destructor, which runs after m_sources is gone.
    TGrid* grid;

private:
    TTableSources m_sources;
};

std::unique_ptr<QWidget> MakeGrids()
{
    auto gallery = std::make_unique<TGallery>();
    TGridPanel panel;
    panel.show();
    QApplication::processEvents();
    panel.grid->SetBlindText("ber");
    gallery->Add("One list, sorted by Name, type-ahead \"ber\"", panel);
    // State carries over from one picture to the next, so the type-ahead is cleared before the
    // sections are shown.
    panel.grid->SetBlindText(QString());
    panel.grid->SetSections(slBottom);
    gallery->Add("Bottom sections", panel);
    panel.grid->SetSections(slRight);
    gallery->Add("Right sections", panel);
    gallery->Finish();
    return gallery;
}

// As in Arabic: the window's layout mirrored, the scroll bar on the left, the header over
// the columns and every value in its own direction.
std::unique_ptr<QWidget> MakeRightToLeftGrids()
{
    auto gallery = std::make_unique<TGallery>();
    TGridPanel panel(kMixedDirections);
    // Set on the panel, from which the grid inherits it as long as no direction is set on the grid
    // itself.
    panel.setLayoutDirection(Qt::RightToLeft);
    panel.show();
    QApplication::processEvents();
    gallery->Add("Right to left", panel);
    panel.grid->SetSections(slBottom);
    gallery->Add("Right to left, bottom sections", panel);
    // Type-ahead over a right-to-left value, in a grid too narrow for its columns: the scroll
    // bar runs left to right with them, here scrolled by a little.
    panel.grid->SetSections(slNone);
    // Narrowed before scrolling: the column widths add up to 620, which fits the first 720 pixels
    // but not these 460.
    panel.resize(460, panel.height());
    panel.grid->SetHorzPosition(40);
    // The two letters that begin the Name of the second sample row.
    panel.grid->SetBlindText(QStringLiteral("\u0643\u0631"));
    gallery->Add("Right to left, narrow, type-ahead on an Arabic value", panel);
    gallery->Finish();
    return gallery;
}

// Registered before main runs, so only the function is handed over and the gallery is built when
// Render calls it. A height of 0 makes the size empty, so Render skips the resize and the gallery
// is shown at the size its layout asks for.
TScreenshot s_headers(QStringLiteral("views-header"), {660, 0}, MakeHeaders);
TScreenshot s_tabs(QStringLiteral("views-tabs"), {460, 0}, MakeTabStrips);
TScreenshot s_grids(QStringLiteral("views-grid"), {760, 0}, MakeGrids);
TScreenshot s_rightToLeftGrids(QStringLiteral("views-grid-rtl"), {760, 0}, MakeRightToLeftGrids);

} // namespace

