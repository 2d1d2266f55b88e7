#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class QIODevice;

// Joins PDF documents that Qt's PDF writer wrote, each a run of pages, into one document of
// all their pages in their order, written as they come: a long print is written in parts on
// several threads, Qt's writer being far too slow for its pages on one.
//
// A part is taken as Qt writes it: objects one after the other, each named in its
// cross-reference table, a catalog naming one page tree. Its objects are copied with new
// numbers (streams byte for byte), its page tree becomes a branch of one new tree, and the
// first part's information and catalog stand for the whole. Each part keeps the fonts it
// embeds, each subset tagged anew so that no two share a name.
class TPdfJoin {
public:
    // Writes to out, which must be open for writing.
    explicit TPdfJoin(QIODevice& out);

    // Appends the part's pages after those before: false when the part is not a PDF document
    // as Qt writes it, or writing failed.
    bool Append(QByteArrayView part);
    // Writes the page tree over all the parts, the catalog and the cross-reference table:
    // false when no part was appended or writing failed.
    bool Finish();

    int PageCount() const { return m_pageCount; }

private:
    // Gives a font subset's descriptor a name tag of its own in the document.
    void RetagSubset(QByteArray& body);
    bool Write(QByteArrayView bytes);
    // Writes the object of that number from its body, noting where it begins.
    bool WriteObject(int number, QByteArrayView body);

    QIODevice& m_out;
    qint64 m_written = 0;
    QList<qint64> m_offsets{0, 0, 0}; // of each object by its number; 0 for none
    QList<int> m_branches;            // each part's page tree
    int m_pageCount = 0;
    QByteArray m_catalog; // the first part's, its page tree not yet named
    int m_info = 0;       // the first part's information; 0 for none
    int m_subsets = 0;    // font subsets tagged
    static constexpr int kTagLength = 6;
};
