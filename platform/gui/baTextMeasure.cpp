#include "baTextMeasure.h"

#include <QGlyphRun>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

constexpr std::int16_t kUnknown = -2;
constexpr std::int16_t kShaped = -1;
// Different characters kept: enough for the letters, digits and signs of a script or two.
constexpr int kMostCharacters = 256;
// Longer text is shaped in several pieces (the layout's longest item), not kerned between them.
constexpr qsizetype kLongestText = 4000;
constexpr std::int32_t kUnknownKerning = std::numeric_limits<std::int32_t>::min();
// A pair that the shaper does not set in whole 64ths: texts holding it are shaped.
constexpr std::int32_t kShapedPair = kUnknownKerning + 1;

// A length of the shaper in its 64ths; false when it is not a whole number of them (another
// shaper than the one whose sums are taken apart here).
bool InSixtyFourths(qreal length, std::int64_t& sixtyFourths)
{
    const qreal scaled = length * 64;
    if (!std::isfinite(scaled) || scaled != std::round(scaled) || std::abs(scaled) > 1e12) return false;
    sixtyFourths = std::int64_t(scaled);
    return true;
}

} // namespace

bool NeedsNoShaping(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool simple = (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x250) || (u >= 0x370 && u < 0x500)
            || (u >= 0x2010 && u < 0x2028) || (u >= 0x2030 && u < 0x205F);
        if (!simple) return false;
    }
    return true;
}

TTextMeasure::TTextMeasure(const QFont& font, const QPaintDevice* device)
    : m_font(font), m_device(device), m_metrics(font, device), m_index(0x10000, kUnknown),
      m_kernings(size_t(kMostCharacters) * kMostCharacters, kUnknownKerning)
{
}

int TTextMeasure::Index(char16_t c)
{
    std::int16_t& index = m_index[c];
    if (index != kUnknown) return index;
    std::int64_t advance = 0;
    const QChar character(c);
    // A character the font lacks is drawn by another font, whose pairs are not learnt here.
    if (!NeedsNoShaping(QStringView(&character, 1)) || int(m_characters.size()) == kMostCharacters
        || !m_metrics.inFont(character) || !InSixtyFourths(m_metrics.horizontalAdvance(QString(character)), advance)) {
        index = kShaped;
        return index;
    }
    index = std::int16_t(m_characters.size());
    m_characters.push_back(c);
    m_advances.push_back(advance);
    m_overhangs.push_back(std::max(0.0, -m_metrics.rightBearing(character)));
    m_scripts.push_back(character.script() == QChar::Script_Inherited ? QChar::Script_Common : character.script());
    m_blanks.push_back(!character.isSpace() ? 0 : character.decompositionTag() == QChar::NoBreak ? 2 : 1);
    return index;
}

bool TTextMeasure::Kerning(int first, int second, std::int64_t& kerning)
{
    std::int32_t& known = m_kernings[size_t(first) * kMostCharacters + size_t(second)];
    if (known == kUnknownKerning) {
        const QChar characters[] = {QChar(m_characters[size_t(first)]), QChar(m_characters[size_t(second)])};
        const QString pair(characters, 2);
        std::int64_t width = 0;
        known = InSixtyFourths(m_metrics.horizontalAdvance(pair), width) && GlyphCount(pair) == 2
            ? std::int32_t(width - m_advances[size_t(first)] - m_advances[size_t(second)])
            : kShapedPair;
    }
    kerning = known;
    return known != kShapedPair;
}

int TTextMeasure::GlyphCount(const QString& text) const
{
    QTextLayout layout(text, m_font, m_device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) count += int(run.glyphIndexes().size());
    return count;
}

bool TTextMeasure::Indexes(QStringView text)
{
    // Text of several scripts is shaped a script at a time, not kerned where one meets the
    // other.
    m_indexes.clear();
    if (text.size() > kLongestText) return false;
    QChar::Script script = QChar::Script_Common;
    for (const QChar c : text) {
        const int index = Index(c.unicode());
        if (index < 0) return false;
        m_indexes.push_back(index);
        const QChar::Script own = m_scripts[size_t(index)];
        if (own == QChar::Script_Common) continue;
        if (script != QChar::Script_Common && own != script) return false;
        script = own;
    }
    return true;
}

qreal TTextMeasure::Width(QStringView text)
{
    if (text.isEmpty()) return 0;
    if (!Indexes(text)) return m_metrics.horizontalAdvance(text.toString());
    std::int64_t width = m_advances[size_t(m_indexes.front())];
    for (size_t i = 1; i < m_indexes.size(); ++i) {
        std::int64_t kerning = 0;
        if (!Kerning(m_indexes[i - 1], m_indexes[i], kerning)) return m_metrics.horizontalAdvance(text.toString());
        width += m_advances[size_t(m_indexes[i])] + kerning;
    }
    return qreal(width) / 64;
}

bool TTextMeasure::SurelyOneLine(QStringView text, qreal lineWidth)
{
    // The layout breaks a line where a word and its last glyph's overhang would go past the
    // line's width: no word goes further than the whole text with the greatest overhang. The
    // width of the line is kept in 64ths.
    const qreal width = Width(text);
    if (!Indexes(text)) return false;
    qreal overhang = 0;
    for (const int index : m_indexes) overhang = std::max(overhang, m_overhangs[size_t(index)]);
    return width + overhang + 1.0 / 64 <= lineWidth;
}

bool TTextMeasure::AppendBreakKey(QStringView text, std::string& key)
{
    if (!Indexes(text) || text.contains(QChar::SoftHyphen)) return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), text.size());
    qsizetype nextBreak = breaks.toNextBoundary();
    const auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        const int index = m_indexes[i];
        std::int64_t kerning = 0;
        if (i > 0 && !Kerning(m_indexes[i - 1], index, kerning)) return false;
        const bool breakBefore = qsizetype(i) == nextBreak;
        if (breakBefore) nextBreak = breaks.toNextBoundary();
        append(m_advances[size_t(index)]);
        append(kerning);
        append(m_overhangs[size_t(index)]);
        key += char(m_blanks[size_t(index)] | (breakBefore ? 4 : 0));
    }
    return true;
}
