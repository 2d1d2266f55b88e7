/*
 * Checks the option tree against tables of text: its keys, defaults and ranges, its accessors, its
 * stored form and its change message. A tree is turned into one line per node, so a whole set of
 * options is compared as a single string and a difference shows as the lines that changed. The
 * stored form is reached through a knot, which is either written out as XML or filled from XML
 * text and read back. Nearly every test makes its own options, so values set in one do not reach
 * the next; only the last test looks at the global object.
 */
#include "unOptions.h"

#include "cuCodeWriter.h"
#include "cuKnot.h"
#include "cuUtils.h"
#include "unMsgSender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// A property's kind, value and range as one line of text, so that a table can say it.
QString Describe(const TProperty& property)
{
    // Each kind is found by a cast that gives null when it does not fit, and the first that fits
    // decides the text.
    if (auto* p = dynamic_cast<const TBooleanProperty*>(&property))
        return p->Value() ? QStringLiteral("bool Y") : QStringLiteral("bool N");
    if (auto* p = dynamic_cast<const TIntegerProperty*>(&property))
        return QStringLiteral("int %1 [%2..%3]").arg(p->Value()).arg(p->Min()).arg(p->Max());
    if (auto* p = dynamic_cast<const TStringProperty*>(&property)) return QStringLiteral("string ") + p->Value();
    if (auto* p = dynamic_cast<const TColorProperty*>(&property))
        return QStringLiteral("color ") + ColorToText(p->Value(), false, false);
    // Joining the names with a bar keeps an empty name visible. "enum 2 of [0|1|]" has three
    // names, the last one empty, and index 2 selects that empty one.
    if (auto* p = dynamic_cast<const TEnumProperty*>(&property))
        return QStringLiteral("enum %1 of [%2]").arg(p->Value()).arg(p->Names().join(u'|'));
    // The marker tells a list with the poCommaText option from one without it, so a lost option
    // fails the table although the entries are the same.
    if (auto* p = dynamic_cast<const TStringListProperty*>(&property)) {
        const QString marker = p->Options() & poCommaText ? QStringLiteral("commalist ") : QStringLiteral("list ");
        return marker + p->Value().join(u'|');
    }
    // The style is printed as its number, 0 in the defaults. The %4 and %5 touch because the
    // printer mark brings its own blank, so a font without that option ends right after its color.
    if (auto* p = dynamic_cast<const TFontProperty*>(&property)) {
        const TFontSpec& f = p->Font();
        return QStringLiteral("font %1 %2 %3 %4%5")
            .arg(f.Name)
            .arg(f.Size)
            .arg(int(f.Style))
            .arg(ColorToText(f.Color, false, false))
            .arg(p->Options() & poPrinterFont ? QStringLiteral(" printer") : QString());
    }
    // Whatever matched no cast above ends here, so a property of a kind that this function does
    // not know would also read as a category. A new kind needs its own branch before the tables
    // can tell it apart.
    return QStringLiteral("category");
}

// Every node below the root, depth first, as "Path/Key: description".
void DescribeTree(const TProperty& node, const QString& prefix, QStringList& lines)
{
    // Siblings are followed in their linked order, which makes the order of the keys part of what
    // the tests compare.
    for (TProperty* child = node.FirstProperty(); child; child = child->NextProperty()) {
        const QString path = prefix + child->Name();
        // The node's own line goes in before its children's, so a category precedes its keys. For
        // Exact below Flip the prefix is "Flip/", the line starts with "Flip/Exact: ", and the
        // children get the prefix "Flip/Exact/".
        lines << path + QStringLiteral(": ") + Describe(*child);
        DescribeTree(*child, path + u'/', lines);
    }
}

// One line per node; gtest shows a difference of such texts line by line.
std::string DescribeTree(const TProperty& root)
{
    QStringList lines;
    // The root adds no line and no name, so paths start at its children, such as "Language" or
    // "Main/WorkDir".
    DescribeTree(root, QString(), lines);
    return lines.join(u'\n').toStdString();
}

