/*
 * Covers TKnot, a tree of named elements with attributes, from parsing and typed access to
 * options, writing and files. The helpers form a loop: Parse and Loaded build a tree from text or
 * bytes, Written and Saved turn it back, and many tests compare the two ends. Options are not part
 * of the text, so a tree that has been read needs them set again before it is written in the same
 * style. Loading is forgiving: broken text gives a partial tree and a false result, while
 * exceptions are for files that cannot be read or written.
 */
#include "cuKnot.h"

#include "baException.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuCodeWriter.h"
#include "cuLocalization.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Drops the result that tells whether the text was whole, so cut-off text gives a tree here too.
TNodePtr<TKnot> Parse(const QString& text)
{
    auto knot = MakeNode<TKnot>();
    knot->LoadFromString(text);
    return knot;
}

// The lines the writer makes, joined by '\n' (UTF-8, so that failures show text).
std::string Written(const TKnot& knot)
{
    TXmlCodeWriter writer;
    knot.WriteTo(writer);
    return writer.Lines().join(u'\n').toStdString();
}

// The default encoding yields UTF-8 without a byte order mark in these tests, whatever its name
// suggests.
QByteArray Saved(const TKnot& knot, TKnotEncoding encoding = TKnotEncoding::Ansi)
{
    TMemoryStream stream;
    knot.SaveToStream(stream, encoding);
    return stream.Data();
}

TNodePtr<TKnot> Loaded(const QByteArray& bytes)
{
    auto knot = MakeNode<TKnot>();
    TMemoryStream stream(bytes);
    knot->LoadFromStream(stream);
    return knot;
}

// The bytes of a literal that holds NUL bytes.
template <size_t N>
QByteArray Bytes(const char (&literal)[N])
{
    // N includes the closing NUL, which is left out. The explicit length is needed because the
    // plain constructor would stop at the first NUL: "a\0b" has N = 4 and gives 3 bytes.
    return QByteArray(literal, N - 1);
}

