/*
 * Takes one payment code from its request to its confirmation. Showing the pane or switching the
 * currency runs start, which stores a new transaction id; the signals of KhqrPayment and the
 * by-hand check then move m_status, and refresh redraws the widgets from it and from the payment's
 * own state. Answers arrive late, so they are compared with m_tranId before they count, except for
 * a failed poll, which carries no id. m_confirmed keeps the poll and the by-hand path from both
 * completing the sale.
 */
#include "screens/checkout/checkout_khqr_pane.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "screens/common/supervisor_approval.h"
#include "services/khqr_service.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

constexpr int codeSide = 320;
constexpr int statusIconSize = 18;

// Completing a KHQR sale without the gateway's word is a supervisor's call.
const QString kConfirmByHandPermission = QStringLiteral("confirm_qr_payment");

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}
} // namespace

// Builds the widgets and the connections but requests nothing: the first code waits for
// setActive(true), and until then refresh returns at once.
CheckoutKhqrPane::CheckoutKhqrPane(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("khqrPane"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xl);
    column->addLayout(buildCurrencySwitch(theme));
    buildAmount(column, theme);
    column->addWidget(buildPlate(theme), 0, Qt::AlignHCenter);
    column->addLayout(buildStatus(theme));
    column->addWidget(buildSlowLine(theme));
    followGateway();
}

// One chip per currency the code can be issued in.
QHBoxLayout* CheckoutKhqrPane::buildCurrencySwitch(const AppTheme& theme)
{
    auto* switches = new QHBoxLayout;
    switches->setSpacing(T::Space::md);
    const auto currencyButton = [&](CurrencyCode currency) {
        auto* button = new QPushButton(toText(currency), this);
        button->setObjectName(QStringLiteral("khqrCurrency_") + toText(currency));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        button->setMinimumHeight(T::Size::touch);
        Look::choiceChip(button, theme);
        connect(button, &QPushButton::clicked, this, [this, currency] { switchCurrency(currency); });
        switches->addWidget(button, 1);
        return button;
    };
    m_usd = currencyButton(CurrencyCode::usd);
    m_khr = currencyButton(CurrencyCode::khr);
    return switches;
}

void CheckoutKhqrPane::buildAmount(QVBoxLayout* column, const AppTheme& theme)
{
    m_amount = textLabel(QString(), T::Type::display, theme, &AppTheme::accent, T::Weight::bold, this);
    m_amount->setObjectName(QStringLiteral("khqrAmount"));
    m_amount->setAlignment(Qt::AlignCenter);
    column->addWidget(m_amount);
    auto* scan = textLabel(::tr(QStringLiteral("scan_to_pay_khqr")), T::Type::body, theme, &AppTheme::textSecondary,
                           T::Weight::semiBold, this);
    scan->setAlignment(Qt::AlignCenter);
    scan->setWordWrap(true);
    column->addWidget(scan);
}

// The code, or the spinner while it loads, or why it failed, on one plate of fixed size.
QWidget* CheckoutKhqrPane::buildPlate(const AppTheme& theme)
{
    // The code stays on white in both themes: a banking app reads dark modules on a light ground.
    m_plate = new QWidget(this);
    m_plate->setObjectName(QStringLiteral("khqrPlate"));
    m_plate->setAttribute(Qt::WA_StyledBackground);
    Look::box(m_plate, theme, &AppTheme::qrPlate, &AppTheme::panelBorder, 1, T::Radius::tile);
    // The plate is the code's side plus a margin at both ends, so swapping the code, the spinner
    // and the failure text does not move the rows below it.
    m_plate->setFixedSize(codeSide + 2 * T::Space::md, codeSide + 2 * T::Space::md);
    auto* plate = new QVBoxLayout(m_plate);
    plate->setContentsMargins(T::Space::md, T::Space::md, T::Space::md, T::Space::md);
    m_code = new QLabel(m_plate);
    m_code->setObjectName(QStringLiteral("khqrCode"));
    m_code->setFixedSize(codeSide, codeSide);
    m_code->setAlignment(Qt::AlignCenter);
    plate->addWidget(m_code, 0, Qt::AlignCenter);
    m_loading = new BusySpinner(T::Size::touch, theme.primary, m_plate);
    m_loading->setObjectName(QStringLiteral("khqrLoading"));
    plate->addWidget(m_loading, 0, Qt::AlignCenter);
    m_failed = textLabel(::tr(QStringLiteral("failed_load_qr")), T::Type::bodyStrong, theme, &AppTheme::statusOccupied,
                         T::Weight::semiBold, m_plate);
    m_failed->setObjectName(QStringLiteral("khqrFailed"));
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setWordWrap(true);
    plate->addWidget(m_failed, 0, Qt::AlignCenter);
    return m_plate;
}

