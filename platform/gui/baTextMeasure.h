#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

// Whether the font's glyphs for the text, one for each character and each at the advance of
// the one before, are what shaping would give: letters of the scripts that neither join nor
// combine.
bool NeedsNoShaping(QStringView text);

// A text's width in one font exactly as QFontMetricsF::horizontalAdvance gives it, added up
// from each character's advance and each pair's kerning, both learnt from the font the first
// time they are met: shaping a text costs a microsecond or more, the sum a few nanoseconds.
// Text outside the characters that need no shaping, of more different characters than are
// kept, or holding a pair that the font joins into one glyph, is shaped. For one thread: the
// metrics and what is learnt are its own.
class TTextMeasure {
public:
    // The font on the device, as QFontMetricsF(font, device) measures it.
    TTextMeasure(const QFont& font, const QPaintDevice* device);
    qreal Width(QStringView text);
    // Whether QTextLayout in that font sets the text on one line of that width, sure without
    // laying it out: the text and what its glyphs reach out right of their advances fit.
    // False when not sure.
    bool SurelyOneLine(QStringView text, qreal lineWidth);
    // Appends to key what QTextLayout in that font breaks the text into lines by: for each
    // character its advance, its kerning with the one before, its overhang, whether it is a
    // blank and whether a line may break before it. Texts of the same key are broken alike
    // at any width, "v14000-1" as "v23456-7". False when the text is shaped, or holds a soft
    // hyphen (the layout shows one at a break).
    bool AppendBreakKey(QStringView text, std::string& key);

private:
    // The index of a character in the tables, learnt on the way; -1 when it is shaped.
    int Index(char16_t c);
    // The kerning of a pair, in 64ths of a unit as the shaper keeps lengths: false when the
    // pair is shaped.
    bool Kerning(int first, int second, std::int64_t& kerning);
    // The glyphs that the layout sets the text in.
    int GlyphCount(const QString& text) const;
    // Each character's index, the ones of the text, appended to m_indexes: false when the text
    // is shaped.
    bool Indexes(QStringView text);

    QFont m_font;
    const QPaintDevice* m_device;
    QFontMetricsF m_metrics;
    std::vector<std::int16_t> m_index;      // of each character: kUnknown, kShaped or its index
    std::vector<char16_t> m_characters;     // of each index
    std::vector<std::int64_t> m_advances;   // of each index, in 64ths
    std::vector<qreal> m_overhangs;         // of each index
    std::vector<QChar::Script> m_scripts;   // of each index, Common for one of any
    std::vector<char> m_blanks;             // of each index: 0 not a blank, 1 a blank, 2 one that binds
    std::vector<std::int32_t> m_kernings;   // of each pair of indexes, in 64ths, or kUnknownKerning
    std::vector<int> m_indexes;             // of a text's characters, kept between calls
};
