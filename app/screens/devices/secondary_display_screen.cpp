/*
 * Turns each message from the till into the page the customer sees. A message passes through
 * handleMessage, which parses it, decodes the gateway's QR picture if its text changed, stores the
 * snapshot with its reading and language, and calls redraw. From that stored state redraw picks
 * one view, builds its widget tree from nothing and swaps it for the old one. Widgets therefore
 * hold no state between messages; only the decoded picture and the drawn code are kept, because
 * buildQrSquare runs again on each checkout redraw.
 */
#include "screens/devices/secondary_display_screen.h"

#include "services/customer_display_channel.h"
#include "services/khqr_service.h"
#include "shell/log_categories.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
using Json = nlohmann::ordered_json;

// The gateway's picture: Base64, possibly behind a data-URI header; none when it does not decode.
std::optional<QImage> decodeQrImage(const QString& text)
{
    // Takes off a header such as "data:image/png;base64,". Only letters may stand between the
    // slash and the semicolon, so "image/svg+xml" does not match; its header stays and the strict
    // decoding below refuses the text at the colon.
    static const QRegularExpression header(QStringLiteral("data:image\\/[a-zA-Z]+;base64,"));
    QString base64 = text;
    const QRegularExpressionMatch match = header.match(base64);
    if (match.hasMatch())
        base64.remove(match.capturedStart(), match.capturedLength());
    // With the abort option one illegal character fails the whole text, where the default would
    // skip it and hand on damaged bytes.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(*decoded))
        return std::nullopt;
    return image;
}
} // namespace

SecondaryDisplayScreen::SecondaryDisplayScreen(QWidget* parent)
    : SecondaryDisplayScreen(CustomerDisplayChannel::name(), parent)
{ }

SecondaryDisplayScreen::SecondaryDisplayScreen(const QString& channel, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("secondaryDisplay"));
    // A QWidget subclass paints a background from a style sheet only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setFont(QFont(AppTheme::light().fontFamily));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // With no snapshot yet this builds the splash, so the window has content before any message
    // arrives.
    redraw();
    if (!channel.isEmpty()) {
        m_receiver = new CustomerDisplayReceiver(channel, this);
        // Connected before listen(), so that no message can arrive without a handler.
        connect(m_receiver, &CustomerDisplayReceiver::messageReceived, this, &SecondaryDisplayScreen::handleMessage);
        m_receiver->listen();
    }
}

SecondaryDisplayScreen::~SecondaryDisplayScreen() = default;

void SecondaryDisplayScreen::handleMessage(const QByteArray& payload)
{
    qCDebug(lcUi).noquote() << QStringLiteral("Secondary Display received data: ") + QString::fromUtf8(payload);
    // Parsing fills locals only. Members change after the last check that can throw in this block,
    // so a refused message leaves the present view standing.
    Json snapshot;
    std::optional<QString> qrImageText;
    try {
        snapshot = Json::parse(payload.toStdString());
        if (!snapshot.is_object())
            throw std::runtime_error("the message is not a JSON object");
        const auto qr = snapshot.find("abaQrImage");
        if (qr != snapshot.end() && !qr->is_null()) {
            if (!qr->is_string())
                throw std::runtime_error("abaQrImage is neither a text nor null");
            qrImageText = QString::fromStdString(qr->get<std::string>());
        }
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << QStringLiteral("Error parsing message on secondary display: ")
                + QString::fromUtf8(error.what());
        return;
    }
    // Compares optionals, so going from null to an empty text counts as a change too. The text is
    // remembered even when decoding fails, so a bad picture repeated in later snapshots is not
    // tried again.
    if (qrImageText != m_lastQrImageText) {
        m_lastQrImageText = qrImageText;
        m_qrImage.reset();
        if (qrImageText && !qrImageText->isEmpty()) {
            ++m_qrImageDecodes;
            m_qrImage = decodeQrImage(*qrImageText);
        }
    }
    m_snapshot = std::move(snapshot);
    m_reading = CustomerDisplayReading::fromJson(*m_snapshot);
    m_language = AppLocalizations(m_reading.selectedLanguage);
    redraw();
}

void SecondaryDisplayScreen::redraw()
{
    // The order is a precedence: a paid snapshot shows the thank-you page even if it still has
    // items or an active checkout.
    View view = View::splash;
    if (m_snapshot) {
        if (m_reading.isPaymentSuccess)
            view = View::thankYou;
        else if (m_reading.isCheckoutActive)
            view = View::checkout;
        else if (m_reading.items.isEmpty())
            view = View::welcome;
        else
            view = View::cart;
    }
    m_view = view;
    const AppTheme& theme = AppTheme::forMode(m_reading.isDarkMode);
    QWidget* next = nullptr;
    switch (view) {
    case View::splash: next = buildSplash(); break;
    case View::welcome: next = buildWelcome(theme); break;
    case View::cart: next = buildCart(theme); break;
    case View::checkout: next = buildCheckout(theme); break;
    case View::thankYou: next = buildThankYou(theme); break;
    }
    const Look::Ink face = view == View::splash ? &AppTheme::displaySplash : &AppTheme::displayPage;
    Look::box(this, theme, face, face, 0, 0);
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Out of the tree now, gone once the current event (which may come from inside it) is over.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = next;
    m_layout->addWidget(m_content);
}

QWidget* SecondaryDisplayScreen::buildQrSquare(const AppTheme& theme)
{
    constexpr int side = 380;
    auto* square = new QWidget;
    square->setObjectName(QStringLiteral("displayQr"));
    square->setFixedSize(side, side);
    auto* layout = new QVBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(square);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Loading goes first, so a picture or code left from an earlier request is not shown while a
    // new one is fetched.
    if (m_reading.isLoadingAbaQr) {
        label->deleteLater();
        layout->addWidget(new BusySpinner(48, theme.displayAccent, square), 0, Qt::AlignCenter);
        return square;
    }
    if (m_qrImage) {
        label->setObjectName(QStringLiteral("displayQrImage"));
        label->setPixmap(
            QPixmap::fromImage(m_qrImage->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return square;
    }
    const QString code = m_reading.abaQrString.value_or(QString());
    if (!code.isEmpty()) {
        if (code != m_drawnQrText) {
            ++m_qrCodeDraws;
            m_drawnQrText = code;
            // A trial drawing at size 1 gives the code's width in modules. If it is 45 wide, 380 /
            // 45 gives 8 pixels a module, and scaling fills what whole pixels leave over. A null
            // trial has width 0, so it must not reach the division.
            const QImage unit = KhqrService::drawQr(code, 1);
            const int module = unit.isNull() ? 1 : std::max(1, side / unit.width());
            m_drawnQr = QPixmap::fromImage(KhqrService::drawQr(code, module).scaled(side, side, Qt::KeepAspectRatio));
        }
        label->setObjectName(QStringLiteral("displayQrCode"));
        label->setPixmap(m_drawnQr);
        return square;
    }
    label->setText(t("waiting_for_qr"));
    Look::text(label, theme, AppTheme::Type::small, &AppTheme::displayInkMuted);
    return square;
}