// Gives the XML text that the options store, with the lines joined by line feeds and none after
// the last, so it can be compared with a joined list of lines.
QString Saved(TOptions& options)
{
    auto knot = MakeNode<TKnot>(QStringLiteral("Options"));
    options.SaveToKnot(*knot);
    TXmlCodeWriter writer;
    knot->WriteTo(writer);
    return writer.Lines().join(u'\n');
}

// The text has to hold the whole Options element, because the options are read from the knot that
// stands for the root of the text and look for their categories directly below it.
void Load(TOptions& options, const QString& text)
{
    auto knot = MakeNode<TKnot>();
    knot->LoadFromString(text);
    options.LoadFromKnot(*knot);
}

} // namespace

// Every key of every category with its kind, default and range, in the stored order.
TEST(Options, EveryKeyWithItsDefault)
{
    // The default working folder is asked for at run time, since it can differ from one machine or
    // user to another and cannot stand in the table as a fixed text.
    const QString workDir = GetDefaultWorkDir();
    // The order of these lines counts as much as their content, because both sides are compared as
    // one string. A key added, moved or given another default or range has to be changed here as
    // well. An empty list or string leaves a blank at the end of its line, as in "Tools/Items:
    // commalist ".
    const QStringList expected = {
        "Language: string ENU",
        "Main: category",
        "Main/WorkDir: commalist " + workDir,
        "Main/StartMode: enum 2 of [0|1|]",
        "Main/SeparatorIndex: enum 0 of [|1|2|3]",
        "Main/UseChoice: bool Y",
        "Main/UseChecksForChoice: bool Y",
        "Flip: category",
        "Flip/Font: font Calibri Light 11 0 000000",
        "Flip/RecordsDeleteConfirmation: bool Y",
        "Flip/ShowPictures: bool Y",
        "Flip/Icons: bool Y",
        "Flip/ShowHints: bool Y",
        "Flip/HorzLines: bool Y",
        "Flip/VertLines: bool Y",
        "Flip/HighlightOdd: bool N",
        "Flip/HighlightSorted: bool N",
        "Flip/AcceptWeb: bool Y",
        "Flip/AcceptEmails: bool Y",
        "Flip/FoundBk: bool Y",
        "Flip/FoundSubStr: bool Y",
        "Flip/ChoicedFont: bool Y",
        "Flip/Exact: category",
        "Flip/Exact/BkColor: color FFFFFF",
        "Flip/Exact/RowColor: color FFFFFF",
        "Flip/Exact/OddColor: color F8F8F8",
        "Flip/Exact/LinesColor: color E7E7E7",
        "Flip/Exact/SortColor: color F8F8F8",
        "Flip/Exact/SelColor: color BCDBFE",
        "Flip/Exact/SelInactColor: color F0F0F0",
        "Flip/Exact/FontColor: color 000000",
        "Flip/Exact/SelFontColor: color 000000",
        "Flip/Exact/FoundColor: color C6F5C8",
        "Flip/Exact/SelFoundColor: color C6F5C8",
        "Flip/Exact/SubStrColor: color FFB4B4",
        "Flip/Exact/ChoicedFontColor: color 808080",
        "Flip/Exact/LinkColor: color 0000FF",
        "Flip/Exact/CaretColor: color FF0000",
        "Flip/Exact/HorzSpace: int 5 [0..64]",
        "Flip/Exact/VertSpace: int 1 [0..64]",
        "Flip/Exact/PictureSpace: int 1 [0..64]",
        "Head: category",
        "Head/Font: font Calibri Light 11 0 000000",
        "Head/Grouped: bool Y",
        "Head/WordWrap: bool Y",
        "Head/ShowHints: bool Y",
        "Head/ShowSort: bool Y",
        "Head/Center: bool Y",
        "Search: category",
        "Search/OpenFoundPage: bool N",
        "Search/StoreHistory: bool N",
        "Search/StoreQuickSearchHistory: bool Y",
        "Search/InformEmpty: bool Y",
        "Search/InformCount: bool Y",
        "Search/Reset: bool N",
        "Search/UseBlind: bool Y",
        "Card: category",
        "Card/Font: font Calibri Light 11 0 000000",
        "Card/AddingMode: bool Y",
        "Card/HideButtons: bool N",
        "Card/AutoDropDown: bool N",
        "Card/ShowVirtuals: bool Y",
        "Card/RelativeFilePath: bool Y",
        "Card/Lines: int 5 [2..32]",
        "Export: category",
        "Export/FileNameMacros: string Export",
        "Export/SeparatorCSV: enum 0 of [|1|2|3]",
        "Export/MakeGG: bool N",
        "Export/ShowHeadCSV: bool N",
        "Export/ShowHeadTXT: bool N",
        "Export/ShowHeadHTML: bool Y",
        "Export/ShowHeadOffice: bool Y",
        "Export/ViewCOM: bool N",
        "Print: category",
        "Print/Font: font Calibri Light 11 0 000000 printer",
        "Print/ShowPictures: bool Y",
        "Print/ShowGrid: bool Y",
        "Print/ShowHead: bool Y",
        "Print/CardMode: bool N",
        "Tools: category",
        "Tools/Items: commalist ",
        "Tools/Captions: enum 2 of [0|1|]",
        "Backup: category",
        "Backup/BackupOnEverySave: bool N",
        "Backup/DestDir: string ",
        "Other: category",
        "Other/SaveSelection: bool Y",
        "Other/InformReadOnly: bool Y",
        "Other/QuoteAllFields: bool N",
        "Other/ShowProgress: bool Y",
        "Other/MenuImages: bool Y",
        "Other/WizardsWelcome: bool Y",
        "Other/AddFieldsToEmail: bool Y",
    };
    auto options = MakeNode<TOptions>();
    EXPECT_EQ(DescribeTree(*options), expected.join(u'\n').toStdString());
    // The description shows only the current value, so the default flag and the default list are
    // checked separately. A list that merely happened to hold the right folder would pass the
    // table but not these lines.
    EXPECT_TRUE(options->Main().WorkDir().IsDefault());
    EXPECT_EQ(options->Main().WorkDir().DefaultList(), QStringList({workDir}));
    EXPECT_TRUE(options->Tools().Items().DefaultList().isEmpty());
}