QByteArray ReadFixture(const QString& name)
{
    QFile file(FixturePath("knot/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QStringList ParamNames(const TKnot& knot)
{
    // Goes through the list directly, so repeated names show up, in the order in which they are
    // stored.
    QStringList names;
    for (const TKnotParam* p = knot.FirstParam(); p; p = p->Next()) names << p->Name();
    return names;
}

} // namespace

TEST(Knot, ReadsWhatTheWriterWrote)
{
    // Text in, the writer's lines out, and whether the text was a whole document (every element
    // closed): a table of the reader's rules.
    const struct {
        const char* text;
        const char* written;
        bool whole;
    } cases[] = {
        {"", "</>", false},
        {"no tag", "</>", false},
        {"<Root/>", "<Root/>", true},
        {"  \r\n<Root>  </Root>", "<Root/>", true},
        {"<?xml version=\"1.0\"?>\n<R a=\"1\"/>", "<R a=\"1\"/>", true},
        {"<?xml version=\"1.0\"", "</>", false},
        // A name followed directly by '=' takes the value; with a blank the tokens are attributes.
        {"<R Width=1/>", "<R Width=\"1\"/>", true},
        {"<R Width =1/>", "<R Width 1/>", true},
        {"<R a b c=>", "<R a b c/>", false},
        // Quoted values keep blanks, line breaks, '/' and '>'; bare ones end at them.
        {"<R a=\"x y\r\n/>\"/>", "<R a=\"x y&#13;&#10;/&gt;\"/>", true},
        {"<R a=x y/z>w</R>", "<R a=\"x\" y z/>", true},
        {"<R a=\"\" b=/>", "<R a=\"\" b/>", true},
        {"<R a=\"x\"\"y\"/>", "<R a=\"x&quot;y\"/>", true},
        {"<R a=x&amp;y/>", "<R a=\"x&amp;y\"/>", true},
        // Close tags: another name or a blank before '>' does not close.
        {"<R><A></B><C/></A></R>", "<R>\n\t<A>\n\t\t<B>\n\t\t\t<C/>\n\t\t\t<A>\n\t\t\t\t<R/>\n\t\t\t</A>\n\t\t</B>\n\t</A>\n</R>", false},
        {"<R><A/></R ></R>", "<R>\n\t<A/>\n\t<R/>\n</R>", false},
        {"<R>< / R >", "<R>\n\t<R/>\n</R>", false},
        {"<R></ R>", "<R/>", true},
        // Text is skipped; what was read stays.
        {"<R>text<A/>more<B/></R>trailing<X/>", "<R>\n\t<A/>\n\t<B/>\n</R>", true},
        {"<R><A", "<R>\n\t<A/>\n</R>", false},
        {"<R a=\"unterminated/>", "<R a=\"&quot;unterminated/&gt;\"/>", false},
        {"<R><A b=1 <C/></R>", "<R>\n\t<A b=\"1\">\n\t\t<C/>\n\t\t<R/>\n\t</A>\n</R>", false},
        {"<R/ x>", "<R x/>", false},
        {"<R/ <A/>", "<R/>", true},
        {"< >", "</>", false},
        {"<\"R\"/>", "<R/>", true},
    };
    for (const auto& c : cases) {
        auto knot = MakeNode<TKnot>();
        EXPECT_EQ(knot->LoadFromString(c.text), c.whole) << c.text;
        EXPECT_EQ(Written(*knot), c.written) << c.text;
    }
}

TEST(Knot, AttributesOfTheSameName)
{
    auto knot = Parse("<R a=\"1\" a=\"2\"/>");
    EXPECT_EQ(ParamNames(*knot), QStringList({"a", "a"}));
    // Reading by name finds the first of several equal attributes.
    EXPECT_EQ(knot->ReadString(u"a", "x"), "1");
    // Without koUniqueParams a write appends, even if the name is already there, and the new value
    // stays hidden behind the first.
    knot->WriteString("a", "3");
    EXPECT_EQ(Written(*knot), "<R a=\"1\" a=\"2\" a=\"3\"/>");
    knot->SetInheritedOptions(koUniqueParams);
    // With the option the first match is overwritten. Later duplicates are not removed, so "2" and
    // "3" remain.
    knot->WriteString("a", "4");
    EXPECT_EQ(Written(*knot), "<R a=\"4\" a=\"2\" a=\"3\"/>");
}

TEST(Knot, ReadsStringsBooleansIntegersAndFloats)
{
    auto knot = Parse("<R s=\"\" n b1=Y b2=0 b3=y b4=true i1=5000 i2=abc i3=-12 i4=+7 f1=0,25 f2=\"1.5E3\" "
                      "f3=1,000.5 f4=INF f5=.5 f6=\" 2 \"/>");
    EXPECT_EQ(knot->ReadString(u"s", "d"), "");
    // An attribute without a value also reads as an empty string and not as the default. Only
    // HasValue tells the two apart.
    EXPECT_EQ(knot->ReadString(u"n", "d"), "");
    EXPECT_TRUE(knot->FindParam(u"s")->HasValue());
    EXPECT_FALSE(knot->FindParam(u"n")->HasValue());
    EXPECT_EQ(knot->ReadString(u"missing", "d"), "d");

    EXPECT_TRUE(knot->ReadBool(u"b1", false));
    EXPECT_FALSE(knot->ReadBool(u"b2", true));
    // Booleans are read strictly: "y" and "true" are not recognised, so the default comes back, as
    // the pair of calls with opposite defaults shows.
    EXPECT_TRUE(knot->ReadBool(u"b3", true));
    EXPECT_FALSE(knot->ReadBool(u"b3", false));
    EXPECT_TRUE(knot->ReadBool(u"b4", true));
    EXPECT_TRUE(knot->ReadBool(u"missing", true));

    // A number outside the range gives the default and is not clamped: 5000 with the range 7 to
    // 1000 reads as 100, not 1000.
    EXPECT_EQ(knot->ReadInteger(u"i1", 100, 7, 1000), 100);
    // Two zeros as limits switch the range check off.
    EXPECT_EQ(knot->ReadInteger(u"i1", 100, 0, 0), 5000);
    EXPECT_EQ(knot->ReadInteger(u"i2", 100, 7, 1000), 100);
    EXPECT_EQ(knot->ReadInteger(u"i3", 0, -20, 20), -12);
    EXPECT_EQ(knot->ReadInteger(u"i4", 0, 0, 0), 7);

    // A single comma counts as the decimal point. A comma together with a point, as in f3, is
    // refused.
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f1", 0.5, 0, 1), 0.25);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f2", 0, 0, 0), 1500);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f2", 0.5, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f3", -1, 0, 0), -1);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f4", -1, 0, 0), -1);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f5", -1, 0, 0), 0.5);
    // Blanks around a number do no harm.
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f6", -1, 0, 0), 2);
    EXPECT_DOUBLE_EQ(knot->ReadFloat(u"n", -1, 0, 0), -1);
}