// What the gateway says, with a spinner or an icon before it.
QHBoxLayout* CheckoutKhqrPane::buildStatus(const AppTheme& theme)
{
    auto* status = new QHBoxLayout;
    status->setSpacing(T::Space::md);
    status->addStretch();
    m_statusSpinner = new BusySpinner(statusIconSize, theme.textSecondary, this);
    status->addWidget(m_statusSpinner);
    m_statusIcon = new QLabel(this);
    m_statusIcon->setFixedSize(statusIconSize, statusIconSize);
    status->addWidget(m_statusIcon);
    m_statusText = textLabel(QString(), T::Type::body, theme, &AppTheme::textSecondary, T::Weight::semiBold, this);
    m_statusText->setObjectName(QStringLiteral("khqrStatus"));
    m_statusText->setWordWrap(true);
    m_statusText->setAlignment(Qt::AlignCenter);
    status->addWidget(m_statusText);
    status->addStretch();
    return status;
}

// Under the status, once the code or the status check has waited long for the gateway.
SlowWaitLine* CheckoutKhqrPane::buildSlowLine(const AppTheme& theme)
{
    m_slow = new SlowWaitLine(::tr(QStringLiteral("waiting_for_gateway")), this);
    m_slow->setAlignment(Qt::AlignCenter);
    Look::text(m_slow, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::regular);
    return m_slow;
}

void CheckoutKhqrPane::refreshSlowLine(bool loadingCode)
{
    const KhqrService& gateway = m_state.khqr().service();
    // -1 stands for no request being watched, and the last line then tells the slow line to stop
    // following. The status check and the code request each have their own timeout to take a share
    // of. A refresh within the same wait finds the same figure and skips settle.
    int after = -1;
    if (m_active && m_status == Status::checking)
        after = SlowWaitLine::afterShareOf(gateway.statusTimeoutMs);
    else if (m_active && m_status == Status::waiting && loadingCode)
        after = SlowWaitLine::afterShareOf(gateway.qrTimeoutMs);
    // Another request is another count.
    if (after != m_slowAfterMs)
        m_slow->settle();
    m_slowAfterMs = after;
    m_slow->follow(after >= 0, after);
}

// The payment's reports from the poll; each one counts only for the code on the screen.
void CheckoutKhqrPane::followGateway()
{
    KhqrPayment& khqr = m_state.khqr();
    connect(&khqr, &KhqrPayment::changed, this, &CheckoutKhqrPane::refresh);
    // A paid report for an earlier code, or one arriving while another tender is shown, is dropped
    // here.
    connect(&khqr, &KhqrPayment::abaPaid, this, [this](const QString& tranId) {
        if (m_active && tranId == m_tranId)
            accept(tranId);
    });
    connect(&khqr, &KhqrPayment::pollExpired, this, [this](const QString& tranId) {
        if (!m_active || tranId != m_tranId || m_confirmed)
            return;
        m_status = Status::expired;
        refresh();
    });
    // This report names no transaction, so it cannot be matched to the code. It is ignored during
    // a by-hand confirmation, where it would overwrite the checking or not-paid status.
    connect(&khqr, &KhqrPayment::pollFailed, this, [this] {
        if (!m_active || m_confirmed || m_confirming)
            return;
        m_status = Status::unreachable;
        refresh();
    });
    // An answer lifts the unreachable status alone; an expired or not-yet-paid status stays as it
    // is.
    connect(&khqr, &KhqrPayment::pollAnswered, this, [this](const QString& tranId) {
        if (m_active && tranId == m_tranId && m_status == Status::unreachable) {
            m_status = Status::waiting;
            refresh();
        }
    });
}

void CheckoutKhqrPane::setActive(bool active)
{
    // Without this return, a repeated setActive(true) would start another transaction and replace
    // the code on the screen.
    if (active == m_active)
        return;
    // Set before start, because refresh does nothing while the pane is inactive. For the same
    // reason the branch that hides the pane updates the slow line directly.
    m_active = active;
    if (active) {
        start();
    } else {
        m_state.khqr().stopAbaPolling();
        refreshSlowLine(false);
    }
}

