/*
 * Shows a row for each cart line and keeps the quantity chosen in it. The rows are built once, in
 * the constructor, from the list's own copy of the lines; m_lines, m_chosen, m_minus, m_plus and
 * m_values all run parallel and are indexed by row. A click works out the next value with stepUp()
 * or stepDown() and passes it to setChosen(), which bounds and stores it, has refreshRow() update
 * the widgets and then emits chosenChanged().
 */
#include "screens/tables/chosen_quantity_list.h"

#include "models/quantity_text.h"

#include "l10n/app_localizations.h"
#include "l10n/word_breaks.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// A name with a run of letters too long to wrap at its spaces (a code for a name) may break
// between any two letters of that run, so that it never widens its row and pushes the steppers
// out of sight. Khmer, written without spaces, breaks between its words.
QString breakableName(const QString& name)
{
    constexpr int longRun = 12;
    const QString words = WordBreaks::marked(name);
    QString shown;
    for (qsizetype at = 0; at < words.size();) {
        // Each round takes one run up to the next space or zero-width space, then copies the
        // separators after it unchanged. One of the two parts has at least one character, so the
        // loop always moves forward.
        qsizetype end = at;
        while (end < words.size() && !words[end].isSpace() && words[end] != WordBreaks::zeroWidthSpace)
            ++end;
        const QString run = words.mid(at, end - at);
        // The limit is exclusive: a run of 12 stays whole, while one of 13 plain letters gets 12
        // break points. One Khmer letter is enough to leave the whole run as it is.
        if (run.size() > longRun && !std::any_of(run.cbegin(), run.cend(), WordBreaks::isKhmerLetter)) {
            // Grapheme boundaries keep a letter together with its combining marks, and surrogate
            // pairs whole, which stepping by QChar would not. toNextBoundary() answers -1 past the
            // end, and that stops the loop.
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
                shown += run.mid(from, to - from);
                if (to < run.size())
                    shown += WordBreaks::zeroWidthSpace;
                from = to;
            }
        } else {
            shown += run;
        }
        at = end;
        while (at < words.size() && (words[at].isSpace() || words[at] == WordBreaks::zeroWidthSpace))
            shown += words[at++];
    }
    return shown;
}
} // namespace

// Goes to the next whole number, or to what is available if that comes first. With 2.5 available,
// 1 gives 2, 2 gives 2.5 rather than 3, and 2.5 stays.
double ChosenQuantityList::stepUp(double chosen, double available)
{
    return std::min(available, std::floor(chosen) + 1);
}

// Rounding up before the subtraction makes 2.5 step to 2; rounding down would skip to 1. From 0
// the result would be -1, so it is held at 0.
double ChosenQuantityList::stepDown(double chosen) { return std::max(0.0, std::ceil(chosen) - 1); }

void ChosenQuantityList::styleScrollArea(QScrollArea* area, const AppTheme& theme)
{
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    Look::thinScrollArea(area, theme);
    KineticScroll::enable(area);
}

QString ChosenQuantityList::availableText(double quantity)
{
    return AppLocalizations::fill(::tr(QStringLiteral("available_qty_colon")),
                                  {{QStringLiteral("qty"), shortQuantity(quantity)}});
}

QString ChosenQuantityList::shortQuantity(double quantity) { return quantityText(quantity); }

