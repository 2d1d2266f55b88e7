// The record card in each of its modes, in the free layout and on a card layout (the normal
// search has no table, so no card layout), and the picture open dialog with a picture under
// the cursor.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "unCardDesign.h"
#include "unCardFrm.h"
#include "unColumns.h"
#include "unOpenPicDialog.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// What a card needs around it: the program's global data and a small table of addresses.
class TCardScene {
public:
    TCardScene()
    {
        ScreenshotGlobal();
        TColumns& columns = m_table.Sources().Columns();
        const auto add = [&](const char* caption, TColumnEditor editor, TColumnType type) {
            TColumn* column = columns.AddNew(false);
            column->SetCaption(QString::fromLatin1(caption));
            column->SetEditor(editor);
            column->SetColumnType(type);
        };
        add("No", ceSimpleEdit, ctCounter);
        add("Name", ceSimpleEdit, ctGeneral);
        add("Town", ceDropDownList, ctGeneral);
        add("Photo", ceFileOpenDialog, ctPicture);
        add("Notes", ceMultilineText, ctGeneral);
        TColumn* label = columns.AddNew(true);
        label->SetCaption(QStringLiteral("Label"));
        label->Properties().Formula()->SetValue(QStringLiteral("#2+\", \"+#3"));
        columns[1]->SetDefaultValue(QStringLiteral("New contact"));
        const QStringList rows[] = {
            {"1", "Ann Berg", "Oslo", "ann.png", "Met at the fair.\nLikes tea."},
            {"2", "Bob Cole", "Rome", "", "Call back on Monday."},
            {"3", "Cid Dahl", "Lima", "", ""},
        };
        for (const QStringList& values : rows) m_table.Sources().All().Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    TTable& SceneTable() { return m_table; }
    TRecords& All() { return m_table.Sources().All(); }
    // Lays the columns out on the grid of a card layout, two short fields side by side.
    // With tall notes the layout outgrows three quarters of the screen and scrolls; a wide one
    // has a field left of the first cell and one far beyond the screen's right edge, as a
    // ".gg" may hold them, and scrolls both ways.
    void UseCardLayout(bool tallNotes = false, bool wide = false)
    {
        TCardDesign design;
        design.SetUseCustomArrangement(true);
        const auto place = [&](const char* column, int left, int top, int width, int height) {
            TCardDesignItem* item = design.AddItem();
            item->Column = QString::fromLatin1(column);
            item->Left = left;
            item->Top = top;
            item->Width = width;
            item->Height = height;
        };
        place("No", 0, 0, 5, 1);
        place("Name", 5, 0, 12, 1);
        place("Town", 0, 1, 8, 1);
        place("Photo", 8, 1, 9, 1);
        const int notesHeight = tallNotes ? 24 : 4;
        place("Notes", 0, 2, 17, notesHeight);
        place("Label", wide ? 60 : 0, 2 + notesHeight, 17, 1);
        if (wide) design.FindItem(QStringLiteral("No"))->Left = -2;
        m_table.SetCardDesign(design);
    }

private:
    TTable m_table;
};

// The card owns its scene; the scene comes first so that it outlives the card.
class TCardShot : private TCardScene, public TCardForm {
public:
    TCardShot(TCardMode mode, bool designed, bool tall = false, bool wide = false)
    {
        if (designed) UseCardLayout(tall, wide);
        switch (mode) {
        case cdmNewRecord:
            Setup(&SceneTable(), nullptr, mode, nullptr, -1, nullptr);
            break;
        case cdmView:
        case cdmEdit:
            Setup(&SceneTable(), nullptr, mode, nullptr, -1, All()[0]);
            break;
        case cdmNormalSearch:
            m_values = {"", "", "Oslo", "", "", ""};
            Setup(nullptr, &All(), mode, &m_values, -1, nullptr);
            break;
        }
    }

private:
    QStringList m_values;
};

TScreenshot s_cardNew(QStringLiteral("card-new"), {}, [] { return std::make_unique<TCardShot>(cdmNewRecord, false); });
TScreenshot s_cardEdit(QStringLiteral("card-edit"), {}, [] { return std::make_unique<TCardShot>(cdmEdit, false); });
TScreenshot s_cardView(QStringLiteral("card-view"), {}, [] { return std::make_unique<TCardShot>(cdmView, false); });
TScreenshot s_cardSearch(QStringLiteral("card-search"), {},
                         [] { return std::make_unique<TCardShot>(cdmNormalSearch, false); });
TScreenshot s_cardDesignedNew(QStringLiteral("card-designed-new"), {},
                              [] { return std::make_unique<TCardShot>(cdmNewRecord, true); });
TScreenshot s_cardDesignedEdit(QStringLiteral("card-designed-edit"), {},
                               [] { return std::make_unique<TCardShot>(cdmEdit, true); });
TScreenshot s_cardDesignedView(QStringLiteral("card-designed-view"), {},
                               [] { return std::make_unique<TCardShot>(cdmView, true); });
TScreenshot s_cardDesignedTall(QStringLiteral("card-designed-tall"), {},
                               [] { return std::make_unique<TCardShot>(cdmEdit, true, true); });
TScreenshot s_cardDesignedWide(QStringLiteral("card-designed-wide"), {},
                               [] { return std::make_unique<TCardShot>(cdmEdit, true, true, true); });

// The picture dialog in a folder of its own, with a picture and a text file in it.
class TPictureDialogShot : public TOpenPicDialog {
public:
    TPictureDialogShot()
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(70, 130, 180));
        QPainter painter(&picture);
        painter.setBrush(QColor(250, 210, 60));
        painter.drawEllipse(QPoint(320, 240), 160, 160);
        painter.end();
        picture.save(m_folder.filePath(QStringLiteral("sunny.png")));
        QFile(m_folder.filePath(QStringLiteral("readme.txt"))).open(QIODevice::WriteOnly);
        setNameFilters(QtNameFilters(PictureFilter() + QStringLiteral("|All files (*.*)|*.*")));
        setDirectory(m_folder.path());
    }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

// The dialog with a file under the cursor: a picture shows with its size, anything else
// shows no picture.
void SelectInPictureDialog(QWidget& widget, const QString& name)
{
    auto& dialog = static_cast<TPictureDialogShot&>(widget);
    dialog.selectFile(dialog.Path(name));
    dialog.SelectionChanged(dialog.Path(name));
}

TScreenshot s_pictureDialog(QStringLiteral("card-picture-dialog"), {820, 440},
                            [] { return std::make_unique<TPictureDialogShot>(); },
                            [](QWidget& widget) { SelectInPictureDialog(widget, QStringLiteral("sunny.png")); });
TScreenshot s_pictureDialogText(QStringLiteral("card-picture-dialog-nopicture"), {820, 440},
                                [] { return std::make_unique<TPictureDialogShot>(); },
                                [](QWidget& widget) { SelectInPictureDialog(widget, QStringLiteral("readme.txt")); });

} // namespace
