#pragma once

#include "baImageList.h"
#include "baPainterStyles.h"

#include <QPointer>

// The painter that draws owner-drawn buttons from a styler: the background of the client's
// state (classic from the style, or the themed element of the styler's mode), up to five small
// signs along the edges and in the middle, and an image and a caption laid out inside.

enum TImageLayout { ilLeft, ilRight, ilTop, ilBottom };
enum TAlignKind { akCenter, akBegin, akEnd, akOpposite };

enum TPainterOption : unsigned {
    poWordWrap = 1,
    poEditControl = 2,
    poEndEllipsis = 4,
    poNoAccelChar = 8,
    poNoImages = 16,   // never an image
    poNoCaptions = 32, // never a caption
};
Q_DECLARE_FLAGS(TPainterOptions, TPainterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPainterOptions)

// The themed element that stands for a client state in a mode (smClassic has none: it gives
// the push button's).
TThemedDetails ThemedDetailsFor(TStylerMode mode, TPainterClientState state, bool defaulted);

// The starts of two items of sizes a and b, a gap apart, between lo and hi.
std::pair<qint64, qint64> PlaceAlong(TAlignKind align, qint64 lo, qint64 hi, qint64 a, qint64 gap, qint64 b);

class TStyledPainter : public TSinglePainter {
public:
    explicit TStyledPainter(QObject* owner = nullptr);
    ~TStyledPainter() override;

    TStyler* Styler() const { return m_styler; }
    // Follows the styler's notifications; clients hear of all four kinds of change.
    void SetStyler(TStyler* value);
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* value);
    TImageList* DisabledImages() const { return m_disabledImages; }
    void SetDisabledImages(TImageList* value);
    int ImagesWidth() const { return m_imagesWidth; }
    void SetImagesWidth(int value) { SetValue(m_imagesWidth, value); }
    int ImagesHeight() const { return m_imagesHeight; }
    void SetImagesHeight(int value) { SetValue(m_imagesHeight, value); }
    TImageLayout Layout() const { return m_layout; }
    void SetLayout(TImageLayout value) { SetValue(m_layout, value); }
    TAlignKind AlignKind() const { return m_alignKind; }
    void SetAlignKind(TAlignKind value) { SetValue(m_alignKind, value); }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value) { SetValue(m_spacing, value); }
    int SignsSpacing() const { return m_signsSpacing; }
    void SetSignsSpacing(int value) { SetValue(m_signsSpacing, value); }
    const TMargins& Padding() const { return m_padding; }
    void SetPadding(const TMargins& value) { SetValue(m_padding, value); }
    TPainterOptions Options() const { return m_options; }
    void SetOptions(TPainterOptions value) { SetValue(m_options, value); }

    // The client being measured or painted; null between operations.
    TPainterClient* CurrentClient() const { return m_client; }

    void CalcSize(TPainterClient* client, TCanvas& canvas, int width, QPoint& size) override;
    void Paint(TPainterClient* client, TCanvas& canvas, const TRect& rect) override;
    TCursor GetCursor() override;
    void GetChangeEffects(TPainterClient* client, bool captionChanged, int oldImageIndex,
                          int newImageIndex, TPainterClientState oldState,
                          TPainterClientState newState, bool& resize, bool& repaint) override;
    bool IsTransparent() override;

    // Where the image goes and the caption's rectangle, for client's content in r.
    void LayoutContent(TPainterClient* client, TCanvas& canvas, const TRect& r, QPoint& imagePos,
                       TRect& captionRect);
    unsigned TextFlags() const;

private:
    // Keeps the client, the canvas and the style of one operation.
    class TOperation;

    template <typename T>
    void SetValue(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        NotifyClients(pcRepaint | pcResize);
    }
    void SetImageList(QPointer<TImageList>& field, TImageList* value);
    void ImagesChanged(TImageList*) { NotifyClients(pcRepaint | pcResize); }
    void StylerNotify(TNotifier* notifier, TNotify* notify);

    bool Themed() const;
    bool HasImage(int index) const;
    const TPainterStyle& StyleFor(TCanvas& canvas);
    TRect PaintBackground(const TRect& rect, const TPainterStyle& style);
    TRect PaintSigns(const TRect& content);
    void PaintSign(const TRect& cell, TSignAt sign);
    void DrawSign(QPoint p, int s, TColor color, TSignAt sign);
    void PaintContent(const TRect& r);
    void MeasureContent(qint64 width, QPoint& image, QPoint& caption);
    QPoint ContentSize(qint64 width);
    void PaintCaption(const TRect& rect, const QString& text);
    void PaintImage(QPoint pos, int index, TPainterImageKind kind);
    void DrawListImage(int x, int y, int index);

    TStyler* m_styler = nullptr;
    QPointer<TImageList> m_images;
    QPointer<TImageList> m_disabledImages;
    int m_imagesWidth = 16;
    int m_imagesHeight = 16;
    TImageLayout m_layout = ilLeft;
    TAlignKind m_alignKind = akCenter;
    int m_spacing = 4;
    int m_signsSpacing = 14;
    TMargins m_padding{0, 0, 0, 0};
    TPainterOptions m_options;

    TPainterClient* m_client = nullptr;
    TCanvas* m_canvas = nullptr;
    const TPainterStyle* m_style = nullptr;
};