void CheckoutKhqrPane::start()
{
    m_confirmed = false;
    m_status = Status::waiting;
    // Replacing the id is what makes reports about the previous code stop matching. The currency
    // is read from the checkout here, so a switch must store it before calling start.
    m_tranId = m_state.khqr().startQrPayment(m_state.checkout().selectedQrCurrency());
    refresh();
}

void CheckoutKhqrPane::switchCurrency(CurrencyCode currency)
{
    // A new code is a new transaction: not while the old one is being confirmed or is paid.
    if (!m_active || m_confirming || m_confirmed || currency == m_state.checkout().selectedQrCurrency())
        return;
    m_state.checkout().setSelectedQrCurrency(currency);
    start();
}

void CheckoutKhqrPane::accept(const QString& tranId)
{
    if (m_confirmed)
        return;
    // Set before the calls below, so a second report, or anything they set off, finds the payment
    // already confirmed.
    m_confirmed = true;
    m_status = Status::paid;
    // The receipt carries the paid transaction as the sale's QR reference.
    m_state.checkout().setQrReference(tranId);
    refresh();
    emit paymentConfirmed();
}

void CheckoutKhqrPane::setConfirming(bool confirming)
{
    if (m_confirming == confirming)
        return;
    m_confirming = confirming;
    emit confirmingChanged();
}

QCoro::Task<void> CheckoutKhqrPane::confirmByHand()
{
    // A second press of Enter while the check or the approval is pending ends here, so two
    // confirmations never run side by side.
    if (m_confirming || !m_active)
        co_return;
    if (m_confirmed) {
        emit paymentConfirmed();
        co_return;
    }
    // The pane can be destroyed during either wait, so `self` is tested after each one before a
    // member is touched. `tranId` is a copy because leaving the tender and coming back starts a
    // new code under a new id.
    const QPointer<CheckoutKhqrPane> self(this);
    PosState& state = m_state;
    const QString tranId = m_tranId;
    // Raised before the first wait, since it also blocks the currency switch and the failed-poll
    // report until the confirmation ends.
    setConfirming(true);
    m_status = Status::checking;
    refresh();
    const bool paid = co_await state.khqr().confirmPaid(tranId);
    if (!self)
        co_return;
    if (m_confirmed || !m_active || tranId != m_tranId) { // the poll got there first, or the code changed
        // Nothing is drawn or emitted on this path: accept has already announced the payment, or
        // start draws the new code.
        setConfirming(false);
        co_return;
    }
    if (paid) {
        // Lowered before accept, so listeners to paymentConfirmed find isConfirming() false.
        setConfirming(false);
        accept(tranId);
        co_return;
    }
    // The poll is still running while the supervisor is asked. If it reports the payment
    // meanwhile, accept completes it, and the test after the wait drops the approval.
    m_status = Status::notPaidYet;
    refresh();
    const bool approved = co_await SupervisorApproval::request(this, state, kConfirmByHandPermission);
    if (!self)
        co_return;
    setConfirming(false);
    if (m_confirmed || !m_active || tranId != m_tranId)
        co_return;
    // After a refusal the poll is not stopped and m_confirmed stays false, so the payment can
    // still arrive or the cashier can try again.
    if (!approved) {
        refresh();
        co_return;
    }
    // Approved without the gateway: the sale keeps the reference the cashier typed, and the
    // poll must not complete it a second time.
    state.khqr().stopAbaPolling();
    // m_status is left alone, so the status line does not say paid. If completing the sale fails,
    // the next confirmByHand emits again without asking for approval.
    m_confirmed = true;
    refresh();
    emit paymentConfirmed();
}

