#pragma once

#include "cuProperties.h"

class TKnot;

// The categories of the program options. Each is an element named like the category that
// holds one element per key, in the order declared here (which is the order of creation);
// values at their default are not stored. Enumeration values are indexes into their codes.

class TMainCategory : public TProperty {
public:
    explicit TMainCategory(TProperty* parent);

    // The working folders; the default is the program's folder. Normalised after every load.
    TStringListProperty& WorkDir() const { return *m_workDir; }
    // 0 ask (select-table dialog), 1 open the last table, 2 open nothing (default).
    TEnumProperty& StartMode() const { return *m_startMode; }
    // 0 semicolon (default), 1 comma, 2 TAB, 3 vertical bar.
    TEnumProperty& SeparatorIndex() const { return *m_separatorIndex; }
    TBooleanProperty& UseChoice() const { return *m_useChoice; }
    TBooleanProperty& UseChecksForChoice() const { return *m_useChecksForChoice; }

    // Loads, then normalises the working folders; folders that do not exist stay listed.
    void LoadFromKnot(const TKnot& knot) override;

private:
    TStringListProperty* m_workDir;
    TEnumProperty* m_startMode;
    TEnumProperty* m_separatorIndex;
    TBooleanProperty* m_useChoice;
    TBooleanProperty* m_useChecksForChoice;
};

// The colours and spaces of the record lists.
class TFlipExactCategory : public TProperty {
public:
    explicit TFlipExactCategory(TProperty* parent);

    TColorProperty& BkColor() const { return *m_bkColor; }
    TColorProperty& RowColor() const { return *m_rowColor; }
    TColorProperty& OddColor() const { return *m_oddColor; }
    TColorProperty& LinesColor() const { return *m_linesColor; }
    TColorProperty& SortColor() const { return *m_sortColor; }
    TColorProperty& SelColor() const { return *m_selColor; }
    TColorProperty& SelInactColor() const { return *m_selInactColor; }
    TColorProperty& FontColor() const { return *m_fontColor; }
    TColorProperty& SelFontColor() const { return *m_selFontColor; }
    TColorProperty& FoundColor() const { return *m_foundColor; }
    TColorProperty& SelFoundColor() const { return *m_selFoundColor; }
    TColorProperty& SubStrColor() const { return *m_subStrColor; }
    TColorProperty& ChoicedFontColor() const { return *m_choicedFontColor; }
    TColorProperty& LinkColor() const { return *m_linkColor; }
    TColorProperty& CaretColor() const { return *m_caretColor; }
    TIntegerProperty& HorzSpace() const { return *m_horzSpace; }
    TIntegerProperty& VertSpace() const { return *m_vertSpace; }
    TIntegerProperty& PictureSpace() const { return *m_pictureSpace; }

private:
    TColorProperty* m_bkColor;
    TColorProperty* m_rowColor;
    TColorProperty* m_oddColor;
    TColorProperty* m_linesColor;
    TColorProperty* m_sortColor;
    TColorProperty* m_selColor;
    TColorProperty* m_selInactColor;
    TColorProperty* m_fontColor;
    TColorProperty* m_selFontColor;
    TColorProperty* m_foundColor;
    TColorProperty* m_selFoundColor;
    TColorProperty* m_subStrColor;
    TColorProperty* m_choicedFontColor;
    TColorProperty* m_linkColor;
    TColorProperty* m_caretColor;
    TIntegerProperty* m_horzSpace;
    TIntegerProperty* m_vertSpace;
    TIntegerProperty* m_pictureSpace;
};

// The record lists.
class TFlipCategory : public TProperty {
public:
    explicit TFlipCategory(TProperty* parent);

    TFontProperty& Font() const { return *m_font; }
    TBooleanProperty& RecordsDeleteConfirmation() const { return *m_recordsDeleteConfirmation; }
    TBooleanProperty& ShowPictures() const { return *m_showPictures; }
    TBooleanProperty& Icons() const { return *m_icons; }
    TBooleanProperty& ShowHints() const { return *m_showHints; }
    TBooleanProperty& HorzLines() const { return *m_horzLines; }
    TBooleanProperty& VertLines() const { return *m_vertLines; }
    TBooleanProperty& HighlightOdd() const { return *m_highlightOdd; }
    TBooleanProperty& HighlightSorted() const { return *m_highlightSorted; }
    TBooleanProperty& AcceptWeb() const { return *m_acceptWeb; }
    TBooleanProperty& AcceptEmails() const { return *m_acceptEmails; }
    TBooleanProperty& FoundBk() const { return *m_foundBk; }
    TBooleanProperty& FoundSubStr() const { return *m_foundSubStr; }
    TBooleanProperty& ChoicedFont() const { return *m_choicedFont; }
    TFlipExactCategory& Exact() const { return *m_exact; }

private:
    TFontProperty* m_font;
    TBooleanProperty* m_recordsDeleteConfirmation;
    TBooleanProperty* m_showPictures;
    TBooleanProperty* m_icons;
    TBooleanProperty* m_showHints;
    TBooleanProperty* m_horzLines;
    TBooleanProperty* m_vertLines;
    TBooleanProperty* m_highlightOdd;
    TBooleanProperty* m_highlightSorted;
    TBooleanProperty* m_acceptWeb;
    TBooleanProperty* m_acceptEmails;
    TBooleanProperty* m_foundBk;
    TBooleanProperty* m_foundSubStr;
    TBooleanProperty* m_choicedFont;
    TFlipExactCategory* m_exact;
};

