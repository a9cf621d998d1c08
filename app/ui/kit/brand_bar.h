#pragma once

#include <QWidget>
#include <functional>

struct AppTheme;

// The brand-coloured top bar of the full screens: the theme's bar gradient, left to right, at
// the height a screen's top bar has. It asks `theme` at every paint, so it follows the theme
// without being told.
class BrandBar : public QWidget {
    Q_OBJECT
public:
    BrandBar(std::function<const AppTheme&()> theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<const AppTheme&()> m_theme;
};
