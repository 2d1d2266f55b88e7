#pragma once

#include "umBitmap32.h"

#include <QByteArray>
#include <QImage>
#include <QList>

// Builders of the small picture files the image reader tests decode.

inline const QRgb kRed = qRgb(255, 0, 0);
inline const QRgb kGreen = qRgb(0, 255, 0);
inline const QRgb kBlue = qRgb(0, 0, 255);
inline const QRgb kWhite = qRgb(255, 255, 255);
inline const QRgb kBlack = qRgb(0, 0, 0);

// Lowers the pixel limit of the image readers for one test.
class TImageLimit {
public:
    explicit TImageLimit(qint64 pixels) : m_saved(MaxImagePixels()) { SetMaxImagePixels(pixels); }
    ~TImageLimit() { SetMaxImagePixels(m_saved); }
    TImageLimit(const TImageLimit&) = delete;
    TImageLimit& operator=(const TImageLimit&) = delete;

private:
    qint64 m_saved;
};

// Little-endian words as bytes.
QByteArray Le16(int value);
QByteArray Le32(quint32 value);

// A Targa file: the 18-byte header from these fields, then Id, ColorMap and Data as given.
struct TTargaFile {
    int ImageType = 2;
    int Width = 1;
    int Height = 1;
    int PixelDepth = 24;
    int Descriptor = 0;
    int ColorMapType = 0;
    int ColorMapFirst = 0;
    int ColorMapLength = 0;
    int ColorMapEntrySize = 0;
    int XOrigin = 0;
    int YOrigin = 0;
    QByteArray Id;
    QByteArray ColorMap;
    QByteArray Data;

    QByteArray Bytes() const;
};

// Pixel values as the files store them.
QByteArray Bgr(QRgb color);
QByteArray Bgra(QRgb color);

// One image of an icon or cursor file: its directory fields and its data.
struct TIconEntry {
    int Width = 0;  // directory byte: 0 means 256
    int Height = 0;
    int Word4 = 1;  // planes, or hot-spot X of a cursor
    int Word6 = 32; // bit count, or hot-spot Y of a cursor
    QByteArray Data;
    // When set, the directory gives this size instead of Data's.
    int BytesInRes = -1;
};

// Icon (type 1) or cursor (type 2) file with the images stored one after another in
// directory order, or in the order given by dataOrder (indices into entries).
QByteArray IconFile(int type, const QList<TIconEntry>& entries, QList<int> dataOrder = {});

// The data of a bitmap image of an icon: header (with the doubled height), colour table,
// colour rows and mask rows, rows given top-down as unpadded bytes and stored bottom-up
// padded to 4 bytes.
QByteArray IconBitmap(int width, int height, int bitCount, const QList<QRgb>& palette,
                      const QList<QByteArray>& colorRows, const QList<QByteArray>& maskRows);

// The bytes of image saved by Qt in format ("png", "bmp", "jpg").
QByteArray SavedImage(const QImage& image, const char* format, int quality = -1);

// A GIF with a global colour table (at most 4 colours) whose pixels are indices into it;
// transparentIndex < 0 means none.
QByteArray GifFile(int width, int height, const QList<QRgb>& colors, const QByteArray& indices,
                   int transparentIndex = -1);

// A CMYK JPEG as Adobe programs write it (inverted ink values, Adobe marker), every pixel
// of the given stored C, M, Y, K bytes.
QByteArray CmykJpeg(int width, int height, const QByteArray& cmyk);
