#pragma once

#include <QByteArray>
#include <QString>

class TKnot;
class TStream;

// The program keeps no web addresses of its own: the help, home, community and forum pages
// and the published versions are looked up in one application-information file on the
// maker's web site. This unit downloads that file (https only, nothing downloaded is ever
// run), looks up the product's entry and opens its pages in the browser.

// The largest file a download accepts; the application-information file is a few KB.
constexpr qint64 kMaxDownloadSize = 1024 * 1024;

// How the bytes travel. The program installs one over the desktop's network stack at
// start-up; without one every download fails as if no secure connection could be made.
class TWebTransport {
public:
    virtual ~TWebTransport() = default;

    // Whether secure connections can be made at all; false with the system's reason.
    virtual bool Initialize(QString& error) = 0;
    // The whole body of an https address, fresh (no cached copy), within the time-outs.
    // Refused with the reason in error: a redirect to anything but https, a certificate that
    // does not verify, an HTTP error status, a transfer that fails or ends before the length
    // it announced, a body over kMaxDownloadSize.
    virtual bool Download(const QString& address, QByteArray& body, QString& error) = 0;
};

TWebTransport* WebTransport();
// Installs a transport (not owned; it must outlive its use); null removes it.
void SetWebTransport(TWebTransport* transport);

// The address of the application-information file on the maker's web site.
QString AppInfoAddress();

// Appends the body of the address at the stream's position. Raises "Unable to initialize
// WinInet." when no secure connection can be made and "Can't open URL: <address>" for
// anything else that goes wrong, each followed by CR LF and the reason.
void DownloadToStream(const QString& address, TStream& stream);
// The company, the product key of the web site's entry (the product name without blanks and
// without the portable edition's suffix, so that both editions share one entry) and the
// running version; false when the running program carries no product name.
bool GetProductInfo(QString& company, QString& productKey, QString& version);
// The application-information file, its bytes decoded as UTF-8.
void FetchAppInfo(QString& text);
// The web addresses' language for an application language (compared exactly), else the
// file's default; empty when it names neither.
void AppLangToWebLang(const TKnot& document, const QString& appLang, QString& webLang);
// Opens the page that the product's entry names under pageAttribute, its "%lang%"
// placeholders filled; raises message 2066 when the entry names no such page.
void OpenAppWebPage(const TKnot& document, const QString& productKey,
                    const QString& pageAttribute, const QString& appLang);
// Downloads the file and opens one page of the running product, under the busy cursor.
void OpenSupportPage(const QString& pageAttribute, const QString& appLang);
void OpenOnlineHelp(const QString& appLang);
void OpenHomePage(const QString& appLang);
void OpenCommunityPage(const QString& appLang);
void OpenForumPage(const QString& appLang);
// Tells the user whether the running version is among the published ones and offers the
// download page when it is not.
void CheckForUpdates(const QString& appLang);
