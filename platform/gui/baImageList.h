#pragma once

#include "baCanvas.h"
#include "cuDelegate.h"

#include <QImage>
#include <QList>
#include <QObject>

// How a list image is drawn: as it is, or blended with the selection colour (a focused item).
enum TDrawingStyle { dsNormal, dsFocus };

// Images of one size, drawn by index. Controls that show its images follow its changes
// through a change handler and its destruction through QObject::destroyed.
class TImageList : public QObject {
public:
    TImageList(int width, int height, QObject* owner = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    // A picture of another size is scaled to the list's size.
    void Add(const QImage& image);
    void Clear();

    // Draws the image at (x, y); a disabled image is grey and faint. An index outside the
    // list draws nothing.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true,
              TDrawingStyle style = dsNormal) const;

    using TChangeHandler = TDelegate<TImageList*>;
    void AddChangeHandler(const TChangeHandler& handler) { m_onChange.Add(handler); }
    void RemoveChangeHandler(const TChangeHandler& handler) { m_onChange.Remove(handler); }

private:
    void Changed() { m_onChange.Call(this); }

    int m_width;
    int m_height;
    QList<QImage> m_images;
    TDelegateList<TImageList*> m_onChange;
};

// Every pixel's red, green and blue become its grey value round(0.3 R + 0.59 G + 0.11 B);
// transparency is kept.
void GrayBitmap(QImage& image);
// Every channel value v moves toward white: v + amount * (255 - v) div 255, within 0..255;
// transparency is kept.
void LightenBitmap(QImage& image, int amount);
