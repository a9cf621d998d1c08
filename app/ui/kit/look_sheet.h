#pragma once

#include "ui/kit/app_theme.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The application's style sheet as written in look.qss, a resource of the kit, and its placeholders
// filled from a theme's tokens (the file's head says how a placeholder is written).
namespace LookSheet {
using Ink = QColor AppTheme::*;

struct Filled {
    QString sheet;
    QStringList unknown; // placeholders that name no token, left as written
    QStringList unused;  // tokens of the kit's own (not colours of the theme) that the text never names
};
// A colour as the sheet writes it.
QString rgba(const QColor& colour);
// Fills `written` for `theme`, without its comments.
Filled fill(QStringView written, const AppTheme& theme);
// The sheet as the kit ships it, unfilled.
const QString& shipped();
// Whether the shipped sheet has a rule for `selector`, written as in the sheet without its state
// (`:hover`) or sub-control (`::handle`).
bool ruled(const QString& selector);
// The token that names `ink` (its member's name, themeInks), as the sheet's rules and placeholders
// write it.
const char* inkName(Ink ink);
} // namespace LookSheet