TEST(Knot, WritesFloatsInTheGeneralFormat)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},           {0, "0"},
        {-2, "-2"},             {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},         {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},   {0.0000012, "1.2E-6"},
        {-0.000125, "-0.000125"},
        {100.25, "100.25"},
    };
    auto knot = MakeNode<TKnot>();
    // Makes each write replace "f". Otherwise the attributes would pile up and every read would
    // return the first one, 0.5.
    knot->SetInheritedOptions(koUniqueParams);
    for (const auto& c : cases) {
        // Fifteen significant digits are kept. The exponent form starts at 1E15 for large numbers,
        // while among the small ones 0.00001 is still written plainly and 0.0000012 is not.
        knot->WriteFloat("f", c.value);
        EXPECT_EQ(knot->ReadString(u"f", ""), c.text) << c.text;
        // Compared with the number in the text, not with the original value, because a third loses
        // digits when it is written. The default 99 is none of the values, so a failed read shows.
        EXPECT_DOUBLE_EQ(knot->ReadFloat(u"f", 99, 0, 0), std::stod(c.text)) << c.text;
    }
}

TEST(Knot, ColoursFollowTheOptions)
{
    auto knot = MakeNode<TKnot>();
    knot->WriteColor("a", 0x0000FF);
    knot->WriteColor("b", 0x123456);
    EXPECT_EQ(knot->ReadString(u"a", ""), "Red");
    // Digits are in the order red, green, blue, and the lowest byte of the value, 0x56, is red.
    EXPECT_EQ(knot->ReadString(u"b", ""), "563412");
    knot->Clear();
    knot->SetInheritedOptions(koColorHash | koColorNoNames);
    knot->WriteColor("a", 0x0000FF);
    EXPECT_EQ(knot->ReadString(u"a", ""), "#FF0000");
    EXPECT_EQ(knot->ReadColor(u"a", 0), 0x0000FF);

    // Colours are read with the same strictness as in TryTextToColor: five digits or a trailing
    // blank give the default.
    auto read = Parse("<R a=\"#a0b0c0\" b=navy c=\"12345\" d=\"gray \"/>");
    EXPECT_EQ(read->ReadColor(u"a", 7), 0xC0B0A0);
    EXPECT_EQ(read->ReadColor(u"b", 7), 0x800000);
    EXPECT_EQ(read->ReadColor(u"c", 7), 7);
    EXPECT_EQ(read->ReadColor(u"d", 7), 7);
    EXPECT_EQ(read->ReadColor(u"missing", 7), 7);
}

TEST(Knot, Fonts)
{
    TFontSpec font{"Times New Roman", 10, 0x000080, TFontSpec::fsBold | TFontSpec::fsStrikeOut, 238};
    auto knot = MakeNode<TKnot>("Font");
    knot->WriteFont(font);
    EXPECT_EQ(Written(*knot),
              "<Font Name=\"Times New Roman\" Size=\"10\" Color=\"Maroon\" Style=\"BS\" Charset=\"EASTEUROPE_CHARSET\"/>");
    // Differs from the written font in each field, so a field that is not read back shows up in
    // the comparison.
    TFontSpec read{"Arial", 8, 0, TFontSpec::fsItalic, 0};
    knot->ReadFont(read);
    EXPECT_EQ(read, font);

    // A plain font leaves "Style" out; where a font was written that means no style.
    // A character set without an identifier is left out and reads as the default one.
    font.Style = {};
    // No identifier belongs to this number, so the attribute is left out and the number itself is
    // lost.
    font.Charset = 5;
    knot->Clear();
    knot->WriteFont(font);
    EXPECT_FALSE(knot->HasParam(u"Style"));
    EXPECT_FALSE(knot->HasParam(u"Charset"));
    read.Style = TFontSpec::fsBold;
    knot->ReadFont(read);
    EXPECT_EQ(read.Style, TFontSpec::Styles());
    EXPECT_EQ(read.Charset, TFontSpec::kDefaultCharset);

    // Missing attributes keep the font's values; letters count wherever they stand.
    TFontSpec partial{"Arial", 8, 0x00FF00, TFontSpec::fsItalic, 0};
    Parse("<Font Style=\"xUbI\" Size=\"x\" Charset=\"greek_charset\"/>")->ReadFont(partial);
    EXPECT_EQ(partial, (TFontSpec{"Arial", 8, 0x00FF00, TFontSpec::fsItalic | TFontSpec::fsUnderline, 161}));
    // Without a single attribute there is no sign of a stored font, so here the missing "Style"
    // does not clear the styles.
    Parse("<Font/>")->ReadFont(partial);
    EXPECT_EQ(partial.Style, TFontSpec::fsItalic | TFontSpec::fsUnderline);
}