// Each accessor reaches the key of its name in its category.
TEST(Options, AccessorsReachTheirKeys)
{
    auto options = MakeNode<TOptions>();
    // Reading through a const reference makes the table below use accessors that work on constant
    // options.
    const TOptions& o = *options;
    // The addresses point into the tree held by options, so the tree has to outlive this table. An
    // accessor that returned a neighbour of the same type would compile, and only the path tells
    // the two apart.
    const std::pair<const char*, const TProperty*> cases[] = {
        {"Language", &o.Language()},
        {"Main", &o.Main()},
        {"Main/WorkDir", &o.Main().WorkDir()},
        {"Main/StartMode", &o.Main().StartMode()},
        {"Main/SeparatorIndex", &o.Main().SeparatorIndex()},
        {"Main/UseChoice", &o.Main().UseChoice()},
        {"Main/UseChecksForChoice", &o.Main().UseChecksForChoice()},
        {"Flip", &o.Flip()},
        {"Flip/Font", &o.Flip().Font()},
        {"Flip/RecordsDeleteConfirmation", &o.Flip().RecordsDeleteConfirmation()},
        {"Flip/ShowPictures", &o.Flip().ShowPictures()},
        {"Flip/Icons", &o.Flip().Icons()},
        {"Flip/ShowHints", &o.Flip().ShowHints()},
        {"Flip/HorzLines", &o.Flip().HorzLines()},
        {"Flip/VertLines", &o.Flip().VertLines()},
        {"Flip/HighlightOdd", &o.Flip().HighlightOdd()},
        {"Flip/HighlightSorted", &o.Flip().HighlightSorted()},
        {"Flip/AcceptWeb", &o.Flip().AcceptWeb()},
        {"Flip/AcceptEmails", &o.Flip().AcceptEmails()},
        {"Flip/FoundBk", &o.Flip().FoundBk()},
        {"Flip/FoundSubStr", &o.Flip().FoundSubStr()},
        {"Flip/ChoicedFont", &o.Flip().ChoicedFont()},
        {"Flip/Exact", &o.Flip().Exact()},
        {"Flip/Exact/BkColor", &o.Flip().Exact().BkColor()},
        {"Flip/Exact/RowColor", &o.Flip().Exact().RowColor()},
        {"Flip/Exact/OddColor", &o.Flip().Exact().OddColor()},
        {"Flip/Exact/LinesColor", &o.Flip().Exact().LinesColor()},
        {"Flip/Exact/SortColor", &o.Flip().Exact().SortColor()},
        {"Flip/Exact/SelColor", &o.Flip().Exact().SelColor()},
        {"Flip/Exact/SelInactColor", &o.Flip().Exact().SelInactColor()},
        {"Flip/Exact/FontColor", &o.Flip().Exact().FontColor()},
        {"Flip/Exact/SelFontColor", &o.Flip().Exact().SelFontColor()},
        {"Flip/Exact/FoundColor", &o.Flip().Exact().FoundColor()},
        {"Flip/Exact/SelFoundColor", &o.Flip().Exact().SelFoundColor()},
        {"Flip/Exact/SubStrColor", &o.Flip().Exact().SubStrColor()},
        {"Flip/Exact/ChoicedFontColor", &o.Flip().Exact().ChoicedFontColor()},
        {"Flip/Exact/LinkColor", &o.Flip().Exact().LinkColor()},
        {"Flip/Exact/CaretColor", &o.Flip().Exact().CaretColor()},
        {"Flip/Exact/HorzSpace", &o.Flip().Exact().HorzSpace()},
        {"Flip/Exact/VertSpace", &o.Flip().Exact().VertSpace()},
        {"Flip/Exact/PictureSpace", &o.Flip().Exact().PictureSpace()},
        {"Head", &o.Head()},
        {"Head/Font", &o.Head().Font()},
        {"Head/Grouped", &o.Head().Grouped()},
        {"Head/WordWrap", &o.Head().WordWrap()},
        {"Head/ShowHints", &o.Head().ShowHints()},
        {"Head/ShowSort", &o.Head().ShowSort()},
        {"Head/Center", &o.Head().Center()},
        {"Search", &o.Search()},
        {"Search/OpenFoundPage", &o.Search().OpenFoundPage()},
        {"Search/StoreHistory", &o.Search().StoreHistory()},
        {"Search/StoreQuickSearchHistory", &o.Search().StoreQuickSearchHistory()},
        {"Search/InformEmpty", &o.Search().InformEmpty()},
        {"Search/InformCount", &o.Search().InformCount()},
        {"Search/Reset", &o.Search().Reset()},
        {"Search/UseBlind", &o.Search().UseBlind()},
        {"Card", &o.Card()},
        {"Card/Font", &o.Card().Font()},
        {"Card/AddingMode", &o.Card().AddingMode()},
        {"Card/HideButtons", &o.Card().HideButtons()},
        {"Card/AutoDropDown", &o.Card().AutoDropDown()},
        {"Card/ShowVirtuals", &o.Card().ShowVirtuals()},
        {"Card/RelativeFilePath", &o.Card().RelativeFilePath()},
        {"Card/Lines", &o.Card().Lines()},
        {"Export", &o.Export()},
        {"Export/FileNameMacros", &o.Export().FileNameMacros()},
        {"Export/SeparatorCSV", &o.Export().SeparatorCSV()},
        {"Export/MakeGG", &o.Export().MakeGG()},
        {"Export/ShowHeadCSV", &o.Export().ShowHeadCSV()},
        {"Export/ShowHeadTXT", &o.Export().ShowHeadTXT()},
        {"Export/ShowHeadHTML", &o.Export().ShowHeadHTML()},
        {"Export/ShowHeadOffice", &o.Export().ShowHeadOffice()},
        {"Export/ViewCOM", &o.Export().ViewCOM()},
        {"Print", &o.Print()},
        {"Print/Font", &o.Print().Font()},
        {"Print/ShowPictures", &o.Print().ShowPictures()},
        {"Print/ShowGrid", &o.Print().ShowGrid()},
        {"Print/ShowHead", &o.Print().ShowHead()},
        {"Print/CardMode", &o.Print().CardMode()},
        {"Tools", &o.Tools()},
        {"Tools/Items", &o.Tools().Items()},
        {"Tools/Captions", &o.Tools().Captions()},
        {"Backup", &o.Backup()},
        {"Backup/BackupOnEverySave", &o.Backup().BackupOnEverySave()},
        {"Backup/DestDir", &o.Backup().DestDir()},
        {"Other", &o.Other()},
        {"Other/SaveSelection", &o.Other().SaveSelection()},
        {"Other/InformReadOnly", &o.Other().InformReadOnly()},
        {"Other/QuoteAllFields", &o.Other().QuoteAllFields()},
        {"Other/ShowProgress", &o.Other().ShowProgress()},
        {"Other/MenuImages", &o.Other().MenuImages()},
        {"Other/WizardsWelcome", &o.Other().WizardsWelcome()},
        {"Other/AddFieldsToEmail", &o.Other().AddFieldsToEmail()},
    };
    for (const auto& [path, property] : cases) {
        QStringList names;
        // The walk goes from the property up to the root and stops there, as the root has no
        // parent, so its name stays out. Names are prepended because they come in reverse:
        // CaretColor, then Exact, then Flip gives "Flip/Exact/CaretColor". The cast relies on
        // every node below the root being a property.
        for (const TNode* node = property; node->Parent(); node = node->Parent())
            names.prepend(static_cast<const TProperty*>(node)->Name());
        EXPECT_EQ(names.join(u'/'), QString::fromUtf8(path));
    }
}

