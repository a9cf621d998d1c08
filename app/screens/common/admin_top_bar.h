#pragma once

#include "ui/kit/app_icons.h"
#include "ui/kit/brand_bar.h"

#include <QWidget>

class PosState;
class QHBoxLayout;
class QLabel;
class QToolButton;

// The brand-coloured top bar of the administration screens: a back button, the title, the
// language chooser and the screen's own round buttons at the right. restyle() follows the theme.
class AdminTopBar : public BrandBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminTopBar)
public:
    // `name` prefixes the object names: <name>Back, <name>Title.
    AdminTopBar(PosState& state, const QString& name, QWidget* parent);

    void setTitle(const QString& title);
    // A round button at the right end, named `name`, its tooltip the text of `tipKey`.
    QToolButton* addButton(const QString& name, AppIcons::Kind icon, const QString& tipKey);
    // Inserts any widget (a spinner) before the buttons added after it.
    void addWidget(QWidget* widget);
    // Colours of the bar, its title and its buttons, and the tooltips in the current language.
    void restyle();

signals:
    void backPressed();

private:
    PosState& m_state;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_title = nullptr;
};
