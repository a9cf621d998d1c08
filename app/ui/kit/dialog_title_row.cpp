#include "ui/kit/dialog_title_row.h"

#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"

#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* DialogTitleRow::create(QWidget* dialog, const QString& title, const QString& closeName,
                                    const AppTheme& theme, int titlePixelSize, std::function<void()> onClose,
                                    int closeDiameter)
{
    auto* row = new QHBoxLayout;
    auto* label = new ElidedLabel(dialog);
    label->setText(title);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                             .arg(titlePixelSize)
                             .arg(AppStyle::rgba(AppTheme::forMode(theme.dark).title)));
    row->addWidget(label, 1);
    auto* close = new QPushButton(QStringLiteral("\u2715"), dialog);
    close->setObjectName(closeName);
    close->setFixedSize(closeDiameter, closeDiameter);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: %3px; font-size: 16px; color: %1; "
                                        "background: transparent; } QPushButton:hover { background: %2; }")
                             .arg(AppStyle::rgba(theme.bodyMedium), AppStyle::rgba(theme.divider))
                             .arg(closeDiameter / 2));
    QObject::connect(close, &QPushButton::clicked, dialog, std::move(onClose));
    row->addWidget(close);
    return row;
}
