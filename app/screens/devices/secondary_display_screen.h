#pragma once

#include "l10n/app_localizations.h"
#include "models/customer_display_reading.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class CustomerDisplayReceiver;
struct AppTheme;
class QLayout;
class QVBoxLayout;

// The customer-facing display: a separate instance of the app with no store of its own. It
// draws each snapshot the till sends over the local channel: a splash until the first one, then
// welcome, cart, checkout (with the KHQR code) or thank-you as the snapshot says.
class SecondaryDisplayScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondaryDisplayScreen)
public:
    enum class View { splash, welcome, cart, checkout, thankYou };

    // Listens on CustomerDisplayChannel::name().
    explicit SecondaryDisplayScreen(QWidget* parent = nullptr);
    // Listens on `channel`; an empty name listens nowhere (messages come through handleMessage).
    explicit SecondaryDisplayScreen(const QString& channel, QWidget* parent = nullptr);
    ~SecondaryDisplayScreen() override;

    // One message as it arrived. A message that cannot be read is logged and changes nothing.
    void handleMessage(const QByteArray& payload);

    View view() const { return m_view; }
    const std::optional<QImage>& qrImage() const { return m_qrImage; }
    int qrImageDecodes() const { return m_qrImageDecodes; }
    int qrCodeDraws() const { return m_qrCodeDraws; }

private:
    void redraw();
    QWidget* buildSplash();
    QWidget* buildWelcome(const AppTheme& theme);
    QWidget* buildCart(const AppTheme& theme);
    QWidget* buildCartIntro(const AppTheme& theme);
    QWidget* buildCartLines(const AppTheme& theme);
    QLayout* buildCartLine(const CustomerDisplayReading::Line& line, const AppTheme& theme);
    QWidget* buildCartSummary(const AppTheme& theme);
    QWidget* buildCheckout(const AppTheme& theme);
    QWidget* buildThankYou(const AppTheme& theme);
    QWidget* buildTenderPane(const AppTheme& theme);
    QWidget* buildQrSquare(const AppTheme& theme);
    QWidget* buildLogoBadge(const AppTheme& theme);
    QString t(const char* key) const { return m_language.translate(QString::fromLatin1(key)); }

    CustomerDisplayReceiver* m_receiver = nullptr;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    View m_view = View::splash;
    std::optional<nlohmann::ordered_json> m_snapshot;
    CustomerDisplayReading m_reading;
    AppLocalizations m_language{QStringLiteral("km")};
    // The gateway's picture is decoded once per distinct text, and the code drawn once per text.
    std::optional<QString> m_lastQrImageText;
    std::optional<QImage> m_qrImage;
    QString m_drawnQrText;
    QPixmap m_drawnQr;
    int m_qrImageDecodes = 0;
    int m_qrCodeDraws = 0;
};
