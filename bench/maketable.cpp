// Writes a generated table for tablebench: a data file of short values in ten columns, the
// first a name, the second a number with two decimals, the third a date in the US short
// format, the others a mix of words, codes and numbers. The same arguments give the same
// bytes. A million records make about 94 MB.
//
//   maketable FILE [RECORDS] [SEPARATOR] [SCRIPT] [ENCODING]
//
// Defaults: 1000000, ';', latin, utf8. SCRIPT latin, cyrillic or cjk gives the names and
// words in that script (codes, numbers and dates stay as they are); ENCODING utf8 or utf16
// (little-endian), each with its byte order mark.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// The names are made of syllables, the first one capitalised; the words are a column's
// states, colours and the like.
struct TScript {
    const char* Name;
    std::array<const char*, 20> Syllables;
    std::array<const char*, 20> Capitals;
    std::array<const char*, 16> Words;
};

const TScript kScripts[] = {
    {"latin",
     {"ka", "ro", "mi", "ten", "sa", "lu", "ber", "no", "vi", "da", "gor", "el", "pa", "sin", "tu", "mar", "le", "o", "ri", "han"},
     {"Ka", "Ro", "Mi", "Ten", "Sa", "Lu", "Ber", "No", "Vi", "Da", "Gor", "El", "Pa", "Sin", "Tu", "Mar", "Le", "O", "Ri", "Han"},
     {"red", "green", "blue", "open", "closed", "pending", "north", "south", "alpha", "beta", "Müller", "Zoë", "café",
      "draft", "final", "misc"}},
    {"cyrillic",
     {"ка", "ро", "ми", "тен", "са", "лу", "бер", "но", "ви", "да", "гор", "ел", "па", "син", "ту", "мар", "ле", "о", "ри", "хан"},
     {"Ка", "Ро", "Ми", "Тен", "Са", "Лу", "Бер", "Но", "Ви", "Да", "Гор", "Ел", "Па", "Син", "Ту", "Мар", "Ле", "О", "Ри", "Хан"},
     {"красный", "зелёный", "синий", "открыт", "закрыт", "ждёт", "север", "юг", "альфа", "бета", "Мюллер", "Зоя", "кафе",
      "черновик", "итог", "разное"}},
    {"cjk",
     {"山", "田", "中", "川", "本", "小", "林", "高", "木", "村", "大", "松", "井", "藤", "原", "石", "森", "野", "上", "谷"},
     {"山", "田", "中", "川", "本", "小", "林", "高", "木", "村", "大", "松", "井", "藤", "原", "石", "森", "野", "上", "谷"},
     {"赤", "緑", "青", "開", "閉", "保留", "北", "南", "甲", "乙", "東京", "大阪", "咖啡", "草稿", "最終", "其他"}},
};

class TGenerator {
public:
    TGenerator(char separator, const TScript& script) : m_separator(separator), m_script(script) {}

    void Line(std::string& out)
    {
        Name(out);
        Field(out);
        Number(out, 1000000, true);
        Field(out);
        Date(out);
        for (int column = 3; column < 10; ++column) {
            Field(out);
            switch (Pick(4)) {
            case 0: out += m_script.Words[Pick(m_script.Words.size())]; break;
            case 1: Number(out, 100000000, false); break;
            case 2: Code(out); break;
            default: Name(out); break;
            }
        }
        out += "\r\n";
    }

private:
    size_t Pick(size_t n) { return m_random() % n; }
    void Field(std::string& out) { out += m_separator; }

    void Name(std::string& out)
    {
        // The same draws for every script, so that the tables differ only in their letters.
        const size_t count = 4 + Pick(3);
        out += m_script.Capitals[Pick(m_script.Capitals.size())];
        for (size_t n = count - 1; n > 0; --n) out += m_script.Syllables[Pick(m_script.Syllables.size())];
    }

    void Number(std::string& out, unsigned range, bool decimals)
    {
        out += std::to_string(m_random() % range);
        if (decimals) {
            const unsigned cents = m_random() % 100;
            out += '.';
            out += char('0' + cents / 10);
            out += char('0' + cents % 10);
        }
    }

    void Date(std::string& out)
    {
        out += std::to_string(1 + Pick(12)) + '/' + std::to_string(1 + Pick(28)) + '/' + std::to_string(1950 + Pick(75));
    }

    void Code(std::string& out)
    {
        out += char('A' + Pick(26));
        out += char('A' + Pick(26));
        out += '-';
        out += std::to_string(1000 + Pick(9000));
    }

    std::mt19937 m_random{20240611};
    char m_separator;
    const TScript& m_script;
};

// UTF-8 text as UTF-16LE bytes.
std::string Utf16le(const std::string& utf8)
{
    std::string out;
    const auto unit = [&out](unsigned value) {
        out += char(value & 0xFF);
        out += char(value >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (code < 0x10000) {
            unit(code);
        } else {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: maketable FILE [RECORDS] [SEPARATOR] [latin|cyrillic|cjk] [utf8|utf16]\n");
        return 2;
    }
    const long records = argc > 2 ? std::atol(argv[2]) : 1000000;
    const char separator = argc > 3 ? (argv[3][0] == 't' ? '\t' : argv[3][0]) : ';';
    const std::string scriptName = argc > 4 ? argv[4] : "latin";
    const bool utf16 = argc > 5 && std::string(argv[5]) == "utf16";
    const TScript* script = nullptr;
    for (const TScript& each : kScripts)
        if (scriptName == each.Name) script = &each;
    if (!script) {
        std::fprintf(stderr, "maketable: no script %s\n", scriptName.c_str());
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    TGenerator generator(separator, *script);
    const auto write = [&](const std::string& block) {
        const std::string bytes = utf16 ? Utf16le(block) : block;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    };
    std::string block = "\xEF\xBB\xBF";
    for (long i = 0; i < records; ++i) {
        generator.Line(block);
        if (block.size() > (1 << 20)) {
            write(block);
            block.clear();
        }
    }
    write(block);
    return std::fclose(file) == 0 ? 0 : 1;
}
