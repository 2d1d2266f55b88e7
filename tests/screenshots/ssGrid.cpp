// The column header, the tab strip and the grid, each themed and classic.

#include "ssRegistry.h"

#include "baThemes.h"
#include "unColumns.h"
#include "unHeadCtrl.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTabsCtrl.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A page of pictures of controls, each taken themed and classic, with the data they show.
class TGallery : public QWidget {
public:
    TGallery() { m_layout = new QVBoxLayout(this); }

    void Add(const QString& caption, QWidget& control)
    {
        for (bool themed : {true, false}) {
            SetThemesEnabled(themed);
            m_layout->addWidget(new QLabel(caption + (themed ? " (themed)" : " (classic)"), this));
            auto* picture = new QLabel(this);
            picture->setPixmap(control.grab());
            m_layout->addWidget(picture);
        }
        SetThemesEnabled(true);
    }
    void Finish() { m_layout->addStretch(); }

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
    AddColumn(sources, "Address:Street", 110);
    AddColumn(sources, "Address:City", 90);
    AddColumn(sources, "Address:Phone:Home", 90);
    AddColumn(sources, "Address:Phone:Work", 90);
    AddColumn(sources, "Name", 80);
    AddColumn(sources, "Notes that need a second line", 100);
    TRecords* records = sources.AddSource("All", nullptr);
    records->Add(std::make_unique<TRecord>(TFieldValues(QStringList{"", "", "", "", "Ann", ""})));
    records->SortByColumn(sources.Columns()[4], false);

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
    tabs.SetTabs({"All: 1,204", "Search Results: 12", "Chosen"});
    tabs.SetTabIndex(1);
    tabs.SetSizeGrip(true);
    gallery->Add("Search Results selected, size grip", tabs);
    tabs.SetTabIndex(0);
    tabs.SetTabVisible(1, false);
    tabs.SetSizeGrip(false);
    gallery->Add("All selected, Search Results hidden", tabs);
    gallery->Finish();
    return gallery;
}

TScreenshot s_headers(QStringLiteral("views-header"), {660, 0}, MakeHeaders);
TScreenshot s_tabs(QStringLiteral("views-tabs"), {460, 0}, MakeTabStrips);

} // namespace
