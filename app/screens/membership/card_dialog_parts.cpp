/*
 * Builds the shared pieces of the card dialogs: a styled frame with its column, buttons of touch
 * height, and the size a form takes over its host. The frame comes first, since sizing a form asks
 * the layout that its column installed. Colours come from the theme the caller hands in, and
 * nothing is kept between calls.
 */
#include "screens/membership/card_dialog_parts.h"

#include "l10n/app_localizations.h"
#include "ui/kit/text_label.h"

#include <QPushButton>
#include <QToolButton>

namespace CardDialogParts {
namespace {
// The dialog becomes the owner of the new layout, so a widget is dressed only once. A plain
// QWidget subclass paints a style sheet's background only with WA_StyledBackground set.
QVBoxLayout* dressedColumn(QWidget* dialog, const QString& name, const AppTheme& theme)
{
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_StyledBackground);
    Look::box(dialog, theme, &AppTheme::card, &AppTheme::cardBorder, 1, AppTheme::Radius::dialog);
    return new QVBoxLayout(dialog);
}
} // namespace

QVBoxLayout* dialogColumn(QWidget* dialog, const QString& name, const AppTheme& theme)
{
    QVBoxLayout* column = dressedColumn(dialog, name, theme);
    column->setContentsMargins(AppTheme::Space::block, AppTheme::Space::section, AppTheme::Space::block,
                               AppTheme::Space::block);
    return column;
}

QVBoxLayout* formColumn(QWidget* form, const QString& name, const AppTheme& theme)
{
    QVBoxLayout* column = dressedColumn(form, name, theme);
    column->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page,
                               AppTheme::Space::block);
    column->setSpacing(AppTheme::Space::md);
    return column;
}

QSize formSize(const ModalDialog* form, int width)
{
    // Width is settled first because wrapped text grows taller as it narrows: asked for 420 over a
    // host 400 wide, the form gets 400 less two block margins, and its height is measured at that
    // width.
    const int fitted = qMin(width, form->hostSize().width() - 2 * AppTheme::Space::block);
    return {fitted, form->layout()->totalHeightForWidth(fitted)};
}

QToolButton* roundTool(QWidget* parent, const QString& name, const QString& tip, AppIcons::Kind icon, const QColor& ink,
                       const AppTheme& theme)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(AppIcons::pixmap(icon, AppTheme::Size::icon, ink));
    button->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    Look::roundIconButton(button, theme, &AppTheme::card, &AppTheme::cardBorder, &AppTheme::hover,
                          AppTheme::Size::touch);
    return button;
}

QPushButton* touchButton(const QString& text, const QString& name, const AppTheme& theme, Look::Button kind,
                         AppIcons::Kind icon, const QColor& iconInk, QWidget* parent)
{
    return styledButton(text, name, theme, kind, AppTheme::Size::touch, AppTheme::Type::body, parent,
                        AppIcons::pixmap(icon, 18, iconInk));
}

QPushButton* cancelButton(ModalDialog* form, const QString& name, const AppTheme& theme)
{
    auto* cancel = styledButton(::tr(QStringLiteral("cancel")), name, form);
    Look::textButton(cancel, theme, &AppTheme::textSecondary, AppTheme::Size::touch, AppTheme::Type::body);
    QObject::connect(cancel, &QPushButton::clicked, form, [form] { form->done(); });
    return cancel;
}

void retire(QWidget* body)
{
    if (!body)
        return;
    body->hide();
    // Without a parent the old body leaves its layout at once, so a replacement can take the
    // place, and deleteLater() is then what frees it.
    body->setParent(nullptr);
    body->deleteLater();
}
} // namespace CardDialogParts
