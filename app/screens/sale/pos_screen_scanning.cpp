// The sale screen's keyboard-wedge reader, scanned codes, scale labels and the scanner dialogs.
#include "screens/sale/pos_screen.h"

#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/payment_kind.h"
#include "screens/devices/item_barcode_reader_dialog.h"
#include "screens/devices/scale_label_scan_dialog.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/keyboard_hook.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "ui/layer_stack.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <limits>
#include <utility>

namespace {
// A scanner types faster than this between two keys; a person does not.
constexpr qint64 scannerGapMs = 100;

bool isPrintable(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

// The character a key press typed, or the key's own label when the event carries none.
QString characterOf(const QKeyEvent& event)
{
    if (!event.text().isEmpty())
        return event.text();
    if (event.key() >= 0x20 && event.key() <= 0x7E)
        return QString(QChar(event.key()));
    return {};
}

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

qint64 nowMs() { return DateHelper::nowUtc().toMSecsSinceEpoch(); }

// Platforms stamp keys with a 32-bit count of milliseconds that wraps every 49 days: the pause
// is taken modulo that. A stamp older than the one before it is a new burst.
qint64 keyStampGap(quint64 previous, quint64 stamp)
{
    const quint32 forward = quint32(stamp) - quint32(previous);
    return forward > std::numeric_limits<quint32>::max() / 2 ? std::numeric_limits<qint64>::max() : qint64(forward);
}

// Codes may be card serials: the console sees them masked.
QString logged(const QString& code) { return QLatin1Char('\'') + RfidNfcService::maskSerial(code) + QLatin1Char('\''); }
} // namespace

void PosScreen::startCodeReader()
{
    m_lastKeyEventMs = nowMs();
    // The reader only watches: the key goes on to the focused control whatever it answers, but
    // for the Enter that ends a code, which must not press the button that has the keyboard.
    KeyboardHook::instance()->addHandler(this, [this](const QKeyEvent& event, QObject* focus) {
        m_enterEndedCode = false;
        return handleKeyEvent(event, focus) && m_enterEndedCode;
    });
}

bool PosScreen::readerStandsAside() const
{
    // Another screen waiting for cards, checkout's own typing, any dialog over the sale: their
    // keys are theirs.
    if (!isVisible() || m_route != Route::sale || RfidNfcService::instance()->isModalScanning()
        || m_state.checkout().isCheckoutActive())
        return true;
    const LayerStack* stack = LayerStack::of(this);
    return stack && (stack->modalCount() > 0 || !LayerStack::isInFront(this));
}

bool PosScreen::isOtherInputFocused(QObject* focus) const
{
    // The focused control or one it lies in. Its descendants are not searched: with nothing
    // focused the window itself stands as the focus, and every field of the screen lies below it.
    for (auto* widget = qobject_cast<QWidget*>(focus); widget; widget = widget->parentWidget()) {
        if (isTextInput(widget))
            return true;
    }
    return false;
}

qint64 PosScreen::gapSincePreviousKey(const QKeyEvent& event)
{
    // The pause is the one the keyboard saw: a key handled late, behind a busy event loop, still
    // belongs to its burst. Only where a key carries no time of its own (made up by a program)
    // is the time it is handled the measure.
    const qint64 now = nowMs();
    const quint64 stamp = event.timestamp();
    qint64 gap = now - m_lastKeyEventMs;
    if (stamp != 0 && m_lastKeyStamp != 0)
        gap = keyStampGap(m_lastKeyStamp, stamp);
    m_lastKeyEventMs = now;
    m_lastKeyStamp = stamp;
    return gap;
}

bool PosScreen::handleKeyEvent(const QKeyEvent& event, QObject* focus)
{
    if (event.key() == Qt::Key_VolumeUp)
        return true; // asks for the camera scan, which this platform does not have
    if (readerStandsAside() || isOtherInputFocused(focus))
        return false;
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const QString character = characterOf(event);

    if (event.type() == QEvent::KeyRelease || event.isAutoRepeat()) {
        if (enter)
            return true;
        return !character.isEmpty() && isPrintable(character.front());
    }
    if (event.type() != QEvent::KeyPress)
        return false;

    const qint64 gap = gapSincePreviousKey(event);
    // A reader types a code and its Enter in one burst. After a pause, what the buffer holds was
    // typed by a person (a letter, the Space that pressed a button): it is no code, and the next
    // key, an Enter above all, goes to the focused control as it would without the reader.
    if (gap > scannerGapMs && !m_barcodeBuffer.isEmpty()) {
        qCDebug(lcInput).noquote() << QStringLiteral(
                                          "Barcode Scanner: Resetting buffer because time difference (%1 ms) > %2ms")
                                          .arg(gap)
                                          .arg(scannerGapMs);
        m_barcodeBuffer.clear();
    }
    if (enter) {
        if (!m_barcodeBuffer.isEmpty()) {
            const QString code = std::exchange(m_barcodeBuffer, QString());
            m_enterEndedCode = true;
            qCDebug(lcInput).noquote() << QStringLiteral("Barcode Scanner: Enter pressed. Captured barcode: ")
                    + logged(code);
            handleScannedBarcode(this, code);
        }
        return true;
    }
    if (character.isEmpty())
        return false;
    if (!isPrintable(character.front())) {
        qCDebug(lcInput).noquote() << QStringLiteral("Barcode Scanner: Ignored a non-printable character");
        return false;
    }
    // No code starts with a blank: a Space on its own presses the focused button.
    if (m_barcodeBuffer.isEmpty() && character.front() == QLatin1Char(' '))
        return false;
    m_barcodeBuffer.append(character);
    return true;
}

QCoro::Task<void> PosScreen::handleScannedBarcode(QPointer<PosScreen> self, QString code)
{
    if (!self)
        co_return;
    self->m_scannedCodes.append(code);
    if (self->m_takingScans)
        co_return; // the running pass takes it after the codes read before it
    self->m_takingScans = true;
    while (self && !self->m_scannedCodes.isEmpty()) {
        const QString next = self->m_scannedCodes.takeFirst();
        co_await takeScannedCode(self, next);
    }
    if (self)
        self->m_takingScans = false;
}

QCoro::Task<void> PosScreen::takeScannedCode(QPointer<PosScreen> self, QString code)
{
    code = code.trimmed();
    if (!self || code.isEmpty())
        co_return;
    qCDebug(lcInput).noquote() << QStringLiteral("Barcode / RFID Scanner: Processing ") + logged(code);
    PosState& state = self->m_state;

    // A customer first: a code that is exactly a customer's own code, phone, card or chip.
    const std::optional<CustomerModel> customer = co_await state.order().findCustomerByScan(code);
    if (!self)
        co_return;
    if (customer) {
        if (!customer->isActive) {
            ToastService::error(::tr(QStringLiteral("customer_inactive_error")) + QStringLiteral(" (") + customer->name
                                    + QLatin1Char(')'),
                                4000);
            co_return;
        }
        state.order().attachCustomer(*customer);
        if (const std::optional<MembershipCard>& card = customer->membershipCard) {
            Checkout& checkout = state.checkout();
            if (card->status == CardStatus::active && card->isCustomerActive) {
                // The card becomes the tender; its expiry is checked when it pays.
                checkout.acceptMembershipCard(*card, customer->name);
            } else {
                checkout.forgetScannedCard();
                QString refusal;
                if (card->isExpired())
                    refusal = ::tr(QStringLiteral("card_expired_error"));
                else if (card->status == CardStatus::active)
                    refusal = ::tr(QStringLiteral("customer_inactive_error")) + QStringLiteral(" (") + customer->name
                        + QLatin1Char(')');
                else
                    refusal = SaleCompletion::inactiveCardText(*card);
                ToastService::error(refusal, 4000);
            }
        }
        ToastService::success(
            QStringLiteral("Customer Attached: %1 (%2 pts)").arg(customer->name).arg(customer->loyaltyPoints), 3000);
        co_return;
    }

    const QString wanted = code.toLower();
    const QList<Product>& products = state.catalogue().products;
    const auto found = std::find_if(products.begin(), products.end(), [&](const Product& p) {
        return p.barcode.toLower() == wanted || p.sku.toLower() == wanted || p.name.toLower() == wanted;
    });
    if (found == products.end()) {
        qCDebug(lcInput).noquote() << QStringLiteral("Barcode Scanner: No matches found for: ") + logged(code);
        ToastService::error(QStringLiteral("Item or Card not found: ") + code, 2000);
        co_return;
    }
    const Product product = *found;
    qCDebug(lcInput).noquote()
        << QStringLiteral("Barcode Scanner: Found matching product: '%1' (ID: %2)").arg(product.name).arg(product.id);
    self->handleProductSelection(product);
    if (self)
        self->applySearch(QString());
}

void PosScreen::handleScaleLabelResult(const QString& itemCode, double weightKg)
{
    if (itemCode.isEmpty() || weightKg <= 0)
        return;
    // A scale label always names a product: no customer is looked up for it.
    const QString wanted = itemCode.toLower();
    const QList<Product>& products = m_state.catalogue().products;
    const auto found = std::find_if(products.begin(), products.end(), [&](const Product& p) {
        return p.barcode.toLower().endsWith(wanted) || p.sku.toLower() == wanted || p.name.toLower() == wanted;
    });
    if (found == products.end()) {
        ToastService::error(ShownText::withDetail(::tr(QStringLiteral("item_or_card_not_found")), itemCode), 2000);
        return;
    }
    const Product product = *found;
    m_state.order().addToCartWithQuantity(product, weightKg);
    applySearch(QString());
    ToastService::success(
        product.name + QStringLiteral(" — ") + QString::number(weightKg, 'f', 3) + QStringLiteral(" kg"), 2000);
}

QCoro::Task<void> PosScreen::showItemBarcodeReaderDialog(QPointer<PosScreen> self)
{
    LayerStack* stack = self ? LayerStack::of(self) : nullptr;
    if (!stack)
        co_return;
    auto* dialog = new ItemBarcodeReaderDialog(self->m_state);
    connect(dialog, &ItemBarcodeReaderDialog::barcodeRead, self.data(),
            [self](const QString& code) { handleScannedBarcode(self, code); });
    co_await stack->openModal(dialog, true);
}

QCoro::Task<void> PosScreen::showScaleLabelScanDialog(QPointer<PosScreen> self)
{
    LayerStack* stack = self ? LayerStack::of(self) : nullptr;
    if (!stack)
        co_return;
    auto* dialog = new ScaleLabelScanDialog(self->m_state);
    connect(dialog, &ScaleLabelScanDialog::labelRead, self.data(), [self](const QString& itemCode, double weightKg) {
        if (self)
            self->handleScaleLabelResult(itemCode, weightKg);
    });
    co_await stack->openModal(dialog, true);
}
