#include "screens/membership/card_scan_prompts.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int promptWidth = 380;
constexpr int idleMs = 300;   // a reader that sends no Enter is read once it falls quiet
constexpr int haloSize = 96;  // the tinted circle round the big icon
constexpr int barHeight = 6;

QString cleaned(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text.trimmed();
}

// A prompt that waits at the reader. Its invisible entry catches reader text that reaches it
// as typing (the input service takes most of it first) and hands it to the service, so every
// code comes through the one stream and its rules.
class ScanPrompt : public ModalDialog {
public:
    ScanPrompt(const AppTheme& theme, AppIcons::Kind titleIcon, const QString& title, AppIcons::Kind bigIcon,
               const QString& heading, const QString& prose, const QString& actionText, const QString& name)
    {
        setObjectName(name);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(AppStyle::box(QStringLiteral("#") + name, theme.card, theme.cardBorder, 1, AppTheme::Radius::dialog));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::block);
        layout->setSpacing(AppTheme::Space::xl);

        auto* head = new QHBoxLayout;
        head->setSpacing(AppTheme::Space::md);
        auto* mark = new QLabel(this);
        mark->setPixmap(AppIcons::pixmap(titleIcon, AppTheme::Size::icon, theme.accent));
        head->addWidget(mark);
        auto* titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("scanPromptTitle"));
        titleLabel->setWordWrap(true);
        titleLabel->setStyleSheet(AppStyle::text(AppTheme::Type::heading, theme.title, AppTheme::Weight::bold));
        head->addWidget(titleLabel, 1);
        layout->addLayout(head);

        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("scanCatcher"));
        m_field->setFixedSize(0, 0);
        m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
        m_field->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(m_field);
        setFocusProxy(m_field);

        auto* halo = new QLabel(this);
        halo->setFixedSize(haloSize, haloSize);
        halo->setAlignment(Qt::AlignCenter);
        halo->setPixmap(AppIcons::pixmap(bigIcon, haloSize / 2, theme.accent));
        halo->setStyleSheet(AppStyle::fill(theme.brandSoft, haloSize / 2));
        layout->addWidget(halo, 0, Qt::AlignHCenter);

        auto* headingLabel = new QLabel(heading, this);
        headingLabel->setObjectName(QStringLiteral("scanPromptHeading"));
        headingLabel->setAlignment(Qt::AlignCenter);
        headingLabel->setStyleSheet(AppStyle::text(AppTheme::Type::lead, theme.title, AppTheme::Weight::bold));
        layout->addWidget(headingLabel);

        m_prose = new QLabel(prose, this);
        m_prose->setObjectName(QStringLiteral("scanPromptProse"));
        m_prose->setWordWrap(true);
        m_prose->setAlignment(Qt::AlignCenter);
        m_prose->setStyleSheet(AppStyle::text(AppTheme::Type::body, theme.textSecondary));
        layout->addWidget(m_prose);

        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("scanPromptError"));
        m_error->setWordWrap(true);
        m_error->setAlignment(Qt::AlignCenter);
        m_error->setContentsMargins(AppTheme::Space::md, AppTheme::Space::md, AppTheme::Space::md, AppTheme::Space::md);
        m_error->setStyleSheet(AppStyle::chipLabel(theme.dangerText, theme.dangerSoft, AppTheme::Type::label,
                                                   AppTheme::Weight::medium, AppTheme::Radius::small, 0, 0));
        // The box keeps its room while empty, so a refused card never moves the Cancel button.
        QSizePolicy keep = m_error->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_error->setSizePolicy(keep);
        m_error->setMinimumHeight(2 * m_error->fontMetrics().height() + 3 * AppTheme::Space::md);
        m_error->hide();
        layout->addWidget(m_error);

        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setStyleSheet(AppStyle::progressBar(theme.brandSoft, theme.accent, barHeight));
        layout->addWidget(bar);

        auto* action = new QPushButton(AppStyle::buttonLabel(actionText), this);
        action->setObjectName(QStringLiteral("scanPromptCancel"));
        action->setCursor(Qt::PointingHandCursor);
        action->setFocusPolicy(Qt::NoFocus);
        action->setStyleSheet(AppStyle::textButton(theme.textSecondary, theme, AppTheme::Size::touch, AppTheme::Type::body));
        connect(action, &QPushButton::clicked, this, [this] { done(); });
        layout->addWidget(action, 0, Qt::AlignRight);

        m_idle.setSingleShot(true);
        m_idle.setInterval(idleMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            const QString code = cleaned(m_field->text());
            if (code.isEmpty())
                return;
            m_field->clear();
            RfidNfcService::instance()->emitCardCode(code);
        });
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!cleaned(text).isEmpty())
                m_idle.start();
        });
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            const QString code = m_field->text().trimmed();
            if (!code.isEmpty()) {
                m_field->clear();
                RfidNfcService::instance()->emitCardCode(code);
            }
            refocus();
        });
    }

    QSize sizeHint() const override { return {promptWidth, layout()->totalHeightForWidth(promptWidth)}; }

    void showError(const QString& text)
    {
        m_error->setText(text);
        m_error->show();
        m_field->clear();
        refocus();
        if (parentWidget())
            LayerStack::of(this)->restack();
    }

    void refocus()
    {
        if (m_field->isVisibleTo(this))
            m_field->setFocus();
        if (QGuiApplication::instance())
            QGuiApplication::inputMethod()->hide();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        ModalDialog::showEvent(event);
        m_field->setFocus();
    }