TEST(Knot, WindowPlacement)
{
    const QSize desktop(1920, 1080);
    TFormPlacement sizeable;
    sizeable.Bounds = QRect(10, 20, 800, 600);
    auto knot = MakeNode<TKnot>("MainForm");
    knot->WriteFormPlacement(sizeable);
    EXPECT_EQ(Written(*knot), "<MainForm Maximized=\"N\" Left=\"10\" Top=\"20\" Width=\"800\" Height=\"600\"/>");

    TFormPlacement read;
    // Other values than the stored ones, so the comparison shows that position and size were both
    // read.
    read.Bounds = QRect(0, 0, 300, 200);
    knot->ReadFormPlacement(read, desktop);
    // Set once a stored position has been taken over. The maximised window below stores none, and
    // there it stays false.
    EXPECT_TRUE(read.DesignedPosition);
    EXPECT_EQ(read.Bounds, sizeable.Bounds);

    sizeable.Maximized = true;
    // Starts from a new knot, since the position attributes written before would otherwise still
    // be there.
    knot = MakeNode<TKnot>("MainForm");
    knot->WriteFormPlacement(sizeable);
    EXPECT_EQ(Written(*knot), "<MainForm Maximized=\"Y\"/>");
    read = TFormPlacement();
    knot->ReadFormPlacement(read, desktop);
    EXPECT_TRUE(read.Maximized);
    EXPECT_FALSE(read.DesignedPosition);

    // A dialog keeps its size and stores only its position.
    TFormPlacement dialog;
    dialog.Border = TFormPlacement::bsDialog;
    dialog.MaximizeButton = false;
    dialog.Bounds = QRect(30, 40, 400, 300);
    knot = MakeNode<TKnot>("MainForm");
    knot->WriteFormPlacement(dialog);
    EXPECT_EQ(Written(*knot), "<MainForm Left=\"30\" Top=\"40\"/>");
}

TEST(Knot, StoredPositionsOutsideTheDesktopAreIgnored)
{
    // Each axis is judged alone, and a position counts only if the window fits whole. Left 1000
    // with width 1000 ends at 2000, past 1920, so the old 5 stays while Top 50 is taken. The size
    // is used either way, but a width or a top without its partner changes nothing.
    const struct {
        const char* text;
        QRect expected;
    } cases[] = {
        {"<F Left=\"100\" Top=\"50\" Width=\"1000\" Height=\"500\"/>", QRect(100, 50, 1000, 500)},
        {"<F Left=\"1000\" Top=\"50\" Width=\"1000\" Height=\"500\"/>", QRect(5, 50, 1000, 500)},
        {"<F Left=\"-1\" Top=\"600\" Width=\"1000\" Height=\"500\"/>", QRect(5, 6, 1000, 500)},
        // As wide as the desktop: only 0 fits.
        {"<F Left=\"3000\" Top=\"0\" Width=\"1920\" Height=\"500\"/>", QRect(5, 0, 1920, 500)},
        {"<F Top=\"10\" Width=\"100\"/>", QRect(5, 6, 70, 80)},
        {"<F Left=\"x\"/>", QRect(5, 6, 70, 80)},
    };
    for (const auto& c : cases) {
        TFormPlacement placement;
        placement.Bounds = QRect(5, 6, 70, 80);
        Parse(c.text)->ReadFormPlacement(placement, QSize(1920, 1080));
        EXPECT_EQ(placement.Bounds, c.expected) << c.text;
    }
}

TEST(Knot, NavigationAndPaths)
{
    auto root = Parse("<R><A n=\"1\"/><B/><A n=\"2\"/><A n=\"3\"/></R>");
    TKnot* first = root->FindKnot(u"A");
    ASSERT_TRUE(first);
    // Looks among the following siblings and passes over B, which has another name.
    EXPECT_EQ(first->FindNextKnot(u"A")->ReadString(u"n", ""), "2");
    EXPECT_EQ(first->FindNextKnot(u"A")->FindNextKnot(u"A")->ReadString(u"n", ""), "3");
    // Names are matched with regard to case.
    EXPECT_EQ(root->FindKnot(u"a"), nullptr);
    EXPECT_EQ(root->FindNextKnot(u"R"), nullptr);
    EXPECT_EQ(root->GetKnot("B"), root->FirstKnot()->NextKnot());

    // With false the path is only looked up: nothing is created on the way.
    EXPECT_EQ(root->GetKnotByPath(u"X.Y", false), nullptr);
    TKnot* y = root->GetKnotByPath(u"X.Y", true);
    ASSERT_TRUE(y);
    // Both missing steps were created, Y inside X.
    EXPECT_EQ(y->Name(), "Y");
    EXPECT_EQ(y->ParentKnot()->Name(), "X");
    EXPECT_EQ(root->GetKnotByPath(u"X.Y", false), y);
    // The four elements from the text and X; Y belongs to X and is not counted.
    EXPECT_EQ(root->SubCount(), 5);
}

