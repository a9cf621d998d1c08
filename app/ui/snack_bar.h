#pragma once

#include <QColor>
#include <QString>

class LayerStack;

// A message bar across the bottom of the window that leaves by itself.
class SnackBar {
public:
    static void show(LayerStack* stack, const QString& text, const QColor& background, int durationMs);
};
