/*
 * Lets the user edit one address and ends the modal dialog with either the typed text or no
 * result. The constructor builds the whole form in the theme given at opening and wires two ways
 * into save(): the button, and Enter once something has been typed. save() refuses an address that
 * normalises to nothing and keeps the dialog open with an error; it stores nothing itself, since
 * SystemSettingsDetector takes the result, normalises it and starts the reload.
 */
#include "screens/signin/system_config_dialog.h"

#include "l10n/app_localizations.h"
#include "state/settings_load/settings_load.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/emblem_badge.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SystemConfigDialog::SystemConfigDialog(const QString& currentAddress, bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("systemConfigDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::dialogCard(this, theme);
    setFixedWidth(500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 24);
    layout->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* badge = new EmblemBadge(AppIcons::Kind::settings, 40, false, this);
    badge->setDark(dark);
    titleRow->addWidget(badge);
    auto* title = new ElidedLabel(this);
    title->setObjectName(QStringLiteral("systemConfigTitle"));
    title->setText(::tr(QStringLiteral("system_config")));
    Look::text(title, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    layout->addSpacing(22);

    auto* label = new QLabel(::tr(QStringLiteral("api_connection_string")), this);
    Look::text(label, theme, AppTheme::Type::small, &AppTheme::bodyMedium, AppTheme::Weight::bold);
    // Read back after Look::text so that the spacing is added to the font in force instead of
    // replacing it.
    QFont labelFont = label->font();
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(labelFont);
    layout->addWidget(label);
    layout->addSpacing(8);

    m_address = new QLineEdit(currentAddress, this);
    m_address->setObjectName(QStringLiteral("apiUrlInput"));
    m_address->setPlaceholderText(QStringLiteral("https://"));
    // These hints only guide on-screen keyboards and input methods; they check nothing, so save()
    // has to.
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    Look::lineEdit(m_address, theme, AppTheme::Type::bodyStrong, AppTheme::Size::touch + 2);
    // Enter saves an address typed here. The Enter that follows the access code's last digit
    // (which opened this dialog) finds nothing typed yet and leaves the dialog open.
    connect(m_address, &QLineEdit::returnPressed, this, [this] {
        if (m_edited)
            save();
    });
    // textEdited reports the user's changes only, so the address filled in at the start does not
    // count as typed. The handler reads m_error when it runs, by which time the label below has
    // been created.
    connect(m_address, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_error->hide();
    });
    layout->addWidget(m_address);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("configError"));
    m_error->setWordWrap(true);
    // The gap above the error belongs to the label, so it disappears together with the hidden
    // label.
    m_error->setContentsMargins(0, AppTheme::Space::md, 0, 0);
    Look::text(m_error, theme, AppTheme::Type::label, &AppTheme::dangerInk, AppTheme::Weight::medium);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("configCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    // Ending without a value gives the opener an invalid QVariant, on which it stops without
    // saving or reloading.
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    // From here on this local name hides the save() method within the constructor. The button does
    // not look at m_edited, so an unchanged address can be saved again to force a reload.
    auto* save = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("save_and_reload"))), this);
    save->setObjectName(QStringLiteral("configSave"));
    save->setCursor(Qt::PointingHandCursor);
    Look::button(save, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(save, &QPushButton::clicked, this, &SystemConfigDialog::save);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

void SystemConfigDialog::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    // Waits until the current event handling is over, so that focus changes made while the dialog
    // opens do not override this one. With the entry as the receiver, the call is dropped if the
    // entry is deleted first.
    QTimer::singleShot(0, m_address, qOverload<>(&QWidget::setFocus));
}

void SystemConfigDialog::save()
{
    if (SettingsLoad::normalizeApiAddress(m_address->text()).isEmpty()) {
        m_error->setText(::tr(QStringLiteral("failed_connect_api")));
        m_error->show();
        // A click on the button may have moved the focus; this puts the user back at the text to
        // correct.
        m_address->setFocus();
        return;
    }
    done(m_address->text());
}
