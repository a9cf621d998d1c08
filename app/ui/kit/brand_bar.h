#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

struct AppTheme;

// The brand-coloured top bar of the full screens: the theme's bar gradient, left to right, at
// the height a screen's top bar has. It asks `theme` at every paint, so it follows the theme
// without being told.
class BrandBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandBar)
public:
    BrandBar(std::function<const AppTheme&()> theme, QWidget* parent = nullptr);

    // The brand's mark, as the sale screen's bar and the drawer's header show it: a white disc
    // holding a bold K, drawn so that it needs no picture file.
    static QPixmap mark(int size, const AppTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<const AppTheme&()> m_theme;
};
