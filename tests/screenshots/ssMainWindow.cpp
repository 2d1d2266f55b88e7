// The about box, the options dialog's pages and the main window with a table.

#include "ssRegistry.h"

#include "cuAboutForm.h"
#include "cuLocalization.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <memory>

namespace {

std::unique_ptr<QWidget> MakeAboutBox()
{
    SetTitleMessageId(3000);
    auto form = std::make_unique<TAboutForm>();
    form->mm1()->setPlainText(QStringLiteral("Copyright notice of the maker\nContact: mail@maker.example\n"
                                             "Pictures and translations by their authors"));
    form->pbLogo()->setToolTip(QStringLiteral("https://maker.example/"));
    return form;
}

TScreenshot s_about(QStringLiteral("dialog-about"), {}, MakeAboutBox);

} // namespace