TEST(Knot, OptionsAreInheritedDownTheTree)
{
    auto root = Parse("<R><A><B/></A></R>");
    root->SetInheritedOptions(koUniqueParams);
    TKnot* b = root->FirstKnot()->FirstKnot();
    EXPECT_EQ(b->GetOptions(), TKnotOptions(koUniqueParams));
    // A new child takes over the inherited options of its parent when it is added.
    TKnot* c = b->AddKnot("C");
    EXPECT_EQ(c->GetOptions(), TKnotOptions(koUniqueParams));
    // This option belongs to the one knot and is kept apart from the inherited set, so the next
    // change at the root replaces only the inherited part.
    c->IncludeKeepChildren();
    EXPECT_EQ(c->GetOptions(), koUniqueParams | koKeepChildren);
    root->SetInheritedOptions(koSkipEmpty);
    EXPECT_EQ(c->GetOptions(), koSkipEmpty | koKeepChildren);

    // A knot that already holds the set is left alone with its subtree.
    c->SetInheritedOptions(koBareValues);
    // The knot got koSkipEmpty from the root earlier, so this call ends at once and does not reach
    // the child's differing set.
    b->SetInheritedOptions(koSkipEmpty);
    EXPECT_EQ(c->InheritedOptions(), TKnotOptions(koBareValues));

    // Clearing keeps the inherited set, drops the included one.
    c->Clear();
    EXPECT_EQ(c->GetOptions(), TKnotOptions(koBareValues));
    // Loading replaces name, attributes and children but keeps the inherited options, so they may
    // be set before or after it.
    root->LoadFromString("<Other/>");
    EXPECT_EQ(root->GetOptions(), TKnotOptions(koSkipEmpty));
}

TEST(Knot, Emptiness)
{
    EXPECT_TRUE(Parse("<R/>")->IsEmpty());
    EXPECT_TRUE(Parse("<R><A><B/></A><C/></R>")->IsEmpty());
    // One attribute anywhere below is enough, even one without a value.
    EXPECT_FALSE(Parse("<R><A><B/></A><C x/></R>")->IsEmpty());
    EXPECT_FALSE(Parse("<R a=\"\"/>")->IsEmpty());
    auto root = Parse("<R><A><B/></A></R>");
    // A knot that keeps its children counts as filled as long as it has a child, although that
    // child is empty itself.
    root->FirstKnot()->IncludeKeepChildren();
    EXPECT_FALSE(root->IsEmpty());
    // Freeing the child also takes it out of its parent, which now has nothing to keep.
    root->FirstKnot()->FirstKnot()->Free();
    EXPECT_TRUE(root->IsEmpty());
}

