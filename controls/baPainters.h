#pragma once

#include "baCanvas.h"
#include "cuNotifier.h"
#include "cuUserInterface.h"

#include <QFlags>
#include <QObject>
#include <QString>

#include <memory>

// Painters and their clients: a painter (shared by many controls) measures and draws; a client
// (owned by one control) tells it what to draw: caption, image, state, signs, colour, and
// hooks into the painting. A painter tells all its clients about changes of its settings at
// once through its notifier.

// What a client must do after its painter changed (the flags of the painter's notifications).
enum TPainterChange : unsigned {
    pcRepaint = 1,      // repaint the control
    pcResize = 2,       // measure the control again
    pcTransparency = 4, // the painter's transparency may have changed
    pcCursor = 8,       // the painter's cursor may have changed
};
Q_DECLARE_FLAGS(TPainterChanges, TPainterChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPainterChanges)
constexpr TPainterChanges kAllPainterChanges = TPainterChanges(pcRepaint | pcResize | pcTransparency | pcCursor);

enum TPainterClientStateFlag : unsigned {
    pcsPressed = 1,  // the left button went down on the control and is still down
    pcsHot = 2,      // the pointer is over the control
    pcsChecked = 4,  // the control is checked (a button that is down)
    pcsDisabled = 8, // the control is disabled
    pcsFocused = 16, // the control shows keyboard focus
};
Q_DECLARE_FLAGS(TPainterClientState, TPainterClientStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPainterClientState)

enum TPainterImageKind {
    pikImageList, // the image index selects an image of the painter's image list
    pikColor,     // the image index is a colour; a swatch of it is the image
    pikCustom,    // the client draws the image itself
};

enum TSignAt { saNone, saBox, saCircle, saCheck, saArrowLeft, saArrowRight, saArrowUp, saArrowDown };
enum TSignPlace { spLeft, spRight, spTop, spBottom, spCenter };

class TPainterClient;

// Measures and draws clients. The base draws a black-framed white rectangle.
class TPainter : public QObject {
public:
    explicit TPainter(QObject* owner = nullptr);
    // Clients hear a null notification and let go of the painter.
    ~TPainter() override;

    TNotifier& Notifier() { return *m_notifier; }

    // The size client needs; width 0 asks for the natural width, another value fixes it.
    virtual void CalcSize(TPainterClient* client, TCanvas& canvas, int width, QPoint& size);
    virtual void Paint(TPainterClient* client, TCanvas& canvas, const TRect& rect);
    virtual TCursor GetCursor() { return crDefault; }
    // What a change of caption, image index or state of client requires; the base asks for
    // nothing.
    virtual void GetChangeEffects(TPainterClient* client, bool captionChanged, int oldImageIndex,
                                  int newImageIndex, TPainterClientState oldState,
                                  TPainterClientState newState, bool& resize, bool& repaint)
    {
    }
    // Whether the painter leaves pixels unpainted, so that clients must show their parent.
    virtual bool IsTransparent() { return false; }

    // Tells every subscribed client; no flags, no notification.
    void NotifyClients(TPainterChanges flags);

private:
    std::unique_ptr<TNotifier> m_notifier;
};

// A painter that draws a single client at a time (the base of the styled painter).
class TSinglePainter : public TPainter {
public:
    using TPainter::TPainter;
};

// A solid black frame around a white rectangle: how a client without painter looks.
void DefaultPaint(TCanvas& canvas, const TRect& rect);

// What a control tells its painter. Hooks do nothing unless a control overrides them.
class TPainterClient {
public:
    virtual ~TPainterClient() = default;

    virtual void AfterBackground(TCanvas& canvas, const TRect& rect) {}
    virtual void AfterContent(TCanvas& canvas, const TRect& rect) {}
    virtual void BeforeBackground(TCanvas& canvas, const TRect& rect) {}
    virtual void BeforeContent(TCanvas& canvas, const TRect& rect) {}
    virtual void DrawCustomImage(TCanvas& canvas, const TRect& rect) {}
    // Draws what lies behind the control.
    virtual void DrawParentBackground(TCanvas& canvas, const TRect& rect) {}
    virtual QString GetCaption() const { return QString(); }
    // Whether the client is the default button of its window.
    virtual bool IsDefault() const { return false; }
    virtual int GetImageIndex() const { return -1; }
    virtual TPainterImageKind GetImageKind() const { return pikImageList; }
    virtual TPainter* GetPainter() const = 0;
    // The colour of what lies behind the painting.
    virtual TColor GetColor() const { return 0x00FFFF; }
    virtual TSignAt GetSignAt(TSignPlace place) const { return saNone; }
    virtual TPainterClientState GetState() const { return {}; }

    void Paint(TCanvas& canvas, const TRect& rect);
    // Limits width to minWidth..maxWidth (minWidth winning), then lets the painter measure
    // the automatic dimensions; without a painter only the limits apply.
    void CalcAutoSize(TCanvas& canvas, bool autoWidth, bool autoHeight, int minWidth, int maxWidth,
                      int& width, int& height);
    // Both answers start false; the painter, when there is one, may set them.
    void GetChangeEffects(bool captionChanged, int oldImageIndex, int newImageIndex,
                          TPainterClientState oldState, TPainterClientState newState, bool& resize,
                          bool& repaint);
};

// A client that keeps caption, image index and state itself and reports every change of them
// to its control through Changed, with what the painter says the change requires.
class TControlPainterClient : public TPainterClient {
public:
    QString GetCaption() const override { return m_caption; }
    int GetImageIndex() const override { return m_imageIndex; }
    TPainterClientState GetState() const override { return m_state; }

    void SetCaption(const QString& value);
    void SetImageIndex(int value);
    void SetState(TPainterClientState value);

    void SetPressed() { SetState(m_state | pcsPressed); }
    void ClearPressed() { SetState(m_state & ~TPainterClientState(pcsPressed)); }
    // Clears the pressed bit; true when the press ends over the control (pressed and hot).
    bool ReleasePressed();
    void SetHot(bool value) { SetBit(pcsHot, value); }
    void SetChecked(bool value) { SetBit(pcsChecked, value); }
    void SetEnabled(bool value) { SetBit(pcsDisabled, !value); }
    void SetFocused(bool value) { SetBit(pcsFocused, value); }
    bool IsChecked() const { return m_state & pcsChecked; }

protected:
    // The control reacts: repaints, measures itself again (flags may be empty).
    virtual void Changed(TPainterChanges flags) = 0;

private:
    void SetBit(TPainterClientStateFlag bit, bool value);
    // Asks what the change requires, stores it and tells the control.
    template <typename Store>
    void ApplyChange(bool captionChanged, int newImageIndex, TPainterClientState newState, Store store);

    QString m_caption;
    int m_imageIndex = -1;
    TPainterClientState m_state;
};
