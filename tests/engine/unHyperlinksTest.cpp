/*
 * Checks the link search at two levels: whole texts, where each link is expected as a start and a
 * length, and single tokens given straight to the URL and e-mail tests. Starts count from 1, and
 * both numbers are in UTF-16 units. The last group covers file columns, where an existing path
 * makes the whole text one link; it depends on the current folder of the process, so its fixture
 * switches that folder and puts it back.
 */
#include "unHyperlinks.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace {

// The values are bits: aBoth is 1 | 2, and a plain 0 in a case asks for neither kind.
enum TAccept { aWeb = 1, aEmails = 2, aBoth = 3 };

struct LinkCase {
    const char16_t* text;
    int accept;
    THyperlinks expected;
};

// The search appends to its list, so each call starts with an empty one. The bits become two
// flags: 2 & aEmails is nonzero and converts to true, 2 & aWeb is 0.
THyperlinks Find(const QString& text, int accept, bool isFileColumn = false)
{
    THyperlinks links;
    FindHyperlinks(text, accept & aWeb, accept & aEmails, links, isFileColumn);
    return links;
}

std::string Describe(const THyperlinks& links)
{
    std::string text;
    for (const THyperlinkData& link : links) text += "(" + std::to_string(link.Start) + "," + std::to_string(link.Length) + ")";
    return text;
}

TEST(HyperlinksTest, FindsTheLinksOfATextAsTokens)
{
    const LinkCase cases[] = {
        {u"", aBoth, {}},
        {u"see www.ab.com, joe@ab.com", aBoth, {{5, 10}, {17, 10}}},
        {u"see www.ab.com, joe@ab.com", aEmails, {{17, 10}}},
        {u"see www.ab.com, joe@ab.com", aWeb, {{5, 10}}},
        {u"see www.ab.com, joe@ab.com", 0, {}},
        {u"WWW.AB.COM and JOE@AB.COM", aBoth, {{1, 10}, {16, 10}}},
        {u"(http://a.b);<ftp://c.d>", aWeb, {{2, 10}, {15, 9}}},
        {u"www.ab.com!next\tnews://x\nwww.cd", aWeb, {{1, 10}, {17, 8}, {26, 6}}},
        {u"mailto:joe@ab.com", aBoth, {}},
        {u"\u00e9t\u00e9 www.\u00e9t\u00e9", aWeb, {{5, 7}}},
        {u"\U0001F600 www.ab.com", aWeb, {{4, 10}}},
        {u" ,; ()<>!", aBoth, {}},
        {u"ends in http:", aBoth, {}},
        {u"ends in http://", aBoth, {}},
        {u"ends in www.", aBoth, {}},
        {u"ends in joe@", aBoth, {}},
        {u"@ab.cd", aBoth, {}},
        // E-mail addresses count only when the text's first '@' stands after its first character.
        {u"@ joe@ab.com", aEmails, {}},
        {u"@ joe@ab.com www.ab.com", aBoth, {{14, 10}}},
        {u"x @ joe@ab.com", aEmails, {{5, 10}}},
    };
    for (const LinkCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The message part is evaluated only on a failure, so the second search costs nothing in a
        // passing run.
        EXPECT_EQ(Find(text, c.accept), c.expected) << text.toStdString() << " -> " << Describe(Find(text, c.accept));
    }
}

TEST(HyperlinksTest, FoundLinksAreAppended)
{
    THyperlinks links{{1, 1}};
    FindHyperlinks(u"x www.ab", true, true, links, false);
    EXPECT_EQ(links, (THyperlinks{{1, 1}, {3, 6}}));
}

struct TokenCase {
    const char16_t* token;
    bool expected;
};

TEST(HyperlinksTest, UrlTokens)
{
    // After the colon two slashes are needed, in either direction and even mixed: "ftp:/\h"
    // passes, "ftp:/host" does not. At least one character must follow them.
    const TokenCase cases[] = {
        {u"www.a", false},        {u"www.ab", true},         {u"ww.abc", false},       {u"wwwx.ab", false},
        {u"http://", false},      {u"http://x", true},       {u"https://x", true},     {u"ftp:\\\\host", true},
        {u"ftp:/\\h", true},      {u"ftp:/host", false},     {u"ftp//host", false},    {u"file://x", true},
        {u"news://x", true},      {u"nntp://x", true},       {u"gopher://x", true},    {u"telnet://x", true},
        {u"wais://x", true},      {u"url://x", true},        {u"HTTP://X", true},      {u"mailto://x", false},
        {u"xhttp://x", false},    {u"http:://x", false},     {u"", false},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(IsUrl(QStringView(c.token)), c.expected) << QString::fromUtf16(c.token).toStdString();
}

TEST(HyperlinksTest, EmailTokens)
{
    // A dot right after the "@" fails, but one at the very end passes, as in "joe@ab.".
    const TokenCase cases[] = {
        {u"a@b.cd", true},         {u"a@b.c", false},        {u"@ab.cd", false},       {u"ab@.cd", false},
        {u"ab@cdef", false},       {u"a@b@c.de", false},     {u"a_b-c.d@e-f.gh", true}, {u"O'Neil@ab.cd", false},
        {u"J\u00f6e@ab.cd", false}, {u"JOE@AB.CD", true},     {u"joe@ab.", true},       {u"joe@ab.c:d", false},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(IsEmail(QStringView(c.token)), c.expected) << QString::fromUtf16(c.token).toStdString();
}

// File paths are tried from the current folder, which the open table sets.
struct FileLinksTest : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"www.files here"_qs));
        ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    }
    // Runs before m_folder is destroyed and deletes its directory; some systems refuse to delete a
    // folder that is still current.
    void TearDown() override { QDir::setCurrent(m_previous); }

    QTemporaryDir m_folder;
    QString m_previous;
};

TEST_F(FileLinksTest, AnExistingPathInAFileColumnIsOneLinkOverTheWholeText)
{
    const QString relative = u"www.files here"_qs;
    const QString absolute = m_folder.filePath(relative);
    // The path counts even with both kinds switched off, and its blank does not cut it: 9 + 1 + 4
    // = 14 units.
    EXPECT_EQ(Find(relative, 0, true), (THyperlinks{{1, 14}}));
    EXPECT_EQ(Find(absolute, aBoth, true), (THyperlinks{{1, absolute.size()}}));
    EXPECT_EQ(Find(relative, aWeb, false), (THyperlinks{{1, 9}})) << "a general column cuts at the blanks";
    EXPECT_EQ(Find(u"www.missing here"_qs, aWeb, true), (THyperlinks{{1, 11}})) << "no such path: tokens";
    EXPECT_EQ(Find(QString(), aBoth, true), THyperlinks{});
}

} // namespace