// A key at its default leaves no trace, so Language is absent and most categories are empty
// elements. Fonts are the exception and are written even when unchanged, and the category elements
// themselves are written too.
TEST(Options, DefaultsStoreNothingButTheFonts)
{
    auto options = MakeNode<TOptions>();
    // The printer font is stored with the same text as the other three, so its printer option is
    // not part of the stored form. Black is written by name here, while the descriptions print it
    // as 000000.
    const QString font = QStringLiteral("<Font Name=\"Calibri Light\" Size=\"11\" Color=\"Black\" Charset=\"DEFAULT_CHARSET\"/>");
    const QString expected = QStringList{
        "<Options>",
        "\t<Main/>",
        "\t<Flip>",
        "\t\t" + font,
        "\t\t<Exact/>",
        "\t</Flip>",
        "\t<Head>",
        "\t\t" + font,
        "\t</Head>",
        "\t<Search/>",
        "\t<Card>",
        "\t\t" + font,
        "\t</Card>",
        "\t<Export/>",
        "\t<Print>",
        "\t\t" + font,
        "\t</Print>",
        "\t<Tools/>",
        "\t<Backup/>",
        "\t<Other/>",
        "</Options>",
    }.join(u'\n');
    EXPECT_EQ(Saved(*options).toStdString(), expected.toStdString());
}