// Picks the source of the code: the gateway's picture if there is one, else its text, and nothing
// while a request is loading. m_drawnFrom remembers that source, so the many refreshes that change
// nothing skip decoding and scaling.
void CheckoutKhqrPane::refreshCode()
{
    const KhqrPayment& khqr = m_state.khqr();
    QString source;
    QPixmap picture;
    if (!khqr.isLoadingAbaQr && khqr.abaQrImageBytes && !khqr.abaQrImageBytes->isEmpty()) {
        // The prefixes keep a picture's source from ever equalling a text's.
        source = QStringLiteral("image:") + QString::fromLatin1(khqr.abaQrImageBytes->toBase64());
        if (source != m_drawnFrom && picture.loadFromData(*khqr.abaQrImageBytes))
            picture = picture.scaled(codeSide, codeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else if (!khqr.isLoadingAbaQr && khqr.abaQrString && !khqr.abaQrString->isEmpty()) {
        source = QStringLiteral("text:") + *khqr.abaQrString;
        if (source != m_drawnFrom) {
            // The largest whole-pixel module that fits keeps the code sharp for the camera.
            const QImage unit = KhqrService::drawQr(*khqr.abaQrString, 1);
            // The first drawing, at scale 1, is there to measure the code. If it is 45 pixels
            // wide, 320 / 45 gives a scale of 7 and a code of 315 pixels; a code wider than 320
            // would give 0, which max raises to 1.
            if (!unit.isNull())
                picture =
                    QPixmap::fromImage(KhqrService::drawQr(*khqr.abaQrString, std::max(1, codeSide / unit.width())));
        }
    }
    // While a new code loads the source is empty, so the old pixmap is removed at once and cannot
    // be scanned by mistake.
    if (source != m_drawnFrom) {
        m_drawnFrom = source;
        m_code->setPixmap(picture);
        // A picture that could not be decoded or drawn is forgotten, so the failure text shows and
        // the next refresh tries again.
        if (picture.isNull())
            m_drawnFrom.clear();
    }
    // Exactly one of the three is visible: loading leaves the source empty, and otherwise it is
    // either the code or the failure text.
    const bool shown = !m_drawnFrom.isEmpty();
    m_loading->setVisible(khqr.isLoadingAbaQr);
    m_code->setVisible(shown);
    m_failed->setVisible(!khqr.isLoadingAbaQr && !shown);
}

void CheckoutKhqrPane::refresh()
{
    if (!m_active)
        return;
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const Checkout& checkout = m_state.checkout();
    const MoneyFormat& money = m_state.money();
    const CurrencyCode currency = checkout.selectedQrCurrency();
    m_usd->setChecked(currency == CurrencyCode::usd);
    m_khr->setChecked(currency == CurrencyCode::khr);
    const double amount = checkout.totalInCurrency(currency);
    // With US dollars as the base currency, a dollar code uses formatPrice and a riel code
    // formatSecondaryPrice.
    setText(m_amount, money.baseCurrency == currency ? money.formatPrice(amount) : money.formatSecondaryPrice(amount));
    // Must run before hasCode is read below, because it brings m_drawnFrom up to date.
    refreshCode();

    const KhqrPayment& khqr = m_state.khqr();
    const bool hasCode = !m_drawnFrom.isEmpty();
    QString key;
    Look::Ink ink = &AppTheme::textSecondary;
    AppIcons::Kind icon = AppIcons::Kind::info;
    bool busy = false;
    switch (m_status) {
    case Status::paid:
        key = QStringLiteral("khqr_paid");
        ink = &AppTheme::statusFree;
        icon = AppIcons::Kind::checkCircle;
        break;
    case Status::checking:
        key = QStringLiteral("khqr_checking");
        busy = true;
        break;
    case Status::notPaidYet:
        key = QStringLiteral("khqr_not_paid_yet");
        ink = &AppTheme::warningText;
        icon = AppIcons::Kind::warning;
        break;
    case Status::expired:
        key = QStringLiteral("khqr_expired");
        ink = &AppTheme::dangerText;
        icon = AppIcons::Kind::error;
        break;
    case Status::unreachable:
        key = QStringLiteral("khqr_gateway_unreachable");
        ink = &AppTheme::warningText;
        icon = AppIcons::Kind::cloudOff;
        break;
    // With neither a request nor a code the key stays empty and the status row is hidden; the
    // plate already shows the failure.
    case Status::waiting:
        if (khqr.isLoadingAbaQr) {
            key = QStringLiteral("waiting_for_qr");
            busy = true;
        } else if (hasCode) {
            key = QStringLiteral("waiting_for_payment");
            busy = true;
        }
        break;
    }
    const QString text = key.isEmpty() ? QString() : ::tr(key);
    setText(m_statusText, text);
    Look::text(m_statusText, theme, T::Type::body, ink, T::Weight::semiBold);
    m_statusText->setVisible(!text.isEmpty());
    m_statusSpinner->setVisible(!text.isEmpty() && busy);
    // The name joins the icon and its colour, so the pixmap is drawn again when either changes,
    // including after a theme switch, and not on other refreshes.
    const QString iconName = QString::number(int(icon)) + (theme.*ink).name(QColor::HexArgb);
    if (m_statusIcon->property("drawn").toString() != iconName) {
        m_statusIcon->setProperty("drawn", iconName);
        m_statusIcon->setPixmap(AppIcons::pixmap(icon, statusIconSize, theme.*ink));
    }
    m_statusIcon->setVisible(!text.isEmpty() && !busy);
    refreshSlowLine(khqr.isLoadingAbaQr);
}
