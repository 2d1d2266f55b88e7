/*
 * Checks downloading, the lookups in the application-information file, and the page opening and
 * update check built on them, all without a network. The fixture's fake transport registers itself
 * as the one DownloadToStream uses and answers with a scripted body or failure, while the fake
 * user interface records opened pages and message boxes. A test scripts the answer first, then
 * calls the function, then reads what the two fakes recorded.
 */
#include "cuWeb.h"

#include "baException.h"
#include "baStream.h"
#include "cuEdition.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "fakeuserinterface.h"

#include <gtest/gtest.h>

namespace {

// A transport that serves one scripted answer and records what it was asked.
class TFakeWebTransport : public TWebTransport {
public:
    // The registered pointer is this object itself, so the destructor has to clear it, or later
    // downloads would reach a destroyed transport.
    TFakeWebTransport() { SetWebTransport(this); }
    ~TFakeWebTransport() override { SetWebTransport(nullptr); }

    // With these defaults a download succeeds with an empty body, so a test sets only what it
    // wants to differ.
    bool initialized = true;
    bool succeeds = true;
    QByteArray body;
    QString error = QStringLiteral("Connection refused");
    QStringList addresses;

    bool Initialize(QString& reason) override
    {
        if (!initialized) reason = QStringLiteral("No TLS backend");
        return initialized;
    }
    bool Download(const QString& address, QByteArray& result, QString& reason) override
    {
        // The address is recorded before the outcome is decided, so failed downloads are listed
        // too and an empty list means Download was never called.
        addresses << address;
        if (!succeeds) {
            reason = error;
            return false;
        }
        result = body;
        return true;
    }
};

QString RunningVersion()
{
    return GetAppVersion();
}

// An application-information file with the product's pages and versions.
QByteArray AppInfo(const QString& versions, const QString& homePage = "https://h.example/%lang%/x/%lang%")
{
    // The two-argument arg() fills both places in one pass and leaves "%lang%" alone, as no digit
    // follows the percent sign. There is deliberately no forum page here: the test of a missing
    // page depends on that.
    return QStringLiteral("<AppInfo>\r\n"
                          "<Applications>\r\n"
                          "<Quillery HomePage=\"%1\" OnlineHelpPage=\"https://h.example/help\""
                          " DownloadPage=\"https://h.example/get\" ActualVersions=\"%2\"/>\r\n"
                          "<Other HomePage=\"https://other.example\"/>\r\n"
                          "</Applications>\r\n"
                          "<AppLangToWebLang DefaultWebLang=\"int\">\r\n"
                          "<L AppLang=\"EN\" WebLang=\"upper\"/>\r\n"
                          "<L AppLang=\"de\" WebLang=\"deutsch\"/>\r\n"
                          "</AppLangToWebLang>\r\n"
                          "</AppInfo>\r\n")
        .arg(homePage, versions)
        .toUtf8();
}

class WebTest : public testing::Test {
protected:
    TFakeUserInterface ui;
    TFakeWebTransport transport;
};

TEST_F(WebTest, DownloadAppendsTheBodyAtTheStreamsPosition)
{
    transport.body = "world";
    TMemoryStream stream(QByteArray("hello "));
    // Writing starts at the current position, so the stream is first moved behind the six bytes it
    // already holds.
    stream.Seek(0, TSeekOrigin::End);
    DownloadToStream("https://a.example/f", stream);
    EXPECT_EQ(stream.Data(), QByteArray("hello world"));
    EXPECT_EQ(transport.addresses, QStringList{"https://a.example/f"});
}

TEST_F(WebTest, DownloadFailuresRaiseTheTwoErrorTexts)
{
    TMemoryStream stream;
    transport.succeeds = false;
    try {
        DownloadToStream("https://a.example/f", stream);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't open URL: https://a.example/f\r\nConnection refused");
    }
    // Downloads are still set to fail, so getting the initialization text shows that
    // initialization is tried first.
    transport.initialized = false;
    try {
        DownloadToStream("https://a.example/f", stream);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to initialize WinInet.\r\nNo TLS backend");
    }
    EXPECT_EQ(stream.Data(), QByteArray());
}

TEST_F(WebTest, PlainHttpIsRefusedBeforeAnythingIsSent)
{
    TMemoryStream stream;
    for (const char* address : {"http://a.example/f", "ftp://a.example/f", "a.example/f"}) {
        try {
            DownloadToStream(address, stream);
            FAIL() << address;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Can't open URL: ") + address)) << address;
        }
    }
    // The transport would have accepted these addresses, so the refusal comes from
    // DownloadToStream itself.
    EXPECT_TRUE(transport.addresses.isEmpty());
}

TEST_F(WebTest, WithoutATransportNothingCanBeDownloaded)
{
    SetWebTransport(nullptr);
    TMemoryStream stream;
    EXPECT_THROW(DownloadToStream("https://a.example/f", stream), Exception);
}

TEST_F(WebTest, TheAppInfoFileComesFromTheMakersSiteOverHttps)
{
    // Each accented letter is two bytes in UTF-8. Read one byte per character, the three-letter
    // name would come out as five characters.
    transport.body = "<A Name=\"\xc3\xa9t\xc3\xa9\"/>";
    QString text;
    FetchAppInfo(text);
    EXPECT_EQ(text, QString::fromUtf8("<A Name=\"\xc3\xa9t\xc3\xa9\"/>"));
    ASSERT_EQ(transport.addresses.size(), 1);
    EXPECT_TRUE(transport.addresses[0].startsWith("https://"));
    EXPECT_TRUE(transport.addresses[0].endsWith("/appinfo.xml"));
}

TEST_F(WebTest, BothEditionsShareTheProductKey)
{
    QString company, key, version;
    ASSERT_TRUE(GetProductInfo(company, key, version));
    EXPECT_EQ(key, "Quillery");
    SetEdition(TEdition::Portable);
    ASSERT_TRUE(GetProductInfo(company, key, version));
    // The key was filled while the portable edition was set, so the check below still concerns
    // that edition.
    SetEdition(TEdition::Installed);
    EXPECT_EQ(key, "Quillery");
}

TEST_F(WebTest, WebLanguageMapsExactlyElseTheDefault)
{
    TKnot document;
    document.LoadFromString(QString::fromUtf8(AppInfo("1")));
    const struct {
        const char* appLang;
        // Matching is case-sensitive: the file lists "EN" and "de", so "en" matches neither and
        // gets the default "int".
        const char* webLang;
    } cases[] = {{"de", "deutsch"}, {"EN", "upper"}, {"en", "int"}, {"", "int"}};
    for (const auto& c : cases) {
        QString webLang;
        AppLangToWebLang(document, c.appLang, webLang);
        EXPECT_EQ(webLang, c.webLang) << c.appLang;
    }
    TKnot empty;
    // The old value must be overwritten even when the document has no default to offer.
    QString webLang = "x";
    AppLangToWebLang(empty, "en", webLang);
    EXPECT_EQ(webLang, "");
}

TEST_F(WebTest, APageOpensWithEveryLanguagePlaceholderFilled)
{
    transport.body = AppInfo("1");
    OpenHomePage("en");
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    // "en" has no exact entry, so both placeholders receive the default "int".
    EXPECT_EQ(ui.openedUrls[0].url.toString(), "https://h.example/int/x/int");
    // The hourglass was showing at the moment of opening, and the default cursor is back once the
    // call returns.
    EXPECT_EQ(ui.openedUrls[0].cursor, crHourGlass);
    EXPECT_EQ(ui.cursor, crDefault);
    OpenOnlineHelp("en");
    EXPECT_EQ(ui.openedUrls.back().url.toString(), "https://h.example/help");
}

TEST_F(WebTest, AMissingPageOrUnreadableFileIsNotFound)
{
    const QString notFound = LoadMessage(2066);
    // A readable file without the page, text that is no document and an empty body must all end in
    // the same message.
    for (const QByteArray& body : {AppInfo("1"), QByteArray("not a document <<<"), QByteArray()}) {
        transport.body = body;
        try {
            OpenForumPage("en");
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), notFound);
        }
    }
    EXPECT_TRUE(ui.openedUrls.empty());
    // The cursor is restored on the error path as well.
    EXPECT_EQ(ui.cursor, crDefault);
}

