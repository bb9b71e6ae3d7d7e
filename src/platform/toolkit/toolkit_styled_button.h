// TStyledSpeedButton, a flat button drawn in colours of its own: a face in
// the control's Color, another face while the mouse is over it, and a thin
// frame. Like TSpeedButton it takes no focus.
#pragma once

#include "platform/toolkit/toolkit.h"

class TStyledSpeedButton : public TControl {
public:
    TStyledSpeedButton(TForm& owner, std::string name)
        : TControl(owner, TControlKind::StyledSpeedButton, std::move(name)) {
        TabStop = true;
    }
    TColor HotColor = clYellow;  // the face while the mouse is over the button
    TColor FrameColor = clBlack;
};
