// The number edit, the buttons and the input dialog of the control library.

#include "ssRegistry.h"

#include "AppForms.h"
#include "baColorBtn.h"
#include "baNumEdit.h"
#include "baPainterStyles.h"
#include "baRadioGroup.h"
#include "baSaper.h"
#include "baStyledPainter.h"
#include "baThemes.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// A gallery drawn with the classic 3-D edges: themes are off while it lives.
class TClassicGallery : public QWidget {
public:
    // The switch takes no widget and so holds for the whole program. Two such galleries must not
    // overlap: the first to go would turn themes back on for the other.
    TClassicGallery() { SetThemesEnabled(false); }
    ~TClassicGallery() override { SetThemesEnabled(true); }
};

// Sends a left press at the middle of the given spin button and no release after it, so that the
// edit is left with the button held down.
void PressButton(TIntegerEdit* edit, TSpinButton button)
{
    const QPointF pos(edit->SpinButtonRect(button).center());
    QMouseEvent press(QEvent::MouseButtonPress, pos, edit->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

TIntegerEdit* AddNumberEdit(QFormLayout* layout, const QString& label, qint64 value)
{
    // The layout must already sit on its page, as its parent widget becomes the edit's parent.
    auto* edit = new TIntegerEdit(layout->parentWidget());
    edit->SetMinValue(-1000);
    edit->SetMaxValue(1000);
    edit->SetValue(value);
    // The label doubles as the object name, by which PressButtons finds the edit again.
    edit->setObjectName(label);
    layout->addRow(label, edit);
    return edit;
}

void FillNumberEdits(QWidget* page)
{
    auto* layout = new QFormLayout(page);
    AddNumberEdit(layout, QStringLiteral("Normal"), 42);
    AddNumberEdit(layout, QStringLiteral("Up pressed"), 7);
    AddNumberEdit(layout, QStringLiteral("Down pressed"), -7);
    AddNumberEdit(layout, QStringLiteral("Disabled"), 0)->setEnabled(false);
    AddNumberEdit(layout, QStringLiteral("Read-only"), 12)->setReadOnly(true);
    // The value equals the maximum that AddNumberEdit sets, so a larger number here needs a wider
    // range there.
    AddNumberEdit(layout, QStringLiteral("No buttons"), 1000)->SetOptions(eoNoButtons);
}

// The names must match the labels in FillNumberEdits exactly: findChild gives null for an unknown
// name, and PressButton uses the pointer without a test.
void PressButtons(QWidget& page)
{
    PressButton(page.findChild<TIntegerEdit*>(QStringLiteral("Up pressed")), sbUp);
    PressButton(page.findChild<TIntegerEdit*>(QStringLiteral("Down pressed")), sbDown);
}

std::unique_ptr<QWidget> MakeNumberEdits()
{
    auto page = std::make_unique<QWidget>();
    FillNumberEdits(page.get());
    return page;
}

std::unique_ptr<QWidget> MakeClassicNumberEdits()
{
    auto page = std::make_unique<TClassicGallery>();
    FillNumberEdits(page.get());
    return page;
}

// The former lives only until this function returns, so the form is released from it first and
// passes to the caller. The edit pointer is there because the call needs somewhere to put it;
// nothing here reads it.
std::unique_ptr<QWidget> MakeInputQuery(const QString& value, bool password, bool readOnly)
{
    TExEdit* edit = nullptr;
    const std::unique_ptr<TFormer> former =
        CreateInputQuery(QStringLiteral("Password"), QStringLiteral("Password for \"/home/user/Tables/Addresses.csv\":"),
                         value, {}, false, password, readOnly, edit);
    return former->ReleaseForm();
}

// The flags are password first, then read-only. Registration happens before main, when there is no
// QApplication and no widget may be made, so each entry holds a function that builds the widget
// later.
TScreenshot s_inputQuery(QStringLiteral("dialog-inputquery"), {},
                         [] { return MakeInputQuery(QStringLiteral("secret"), true, false); });
TScreenshot s_inputQueryBlank(QStringLiteral("dialog-inputquery-blank"), {},
                              [] { return MakeInputQuery(QString(), false, false); });
TScreenshot s_inputQueryReadOnly(QStringLiteral("dialog-inputquery-readonly"), {},
                                 [] { return MakeInputQuery(QStringLiteral("A text to copy"), false, true); });

// A column of colour buttons sharing one styled painter, as the options dialog shows them.
class TColorButtonGallery : public QWidget {
public:
    // Sets up the styler and the painter before the first button is added, since every colour
    // button is handed the same painter. A change to either therefore shows on all the colour
    // buttons, while the font button and the radio group are not given it.
    explicit TColorButtonGallery(TStylerMode mode)
    {
        m_styler.SetMode(mode);
        m_styler.SetOptions(soAllowFrameDefault | soLargeSigns);
        SetUpColorButtonStyles(m_styler.Styles());
        m_painter.SetStyler(&m_styler);
        m_painter.SetImagesWidth(28);
        m_painter.SetImagesHeight(12);
        m_painter.SetPadding({8, 0, 8, 0});
        auto* layout = new QFormLayout(this);
        AddButton(layout, QStringLiteral("Normal"), 0x3050C0, {});
        AddButton(layout, QStringLiteral("Default"), 0x40A040, {})->SetDefault(true);
        AddButton(layout, QStringLiteral("Colour as text"), 0x0000FF, cboCaptionShowsColor | cboSharpValue);
        // Has the options of the row above and cboNiceValues besides, so that the two rows can be
        // compared for what that flag does.
        AddButton(layout, QStringLiteral("Named colour"), 0x00FFFF,
                  cboCaptionShowsColor | cboSharpValue | cboNiceValues);
        TColorButton* down = AddButton(layout, QStringLiteral("Down"), 0xC08030, {});
        down->SetGroupIndex(1);
        down->SetDown(true);
        AddButton(layout, QStringLiteral("Disabled"), 0x808080, {})->setEnabled(false);
        // The only font button in the gallery, which lets FocusFontButton find it by type alone. A
        // second one would make that choice ambiguous.
        auto* font = new TFontButton(this);
        font->SetNoteText(QStringLiteral("List"));
        font->SetSelected({QStringLiteral("DejaVu Sans"), 9});
        layout->addRow(QStringLiteral("Font button"), font);
        auto* group = new TRadioGroup(this);
        group->setTitle(QStringLiteral("Radio group"));
        group->SetItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
        // Three items do not fill two columns evenly, so the picture also shows a column that is
        // short of an item.
        group->SetColumns(2);
        group->SetItemIndex(1);
        layout->addRow(group);
    }

private:
    // Returns the button so that the caller can add the one state its row is about, such as
    // default, down or disabled. The fixed size keeps the buttons alike whatever text their
    // options make them show.
    TColorButton* AddButton(QFormLayout* layout, const QString& label, TColor color, TColorButtonOptions options)
    {
        auto* button = new TColorButton(this);
        button->SetPainter(&m_painter);
        button->SetText(QStringLiteral("&Pick"));
        button->SetColor(color);
        button->SetOptionsEx(options);
        button->setFixedSize(150, 25);
        layout->addRow(label, button);
        return button;
    }

    // Declared before the painter, which is given its address: members are destroyed in reverse
    // order, so the styler outlives the painter.
    TPushStyler m_styler;
    TStyledPainter m_painter;
};

class TClassicColorButtonGallery : public TColorButtonGallery {
public:
    // The base is built first, so all the buttons exist before themes go off. On the way out
    // themes come back on before the base and its members are destroyed.
    TClassicColorButtonGallery() : TColorButtonGallery(smClassic) { SetThemesEnabled(false); }
    ~TClassicColorButtonGallery() override { SetThemesEnabled(true); }
};

// The focus rests on the font button, so that the default colour button shows as default.
void FocusFontButton(QWidget& gallery)
{
    // A widget gets the keyboard focus only in the active window, so the gallery has to be
    // activated before setFocus is called.
    QApplication::setActiveWindow(&gallery);
    gallery.findChild<TFontButton*>()->setFocus(Qt::TabFocusReason);
}

TScreenshot s_colorButtons(QStringLiteral("controls-colorbuttons"), {300, 340},
                           [] { return std::make_unique<TColorButtonGallery>(smThemeStdBtn); }, FocusFontButton);
TScreenshot s_classicColorButtons(QStringLiteral("controls-colorbuttons-classic"), {300, 340},
                                  [] { return std::make_unique<TClassicColorButtonGallery>(); }, FocusFontButton);

// The two entries share the filling and the pressing and differ only in the page's class, so a row
// added to FillNumberEdits appears in both pictures, and the size given here must have room for
// it.
TScreenshot s_numberEdits(QStringLiteral("controls-numedit"), {260, 220}, MakeNumberEdits, PressButtons);
TScreenshot s_classicNumberEdits(QStringLiteral("controls-numedit-classic"), {260, 220}, MakeClassicNumberEdits,
                                 PressButtons);

} // namespace
