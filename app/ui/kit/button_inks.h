#pragma once

#include "ui/kit/look.h"

#include <QString>

// The colours of a kit button of one kind, as style sheet values: at rest, under the pointer,
// pressed and disabled. A button's own sheet and the application's sheet both draw from here.
struct ButtonInks {
    QString face, ink, border, hover, pressed, disabledFace, disabledInk;
};
ButtonInks buttonInks(Look::Button kind, const AppTheme& theme);
// The text of a secondary button: it stands on the page, so it is the strongest text in the dark
// theme.
QColor secondaryButtonInk(const AppTheme& theme);