TEST(Knot, WriterOptions)
{
    // The same tree is written under different options. With bare values, quotes appear only where
    // a reader would otherwise lose something, such as for blanks, a slash or the empty string.
    // koSameLine drops only the break between siblings: the one after an opening tag stays.
    const struct {
        TKnotOptions options;
        const char* written;
    } cases[] = {
        {{}, "<R>\n\t<E>\n\t\t<F/>\n\t</E>\n\t<V a=\"x y\" b=\"1\" c=\"&quot;q&quot;\" d=\"\" e=\"a/b\" f/>\n</R>"},
        {koSkipEmpty, "<R>\n\t<V a=\"x y\" b=\"1\" c=\"&quot;q&quot;\" d=\"\" e=\"a/b\" f/>\n</R>"},
        {koBareValues, "<R>\n\t<E>\n\t\t<F/>\n\t</E>\n\t<V a=\"x y\" b=1 c=&quot;q&quot; d=\"\" e=\"a/b\" f/>\n</R>"},
        {koBareValues | koQuoteDoubling,
         "<R>\n\t<E>\n\t\t<F/>\n\t</E>\n\t<V a=\"x y\" b=1 c=\"\"\"q\"\"\" d=\"\" e=\"a/b\" f/>\n</R>"},
        {koNoIndent, "<R>\n<E>\n<F/>\n</E>\n<V a=\"x y\" b=\"1\" c=\"&quot;q&quot;\" d=\"\" e=\"a/b\" f/>\n</R>"},
        {koNoLineBreaks, "<R><E><F/></E><V a=\"x y\" b=\"1\" c=\"&quot;q&quot;\" d=\"\" e=\"a/b\" f/></R>"},
        {koSameLine, "<R>\n\t<E>\n\t\t<F/>\n\t</E><V a=\"x y\" b=\"1\" c=\"&quot;q&quot;\" d=\"\" e=\"a/b\" f/>\n</R>"},
    };
    for (const auto& c : cases) {
        auto root = Parse(R"(<R><E><F/></E><V a="x y" b=1 c="&quot;q&quot;" d="" e="a/b" f/></R>)");
        root->SetInheritedOptions(c.options);
        EXPECT_EQ(Written(*root), c.written) << int(c.options);
    }
}

TEST(Knot, AnElementWhoseChildrenAreAllSkippedIsWrittenEmpty)
{
    auto root = Parse("<R><A><B/></A><C x=\"1\"><D/></C></R>");
    root->SetInheritedOptions(koSkipEmpty);
    // Keeps A in the output although everything in it is skipped. Its tag must then be the short
    // form, not an open tag with a close tag after it.
    root->FirstKnot()->IncludeKeepChildren();
    EXPECT_EQ(Written(*root), "<R>\n\t<A/>\n\t<C x=\"1\"/>\n</R>");
    // The tree read back has no options set, so the short tags are written again and the text
    // stays the same.
    EXPECT_EQ(Written(*Parse(QString::fromStdString(Written(*root)))), Written(*root));
}

TEST(Knot, SavesUtf8WithoutMarkTabsAndCrLf)
{
    auto root = MakeNode<TKnot>("Root");
    EXPECT_EQ(Saved(*root), QByteArray("<Root/>\r\n"));
    root->AddKnot("Ä")->WriteString("v", "€");
    EXPECT_EQ(Saved(*root), QByteArray("<Root>\r\n\t<\xC3\x84 v=\"\xE2\x82\xAC\"/>\r\n</Root>\r\n"));
    // The marked form is the same bytes with the mark in front, nothing else.
    EXPECT_EQ(Saved(*root, TKnotEncoding::Utf8), QByteArray("\xEF\xBB\xBF") + Saved(*root));
    const QByteArray utf16 = Saved(*root, TKnotEncoding::Utf16LE);
    // The little-endian mark comes first, then two bytes for each character.
    EXPECT_TRUE(utf16.startsWith(Bytes("\xFF\xFE<\0R\0")));
    EXPECT_EQ(Written(*Loaded(utf16)), Written(*root));
}

TEST(Knot, DecodesByteOrderMarksAndAnsi)
{
    const QString expected = QString::fromUtf8("<R v=\"\xC3\xBC\xE2\x82\xAC\"/>");
    // Each entry holds the same element in another encoding. In the Windows-1252 one the byte FC
    // cannot start a UTF-8 character, so the bytes have to be read in the ANSI code page.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8 mark", QByteArray("\xEF\xBB\xBF<R v=\"\xC3\xBC\xE2\x82\xAC\"/>")},
        {"utf-8", QByteArray("<R v=\"\xC3\xBC\xE2\x82\xAC\"/>")},
        {"windows-1252", QByteArray("<R v=\"\xFC\x80\"/>")},
        {"utf-16le", Bytes("\xFF\xFE<\0R\0 \0v\0=\0\"\0\xFC\0\xAC\x20\"\0/\0>\0")},
        {"utf-16be", Bytes("\xFE\xFF\0<\0R\0 \0v\0=\0\"\0\xFC\x20\xAC\0\"\0/\0>")},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(*Loaded(c.bytes)), expected.toStdString()) << c.name;

    // A caption in the Japanese code page: half-width katakana, each one byte, before pairs.
    UseAnsiCodePage(932);
    // Three single bytes and four pairs: 11 bytes become 7 characters. C6 B0 alone would also be a
    // valid UTF-8 pair, so the choice must rest on the whole text.
    EXPECT_EQ(Loaded(QByteArray("<R v=\"\xBF\xC6\xB0\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\"/>"))->ReadString(u"v", {}),
              u"\uFF7F\uFF86\uFF70\u682A\u5F0F\u4F1A\u793E"_qs);
    // The code page is shared state and would change how later tests read ANSI bytes.
    ResetTestEnvironment();

    // Loading starts at the stream's position.
    TMemoryStream stream(QByteArray("junk<R/>"));
    stream.SetPosition(4);
    auto knot = MakeNode<TKnot>();
    knot->LoadFromStream(stream);
    EXPECT_EQ(knot->Name(), "R");
}

