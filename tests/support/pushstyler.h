#pragma once

// The push styler of the options dialog's colour buttons, for tests and screenshots of painted
// buttons.

#include "baPainterStyles.h"

// Adapt raised; Checked lowered and dithered; Disabled shaded and dimmed without a focus
// rectangle; Focused with one; Pressed with a solid shadow edge on the parent's colour.
inline void SetUpColorButtonStyles(TPainterStyles& styles)
{
    styles.Adapt().SetEdgeOuter(ekRaised);
    styles.Adapt().SetEdgeInner(ekRaised);
    styles.Checked().SetEdgeOuter(ekLowered);
    styles.Checked().SetEdgeInner(ekLowered);
    styles.Checked().SetFillKind(fkDither);
    styles.Checked().SetContentOffset(okInClassicMode);
    styles.Disabled().SetCaptionShade(okYes);
    styles.Disabled().SetFontColor(clBtnShadow);
    styles.Disabled().SetImageEffects(pieDisable);
    styles.Disabled().SetOptions(psoFocusRect); // set and cleared: overridden with the empty set
    styles.Disabled().SetOptions({});
    styles.Focused().SetOptions(psoFocusRect);
    styles.Pressed().SetEdgeColor(clBtnShadow);
    styles.Pressed().SetEdgeInner(ekSpace);
    styles.Pressed().SetEdgeOuter(ekSolid);
    styles.Pressed().SetFillKind(fkParentColor);
    styles.Pressed().SetContentOffset(okInClassicMode);
}
