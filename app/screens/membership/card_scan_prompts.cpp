/*
 * Shows two modal card reader prompts and compares card codes. Both prompts find the anchor's
 * layer stack, fill in the texts, connect the reader's codes to a lambda and wait for the modal's
 * answer. The scan prompt finishes with the first code that is not blank; the verifying one stays
 * open with an error until the expected card is presented or the prompt is closed. Without a layer
 * stack no prompt is shown and the answer is none or false.
 */
#include "screens/membership/card_scan_prompts.h"

#include "l10n/app_localizations.h"
#include "screens/common/card_reader_prompt.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"

namespace {
// Fixed to two decimals, so 12.5 reads "$12.50".
QString dollars(double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); }

// Card and label are taken by value because a coroutine keeps its value parameters in its own
// frame, while a reference could outlive what it refers to.
QCoro::Task<bool> verify(QWidget* anchor, PosState& state, MembershipCard card, QString actionLabel, double amount)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    CardReaderPrompt::Texts texts;
    texts.titleIcon = AppIcons::Kind::shield;
    texts.title = ::tr(QStringLiteral("card_scan_auth_required"));
    texts.bigIcon = AppIcons::Kind::contactless;
    texts.heading = ::tr(QStringLiteral("tap_scan_physical_card"));
    texts.prose = ::tr(QStringLiteral("required_to_authorize"))
                      .replace(QStringLiteral("{action}"), actionLabel)
                      .replace(QStringLiteral("{amount}"), dollars(amount))
        + QLatin1Char('\n') + ShownText::withDetail(::tr(QStringLiteral("target_card")), card.cardNumber);
    texts.action = ::tr(QStringLiteral("cancel_authorization"));
    auto* prompt = new CardReaderPrompt(theme, texts, true, QStringLiteral("cardVerifyPrompt"));
    // The prompt is also the connection's context, so the connection ends with it. The lambda
    // holds its own copy of the card to compare against.
    QObject::connect(prompt, &CardReaderPrompt::codeRead, prompt,
                     [prompt, card](const QString& code, RfidNfcService::CodeSource source) {
                         // The number is printed on the card and shown above: typing it proves nothing.
                         if (source == RfidNfcService::CodeSource::typed) {
                             prompt->showError(::tr(QStringLiteral("typed_card_not_accepted")));
                             return;
                         }
                         if (CardScanPrompts::isSameCard(code, card)) {
                             prompt->done(true);
                             return;
                         }
                         // A mismatch leaves the prompt open, so the right card can still be
                         // tapped.
                         prompt->showError(::tr(QStringLiteral("scanned_card_mismatch"))
                                               .replace(QStringLiteral("{code}"), code)
                                               .replace(QStringLiteral("{number}"), card.cardNumber));
                     });
    const QVariant result = co_await stack->openModal(prompt, false);
    // Both tests are needed for a yes: a prompt closed in another way need not carry a bool, and
    // that counts as not authorised.
    co_return result.typeId() == QMetaType::Bool&& result.toBool();
}
} // namespace

namespace CardScanPrompts {
QCoro::Task<std::optional<QString>> waitForCard(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return std::nullopt;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    CardReaderPrompt::Texts texts;
    texts.titleIcon = AppIcons::Kind::nfc;
    texts.title = ::tr(QStringLiteral("scan_rfid_nfc_card"));
    texts.bigIcon = AppIcons::Kind::nfc;
    texts.heading = ::tr(QStringLiteral("ready_to_scan_card"));
    texts.prose = ::tr(QStringLiteral("tap_card_to_bind_chip"));
    texts.action = ::tr(QStringLiteral("cancel"));
    auto* prompt = new CardReaderPrompt(theme, texts, true, QStringLiteral("cardScanPrompt"));
    // Only the first code counts: the prompt is done from then on.
    QObject::connect(prompt, &CardReaderPrompt::codeRead, prompt, [prompt](const QString& code) {
        const QString trimmed = code.trimmed();
        // A blank read is ignored and the prompt goes on waiting.
        if (!trimmed.isEmpty() && !prompt->isDone())
            prompt->done(trimmed);
    });
    const QVariant result = co_await stack->openModal(prompt, true);
    // The accepted code is handed over as a string, so another type of answer means that no card
    // was read.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString code = result.toString();
    co_return code;
}

// Not a coroutine itself: it moves its arguments into verify and returns that task.
QCoro::Task<bool> verifyCard(QWidget* anchor, PosState& state, MembershipCard card, QString actionLabel, double amount)
{
    return verify(anchor, state, std::move(card), std::move(actionLabel), amount);
}

bool isSameCard(const QString& code, const MembershipCard& card)
{
    // Only an exact match authorises money: a code that merely ends like the card could be
    // another card whose number shares the tail.
    const QString presented = code.trimmed().toLower();
    // A blank code is refused before the comparisons, so it cannot match a card whose number or
    // chip is blank as well.
    if (presented.isEmpty())
        return false;
    // With the number "AB12", the code " ab12 " matches after trimming and lowering, while "12"
    // does not.
    const QString number = card.cardNumber.trimmed().toLower();
    if (!number.isEmpty() && number == presented)
        return true;
    // A card without a chip gives an empty string here and can then match by its number alone.
    const QString chip = card.cardChip.value_or(QString()).trimmed().toLower();
    return !chip.isEmpty() && chip == presented;
}
} // namespace CardScanPrompts