// The column headings.
class THeadCategory : public TProperty {
public:
    explicit THeadCategory(TProperty* parent);

    TFontProperty& Font() const { return *m_font; }
    TBooleanProperty& Grouped() const { return *m_grouped; }
    TBooleanProperty& WordWrap() const { return *m_wordWrap; }
    TBooleanProperty& ShowHints() const { return *m_showHints; }
    TBooleanProperty& ShowSort() const { return *m_showSort; }
    TBooleanProperty& Center() const { return *m_center; }

private:
    TFontProperty* m_font;
    TBooleanProperty* m_grouped;
    TBooleanProperty* m_wordWrap;
    TBooleanProperty* m_showHints;
    TBooleanProperty* m_showSort;
    TBooleanProperty* m_center;
};

class TSearchCategory : public TProperty {
public:
    explicit TSearchCategory(TProperty* parent);

    TBooleanProperty& OpenFoundPage() const { return *m_openFoundPage; }
    TBooleanProperty& StoreHistory() const { return *m_storeHistory; }
    TBooleanProperty& StoreQuickSearchHistory() const { return *m_storeQuickSearchHistory; }
    TBooleanProperty& InformEmpty() const { return *m_informEmpty; }
    TBooleanProperty& InformCount() const { return *m_informCount; }
    TBooleanProperty& Reset() const { return *m_reset; }
    TBooleanProperty& UseBlind() const { return *m_useBlind; }

private:
    TBooleanProperty* m_openFoundPage;
    TBooleanProperty* m_storeHistory;
    TBooleanProperty* m_storeQuickSearchHistory;
    TBooleanProperty* m_informEmpty;
    TBooleanProperty* m_informCount;
    TBooleanProperty* m_reset;
    TBooleanProperty* m_useBlind;
};

// The record card.
class TCardCategory : public TProperty {
public:
    explicit TCardCategory(TProperty* parent);

    TFontProperty& Font() const { return *m_font; }
    TBooleanProperty& AddingMode() const { return *m_addingMode; }
    TBooleanProperty& HideButtons() const { return *m_hideButtons; }
    TBooleanProperty& AutoDropDown() const { return *m_autoDropDown; }
    TBooleanProperty& ShowVirtuals() const { return *m_showVirtuals; }
    TBooleanProperty& RelativeFilePath() const { return *m_relativeFilePath; }
    TIntegerProperty& Lines() const { return *m_lines; }

private:
    TFontProperty* m_font;
    TBooleanProperty* m_addingMode;
    TBooleanProperty* m_hideButtons;
    TBooleanProperty* m_autoDropDown;
    TBooleanProperty* m_showVirtuals;
    TBooleanProperty* m_relativeFilePath;
    TIntegerProperty* m_lines;
};

class TExportCategory : public TProperty {
public:
    explicit TExportCategory(TProperty* parent);

    // The default export file name; may hold date macros.
    TStringProperty& FileNameMacros() const { return *m_fileNameMacros; }
    // Codes as TMainCategory::SeparatorIndex.
    TEnumProperty& SeparatorCSV() const { return *m_separatorCSV; }
    TBooleanProperty& MakeGG() const { return *m_makeGG; }
    TBooleanProperty& ShowHeadCSV() const { return *m_showHeadCSV; }
    TBooleanProperty& ShowHeadTXT() const { return *m_showHeadTXT; }
    TBooleanProperty& ShowHeadHTML() const { return *m_showHeadHTML; }
    TBooleanProperty& ShowHeadOffice() const { return *m_showHeadOffice; }
    TBooleanProperty& ViewCOM() const { return *m_viewCOM; }

private:
    TStringProperty* m_fileNameMacros;
    TEnumProperty* m_separatorCSV;
    TBooleanProperty* m_makeGG;
    TBooleanProperty* m_showHeadCSV;
    TBooleanProperty* m_showHeadTXT;
    TBooleanProperty* m_showHeadHTML;
    TBooleanProperty* m_showHeadOffice;
    TBooleanProperty* m_viewCOM;
};

