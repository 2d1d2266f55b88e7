// Writes a generated table for tablebench: a data file of short values in ten columns, the
// first a name, the second a number with two decimals, the third a date in the US short
// format, the others a mix of words, codes and numbers. The same arguments give the same
// bytes. A million records make about 94 MB.
//
//   maketable FILE [RECORDS] [SEPARATOR]     (defaults: 1000000 and ';')

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const char* const kSyllables[] = {"ka", "ro", "mi", "ten", "sa", "lu", "ber", "no", "vi", "da",
                                  "gor", "el", "pa", "sin", "tu", "mar", "le", "o", "ri", "han"};
const char* const kWords[] = {"red", "green", "blue", "open", "closed", "pending", "north", "south",
                              "alpha", "beta", "Müller", "Zoë", "café", "draft", "final", "misc"};

class TGenerator {
public:
    explicit TGenerator(char separator) : m_separator(separator) {}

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
            case 0: out += kWords[Pick(std::size(kWords))]; break;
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
        const size_t start = out.size();
        for (size_t n = 4 + Pick(3); n > 0; --n) out += kSyllables[Pick(std::size(kSyllables))];
        out[start] = char(out[start] - 'a' + 'A');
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
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: maketable FILE [RECORDS] [SEPARATOR]\n");
        return 2;
    }
    const long records = argc > 2 ? std::atol(argv[2]) : 1000000;
    const char separator = argc > 3 ? (argv[3][0] == 't' ? '\t' : argv[3][0]) : ';';
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    TGenerator generator(separator);
    std::string block = "\xEF\xBB\xBF";
    for (long i = 0; i < records; ++i) {
        generator.Line(block);
        if (block.size() > (1 << 20)) {
            std::fwrite(block.data(), 1, block.size(), file);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}
