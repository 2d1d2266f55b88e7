// The edits of the control library that exist so far.

#include "ssRegistry.h"

#include "baComEdit.h"

#include <QVBoxLayout>

namespace {

std::unique_ptr<QWidget> MakeComEdits()
{
    auto page = std::make_unique<QWidget>();
    // Layout and edits all belong to the page, so the returned pointer frees everything.
    auto* layout = new QVBoxLayout(page.get());
    for (TComEditKind kind : {ekSimple, ekEllipsis, ekDropDown, ekDropRight, ekCustom}) {
        auto* edit = new TComEdit(page.get());
        edit->SetEditKind(kind);
        edit->setText(QStringLiteral("Side button kind %1").arg(int(kind)));
        layout->addWidget(edit);
    }
    // Takes up the spare height, so that the edits stay together at the top instead of spreading
    // over the page.
    layout->addStretch();
    return page;
}

TScreenshot s_comEdits(QStringLiteral("controls-comedit"), {320, 200}, MakeComEdits);

} // namespace
