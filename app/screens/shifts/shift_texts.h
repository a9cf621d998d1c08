#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;
struct AppTheme;

// Texts and rows shared by the close-shift summary, the shift history and the sales history.
namespace ShiftTexts {
// The moment's own calendar fields, no zone conversion: "2025-03-07 1:30 PM".
QString formatDateTime(const QDateTime& time);

// One summary row: the label left on one line (elided), the value right. A total row is bold
// and larger with the value in the brand colour; a secondary value stands under the value as a
// small muted "≈ …" line.
QWidget* shiftDetailRow(const AppTheme& theme, const QString& label, const QString& value, bool isTotal = false,
                        const std::optional<QString>& secondaryValue = std::nullopt, QWidget* parent = nullptr);
} // namespace ShiftTexts