private:
    QLineEdit* m_field = nullptr;
    QLabel* m_prose = nullptr;
    QLabel* m_error = nullptr;
    QTimer m_idle;
};

// Takes one registration with the input service for `owner` and gives it back exactly once,
// however the prompt ended. A prompt already destroyed has had its registration dropped by the
// service, so nothing is given back for it (that would end somebody else's).
class Registration {
public:
    explicit Registration(QObject* owner) : m_owner(owner) { RfidNfcService::instance()->registerModalListener(owner); }
    ~Registration()
    {
        if (m_owner)
            RfidNfcService::instance()->unregisterModalListener(m_owner);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    QPointer<QObject> m_owner;
};

QString twoDecimals(double amount) { return QString::number(amount, 'f', 2); }

QCoro::Task<bool> verify(QWidget* anchor, PosState& state, MembershipCard card, std::optional<QString> actionLabel,
                         double amount)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    QString prose;
    if (actionLabel)
        prose = QStringLiteral("Required to authorize ") + *actionLabel + QStringLiteral(" of $") + twoDecimals(amount)
                + QLatin1Char('\n');
    prose += QStringLiteral("Target Card: ") + card.cardNumber;
    auto* prompt = new ScanPrompt(theme, AppIcons::Kind::shield, ::tr(QStringLiteral("card_scan_auth_required")),
                                  AppIcons::Kind::nfc, QStringLiteral("Tap / Scan Physical Card"), prose,
                                  ::tr(QStringLiteral("cancel_authorization")), QStringLiteral("cardVerifyPrompt"));
    Registration registration(prompt);
    QObject::connect(RfidNfcService::instance(), &RfidNfcService::cardScanned, prompt, [prompt, card](const QString& code) {
        if (prompt->isDone())
            return;
        if (CardScanPrompts::isSameCard(code, card)) {
            prompt->done(true);
            return;
        }
        prompt->showError(QStringLiteral("Scanned card \"") + code + QStringLiteral("\" does not match target card \"")
                          + card.cardNumber + QLatin1Char('"'));
    });
    const QVariant result = co_await stack->openModal(prompt, false);
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}
} // namespace

namespace CardScanPrompts {
QCoro::Task<std::optional<QString>> waitForCard(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return std::nullopt;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    auto* prompt = new ScanPrompt(
        theme, AppIcons::Kind::nfc, ::tr(QStringLiteral("scan_rfid_nfc_card")), AppIcons::Kind::nfc,
        QStringLiteral("Ready to Scan Card"),
        QStringLiteral("Please tap the physical RFID / NFC card on the card reader to scan and bind its chip serial."),
        ::tr(QStringLiteral("cancel")), QStringLiteral("cardScanPrompt"));
    Registration registration(prompt);
    // Only the first code counts: the prompt is done from then on.
    QObject::connect(RfidNfcService::instance(), &RfidNfcService::cardScanned, prompt, [prompt](const QString& code) {
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty() && !prompt->isDone())
            prompt->done(trimmed);
    });
    const QVariant result = co_await stack->openModal(prompt, true);
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString code = result.toString();
    co_return code;
}

QCoro::Task<bool> verifyCard(QWidget* anchor, PosState& state, MembershipCard card)
{
    return verify(anchor, state, std::move(card), std::nullopt, 0);
}

QCoro::Task<bool> verifyCard(QWidget* anchor, PosState& state, MembershipCard card, QString actionLabel, double amount)
{
    return verify(anchor, state, std::move(card), std::move(actionLabel), amount);
}

bool isSameCard(const QString& code, const MembershipCard& card)
{
    // Only an exact match authorises money: a code that merely ends like the card could be
    // another card whose number shares the tail.
    const QString presented = code.trimmed().toLower();
    if (presented.isEmpty())
        return false;
    const QString number = card.cardNumber.trimmed().toLower();
    if (!number.isEmpty() && number == presented)
        return true;
    const QString chip = card.cardChip.value_or(QString()).trimmed().toLower();
    return !chip.isEmpty() && chip == presented;
}
} // namespace CardScanPrompts
