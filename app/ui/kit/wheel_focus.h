#pragma once

class QWidget;

// The kit's rule for a control under a page that scrolls (drop-downs, sliders): it takes the mouse
// wheel only while it has the focus, and a wheel passing over it neither takes the focus nor
// changes its value; the wheel goes on to the page.
namespace WheelFocus {
void onlyWhileFocused(QWidget* control);
} // namespace WheelFocus