TEST_F(WebTest, TheRunningVersionAmongThePublishedOnesIsTheLatest)
{
    // The running version stands second and in upper case, so the check must look past the first
    // entry and ignore the case of any letters in it.
    transport.body = AppInfo(QStringLiteral("0.0.1, ") + RunningVersion().toUpper());
    CheckForUpdates("en");
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, LoadMessage(2068) + ".");
    EXPECT_EQ(ui.messageBoxes[0].flags, unsigned(mbIconInformation));
    EXPECT_TRUE(ui.openedUrls.empty());
}

TEST_F(WebTest, ANewerVersionOffersTheDownloadPage)
{
    transport.body = AppInfo("9.0, 9.1");
    // Two runs give two questions but a single opened page, so cancelling opens nothing.
    for (const TMsgBoxResult answer : {idCancel, idOK}) {
        ui.messageBoxAnswers = {answer};
        CheckForUpdates("en");
    }
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    // The message quotes the published list whole, not just its highest version.
    EXPECT_EQ(ui.messageBoxes[0].text, LoadMessageFmt(2067, {"9.0, 9.1", RunningVersion()}) + ".");
    EXPECT_EQ(ui.messageBoxes[0].flags, unsigned(mbOKCancel | mbIconInformation));
    ASSERT_EQ(ui.openedUrls.size(), 1u);
    EXPECT_EQ(ui.openedUrls[0].url.toString(), "https://h.example/get");
}

TEST_F(WebTest, NoPublishedVersionsIsNotFound)
{
    transport.body = AppInfo("");
    EXPECT_THROW(CheckForUpdates("en"), Exception);
    // The error comes before the user is asked or told anything.
    EXPECT_TRUE(ui.messageBoxes.empty());
}

} // namespace
