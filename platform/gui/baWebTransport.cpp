/*
 * Fetches one https address into memory and returns only when the transfer is over. Download
 * builds the request and hands the reply to a TDownload, whose Run spins a local event loop while
 * the reply's signals collect the body and check its size. The first failure found becomes the
 * error text, and the caller's body is written only on success. Proxy and certificate settings are
 * kept between downloads, so they have to be made before the download they are meant for.
 */
#include "baWebTransport.h"

#include "baExceptionGuard.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("AppWeb");

// One running download: collects the body and gives up as soon as it outgrows the limit.
class TDownload {
public:
    explicit TDownload(QNetworkReply* reply) : m_reply(reply) {}

    // Runs the transfer to its end; false with the reason when the body must not be used.
    bool Run(QByteArray& body, QString& error)
    {
        QEventLoop loop;
        // With the loop as receiver, the connections end when Run returns, and so do the calls
        // into this object.
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &loop, Guarded([this] { CheckAnnounced(); }));
        QObject::connect(m_reply, &QNetworkReply::readyRead, &loop, Guarded([this] { Collect(); }));
        QObject::connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit finished again, and the loop would never
        // quit.
        if (!m_reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Takes what arrived since the last readyRead, or the whole body when the loop never ran.
        Collect();
        // Our own error comes first: abort in TooLarge also leaves OperationCanceledError, which
        // would otherwise be reported as a time-out.
        if (!m_error.isEmpty()) error = m_error;
        else if (m_reply->error() == QNetworkReply::OperationCanceledError) error = TimeoutError();
        else if (m_reply->error() != QNetworkReply::NoError) error = m_reply->errorString();
        else error = StatusError();
        if (!error.isEmpty()) return false;
        body = m_body;
        return true;
    }

private:
    // Nothing else cancels a transfer than its time-out.
    QString TimeoutError() const
    {
        return QStringLiteral("The server did not answer within %1 ms")
            .arg(m_reply->request().transferTimeout());
    }
    void CheckAnnounced()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Gives up before the body arrives when the announced length is already over the limit; a
        // length of exactly kMaxDownloadSize passes.
        if (length.isValid() && length.toLongLong() > kMaxDownloadSize) TooLarge();
    }
    void Collect()
    {
        // After a time-out or TooLarge the reply is closed and there is nothing left to read.
        if (!m_error.isEmpty() || !m_reply->isOpen()) return;
        m_body += m_reply->readAll();
        if (m_body.size() > kMaxDownloadSize) TooLarge();
    }
    void TooLarge()
    {
        // Set before abort, which emits finished and so ends the loop in Run; from here on Collect
        // adds nothing more.
        m_error = QStringLiteral("The file is larger than %1 bytes").arg(kMaxDownloadSize);
        m_body.clear();
        m_reply->abort();
    }
    // An error status, or a body shorter than the length the server announced.
    QString StatusError() const
    {
        // A reply without a status gives 0 here and is refused like any other outside 200 to 299.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            return QStringLiteral("The server answered %1 %2")
                .arg(status)
                .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != m_body.size())
            return QStringLiteral("The transfer ended before the whole file arrived");
        return QString();
    }

    // Not owned: Download keeps the reply alive until Run is done.
    QNetworkReply* m_reply;
    QByteArray m_body;
    QString m_error;
};

} // namespace

TQtWebTransport::TQtWebTransport()
{
    // Applies to the whole application, not just to this object's manager.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void TQtWebTransport::AddCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraAuthorities += certificates;
}

void TQtWebTransport::SetDirectConnection()
{
    // A proxy set on the manager itself takes precedence over the application-wide setting made in
    // the constructor.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

bool TQtWebTransport::Initialize(QString& error)
{
    if (QSslSocket::supportsSsl()) return true;
    error = QStringLiteral("No TLS backend is available (%1)").arg(QSslSocket::sslLibraryVersionString());
    return false;
}

bool TQtWebTransport::Download(const QString& address, QByteArray& body, QString& error)
{
    const QUrl url(address);
    if (url.scheme() != QLatin1String("https")) {
        error = QStringLiteral("Only secure (https) addresses are accepted");
        return false;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    // The body comes from the network each time and is not stored in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect may go to another https address, never down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_transferTimeout);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Works on a copy of the default configuration, so the added authorities count for this
    // request only.
    if (!m_extraAuthorities.isEmpty()) ssl.addCaCertificates(m_extraAuthorities);
    request.setSslConfiguration(ssl);

    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    return TDownload(reply.get()).Run(body, error);
}
