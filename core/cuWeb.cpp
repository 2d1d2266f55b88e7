/*
 * Downloads the application-information file through the installed transport, parses it into a
 * knot tree, and uses the running product's entry to open web pages or compare versions. Control
 * runs from OpenSupportPage or CheckForUpdates down through LoadAppInfo, FetchAppInfo and
 * DownloadToStream, then through the tree lookups to OpenURL. The tree is not kept between calls,
 * so each of those two entry points downloads the file anew. The transport pointer is the only
 * changeable state shared here and has to be set before the first download; failures travel up as
 * Exception.
 */
#include "cuWeb.h"

#include "baException.h"
#include "baStream.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuNode.h"
#include "cuProperties.h"
#include "cuUtils.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

TWebTransport* g_transport = nullptr;

constexpr int kNotFoundMessage = 2066;
constexpr int kNewerVersionMessage = 2067;
constexpr int kLatestVersionMessage = 2068;
const QString kLangPlaceholder = QStringLiteral("%lang%");
const QString kPortableSuffixKey = QStringLiteral("Portable");

[[noreturn]] void RaiseNotFound()
{
    throw Exception(LoadMessage(kNotFoundMessage));
}

// The product's entry in the application-information file; null when there is none.
const TKnot* ProductKnot(const TKnot& document, const QString& productKey)
{
    const TKnot* applications = document.FindKnot(u"Applications");
    return applications ? applications->FindKnot(productKey) : nullptr;
}

// A missing product entry and a missing attribute both give an empty string, so callers need only
// one test.
QString ProductAttribute(const TKnot& document, const QString& productKey, const QString& name)
{
    const TKnot* product = ProductKnot(document, productKey);
    return product ? product->ReadString(name, QString()) : QString();
}

// The downloaded file as a tree; text that does not parse leaves it empty.
TNodePtr<TKnot> LoadAppInfo()
{
    QString text;
    FetchAppInfo(text);
    TNodePtr<TKnot> document = MakeNode<TKnot>();
    document->LoadFromString(text);
    return document;
}

} // namespace

TWebTransport* WebTransport()
{
    return g_transport;
}

void SetWebTransport(TWebTransport* transport)
{
    g_transport = transport;
}

QString AppInfoAddress()
{
    return QStringLiteral("https://" QUILLERY_WEB_HOST "/appinfo.xml");
}

void DownloadToStream(const QString& address, TStream& stream)
{
    QString error;
    // The null test comes first, so Initialize is never called without a transport; that case gets
    // its own reason below.
    if (!g_transport || !g_transport->Initialize(error)) {
        if (!g_transport) error = QStringLiteral("No network transport is installed");
        throw Exception(QStringLiteral("Unable to initialize WinInet.\r\n") + error);
    }
    // The chain below leaves error empty only on success: the scheme is tested before any
    // transfer, and a failure without a reason gets a general one.
    QByteArray body;
    // Only an encrypted, verified connection can be trusted to say what a page is.
    if (QUrl(address).scheme() != QLatin1String("https"))
        error = QStringLiteral("Only secure (https) addresses are accepted");
    else if (g_transport->Download(address, body, error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("The download failed");
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Can't open URL: %1\r\n%2").arg(address, error));
    // The stream is written only after every check has passed, so a failed download adds nothing
    // to it.
    stream.WriteBytes(body);
}

bool GetProductInfo(QString& company, QString& productKey, QString& version)
{
    QString product;
    // This version carries no edition suffix, unlike GetAppVersion, so both editions compare with
    // the same published entries.
    GetVersionStrings(QCoreApplication::applicationFilePath(), company, product, version);
    productKey = product;
    // Removing blanks first also takes the one before the suffix: "Ink Pad Portable" becomes
    // "InkPadPortable", then "InkPad".
    productKey.remove(QLatin1Char(' '));
    if (productKey.endsWith(kPortableSuffixKey)) productKey.chop(kPortableSuffixKey.size());
    return !productKey.isEmpty();
}

void FetchAppInfo(QString& text)
{
    TMemoryStream stream;
    DownloadToStream(AppInfoAddress(), stream);
    text = QString::fromUtf8(stream.Data());
}

void AppLangToWebLang(const TKnot& document, const QString& appLang, QString& webLang)
{
    webLang.clear();
    const TKnot* languages = document.FindKnot(u"AppLangToWebLang");
    if (!languages) return;
    // The first matching item wins, even when it has no WebLang; the default serves only when no
    // item matches.
    for (const TKnot* item = languages->FirstKnot(); item; item = item->NextKnot()) {
        if (item->ReadString(u"AppLang", QString()) == appLang) {
            webLang = item->ReadString(u"WebLang", QString());
            return;
        }
    }
    webLang = languages->ReadString(u"DefaultWebLang", QString());
}

void OpenAppWebPage(const TKnot& document, const QString& productKey,
                    const QString& pageAttribute, const QString& appLang)
{
    QString address = ProductAttribute(document, productKey, pageAttribute);
    if (address.isEmpty()) RaiseNotFound();
    // An address without the placeholder needs no language table; with an empty webLang the
    // placeholder is simply removed.
    if (address.contains(kLangPlaceholder)) {
        QString webLang;
        AppLangToWebLang(document, appLang, webLang);
        address.replace(kLangPlaceholder, webLang);
    }
    OpenURL(address);
}

void OpenSupportPage(const QString& pageAttribute, const QString& appLang)
{
    // The count behind the cursor lets OpenURL nest its own wait without ending this one.
    TBusyCursor busy;
    const TNodePtr<TKnot> document = LoadAppInfo();
    QString company, productKey, version;
    if (GetProductInfo(company, productKey, version))
        OpenAppWebPage(*document, productKey, pageAttribute, appLang);
}

void OpenOnlineHelp(const QString& appLang)
{
    OpenSupportPage(QStringLiteral("OnlineHelpPage"), appLang);
}

void OpenHomePage(const QString& appLang)
{
    OpenSupportPage(QStringLiteral("HomePage"), appLang);
}

void OpenCommunityPage(const QString& appLang)
{
    OpenSupportPage(QStringLiteral("CommunityPage"), appLang);
}

void OpenForumPage(const QString& appLang)
{
    OpenSupportPage(QStringLiteral("ForumPage"), appLang);
}

void CheckForUpdates(const QString& appLang)
{
    TBusyCursor busy;
    const TNodePtr<TKnot> document = LoadAppInfo();
    QString company, productKey, version;
    if (!GetProductInfo(company, productKey, version)) return;
    const QStringList versions =
        CommaTextToStrings(ProductAttribute(*document, productKey, QStringLiteral("ActualVersions")));
    if (versions.isEmpty()) RaiseNotFound();
    // This tests membership, not order: with "2.0,2.1" published, 2.1 counts as current, while 2.2
    // leads to the download offer.
    for (const QString& item : versions) {
        if (item.trimmed().compare(version, Qt::CaseInsensitive) == 0) {
            ShowMessageBox(LoadMessage(kLatestVersionMessage), QString(), mbIconInformation);
            return;
        }
    }
    const QString text =
        LoadMessageFmt(kNewerVersionMessage, {StringsToCommaText(versions), version});
    // The tree already loaded serves the download page too, so accepting causes no second fetch.
    if (ShowMessageBox(text, QString(), mbOKCancel | mbIconInformation) == idOK)
        OpenAppWebPage(*document, productKey, QStringLiteral("DownloadPage"), appLang);
}
