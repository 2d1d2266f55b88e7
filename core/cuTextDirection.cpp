/*
 * Finds text that the bidirectional rules could reorder, and wraps inserted parts in isolate
 * marks.
 */
#include "cuTextDirection.h"

bool HasRightToLeftText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A pair counts as one character; a lone surrogate is looked up by itself.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        // FSI counts too, so a text that DirectionIsolated returned gives true.
        case QChar::DirFSI: return true;
        default: break;
        }
    }
    return false;
}

QString DirectionIsolated(const QString& part)
{
    return QChar(u'\u2068') + part + QChar(u'\u2069');
}
