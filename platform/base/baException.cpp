/*
 * Converts each message at construction, so what() returns a pointer into stored bytes.
 */
#include "baException.h"

const char* const kStreamReadError = "Stream read error";

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

EStreamError::EStreamError() : Exception(QString::fromLatin1(kStreamReadError)) {}
