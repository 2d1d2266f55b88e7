#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one base of every error the program raises. The message is what the user sees;
// what() gives the same text in UTF-8 for logs and test output.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A format error in a stream of bytes, or reading past its end.
class EStreamError : public Exception {
public:
    EStreamError();
    explicit EStreamError(QString message) : Exception(std::move(message)) {}
};

// An operating-system file operation failed (open, create, write, rename).
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// The text of EStreamError when nothing more specific is known.
extern const char* const kStreamReadError;