class TPrintCategory : public TProperty {
public:
    explicit TPrintCategory(TProperty* parent);

    // Chosen among printer fonts.
    TFontProperty& Font() const { return *m_font; }
    TBooleanProperty& ShowPictures() const { return *m_showPictures; }
    TBooleanProperty& ShowGrid() const { return *m_showGrid; }
    TBooleanProperty& ShowHead() const { return *m_showHead; }
    TBooleanProperty& CardMode() const { return *m_cardMode; }

private:
    TFontProperty* m_font;
    TBooleanProperty* m_showPictures;
    TBooleanProperty* m_showGrid;
    TBooleanProperty* m_showHead;
    TBooleanProperty* m_cardMode;
};

// The toolbar.
class TToolsCategory : public TProperty {
public:
    explicit TToolsCategory(TProperty* parent);

    // Action names, an empty entry for a separator; the main window fills the default list.
    TStringListProperty& Items() const { return *m_items; }
    // 0 no captions, 1 on the right, 2 at the bottom (default).
    TEnumProperty& Captions() const { return *m_captions; }

private:
    TStringListProperty* m_items;
    TEnumProperty* m_captions;
};

class TBackupCategory : public TProperty {
public:
    explicit TBackupCategory(TProperty* parent);

    TBooleanProperty& BackupOnEverySave() const { return *m_backupOnEverySave; }
    TStringProperty& DestDir() const { return *m_destDir; }

private:
    TBooleanProperty* m_backupOnEverySave;
    TStringProperty* m_destDir;
};

class TOtherCategory : public TProperty {
public:
    explicit TOtherCategory(TProperty* parent);

    TBooleanProperty& SaveSelection() const { return *m_saveSelection; }
    TBooleanProperty& InformReadOnly() const { return *m_informReadOnly; }
    TBooleanProperty& QuoteAllFields() const { return *m_quoteAllFields; }
    TBooleanProperty& ShowProgress() const { return *m_showProgress; }
    TBooleanProperty& MenuImages() const { return *m_menuImages; }
    TBooleanProperty& WizardsWelcome() const { return *m_wizardsWelcome; }
    TBooleanProperty& AddFieldsToEmail() const { return *m_addFieldsToEmail; }

private:
    TBooleanProperty* m_saveSelection;
    TBooleanProperty* m_informReadOnly;
    TBooleanProperty* m_quoteAllFields;
    TBooleanProperty* m_showProgress;
    TBooleanProperty* m_menuImages;
    TBooleanProperty* m_wizardsWelcome;
    TBooleanProperty* m_addFieldsToEmail;
};

// The program options: the interface language and the categories, all at their defaults
// when built. The tree is a root without a name; it loads from and saves into the settings
// file's element "Options" (LoadFromKnot, SaveToKnot on that element). Changing a value
// tells nobody; Changed announces the changes on the message bus.
class TOptions : public TProperty {
public:
    TOptions();

    // The three-letter code of the interface language.
    TStringProperty& Language() const { return *m_language; }
    TMainCategory& Main() const { return *m_main; }
    TFlipCategory& Flip() const { return *m_flip; }
    THeadCategory& Head() const { return *m_head; }
    TSearchCategory& Search() const { return *m_search; }
    TCardCategory& Card() const { return *m_card; }
    TExportCategory& Export() const { return *m_export; }
    TPrintCategory& Print() const { return *m_print; }
    TToolsCategory& Tools() const { return *m_tools; }
    TBackupCategory& Backup() const { return *m_backup; }
    TOtherCategory& Other() const { return *m_other; }

    // Sends msgOptionsChanged with the options as sender.
    void Changed();

protected:
    using TProperty::Changed;

private:
    TStringProperty* m_language;
    TMainCategory* m_main;
    TFlipCategory* m_flip;
    THeadCategory* m_head;
    TSearchCategory* m_search;
    TCardCategory* m_card;
    TExportCategory* m_export;
    TPrintCategory* m_print;
    TToolsCategory* m_tools;
    TBackupCategory* m_backup;
    TOtherCategory* m_other;
};

// The one options object of the program, built with all defaults on first use and freed at
// the program's end. Inside a TProperty descendant write ::Options(), since TProperty has a
// member of that name.
TOptions& Options();
