/*
 * Drives TXmlCodeWriter with small pieces of text and compares the lines it has gathered, then
 * checks the static functions that encode and decode values. The writer keeps state between calls:
 * the level, the two switches and whether the current line already has text, so the order of the
 * calls decides the result.
 */
#include "cuCodeWriter.h"

#include <gtest/gtest.h>

TEST(CodeWriter, IndentsOnlyTheFirstTextOfALine)
{
    TXmlCodeWriter writer;
    writer.SetLevel(2);
    writer.Write(u"<a");
    writer.Write(u"/>");
    writer.NewLine();
    writer.WriteStr(u""); // an empty text does not even indent
    // The level is read when the first text of a line arrives, so changing it here still works
    // after NewLine and gives one tab.
    writer.SetLevel(1);
    writer.Write(u"b");
    EXPECT_EQ(writer.Lines(), QStringList({"\t\t<a/>", "\tb"}));
}

TEST(CodeWriter, SwitchesForIndentationAndLineBreaks)
{
    TXmlCodeWriter writer;
    writer.SetLevel(1);
    writer.SetAutoIndent(false);
    writer.Write(u"a");
    writer.SetLineBreaks(false);
    // With line breaks off this does nothing, and "b" joins "a" on the same line.
    writer.NewLine();
    writer.Write(u"b");
    writer.SetLineBreaks(true);
    writer.NewLine();
    writer.SetAutoIndent(true);
    writer.WriteFmt(QStringLiteral("<%1 n=%2>"), QStringLiteral("c"), 5);
    EXPECT_EQ(writer.Lines(), QStringList({"ab", "\t<c n=5>"}));
}

TEST(CodeWriter, TagPieces)
{
    TXmlCodeWriter writer;
    writer.WriteStartTagBegin(u"a");
    // Each attribute call puts a blank before its name, so callers add none.
    writer.WriteAttributeName(u"n");
    writer.WriteAttributeBare(u"b", u"1");
    writer.WriteAttributeQuoted(u"q", u"x y");
    writer.WriteStartTagEnd();
    writer.WriteStartTag(u"s");
    writer.WriteEmptyTag(u"e");
    writer.WriteCloseTag(u"a");
    writer.WriteStartTagBegin(u"z");
    writer.WriteEmptyTagEnd();
    EXPECT_EQ(writer.Lines(), QStringList({R"(<a n b=1 q="x y"><s><e/></a><z/>)"}));
}

TEST(CodeWriter, EncodeValue)
{
    // In quote mode quotes are doubled, and an ampersand is escaped only where it would read back
    // as a reference: "&lt;" is protected, "&#70000;" is not.
    const struct {
        QString value;
        bool quoteMode;
        QString result;
        bool needsQuotes;
    } cases[] = {
        {"a<b&c>d", false, "a&lt;b&amp;c&gt;d", false},
        {"say \"hi\"", false, "say &quot;hi&quot;", true},
        {"a/b", false, "a/b", false},
        {QString("t\tl\nr\r") + QChar(0) + QString("'é"), false, QString("t&#9;l&#10;r&#13;") + QChar(0) + QString("'é"), false},
        {"C:\\My Files\\a.csv", true, "C:\\My Files\\a.csv", true},
        {"a\"b\"", true, "a\"\"b\"\"", true},
        {"Tom&Jerry", true, "Tom&Jerry", false},
        {"a/b", true, "a/b", true},
        {"a>b", true, "a>b", true},
        {"tab\there", true, "tab\there", true},
        {"<&x", true, "<&x", false},
        // An ampersand that would read back as a reference is protected.
        {"a&lt;b &amp; &#65;", true, "a&amp;lt;b &amp;amp; &amp;#65;", true},
        {"&lt &#70000; &;", true, "&lt &#70000; &;", true},
        {"", false, "", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if EncodeValue leaves
        // the flag unset.
        bool needsQuotes = !c.needsQuotes;
        EXPECT_EQ(TCustomXmlCodeWriter::EncodeValue(c.value, c.quoteMode, needsQuotes), c.result) << c.value.toStdString();
        EXPECT_EQ(needsQuotes, c.needsQuotes) << c.value.toStdString();
    }
}

TEST(CodeWriter, DecodeValue)
{
    // The two numbers tell the decoder how many quote characters and ampersands to handle. Quotes
    // are counted singly: four of them with a count of 4 shrink to two, with a count of 2 only to
    // three.
    const struct {
        QString value;
        int quotes;
        int ampersands;
        QString result;
    } cases[] = {
        {"&amp;lt;", 0, 1, "&lt;"},
        {"&apos;&#70000;&#65;", 0, 3, "&apos;&#70000;A"},
        {"&quot;&lt;&gt;&amp;&#0065;&#9;", 0, 6, "\"<>&A\t"},
        {"&QUOT;&#x41;&#;&;&lt", 0, 5, "&QUOT;&#x41;&#;&;&lt"},
        {"&a&lt;", 0, 2, "&a<"},
        {"\"\"\"\"", 4, 0, "\"\""},
        {"\"\"\"\"\"\"", 6, 0, "\"\"\""},
        // Only as many pairs as the count says, from the end.
        {"\"\"\"\"", 2, 0, "\"\"\""},
        {"a\"\"b", 2, 0, "a\"b"},
        // Without counts nothing is touched.
        {"\"\"&amp;", 0, 0, "\"\"&amp;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXmlCodeWriter::DecodeValue(c.value, c.quotes, c.ampersands), c.result) << c.value.toStdString();
}

TEST(CodeWriter, EncodeText)
{
    // Text for HTML also escapes the apostrophe, which EncodeValue leaves alone.
    EXPECT_EQ(THtmlCodeWriter::EncodeText(QString("it's <a> & \"b\"\nc\x01")),
              "it&#39;s &lt;a&gt; &amp; &quot;b&quot;&#10;c&#1;");
}