// Loading has to reset what is not stored and not merely leave it as it was.
TEST(Options, MissingOptionsElementGivesAllDefaults)
{
    auto options = MakeNode<TOptions>();
    const std::string defaults = DescribeTree(*options);
    // Three values of different kinds are moved away from their defaults first. Without this a
    // load that did nothing at all would pass.
    options->Language().SetValue(QStringLiteral("DEU"));
    options->Card().Lines().SetValue(9);
    options->Tools().Items().SetValue({QStringLiteral("f_New")});
    auto settings = MakeNode<TKnot>(QStringLiteral("Quillery"));
    // The settings hold no Options element, yet GetKnot still gives a knot to read from, one
    // without content, so the caller needs no special case for a first start.
    options->LoadFromKnot(*settings->GetKnot(QStringLiteral("Options")));
    EXPECT_EQ(DescribeTree(*options), defaults);
}

TEST(Options, ChangedValuesSurviveSavingAndLoading)
{
    auto options = MakeNode<TOptions>();
    options->Language().SetValue(QStringLiteral("DEU"));
    options->Main().StartMode().SetValue(1);
    options->Main().UseChoice().SetValue(false);
    // The font differs from the default in name, size, color and style, so losing any one of the
    // four shows.
    options->Flip().Font().SetFont({QStringLiteral("DejaVu Sans"), 9, 0x0000FF, TFontSpec::fsBold});
    options->Flip().Exact().SelColor().SetValue(0x123456);
    // 64 is the upper end of the range 0 to 64 and must be accepted when it is read back.
    options->Flip().Exact().HorzSpace().SetValue(64);
    options->Export().FileNameMacros().SetValue(QStringLiteral("Export %date%"));
    // The empty entry in the middle has to survive the comma text. If it were dropped, the list
    // would come back with two entries instead of three.
    options->Tools().Items().SetValue({QStringLiteral("f_New"), QString(), QStringLiteral("t_Options")});
    // The comma, the quotes and the blank are characters that a list or an XML attribute treats
    // specially, and a plain string must keep them as they are.
    options->Backup().DestDir().SetValue(QStringLiteral("/backup, \"daily\""));
    auto settings = MakeNode<TKnot>(QStringLiteral("Options"));
    options->SaveToKnot(*settings);

    // A second object starts at the defaults, so the changed values can reach it only through the
    // knot.
    auto loaded = MakeNode<TOptions>();
    loaded->LoadFromKnot(*settings);
    EXPECT_EQ(DescribeTree(*loaded), DescribeTree(*options));
}

