/*
 * Builds the order-ticket switches on a settings card and resets the waiting number. The caller
 * takes a working copy with current(), passes it to add(), and each switch writes straight into
 * that copy; nothing here stores it in the settings. The waiting-number box is decided while add()
 * runs, so a change of that switch calls the caller's redraw to build the rows again.
 */
#include "screens/devices/order_ticket_switches.h"

#include "l10n/app_localizations.h"
#include "services/shown_text.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace OrderTicketSwitches {

// Filled by position, so the order must match the fields of Flags; swapped values would still
// compile, as all are bool.
Flags current(const TerminalSettings& settings)
{
    return {settings.orderTicketPrintLogo, settings.orderTicketPrintLocationStoreName, settings.orderTicketPrintTitle,
            settings.printOrderWaitingNumber};
}

// The rows keep pointers into `flags`, so the caller's copy has to stay at the same address for as
// long as the switches exist.
void add(QVBoxLayout* column, QWidget* card, const AppTheme& theme, const PosState& state, Flags& flags,
         std::function<void()> redraw, std::function<void()> reset)
{
    struct Row {
        const char* name;
        const char* title;
        bool* flag;
        bool redraw;
    };
    // The last value marks the switch whose change alters what is on the card; the other three
    // just update their flag.
    const Row rows[]{{"ticketPrintLogo", "print_store_logo", &flags.logo, false},
                     {"ticketPrintLocationStoreName", "print_location_store_name", &flags.locationStoreName, false},
                     {"ticketPrintTitle", "print_ticket_title", &flags.title, false},
                     {"ticketPrintWaitingNumber", "print_order_waiting_number", &flags.waitingNumber, true}};
    bool first = true;
    for (const Row& row : rows) {
        if (!first) {
            auto* line = new QFrame(card);
            line->setFixedHeight(1);
            Look::fill(line, theme, &AppTheme::divider);
            column->addWidget(line);
        }
        first = false;
        // Copied out of the row because the table is gone by the time a switch is pressed.
        bool* flag = row.flag;
        const bool redraws = row.redraw;
        const QString title = QString::fromLatin1(row.title);
        // The description's text key is the title's key with "_desc" added, so a new row needs
        // both translations.
        column->addWidget(switchRow(
            QString::fromLatin1(row.name), ::tr(title), ::tr(title + QStringLiteral("_desc")), *flag,
            [flag, redraws, redraw](bool on) {
                *flag = on;
                // The flag is already written at this point, so a redraw that calls add() again
                // sees the new value.
                if (redraws)
                    redraw();
            },
            card, theme));
    }
    // Read once as the rows are built; with the switch off there is neither a number nor a reset
    // button.
    if (!flags.waitingNumber)
        return;
    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("waitingNumberBox"));
    Look::toneBox(box, theme, &AppTheme::primary, T::Radius::control);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(T::Space::section, T::Space::md, T::Space::md, T::Space::md);
    line->setSpacing(T::Space::md);
    auto* icon = new QLabel(box);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::tag, T::Size::icon, theme.accent));
    line->addWidget(icon);
    QLabel* number = textLabel(
        ShownText::withDetail(::tr(QStringLiteral("order_waiting_number")), state.tables().getCurrentWaitingNumber()),
        T::Type::bodyStrong, theme, &AppTheme::title, T::Weight::bold, box, QStringLiteral("waitingNumberText"));
    number->setWordWrap(true);
    line->addWidget(number, 1);
    QPushButton* button =
        styledButton(::tr(QStringLiteral("reset_waiting_number")), QStringLiteral("resetWaitingNumber"), theme,
                     Look::Button::secondary, T::Size::touch, T::Type::label, box,
                     AppIcons::pixmap(AppIcons::Kind::refresh, 18, theme.title));
    // With the box as context object, the connection ends when the box is destroyed.
    QObject::connect(button, &QPushButton::clicked, box, [reset] { reset(); });
    line->addWidget(button);
    column->addWidget(box);
}

// `failureKey` is taken by value because the coroutine reads it after a suspension, when a
// caller's temporary would be gone; `state` is a reference and has to live until the task ends.
QCoro::Task<bool> resetWaitingNumber(PosState& state, QString failureKey)
{
    try {
        co_await state.tables().resetWaitingNumber();
    } catch (const std::exception& error) {
        // The exception's own text goes to the log, while the user sees the caller's translated
        // message.
        qCDebug(lcState).noquote() << QStringLiteral("Error resetting waiting number: ")
                + QString::fromUtf8(error.what());
        ToastService::error(::tr(failureKey));
        co_return false;
    }
    ToastService::success(::tr(QStringLiteral("waiting_number_reset_success")));
    co_return true;
}

} // namespace OrderTicketSwitches
