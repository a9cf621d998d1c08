#pragma once

#include <QString>

class QScrollArea;
class QWidget;
struct AppTheme;

// Small pieces the history dialogs share.
namespace HistoryParts {
// A frameless, vertically scrolling area with kinetic motion and thin bars.
QScrollArea* scrollArea(const QString& name, const AppTheme& theme, QWidget* parent);
// A hairline across a list.
QWidget* divider(const AppTheme& theme, QWidget* parent);
} // namespace HistoryParts
