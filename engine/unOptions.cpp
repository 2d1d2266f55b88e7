/*
 * Builds the tree of program options with the default of every setting, keeps the single instance
 * and announces changes to it. Each category constructor creates its properties as children of
 * itself, so the place in the tree and the name string together decide where a value is found in
 * the settings file. Loading runs down the tree from the root; only the main category adds a step
 * of its own, tidying its folder list. After editing values, a caller has to call Changed, which
 * sends one message for the whole tree.
 */
#include "unOptions.h"

#include "cuUtils.h"
#include "unMsgSender.h"
#include "unValues.h"

namespace {

// A colour given as red, green, blue (0xRRGGBB) in the stored form 0x00BBGGRR.
constexpr TColor Rgb(quint32 rgb)
{
    // Swaps the outer two bytes and leaves green in place: 0xBCDBFE has red BC, green DB and blue
    // FE, and becomes 0xFEDBBC. Greys such as 0xF8F8F8 come out unchanged, so a mistake in the
    // order shows only with real colours.
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Zero reads the same in both byte orders, so it needs no conversion.
constexpr TColor kBlack = 0;

// Each call makes a separate property, so the list, heading, card and print fonts start alike but
// are changed and stored independently.
TFontProperty* NewDefaultFont(TProperty* parent)
{
    return new TFontProperty(parent, QStringLiteral("Font"), QStringLiteral("Calibri Light"), 11, {}, kBlack);
}

// The field separators: semicolon (the default, stored as nothing), comma, TAB, vertical bar.
QStringList SeparatorCodes()
{
    // The position is the enumeration value and the text is what is stored: value 2 (TAB) is
    // written as "2". Reordering the entries would change the meaning of settings already saved.
    return {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
}

// Three choices whose last one is the default.
QStringList ThreeChoiceCodes()
{
    // Here the empty code stands last, so the default is index 2, whereas in SeparatorCodes it is
    // index 0.
    return {QStringLiteral("0"), QStringLiteral("1"), QString()};
}

// The list starts with an empty default; an owner that needs another one replaces it afterwards,
// as TMainCategory does for WorkDir.
TStringListProperty* NewCommaTextList(TProperty* parent, const QString& name)
{
    auto* list = new TStringListProperty(parent, name, QString());
    list->SetOptions(poCommaText);
    return list;
}

} // namespace

// The base is built first, so this can already serve as parent. Members are then created in the
// order of their declaration in the class, whatever the order written here, and that is also the
// order of the stored elements.
TMainCategory::TMainCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Main")),
      m_workDir(NewCommaTextList(this, QStringLiteral("WorkDir"))),
      m_startMode(new TEnumProperty(this, QStringLiteral("StartMode"), ThreeChoiceCodes())),
      m_separatorIndex(new TEnumProperty(this, QStringLiteral("SeparatorIndex"), SeparatorCodes())),
      m_useChoice(new TBooleanProperty(this, QStringLiteral("UseChoice"), true)),
      m_useChecksForChoice(new TBooleanProperty(this, QStringLiteral("UseChecksForChoice"), true))
{
    // The default folder is known only at run time, so it replaces the empty default given at
    // creation.
    m_workDir->DefaultList() = QStringList{GetDefaultWorkDir()};
    // Must follow the line above: a reset done earlier would take the old, empty default as the
    // current value.
    m_workDir->ResetToDefault();
}

// The base call has to come first, since it brings in the values that are then normalised.
// CheckFolderList works on a local copy, which takes effect only when SetValue writes it back. The
// names gathered in missing are dropped, so absent folders raise no message here.
void TMainCategory::LoadFromKnot(const TKnot& knot)
{
    TProperty::LoadFromKnot(knot);
    QStringList folders = m_workDir->Value();
    QString missing;
    CheckFolderList(folders, missing);
    m_workDir->SetValue(folders);
}

// Colours are written as 0xRRGGBB and converted by Rgb. The numbers of a space are its default,
// lowest and highest value, so HorzSpace starts at 5 within 0 to 64.
TFlipExactCategory::TFlipExactCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Exact")),
      m_bkColor(new TColorProperty(this, QStringLiteral("BkColor"), Rgb(0xFFFFFF))),
      m_rowColor(new TColorProperty(this, QStringLiteral("RowColor"), Rgb(0xFFFFFF))),
      m_oddColor(new TColorProperty(this, QStringLiteral("OddColor"), Rgb(0xF8F8F8))),
      m_linesColor(new TColorProperty(this, QStringLiteral("LinesColor"), Rgb(0xE7E7E7))),
      m_sortColor(new TColorProperty(this, QStringLiteral("SortColor"), Rgb(0xF8F8F8))),
      m_selColor(new TColorProperty(this, QStringLiteral("SelColor"), Rgb(0xBCDBFE))),
      m_selInactColor(new TColorProperty(this, QStringLiteral("SelInactColor"), Rgb(0xF0F0F0))),
      m_fontColor(new TColorProperty(this, QStringLiteral("FontColor"), Rgb(0x000000))),
      m_selFontColor(new TColorProperty(this, QStringLiteral("SelFontColor"), Rgb(0x000000))),
      m_foundColor(new TColorProperty(this, QStringLiteral("FoundColor"), Rgb(0xC6F5C8))),
      m_selFoundColor(new TColorProperty(this, QStringLiteral("SelFoundColor"), Rgb(0xC6F5C8))),
      m_subStrColor(new TColorProperty(this, QStringLiteral("SubStrColor"), Rgb(0xFFB4B4))),
      m_choicedFontColor(new TColorProperty(this, QStringLiteral("ChoicedFontColor"), Rgb(0x808080))),
      m_linkColor(new TColorProperty(this, QStringLiteral("LinkColor"), Rgb(0x0000FF))),
      m_caretColor(new TColorProperty(this, QStringLiteral("CaretColor"), Rgb(0xFF0000))),
      m_horzSpace(new TIntegerProperty(this, QStringLiteral("HorzSpace"), 5, 0, 64)),
      m_vertSpace(new TIntegerProperty(this, QStringLiteral("VertSpace"), 1, 0, 64)),
      m_pictureSpace(new TIntegerProperty(this, QStringLiteral("PictureSpace"), 1, 0, 64))
{
}

// Exact is itself a category with this one as parent, so its values lie one level deeper, for
// instance Flip, Exact, BkColor.
TFlipCategory::TFlipCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Flip")),
      m_font(NewDefaultFont(this)),
      m_recordsDeleteConfirmation(new TBooleanProperty(this, QStringLiteral("RecordsDeleteConfirmation"), true)),
      m_showPictures(new TBooleanProperty(this, QStringLiteral("ShowPictures"), true)),
      m_icons(new TBooleanProperty(this, QStringLiteral("Icons"), true)),
      m_showHints(new TBooleanProperty(this, QStringLiteral("ShowHints"), true)),
      m_horzLines(new TBooleanProperty(this, QStringLiteral("HorzLines"), true)),
      m_vertLines(new TBooleanProperty(this, QStringLiteral("VertLines"), true)),
      m_highlightOdd(new TBooleanProperty(this, QStringLiteral("HighlightOdd"), false)),
      m_highlightSorted(new TBooleanProperty(this, QStringLiteral("HighlightSorted"), false)),
      m_acceptWeb(new TBooleanProperty(this, QStringLiteral("AcceptWeb"), true)),
      m_acceptEmails(new TBooleanProperty(this, QStringLiteral("AcceptEmails"), true)),
      m_foundBk(new TBooleanProperty(this, QStringLiteral("FoundBk"), true)),
      m_foundSubStr(new TBooleanProperty(this, QStringLiteral("FoundSubStr"), true)),
      m_choicedFont(new TBooleanProperty(this, QStringLiteral("ChoicedFont"), true)),
      m_exact(new TFlipExactCategory(this))
{
}

// ShowHints also exists in the Flip category; the two do not clash because a name belongs to its
// parent element.
THeadCategory::THeadCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Head")),
      m_font(NewDefaultFont(this)),
      m_grouped(new TBooleanProperty(this, QStringLiteral("Grouped"), true)),
      m_wordWrap(new TBooleanProperty(this, QStringLiteral("WordWrap"), true)),
      m_showHints(new TBooleanProperty(this, QStringLiteral("ShowHints"), true)),
      m_showSort(new TBooleanProperty(this, QStringLiteral("ShowSort"), true)),
      m_center(new TBooleanProperty(this, QStringLiteral("Center"), true))
{
}

// Values at their default are not stored, so changing a default here also changes the behaviour
// for users whose settings file lacks that key.
TSearchCategory::TSearchCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Search")),
      m_openFoundPage(new TBooleanProperty(this, QStringLiteral("OpenFoundPage"), false)),
      m_storeHistory(new TBooleanProperty(this, QStringLiteral("StoreHistory"), false)),
      m_storeQuickSearchHistory(new TBooleanProperty(this, QStringLiteral("StoreQuickSearchHistory"), true)),
      m_informEmpty(new TBooleanProperty(this, QStringLiteral("InformEmpty"), true)),
      m_informCount(new TBooleanProperty(this, QStringLiteral("InformCount"), true)),
      m_reset(new TBooleanProperty(this, QStringLiteral("Reset"), false)),
      m_useBlind(new TBooleanProperty(this, QStringLiteral("UseBlind"), true))
{
}

TCardCategory::TCardCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Card")),
      m_font(NewDefaultFont(this)),
      m_addingMode(new TBooleanProperty(this, QStringLiteral("AddingMode"), true)),
      m_hideButtons(new TBooleanProperty(this, QStringLiteral("HideButtons"), false)),
      m_autoDropDown(new TBooleanProperty(this, QStringLiteral("AutoDropDown"), false)),
      m_showVirtuals(new TBooleanProperty(this, QStringLiteral("ShowVirtuals"), true)),
      m_relativeFilePath(new TBooleanProperty(this, QStringLiteral("RelativeFilePath"), true)),
      m_lines(new TIntegerProperty(this, QStringLiteral("Lines"), 5, 2, 32))
{
}

// SeparatorCSV shares its codes with the main SeparatorIndex but is a property of its own; setting
// one leaves the other alone.
TExportCategory::TExportCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Export")),
      m_fileNameMacros(new TStringProperty(this, QStringLiteral("FileNameMacros"), QStringLiteral("Export"))),
      m_separatorCSV(new TEnumProperty(this, QStringLiteral("SeparatorCSV"), SeparatorCodes())),
      m_makeGG(new TBooleanProperty(this, QStringLiteral("MakeGG"), false)),
      m_showHeadCSV(new TBooleanProperty(this, QStringLiteral("ShowHeadCSV"), false)),
      m_showHeadTXT(new TBooleanProperty(this, QStringLiteral("ShowHeadTXT"), false)),
      m_showHeadHTML(new TBooleanProperty(this, QStringLiteral("ShowHeadHTML"), true)),
      m_showHeadOffice(new TBooleanProperty(this, QStringLiteral("ShowHeadOffice"), true)),
      m_viewCOM(new TBooleanProperty(this, QStringLiteral("ViewCOM"), false))
{
}

TPrintCategory::TPrintCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Print")),
      m_font(NewDefaultFont(this)),
      m_showPictures(new TBooleanProperty(this, QStringLiteral("ShowPictures"), true)),
      m_showGrid(new TBooleanProperty(this, QStringLiteral("ShowGrid"), true)),
      m_showHead(new TBooleanProperty(this, QStringLiteral("ShowHead"), true)),
      m_cardMode(new TBooleanProperty(this, QStringLiteral("CardMode"), false))
{
    // Set here because NewDefaultFont takes no options; the other categories' fonts stay without
    // it.
    m_font->SetOptions(poPrinterFont);
}

// Items has an empty default until the main window supplies one, so it should not be read as the
// real toolbar before then.
TToolsCategory::TToolsCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Tools")),
      m_items(NewCommaTextList(this, QStringLiteral("Items"))),
      m_captions(new TEnumProperty(this, QStringLiteral("Captions"), ThreeChoiceCodes()))
{
}

TBackupCategory::TBackupCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Backup")),
      m_backupOnEverySave(new TBooleanProperty(this, QStringLiteral("BackupOnEverySave"), false)),
      m_destDir(new TStringProperty(this, QStringLiteral("DestDir"), QString()))
{
}

TOtherCategory::TOtherCategory(TProperty* parent)
    : TProperty(parent, QStringLiteral("Other")),
      m_saveSelection(new TBooleanProperty(this, QStringLiteral("SaveSelection"), true)),
      m_informReadOnly(new TBooleanProperty(this, QStringLiteral("InformReadOnly"), true)),
      m_quoteAllFields(new TBooleanProperty(this, QStringLiteral("QuoteAllFields"), false)),
      m_showProgress(new TBooleanProperty(this, QStringLiteral("ShowProgress"), true)),
      m_menuImages(new TBooleanProperty(this, QStringLiteral("MenuImages"), true)),
      m_wizardsWelcome(new TBooleanProperty(this, QStringLiteral("WizardsWelcome"), true)),
      m_addFieldsToEmail(new TBooleanProperty(this, QStringLiteral("AddFieldsToEmail"), true))
{
}

// With no parent and no name this is the root. Language is created first and so precedes the
// categories in the stored order.
TOptions::TOptions()
    : TProperty(nullptr, QString()),
      m_language(new TStringProperty(this, QStringLiteral("Language"), QStringLiteral("ENU"))),
      m_main(new TMainCategory(this)),
      m_flip(new TFlipCategory(this)),
      m_head(new THeadCategory(this)),
      m_search(new TSearchCategory(this)),
      m_card(new TCardCategory(this)),
      m_export(new TExportCategory(this)),
      m_print(new TPrintCategory(this)),
      m_tools(new TToolsCategory(this)),
      m_backup(new TBackupCategory(this)),
      m_other(new TOtherCategory(this))
{
}

void TOptions::Changed()
{
    // Passing this as sender lets receivers tell the options from other senders. Several values
    // can be set first and announced by one call.
    MsgSender().Send(this, msgOptionsChanged);
}

TOptions& Options()
{
    // Initialised once, on the first call, even if threads arrive together. That call also runs
    // GetDefaultWorkDir through TMainCategory, so it must already be able to answer. The reference
    // returned stays valid until static objects are destroyed at exit.
    static const TNodePtr<TOptions> options = MakeNode<TOptions>();
    return *options;
}
