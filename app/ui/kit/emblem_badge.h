#pragma once

#include "ui/kit/app_icons.h"

#include <QWidget>

// A round badge with an icon: filled in the brand colour, or a soft tint of it.
class EmblemBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmblemBadge)
public:
    EmblemBadge(AppIcons::Kind icon, int diameter, bool filled, QWidget* parent = nullptr);
    void setDark(bool dark);
    void setDiameter(int diameter);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcons::Kind m_icon;
    int m_diameter;
    bool m_filled;
    bool m_dark = false;
};
