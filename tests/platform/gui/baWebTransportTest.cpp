/*
 * Downloads over real sockets from small scripted servers on the loopback address, and checks the
 * body that arrives or the error that is raised. The fixture installs its own transport for
 * DownloadToStream and makes it accept the test certificate. A test first registers an answer for
 * each path, then fetches an address; the server answers on the same thread while the transport
 * waits. Bodies and errors come back through one helper as bytes, errors with a prefix. The
 * servers also record the requests, which shows what was never asked for.
 */
#include "baWebTransport.h"

#include "baException.h"
#include "baStream.h"
#include "testsupport.h"

#include <QFile>
#include <QHash>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A file that cannot be opened gives an empty array, not a failure; the first test therefore
// asserts that the certificate is not null.
QByteArray ReadFixture(const QString& name)
{
    QFile file(FixturePath("web/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Serves both sides: the TLS server presents it and the fixture's transport is told to accept it.
QSslCertificate TestCertificate()
{
    return QSslCertificate(ReadFixture("testserver.pem"), QSsl::Pem);
}

// What the server sends for one path: raw bytes after which it closes the connection, or
// nothing at all (the connection stays silent).
struct TAnswer {
    QByteArray bytes;
    // Left out in most answers, which then are sent and closed; {{}, true} makes a silent one.
    bool silent = false;
};

// Each extra header must bring its own line end, as the text goes directly before Content-Length.
// The length is taken from the body, so answers with a wrong or absent length are written out by
// hand.
QByteArray Response(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nConnection: close\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Serves scripted answers on 127.0.0.1, over TLS with the test certificate, or in the clear.
// It runs on the test's own thread: the transport's waiting loop drives it.
class TLocalServer {
public:
    explicit TLocalServer(bool secure)
    {
        if (secure) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setLocalCertificate(TestCertificate());
            ssl.setPrivateKey(QSslKey(ReadFixture("testserver.key"), QSsl::Rsa, QSsl::Pem));
            // The server asks the client for no certificate; the client's check of the server is
            // not affected.
            ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(ssl);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // With TLS this signal comes after the handshake, when nextPendingConnection has a socket
        // to give.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
        // No port is named, so the system picks a free one, and Address reads it back.
        EXPECT_TRUE(m_server->listen(QHostAddress::LocalHost));
    }

    // The flag only chooses the scheme and has to match the way the server was created.
    QString Address(const QString& path, bool secure = true) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(secure ? "https" : "http")
            .arg(m_server->serverPort())
            .arg(path);
    }
    // A second answer for the same path replaces the first; a path without one is answered with
    // 404.
    void Serve(const QByteArray& path, TAnswer answer) { m_answers.insert(path, std::move(answer)); }
    QList<QByteArray> requests;

private:
    void Accept()
    {
        // Takes all waiting connections, as several may have queued up by the time this runs.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // A request may arrive in pieces, so each connection has its own buffer. The lambda
            // shares ownership of it and keeps it alive between reads.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                // The blank line ends the headers, and a GET request has nothing after them.
                if (!request->contains("\r\n\r\n")) return;
                requests << *request;
                // "GET /old HTTP/1.1" split at the spaces has the path at index 1; value() gives
                // an empty path instead of failing when there is none.
                const QByteArray path = request->split(' ').value(1);
                const TAnswer answer = m_answers.value(path, {Response("404 Not Found", "none")});
                // The socket stays open without a byte sent, so the client has to run into its own
                // timeout.
                if (answer.silent) return;
                socket->write(answer.bytes);
                // Closes only after the bytes still waiting have been written, so a large answer
                // is not cut off here.
                socket->disconnectFromHost();
            });
            // Deletion is put off to the event loop because the socket is still emitting its own
            // signal.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, TAnswer> m_answers;
};

class WebTransportTest : public testing::Test {
protected:
    WebTransportTest()
    {
        transport.SetDirectConnection();
        transport.AddCaCertificates({TestCertificate()});
        transport.SetTransferTimeout(1000);
        SetWebTransport(&transport);
    }
    // Runs before the members are destroyed, so the installed pointer is taken back while the
    // transport still exists.
    ~WebTransportTest() override { SetWebTransport(nullptr); }

    // The body of a download, or the text of the error it raised.
    QByteArray Fetch(const QString& address)
    {
        TMemoryStream stream;
        try {
            DownloadToStream(address, stream);
            return stream.Data();
        } catch (const Exception& e) {
            return "error: " + e.Message().toUtf8();
        }
    }

    TQtWebTransport transport;
    TLocalServer server{true};
};

TEST_F(WebTransportTest, ATrustedServerDeliversTheWholeBody)
{
    ASSERT_FALSE(TestCertificate().isNull());
    QString error;
    ASSERT_TRUE(transport.Initialize(error)) << error.toStdString();
    // The name holds a two-byte UTF-8 character, so the comparison also shows that the bytes
    // arrive unconverted.
    const QByteArray body = "<AppInfo Name=\"\xc3\xa9\"/>";
    server.Serve("/appinfo.xml", {Response("200 OK", body)});
    EXPECT_EQ(Fetch(server.Address("/appinfo.xml")), body);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("GET /appinfo.xml HTTP/1.1\r\n"));
    EXPECT_TRUE(server.requests[0].contains("User-Agent: AppWeb\r\n"));
}

TEST_F(WebTransportTest, AnHttpsRedirectIsFollowed)
{
    server.Serve("/old", {Response("302 Found", "", "Location: " + server.Address("/new").toUtf8() + "\r\n")});
    server.Serve("/new", {Response("200 OK", "moved")});
    EXPECT_EQ(Fetch(server.Address("/old")), "moved");
}

// Every way a download can go wrong ends in the one error, and nothing is kept.
TEST_F(WebTransportTest, BadAnswersAreRefused)
{
    TLocalServer plain(false);
    plain.Serve("/appinfo.xml", {Response("200 OK", "plain")});
    server.Serve("/down", {Response("302 Found", "", "Location: " + plain.Address("/appinfo.xml", false).toUtf8() + "\r\n")});
    server.Serve("/missing", {Response("404 Not Found", "gone")});
    server.Serve("/failing", {Response("500 Internal Server Error", "oops")});
    // Announces 100 bytes, sends 11 and closes.
    server.Serve("/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly a part"});
    // One byte over the limit, which the client can already tell from Content-Length.
    server.Serve("/huge", {Response("200 OK", QByteArray(kMaxDownloadSize + 1, 'x'))});
    // Without a length the excess only shows while the data is being received.
    server.Serve("/unannounced", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(kMaxDownloadSize + 10, 'y')});
    server.Serve("/silent", {{}, true});
    const struct {
        QString address;
        const char* what;
        const char* reason;
    } cases[] = {
        {plain.Address("/appinfo.xml", false), "plain http", "https"},
        {server.Address("/down"), "redirect to http", "redirect"},
        {server.Address("/missing"), "404", "Not Found"},
        {server.Address("/failing"), "500", "Internal Server Error"},
        {server.Address("/cut"), "body shorter than announced", ""},
        {server.Address("/huge"), "announced over the limit", "larger than 1048576 bytes"},
        {server.Address("/unannounced"), "over the limit without a length", "larger than 1048576 bytes"},
        {server.Address("/silent"), "silence", "did not answer within 300 ms"},
    };
    // Shorter than the fixture's 1000 ms to keep the silent case quick; the number must agree with
    // the 300 ms in that case's expected text.
    transport.SetTransferTimeout(300);
    for (const auto& c : cases) {
        const QByteArray result = Fetch(c.address);
        // The error names the address that was asked for, also when a redirect elsewhere was what
        // failed.
        EXPECT_TRUE(result.startsWith("error: Can't open URL: " + c.address.toUtf8() + "\r\n"))
            << c.what << ": " << result.left(200).toStdString();
        EXPECT_TRUE(result.contains(c.reason)) << c.what << ": " << result.left(200).toStdString();
    }
    // Both the plain address and the redirect to it are refused before any request goes out, not
    // after an answer came.
    EXPECT_TRUE(plain.requests.isEmpty());
}

TEST_F(WebTransportTest, AServerTheSystemDoesNotTrustIsRefused)
{
    TQtWebTransport untrusting;
    untrusting.SetDirectConnection();
    untrusting.SetTransferTimeout(1000);
    // Takes the place of the fixture's transport, which would accept the server's certificate.
    SetWebTransport(&untrusting);
    server.Serve("/appinfo.xml", {Response("200 OK", "secret")});
    const QByteArray result = Fetch(server.Address("/appinfo.xml"));
    EXPECT_TRUE(result.startsWith("error: Can't open URL: ")) << result.toStdString();
    // Compared in lower case, so the capitals in the TLS library's wording do not matter.
    EXPECT_TRUE(result.toLower().contains("certificate")) << result.toStdString();
}

} // namespace
