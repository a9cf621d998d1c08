/*
 * Builds two kinds of dialog head in which the title takes the free width and the other parts keep
 * their size. The row from create is not installed anywhere, so the caller must add it to a layout
 * of the dialog. The row from marked becomes the header's layout at once, so the header must not
 * have one yet. The widgets are children of the dialog or header, which deletes them.
 */
#include "ui/kit/dialog_title_row.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

QHBoxLayout* DialogTitleRow::create(QWidget* dialog, const QString& title, const QString& closeName,
                                    const AppTheme& theme, int titlePixelSize, std::function<void()> onClose,
                                    int closeDiameter, bool wrapTitle)
{
    auto* row = new QHBoxLayout;
    // ElidedLabel paints one line only, so a title that may wrap needs a plain QLabel.
    QLabel* label = wrapTitle ? new QLabel(dialog) : new ElidedLabel(dialog);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(wrapTitle);
    label->setText(title);
    Look::text(label, theme, titlePixelSize, &AppTheme::title, AppTheme::Weight::bold);
    row->addWidget(label, 1);
    auto* close = new QPushButton(QStringLiteral("\u2715"), dialog);
    row->setAlignment(close, Qt::AlignTop);
    close->setObjectName(closeName);
    close->setFixedSize(closeDiameter, closeDiameter);
    close->setCursor(Qt::PointingHandCursor);
    Look::glyphButton(close, theme, &AppTheme::bodyMedium, &AppTheme::divider, closeDiameter, AppTheme::Type::lead);
    // The dialog is the connection's context, so onClose is not called once the dialog is gone. It
    // must hold something callable: an empty std::function throws when called.
    QObject::connect(close, &QPushButton::clicked, dialog, std::move(onClose));
    row->addWidget(close);
    return row;
}

QHBoxLayout* DialogTitleRow::marked(QWidget* header, AppIcons::Kind mark, const QString& title, const AppTheme& theme)
{
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::Space::md);
    auto* picture = new QLabel(header);
    picture->setPixmap(AppIcons::pixmap(mark, AppTheme::Size::icon, theme.accent));
    row->addWidget(picture);
    auto* label = new ElidedLabel(header);
    label->setText(title);
    Look::text(label, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    row->addWidget(label, 1);
    return row;
}

// The button gets a parent but neither a place in a layout nor a click handler; the caller adds
// both.
QToolButton* DialogTitleRow::quietClose(QWidget* header, const QString& name, const AppTheme& theme)
{
    auto* close = new QToolButton(header);
    close->setObjectName(name);
    close->setIcon(AppIcons::pixmap(AppIcons::Kind::close, AppTheme::Size::icon, theme.textSecondary));
    close->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    Look::quietGlyph(close, theme, &AppTheme::textSecondary, &AppTheme::title, AppTheme::Type::body);
    return close;
}
