#include "unFileMask.h"

EMaskError::EMaskError(const QString& mask, int position)
    : Exception(QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask, QString::number(position)))
{
}

TFileMask::TFileMask(const QString& mask)
{
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'*') {
            // A run of stars matches what one star matches.
            if (m_elements.empty() || m_elements.back().Kind != TKind::Star) m_elements.push_back({TKind::Star});
        } else if (c == u'?') {
            m_elements.push_back({TKind::Any});
        } else if (c == u'[') {
            i = ParseSet(mask, i);
        } else {
            m_elements.push_back({TKind::Literal, false, c.toUpper().unicode()});
        }
    }
}

// Reads the set that opens at `open` and returns the index of its closing "]".
qsizetype TFileMask::ParseSet(const QString& mask, qsizetype open)
{
    TElement set{TKind::Set};
    set.FirstRange = static_cast<quint32>(m_ranges.size());
    qsizetype i = open + 1;
    if (i < mask.size() && mask[i] == u'!') {
        set.Negate = true;
        ++i;
    }
    bool previousIsCharacter = false; // a "-" may follow it and make it a range
    for (; i < mask.size() && mask[i] != u']'; ++i) {
        const char16_t c = mask[i].unicode();
        if (c != u'-') {
            m_ranges.push_back({c, c});
            previousIsCharacter = true;
            continue;
        }
        const bool hasEnd = i + 1 < mask.size() && mask[i + 1] != u']';
        if (!previousIsCharacter || !hasEnd || mask[i + 1].unicode() < m_ranges.back().Low)
            throw EMaskError(mask, static_cast<int>(i + 1));
        m_ranges.back().High = mask[++i].unicode();
        previousIsCharacter = false;
    }
    if (i >= mask.size()) throw EMaskError(mask, static_cast<int>(mask.size() + 1));
    set.RangeCount = static_cast<quint32>(m_ranges.size()) - set.FirstRange;
    if (set.RangeCount == 0) throw EMaskError(mask, static_cast<int>(i + 1));
    m_elements.push_back(set);
    return i;
}

bool TFileMask::SetContains(const TElement& element, char16_t c) const
{
    for (quint32 r = element.FirstRange; r < element.FirstRange + element.RangeCount; ++r)
        if (m_ranges[r].Low <= c && c <= m_ranges[r].High) return true;
    return false;
}

bool TFileMask::ElementMatches(const TElement& element, QChar c) const
{
    switch (element.Kind) {
    case TKind::Any:
        return true;
    case TKind::Literal:
        return c.toUpper().unicode() == element.Literal;
    case TKind::Set: {
        // Either letter case of the character may fall into the set's ranges.
        const bool in = SetContains(element, c.unicode()) || SetContains(element, c.toUpper().unicode())
            || SetContains(element, c.toLower().unicode());
        return in != element.Negate;
    }
    case TKind::Star:
        break;
    }
    return false;
}

// Every element but the star takes exactly one character, so it is enough to remember the
// latest star and, on a mismatch, let it take one character more.
bool TFileMask::Matches(QStringView text) const
{
    const size_t count = m_elements.size();
    size_t e = 0;
    qsizetype t = 0;
    size_t starElement = count; // none yet
    qsizetype starText = 0;
    while (t < text.size()) {
        if (e < count && m_elements[e].Kind == TKind::Star) {
            starElement = e++;
            starText = t;
        } else if (e < count && ElementMatches(m_elements[e], text[t])) {
            ++e;
            ++t;
        } else if (starElement < count) {
            e = starElement + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (e < count && m_elements[e].Kind == TKind::Star) ++e;
    return e == count;
}

bool MatchesMask(QStringView text, const QString& mask)
{
    return TFileMask(mask).Matches(text);
}