TEST(Knot, RealFilesRoundTripByteForByte)
{
    for (const QString name : {"Quillery.settings", "Quillery.recentfiles", "Kontakte.gg"}) {
        const QByteArray original = ReadFixture(name);
        auto knot = Loaded(original);
        // The options have to match the style in which the file was written, as loading does not
        // derive them from the text. Here that means bare values, doubled quotes and no empty
        // elements.
        if (name.endsWith(".recentfiles")) knot->SetInheritedOptions(koUniqueParams | koSkipEmpty | koBareValues | koQuoteDoubling);
        else knot->SetInheritedOptions(koUniqueParams);
        EXPECT_EQ(Saved(*knot), original) << name.toStdString();
    }
}

TEST(Knot, ValuesSurviveWriteReadWrite)
{
    // Chosen for what the encoder and the reader could confuse: quotes at the ends, text that
    // looks like a reference, control characters including NUL, and a character beyond 16 bits.
    const QString values[] = {
        "",
        " ",
        "plain",
        "with blank",
        "a/b",
        "a>b<c",
        "\"quoted\"",
        "\"",
        "\"\"\"",
        "x\"\"y\" ",
        "&amp;lt; &#65; &quot; & &; &#",
        "tab\tcr\rlf\n",
        QString(QChar(0)) + QChar(1) + QChar(31) + QChar(127),
        "ÄÖÜ€ \xF0\x9F\x98\x80",
        "end&",
        "=",
        "a=b",
    };
    const TKnotOptions optionSets[] = {{}, koBareValues, koQuoteDoubling, koBareValues | koQuoteDoubling};
    for (const TKnotOptions options : optionSets) {
        auto root = MakeNode<TKnot>("R");
        root->SetInheritedOptions(options);
        int i = 0;
        // Each value gets its own child and a numbered attribute, so a value that spills over
        // damages its neighbour visibly.
        for (const QString& value : values) root->AddKnot("K")->WriteString(QString("v%1").arg(i++), value);
        const QByteArray first = Saved(*root);
        auto read = Loaded(first);
        // Set only after reading, so the reader has to understand bare and doubled forms without
        // being told. The options matter for the second save, which must equal the first.
        read->SetInheritedOptions(options);
        i = 0;
        for (TKnot* k = read->FirstKnot(); k; k = k->NextKnot(), ++i) {
            // Stops before the list of values is indexed past its end, should damaged text have
            // produced extra children.
            ASSERT_LT(i, std::size(values));
            EXPECT_EQ(k->ReadString(QString("v%1").arg(i), "missing"), values[i]) << int(options) << " " << i;
            // Holds for the empty string as well, which must not turn into an attribute without a
            // value.
            EXPECT_TRUE(k->FirstParam()->HasValue());
        }
        // Catches children that were lost, which the loop alone would not notice.
        EXPECT_EQ(i, std::size(values));
        EXPECT_EQ(Saved(*read), first) << int(options);
    }
}

