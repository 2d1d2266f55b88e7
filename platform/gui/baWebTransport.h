#pragma once

#include "cuWeb.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

// The program's web transport over Qt's network stack: the desktop's proxy settings, the
// system's certificate authorities (plus any the caller adds), https only from the first
// request to the last redirect. A download waits in a local event loop that lets no user
// input through, so the window cannot be used meanwhile but still repaints.
class TQtWebTransport : public TWebTransport {
public:
    TQtWebTransport();

    // Time without any progress after which a transfer is given up (6000 ms by default).
    int TransferTimeout() const { return m_transferTimeout; }
    void SetTransferTimeout(int milliseconds) { m_transferTimeout = milliseconds; }
    // Authorities trusted beside the system's (for a server of the caller's own).
    void AddCaCertificates(const QList<QSslCertificate>& certificates);
    // Connects directly instead of through the desktop's proxy.
    void SetDirectConnection();

    bool Initialize(QString& error) override;
    bool Download(const QString& address, QByteArray& body, QString& error) override;

private:
    QNetworkAccessManager m_manager;
    QList<QSslCertificate> m_extraAuthorities;
    int m_transferTimeout = 6000;
};