ChosenQuantityList::ChosenQuantityList(const QList<CartItem>& lines, Text availableText, Text quantityText,
                                       const AppTheme& theme, QWidget* parent)
    : QScrollArea(parent), m_lines(lines), m_chosen(lines.size(), 0.0), m_quantityText(std::move(quantityText))
{
    setObjectName(QStringLiteral("chosenQuantityList"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScrollArea(this, theme);

    auto* body = new QWidget(this);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 6, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_lines.size(); ++i) {
        const CartItem& line = m_lines[i];
        if (i > 0) {
            auto* divider = new QFrame(body);
            divider->setFixedHeight(1);
            Look::fill(divider, theme, &AppTheme::divider);
            rows->addWidget(divider);
        }
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("lineRow%1").arg(i));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 8, 4, 8);
        rowLayout->setSpacing(10);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(breakableName(line.product.name), row);
        name->setObjectName(QStringLiteral("lineName%1").arg(i));
        name->setWordWrap(true);
        Look::text(name, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge, AppTheme::Weight::semiBold);
        texts->addWidget(name);
        if (!line.selectedModifiers.isEmpty()) {
            QStringList names;
            for (const CartItemModifier& modifier : line.selectedModifiers)
                names << modifier.name;
            auto* modifiers = new QLabel(names.join(QStringLiteral(", ")), row);
            modifiers->setObjectName(QStringLiteral("lineModifiers%1").arg(i));
            modifiers->setWordWrap(true);
            Look::text(modifiers, theme, AppTheme::Type::small, &AppTheme::bodyMedium);
            texts->addWidget(modifiers);
        }
        // This is the constructor's parameter, which hides the static method of the same name. It
        // is used only while the rows are built and so is not kept, unlike the other text
        // function. Both must be callable once there is a line, as calling an empty std::function
        // throws.
        auto* available = new QLabel(availableText(line.quantity), row);
        available->setObjectName(QStringLiteral("lineAvailable%1").arg(i));
        Look::text(available, theme, AppTheme::Type::small, &AppTheme::bodyMedium);
        texts->addWidget(available);
        rowLayout->addLayout(texts, 1);

        auto* minus = new QPushButton(QStringLiteral("\u2212"), row);
        minus->setObjectName(QStringLiteral("lineMinus%1").arg(i));
        auto* value = new QLabel(row);
        value->setObjectName(QStringLiteral("lineChosen%1").arg(i));
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(40);
        Look::text(value, theme, AppTheme::Type::lead, &AppTheme::bodyLarge, AppTheme::Weight::bold);
        auto* plus = new QPushButton(QStringLiteral("+"), row);
        plus->setObjectName(QStringLiteral("linePlus%1").arg(i));
        for (QPushButton* button : {minus, plus}) {
            button->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
            button->setCursor(Qt::PointingHandCursor);
            Look::outlinedGlyphButton(button, theme, AppTheme::Radius::tile, AppTheme::Type::heading);
        }
        // The row number is captured by value, but the chosen quantity is read at the click, so
        // each step starts from the present value.
        connect(minus, &QPushButton::clicked, this, [this, i] { setChosen(i, stepDown(m_chosen[i])); });
        connect(plus, &QPushButton::clicked, this,
                [this, i] { setChosen(i, stepUp(m_chosen[i], m_lines[i].quantity)); });
        rowLayout->addWidget(minus);
        rowLayout->addWidget(value);
        rowLayout->addWidget(plus);
        rows->addWidget(row);
        m_minus.append(minus);
        m_plus.append(plus);
        m_values.append(value);
        // Must follow the three appends, since refreshRow() finds the widgets through those lists.
        refreshRow(i);
    }
    // Takes up spare height, so that a few rows stay together at the top.
    rows->addStretch();
    setWidget(body);
    body->setAutoFillBackground(false); // setWidget turned it on
}

// A row outside the list is ignored.
void ChosenQuantityList::setChosen(int row, double quantity)
{
    if (row < 0 || row >= m_chosen.size())
        return;
    // On a line of 2.5, asking for 9 keeps 2.5 and asking for -1 keeps 0. The lower bound is
    // applied last, so the result is never negative whatever the line's quantity.
    const double kept = std::max(0.0, std::min(quantity, m_lines[row].quantity));
    // Compared after bounding: asking for 9 when 2.5 is already the most chosen emits nothing.
    if (kept == m_chosen[row])
        return;
    m_chosen[row] = kept;
    refreshRow(row);
    // Comes last, so a listener that reads chosen() finds the new value and the row already shows
    // it.
    emit chosenChanged();
}

void ChosenQuantityList::refreshRow(int row)
{
    m_values[row]->setText(m_quantityText(m_chosen[row]));
    // A line with nothing available has both buttons off.
    m_minus[row]->setEnabled(m_chosen[row] > 0);
    m_plus[row]->setEnabled(m_chosen[row] < m_lines[row].quantity);
}