TEST(Options, StoredEnumerationCodes)
{
    struct Case {
        const char* stored;
        int index;
    };
    // The names are empty, 1, 2 and 3, so "3" gives index 3. "7", "x" and "0" are not among them
    // and give the default index 0; "0" is not taken for an index that happens to fit.
    const Case cases[] = {{"3", 3}, {"1", 1}, {"", 0}, {"7", 0}, {"x", 0}, {"0", 0}};
    for (const Case& c : cases) {
        auto options = MakeNode<TOptions>();
        Load(*options, QStringLiteral("<Options><Main><SeparatorIndex value=\"%1\"/></Main></Options>").arg(c.stored));
        EXPECT_EQ(options->Main().SeparatorIndex().Value(), c.index) << c.stored;
    }
    auto options = MakeNode<TOptions>();
    // Both keys have the default index 2, so 0 and 1 can come only from the stored text. Here "0"
    // is a real name, unlike for SeparatorIndex above.
    Load(*options, QStringLiteral("<Options><Main><StartMode value=\"0\"/></Main><Tools><Captions value=\"1\"/></Tools></Options>"));
    EXPECT_EQ(options->Main().StartMode().Value(), 0);
    EXPECT_EQ(options->Tools().Captions().Value(), 1);
    // Setting the default by hand counts as default again: the flag follows the value, not whether
    // the key was ever changed.
    options->Tools().Captions().SetValue(2);
    EXPECT_TRUE(options->Tools().Captions().IsDefault());
}

