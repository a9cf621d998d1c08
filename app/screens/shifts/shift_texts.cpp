/*
 * Turns a moment into a fixed 12-hour text and builds a label-and-value row from a horizontal
 * layout whose right side is a small column. The text does not follow the system locale. The row
 * belongs to the given parent widget, or to the caller when there is none.
 */
#include "screens/shifts/shift_texts.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ShiftTexts {

QString formatDateTime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Hours 0 and 12 both leave remainder 0 and are shown as 12, so 00:05 reads 12:05 AM, 12:05
    // reads 12:05 PM and 13:30 reads 1:30 PM.
    const int hour12 = clock.hour() % 12 == 0 ? 12 : clock.hour() % 12;
    return QStringLiteral("%1-%2-%3 %4:%5 %6")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(hour12)
        .arg(clock.minute(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QWidget* shiftDetailRow(const AppTheme& theme, const QString& label, const QString& value, bool isTotal,
                        const std::optional<QString>& secondaryValue, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("shiftDetailRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);

    const int weight = isTotal ? AppTheme::Weight::bold : AppTheme::Weight::regular;
    auto* caption = new ElidedLabel(row);
    caption->setObjectName(QStringLiteral("shiftDetailLabel"));
    caption->setText(label);
    Look::text(caption, theme, isTotal ? AppTheme::Type::body : AppTheme::Type::small,
               isTotal ? &AppTheme::title : &AppTheme::bodyMedium, weight);
    // Stretch 1 hands the spare width to the caption, and the top alignment keeps it level with
    // the value when a second line stands below.
    line->addWidget(caption, 1, Qt::AlignTop);

    auto* values = new QVBoxLayout;
    values->setSpacing(2);
    QLabel* amount = textLabel(value, isTotal ? 16 : 12, theme, isTotal ? &AppTheme::accent : &AppTheme::title,
                               isTotal ? AppTheme::Weight::bold : AppTheme::Weight::medium, row);
    amount->setObjectName(QStringLiteral("shiftDetailValue"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    values->addWidget(amount);
    // Only presence counts here: a string that is set but empty still adds the line.
    if (secondaryValue) {
        QLabel* approx = textLabel(QStringLiteral("≈ ") + *secondaryValue, 11, theme, &AppTheme::faint,
                                   AppTheme::Weight::regular, row);
        approx->setObjectName(QStringLiteral("shiftDetailSecondary"));
        approx->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values->addWidget(approx);
    }
    line->addLayout(values);
    return row;
}

} // namespace ShiftTexts
