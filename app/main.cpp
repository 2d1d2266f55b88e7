#include "baFormatSettings.h"
#include "baGuiUtils.h"
#include "baProgressForm.h"
#include "baQtUserInterface.h"
#include "cuEdition.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    SetEdition(QUILLERY_PORTABLE_EDITION ? TEdition::Portable : TEdition::Installed);
    QApplication app(argc, argv);
    TQtUserInterface userInterface;
    SetUserInterface(&userInterface);
    SetSystemColorResolver(PaletteSystemColor);
    TProgressFormFactory progressWindows;
    SetProgressWindowFactory(&progressWindows);
    SetFormatSettings(TFormatSettings::FromLocale(QLocale::system()));

    Localization().SetDefaultLanguage(1033);
    SetTitleMessageId(3000);

    QMainWindow window;
    window.setWindowTitle(LoadMessage(3000));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
