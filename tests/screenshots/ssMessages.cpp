// The program's message boxes as the program asks them: the record delete question, a
// refused record and an error naming a long argument. The box is caught where the program
// would show it modally.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "baQtUserInterface.h"
#include "cuLocalization.h"
#include "cuUserInterface.h"
#include "cuUtils.h"

#include <QMessageBox>

#include <functional>

namespace {

// Keeps the box that the program asks for instead of running it.
class TBoxCatcher : public TQtUserInterface {
public:
    TMsgBoxResult MessageBox(const QString& text, const QString& caption, TMsgBoxFlags flags,
                             bool topmost) override
    {
        m_box = CreateMessageBox(text, caption, flags, topmost, nullptr);
        return idCancel;
    }
    std::unique_ptr<QMessageBox> TakeBox() { return std::move(m_box); }

private:
    std::unique_ptr<QMessageBox> m_box;
};

std::unique_ptr<QWidget> CatchBox(const std::function<void()>& ask)
{
    TUserInterface& previous = UserInterface();
    TBoxCatcher catcher;
    SetUserInterface(&catcher);
    ask();
    SetUserInterface(&previous);
    return catcher.TakeBox();
}

TScreenshot s_deleteRecord(QStringLiteral("messagebox-deleterecord"), {}, [] {
    return CatchBox([] {
        ShowMessageBox(QStringLiteral("Ann Berg, Oslo\n\n") + LoadMessage(3240), LoadMessage(2031),
                       mbOKCancel | mbIconWarning);
    });
});
TScreenshot s_emptyRecord(QStringLiteral("messagebox-emptyrecord"), {}, [] {
    return CatchBox([] { ShowMessageBox(LoadMessage(3227), QString(), mbIconInformation); });
});
TScreenshot s_unknownArgument(QStringLiteral("messagebox-unknownargument"), {}, [] {
    return CatchBox([] {
        ShowMessageBox(QStringLiteral("Unknown command line parameter \"%1\"")
                           .arg(QStringLiteral("/home/user/Documents/Tables/Addresses of the members of the "
                                               "regional bird watching society.xlsx")),
                       QString(), mbIconError);
    });
});

// The same question in Arabic (buttons from Qt's own translation) and a number of records in
// Bulgarian that stays on one line.
TScreenshot s_deleteRecordArabic(QStringLiteral("messagebox-deleterecord-arabic"), {}, [] {
    return MakeShownInLanguage(QStringLiteral("ARA"), [] {
        return CatchBox([] {
            ShowMessageBox(QStringLiteral("Ann Berg, Oslo\n\n") + LoadMessage(3240), LoadMessage(2031),
                           mbOKCancel | mbIconWarning);
        });
    });
});
TScreenshot s_deleteChosenBulgarian(QStringLiteral("messagebox-deletechosen-bulgarian"), {}, [] {
    return MakeShownInLanguage(QStringLiteral("BGR"), [] {
        return CatchBox([] {
            ShowMessageBox(LoadMessage(3239).replace(QLatin1String("%s"), IntToStrGrouped(1000000)), QString(),
                           mbYesNo | mbIconQuestion);
        });
    });
});
// A file name of 195 characters without blanks wraps inside the box.
TScreenshot s_longFileName(QStringLiteral("messagebox-longfilename"), {}, [] {
    return CatchBox([] {
        const QString name = QStringLiteral("/home/anna/Documents/") +
                             QStringLiteral("Inventory_of_the_house_and_the_garden_shed_").repeated(4) +
                             QStringLiteral("2026.csv");
        ShowMessageBox(LoadMessageFmt(2077, {name}), QString(), mbIconError);
    });
});

} // namespace