TEST(Options, StoredIntegersOutsideTheirRangeLoadAsTheDefault)
{
    struct Case {
        const char* stored;
        int lines;
    };
    // The range is 2 to 32 with both ends allowed. A number outside it is not moved to the nearest
    // end: "40" gives 5 and not 32, "1" gives 5 and not 2. Text that is no number, or empty, gives
    // 5 too.
    const Case cases[] = {{"40", 5}, {"1", 5}, {"abc", 5}, {"", 5}, {"2", 2}, {"32", 32}, {"12", 12}};
    for (const Case& c : cases) {
        // Fresh options for each case keep a value loaded by the case before from passing as the
        // result of this one.
        auto options = MakeNode<TOptions>();
        Load(*options, QStringLiteral("<Options><Card><Lines value=\"%1\"/></Card></Options>").arg(c.stored));
        EXPECT_EQ(options->Card().Lines().Value(), c.lines) << c.stored;
    }
}

TEST(Options, WorkingFoldersAreNormalisedOnLoading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QString stored;
        QStringList loaded;
    };
    // Each folder comes back trimmed and with exactly one slash at its end, whether or not one was
    // stored. The folder below /nowhere shows that an entry is kept even when there is no such
    // folder. A list left without entries falls back to the default.
    const Case cases[] = {
        {"\" \",\"\"", {GetDefaultWorkDir()}}, // only blank entries
        {dir.path(), {dir.path() + u'/'}},
        {dir.path() + QStringLiteral("/, /nowhere/at/all "), {dir.path() + u'/', QStringLiteral("/nowhere/at/all/")}},
    };
    for (const Case& c : cases) {
        auto options = MakeNode<TOptions>();
        auto knot = MakeNode<TKnot>(QStringLiteral("Options"));
        // The value goes straight into the knot, because the quotes in the first case would have
        // to be escaped inside XML text.
        knot->GetKnot(QStringLiteral("Main"))->GetKnot(QStringLiteral("WorkDir"))->WriteString(QStringLiteral("value"), c.stored);
        options->LoadFromKnot(*knot);
        EXPECT_EQ(options->Main().WorkDir().Value(), c.loaded) << c.stored.toStdString();
    }
}

// Setting values is silent, and one call of Changed tells listeners about the whole batch, so a
// caller that changes several options has to make that call itself.
TEST(Options, OnlyChangedAnnouncesChanges)
{
    struct Listener {
        QList<std::pair<const void*, int>> heard;
        void Handle(const void* sender, int code, int, NativeInt) { heard.append({sender, code}); }
    } listener;
    // The method keeps the address of the local listener, so it must be removed before this
    // function ends. The same value is used for adding and removing.
    const TMsgListener method = TMsgListener::Make<&Listener::Handle>(&listener);
    MsgSender().AddListener(method);
    // The options are made after the listener is added, so a message sent while they are built
    // would be caught as well.
    auto options = MakeNode<TOptions>();
    options->Other().MenuImages().SetValue(false);
    options->Flip().Exact().LinkColor().SetValue(0);
    EXPECT_TRUE(listener.heard.isEmpty());
    options->Changed();
    // The listener is removed before the ASSERT below, since a failing ASSERT leaves the function
    // at once and would leave the sender with a pointer to a dead local.
    MsgSender().RemoveListener(method);
    // This has to stop the test when it fails, because the next lines read the first entry.
    ASSERT_EQ(listener.heard.size(), 1);
    EXPECT_EQ(listener.heard[0].first, options.get());
    EXPECT_EQ(listener.heard[0].second, msgOptionsChanged);
}

TEST(Options, GlobalOptionsStartAtTheirDefaults)
{
    // Repeated calls must give the same object, or a change made through one call would be lost to
    // the next.
    EXPECT_EQ(&Options(), &Options());
    auto fresh = MakeNode<TOptions>();
    // The global object lives as long as the process, so a test that runs earlier in it and
    // changes a global option has to set it back for this comparison to hold.
    EXPECT_EQ(DescribeTree(Options()), DescribeTree(*fresh));
}