TEST(Knot, DeepNestingIsCutOffNotOverflowingTheStack)
{
    // Each opening tag has 7 characters, hence the 7 million reserved below. None of the tags is
    // closed.
    const int depth = 1000000;
    QString text;
    text.reserve(depth * 7);
    for (int i = 0; i < depth; ++i) text += u"<a x=1>";
    auto knot = MakeNode<TKnot>();
    EXPECT_FALSE(knot->LoadFromString(text)) << "a document cut off is not whole";
    // Counts the outermost element, so the result can be compared directly with the limit.
    int levels = 1;
    const TKnot* deepest = knot.get();
    while (deepest->FirstKnot()) {
        deepest = deepest->FirstKnot();
        ++levels;
    }
    EXPECT_EQ(levels, kKnotMaxDepth);
    // The last element kept still has its attribute, so the cut falls between elements.
    EXPECT_EQ(deepest->ReadString(u"x", ""), "1");
    EXPECT_FALSE(knot->IsEmpty());

    // Trees built in code may go deeper: emptiness, options, writing and freeing cope.
    // (Without indentation, so that the text stays linear in the depth.)
    const int built = 200000;
    auto root = MakeNode<TKnot>("a");
    TKnot* leaf = root.get();
    // Starts at 1 because the root is the first level, which makes 200000 levels in all.
    for (int i = 1; i < built; ++i) leaf = leaf->AddKnot("a");
    root->SetInheritedOptions(koSkipEmpty | koNoIndent);
    EXPECT_TRUE(root->IsEmpty());
    // A single attribute at the very bottom fills every level above it. Nothing is skipped any
    // more, and the emptiness check has to go the whole way down.
    leaf->WriteString("x", "1");
    EXPECT_FALSE(root->IsEmpty());
    TXmlCodeWriter writer;
    root->WriteTo(writer);
    // 199999 opening tags, one line for the leaf and 199999 closing tags make 399999 lines. The
    // leaf follows the opening tags, so its index is built - 1.
    EXPECT_EQ(writer.Lines().size(), 2 * built - 1);
    EXPECT_EQ(writer.Lines()[built - 1], "<a x=\"1\"/>");
}

TEST(Knot, FilesSaveSafelyAndReportMissingOnes)
{
    // The expected message is in English, so the language must be fixed first.
    Localization().SetDefaultLanguage(1033);
    QTemporaryDir dir;
    const QString name = dir.filePath("Quillery.settings");
    auto knot = MakeNode<TKnot>();
    try {
        knot->LoadFromFile(name);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "File not found: " + name);
    }

    knot->LoadFromString(QString::fromUtf8(ReadFixture("Quillery.settings")));
    knot->SaveToFile(name);
    auto again = MakeNode<TKnot>();
    again->LoadFromFile(name);
    EXPECT_EQ(Saved(*again), ReadFixture("Quillery.settings"));

    // A save that fails half-way leaves the old file whole.
    again->AddKnot("More")->WriteString("x", QString(100000, u'x'));
    {
        // The inner block ends the life of the fault object before the steps below save again.
        TSafeFileWriteFault fault(1000, name);
        EXPECT_THROW(again->SaveToFile(name), EFileError);
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ReadFixture("Quillery.settings"));
    // Lists the whole folder, so a temporary file left behind by the failed save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Quillery.settings"}));

    // Nor is a file written that would be too large to be read back: the old one still is.
    again->AddKnot("Huge")->WriteString("x", QString(kKnotMaxFileSize / 3 + 1, QChar(0x20AC)));
    // Each euro sign takes three bytes in UTF-8, so a third of the limit plus one character is too
    // much by itself: a limit of 10 would give 4 characters and 12 bytes.
    try {
        again->SaveToFile(name);
        ADD_FAILURE() << "written";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().contains(u'"' + name + u'"')) << e.Message().toStdString();
    }
    // The first reading left the position at the end, and without going back the next one would
    // return nothing.
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(file.readAll(), ReadFixture("Quillery.settings"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Quillery.settings"}));

    // A folder exists but cannot be read as a file.
    EXPECT_THROW(knot->LoadFromFile(dir.path()), EFileError);
}

// A pipe would block the reading, a device never ends, a huge file would take memory for
// each of its bytes many times over: each is refused at once with an error naming it.
TEST(Knot, OnlyRegularFilesUpToTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.gg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.gg");
    // The link has an ordinary name inside the folder, so the check has to look at what it leads
    // to.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString huge = dir.filePath("huge.gg");
    {
        QFile file(huge);
        // One byte more than allowed, to test the limit exactly.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kKnotMaxFileSize + 1)); // sparse: no disk used
    }
    for (const QString& name : {pipe, zero, huge}) {
        auto knot = MakeNode<TKnot>();
        try {
            knot->LoadFromFile(name);
            // Records the failure but lets the loop go on, so the remaining files are tried as
            // well.
            ADD_FAILURE() << name.toStdString() << " was read";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.Message().contains(u'"' + name + u'"')) << e.Message().toStdString();
        }
    }
    const QString small = dir.filePath("small.gg");
    WriteBytes(small, "<Table><Columns/>");
    auto knot = MakeNode<TKnot>();
    // An ordinary file with an unclosed element is no error: the call returns false, and the
    // elements read so far stay usable.
    EXPECT_FALSE(knot->LoadFromFile(small)) << "cut off";
    EXPECT_EQ(Written(*knot), "<Table>\n\t<Columns/>\n</Table>");
}
