// The progress window of long operations: a text alone, and a step's percentage over the bar.

#include "ssRegistry.h"

#include "baProgressForm.h"

#include <QLabel>
#include <QProgressBar>

namespace {

std::unique_ptr<QWidget> MakeProgress(bool withBar)
{
    auto form = std::make_unique<TProgressForm>();
    if (withBar) {
        form->Label()->setText(QStringLiteral("42%"));
        form->Bar()->setMaximum(1000);
        form->Bar()->setValue(420);
        form->SetBarVisible(true);
    } else {
        form->Label()->setText(QStringLiteral("Reading the records of a long table that takes a while"));
    }
    return form;
}

TScreenshot s_progressText(QStringLiteral("progress-text"), {}, [] { return MakeProgress(false); });
TScreenshot s_progressBar(QStringLiteral("progress-bar"), {}, [] { return MakeProgress(true); });

} // namespace
