/*
 * The common frame of the dialogs that read a code, either from the card reader or typed by hand.
 * Both sources end in the virtual read(), where the derived dialog checks the code and, once it
 * accepts one, calls finishRead() to close or to pause for the next. The constructor builds the
 * parts and then registers with RfidNfcService as a modal listener; release() undoes that once,
 * when the dialog finishes or at the latest when it is destroyed. Derived dialogs add their own
 * widgets through the result area, the extra area and the entry row.
 */
#include "screens/devices/scan_reader_dialog.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The preferred width and also the upper limit in placement().
constexpr int dialogWidth = 440;
// Shared by the entry, its send button and the added buttons, so that the row lines up.
constexpr int entryHeight = 52;
constexpr int panelIcon = 56;

QLabel* wrappedLabel(const QString& text, const AppTheme& theme, int size, Look::Ink ink, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    Look::text(label, theme, size, ink);
    return label;
}
} // namespace

// The theme is kept as a pointer to the object forMode() returns, so that object must outlive the
// dialog. Colours are chosen once, here.
ScanReaderDialog::ScanReaderDialog(PosState& state, AppIcons::Kind icon, const Texts& texts, QWidget* parent)
    : ModalDialog(parent), m_theme(&AppTheme::forMode(state.settings().isDarkMode))
{
    const AppTheme& t = theme();
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, t);

    // The content scrolls inside the card when a short window cannot hold it.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("scanBody"));
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page,
                               AppTheme::Space::page);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scanScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, t);
    // The scroll area must not take the focus from the entry when it is tapped.
    scroll->setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(scroll);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The build functions create widgets with the dialog as parent; they move under m_body once
    // its layout takes them in, and so scroll with the rest.
    buildHeader(layout, icon, texts);
    layout->addSpacing(AppTheme::Space::section);
    layout->addWidget(buildScanPanel(icon, texts.hint));
    layout->addSpacing(AppTheme::Space::section);
    layout->addLayout(buildEntryRow(texts.entryHint));
    m_extraArea = new QVBoxLayout;
    m_extraArea->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_extraArea);
    layout->addSpacing(AppTheme::Space::md);
    buildFooter(layout);

    // Focus given to the dialog goes on to the entry, so typing works without a tap. It needs
    // m_entry, made by buildEntryRow().
    setFocusProxy(m_entry);

    // The opening time is that of construction, not of the first showing; msSinceOpened() counts
    // from here.
    m_openedAt = DateHelper::nowUtc().toMSecsSinceEpoch();
    RfidNfcService* service = RfidNfcService::instance();
    service->registerModalListener(this);
    m_registered = true;
    // Goes through the virtual read(), so a scanned card passes the same checks of the derived
    // dialog as typed text.
    connect(service, &RfidNfcService::cardScanned, this, [this](const QString& code) { read(code); });
    // Gives the reader back as soon as the dialog finishes, without waiting for its destruction.
    connect(this, &ModalDialog::finished, this, [this] { release(); });
    // The scroll area takes ownership of m_body here, after its layout has been filled.
    scroll->setWidget(m_body);
}

// The icon tile, the title and the close mark; under them the subtitle, in line with the title.
void ScanReaderDialog::buildHeader(QVBoxLayout* layout, AppIcons::Kind icon, const Texts& texts)
{
    const AppTheme& t = theme();
    QHBoxLayout* header = DialogTitleRow::create(
        this, texts.title, QStringLiteral("scanDialogClose"), t, AppTheme::Type::heading, [this] { done(); },
        AppTheme::Size::touch);
    header->setSpacing(AppTheme::Space::xl);
    auto* tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::pixmap(icon, AppTheme::Size::icon, t.accent));
    Look::fill(tile, t, &AppTheme::brandSoft, AppTheme::Radius::control);
    // Put in front of the title and close button that DialogTitleRow has already placed.
    header->insertWidget(0, tile);
    layout->addLayout(header);
    auto* subtitle = new QLabel(texts.subtitle, this);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    subtitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Look::text(subtitle, t, AppTheme::Type::label, &AppTheme::textSecondary);
    // The tile's 44 px plus the header's spacing, so the subtitle starts under the title. It must
    // change together with either of them.
    subtitle->setContentsMargins(44 + AppTheme::Space::xl, 0, 0, 0);
    layout->addWidget(subtitle);
}

// The large icon, "ready to scan" beside a spinner, the hint, and the room for the result lines.
QWidget* ScanReaderDialog::buildScanPanel(AppIcons::Kind icon, const QString& hint)
{
    const AppTheme& t = theme();
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("scanPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    Look::box(panel, t, &AppTheme::pageBackground, &AppTheme::cardBorder, 1, AppTheme::Radius::tile);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(AppTheme::Space::block, AppTheme::Space::block, AppTheme::Space::block,
                                    AppTheme::Space::block);
    panelColumn->setSpacing(AppTheme::Space::md);
    auto* mark = new QLabel(panel);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(AppIcons::pixmap(icon, panelIcon, t.accent));
    panelColumn->addWidget(mark);
    auto* readyRow = new QHBoxLayout;
    readyRow->setSpacing(AppTheme::Space::md);
    readyRow->addStretch();
    readyRow->addWidget(new BusySpinner(16, t.accent, panel));
    auto* ready = new QLabel(::tr(QStringLiteral("ready_to_scan")), panel);
    Look::text(ready, t, AppTheme::Type::body, &AppTheme::title, AppTheme::Weight::semiBold);
    readyRow->addWidget(ready);
    readyRow->addStretch();
    panelColumn->addLayout(readyRow);
    panelColumn->addWidget(wrappedLabel(hint, t, AppTheme::Type::label, &AppTheme::textMuted, panel));
    // The result lines have their room from the start: nothing moves when one appears.
    m_resultHolder = new QWidget(panel);
    m_resultArea = new QVBoxLayout(m_resultHolder);
    m_resultArea->setContentsMargins(0, 0, 0, 0);
    m_resultArea->setSpacing(AppTheme::Space::sm);
    panelColumn->addWidget(m_resultHolder);
    return panel;
}

// The entry for a code typed or pasted by hand, its send button inside it; the dialogs add their
// own buttons to the row (addEntryButton).
QLayout* ScanReaderDialog::buildEntryRow(const QString& entryHint)
{
    const AppTheme& t = theme();
    m_entryRow = new QHBoxLayout;
    m_entryRow->setSpacing(AppTheme::Space::md);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("scanEntry"));
    m_entry->setPlaceholderText(entryHint);
    Look::lineEdit(m_entry, t, AppTheme::Type::bodyStrong, entryHeight);
    QPalette palette = m_entry->palette();
    palette.setColor(QPalette::PlaceholderText, t.textMuted);
    m_entry->setPalette(palette);
    // The send button sits inside the entry, clear of its text.
    auto* inside = new QHBoxLayout(m_entry);
    inside->setContentsMargins(0, 0, AppTheme::Space::xxs, 0);
    // Pushes the send button to the right edge of the entry.
    inside->addStretch();
    auto* send = new QToolButton(m_entry);
    send->setObjectName(QStringLiteral("scanSend"));
    send->setCursor(Qt::PointingHandCursor);
    // A tap on send leaves the cursor in the entry.
    send->setFocusPolicy(Qt::NoFocus);
    // 52 - 4 = 48 px high, which keeps the button within the entry's edges.
    send->setFixedSize(AppTheme::Size::touch, entryHeight - 4);
    send->setIconSize(QSize(20, 20));
    send->setIcon(AppIcons::pixmap(AppIcons::Kind::send, 20, t.accent));
    Look::quietGlyph(send, t, &AppTheme::accent, &AppTheme::title, AppTheme::Type::body);
    inside->addWidget(send);
    // Reserves room on the right, so long text stops before the send button instead of running
    // under it.
    m_entry->setTextMargins(0, 0, AppTheme::Size::touch - AppTheme::Space::xl, 0);
    // Typed or pasted by hand: only the dialog's own checks apply.
    auto submit = [this] {
        // Enter and the send button both come here. The text is left in the entry, so a refused
        // code can be corrected; the continuous mode clears it after its pause.
        const QString text = m_entry->text().trimmed();
        if (!text.isEmpty())
            read(text);
    };
    connect(m_entry, &QLineEdit::returnPressed, this, submit);
    connect(send, &QToolButton::clicked, this, submit);
    // The entry takes the row's spare width, while buttons added later keep their fixed size.
    m_entryRow->addWidget(m_entry, 1);
    return m_entryRow;
}

// The continuous-mode box and the close button.
void ScanReaderDialog::buildFooter(QVBoxLayout* layout)
{
    const AppTheme& t = theme();
    // The tick itself is the mode: no other field stores it, and finishRead() looks it up at each
    // accepted code.
    m_continuous = new QCheckBox(::tr(QStringLiteral("continuous_scan_mode")), this);
    m_continuous->setObjectName(QStringLiteral("scanContinuous"));
    m_continuous->setMinimumHeight(AppTheme::Size::touch);
    Look::text(m_continuous, t, AppTheme::Type::body, &AppTheme::title, AppTheme::Weight::medium);
    layout->addWidget(m_continuous);
    layout->addSpacing(AppTheme::Space::md);

    auto* close = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("close"))), this);
    close->setObjectName(QStringLiteral("scanClose"));
    close->setCursor(Qt::PointingHandCursor);
    Look::button(close, t, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    layout->addWidget(close);
}

// Covers a dialog destroyed without having finished. After a normal finish release() has already
// run and returns at once.
ScanReaderDialog::~ScanReaderDialog()
{
    // The base's destructor tells that the dialog finished: this part is gone by then.
    disconnect(this, &ModalDialog::finished, this, nullptr);
    release();
}

// The flag is cleared before anything else, so a second or nested call does nothing.
void ScanReaderDialog::release()
{
    if (!m_registered)
        return;
    m_registered = false;
    RfidNfcService* service = RfidNfcService::instance();
    // Cuts every connection from the service to this dialog, so no further scan reaches read()
    // while it is closing.
    disconnect(service, nullptr, this, nullptr);
    service->unregisterModalListener(this);
}

// The height comes from the content's own layout, not from the scroll area, so the dialog asks for
// enough room to show everything unscrolled.
QSize ScanReaderDialog::sizeHint() const { return {dialogWidth, m_body->layout()->totalSizeHint().height()}; }

// In a window of 1024 x 768 the width is min(440, 921) = 440 and the left edge (1024 - 440) / 2 =
// 292, with the height held to 691. A window 400 px wide gives 360 with 20 px on each side.
QRect ScanReaderDialog::placement(const QSize& area) const
{
    // At most 440 px wide and nine tenths of the window either way; the rest scrolls.
    const QSize size(std::min(dialogWidth, area.width() * 9 / 10),
                     std::min(sizeHint().height(), area.height() * 9 / 10));
    // An empty area would give a size of zero; at least 1 x 1 is returned.
    return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
            size.expandedTo(QSize(1, 1))};
}

// Appends a square button to the right of the entry, or of those added before. It takes no focus,
// so the cursor stays in the entry; the caller connects the click.
QToolButton* ScanReaderDialog::addEntryButton(AppIcons::Kind icon, const QString& name, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(entryHeight, entryHeight);
    button->setIconSize(QSize(AppTheme::Size::icon, AppTheme::Size::icon));
    button->setIcon(AppIcons::pixmap(icon, AppTheme::Size::icon, theme().accent));
    Look::toolButton(button, theme(), &AppTheme::brandSoft, &AppTheme::accent, &AppTheme::cardBorder,
                     AppTheme::Radius::control, entryHeight, AppTheme::Type::body);
    m_entryRow->addWidget(button);
    return button;
}

// The holder no longer grows with its content after this, so the height has to suit the tallest
// result a dialog shows.
void ScanReaderDialog::setResultHeight(int height) { m_resultHolder->setFixedHeight(height); }

bool ScanReaderDialog::isContinuous() const { return m_continuous->isChecked(); }

void ScanReaderDialog::setContinuous(bool continuous) { m_continuous->setChecked(continuous); }

// Both ends are in UTC, so a change of the local zone or of summer time does not alter the
// difference.
qint64 ScanReaderDialog::msSinceOpened() const { return DateHelper::nowUtc().toMSecsSinceEpoch() - m_openedAt; }

// To be called by read() once a code is accepted. The processing mark stays set when the dialog
// closes, and for the whole pause in continuous mode, so a read() that checks it drops codes
// arriving meanwhile.
void ScanReaderDialog::finishRead()
{
    m_processing = true;
    if (!isContinuous()) {
        // A receiver of the derived dialog's signal may already have closed it.
        if (!isDone())
            done();
        return;
    }
    // Bound to the dialog, so the timer does not fire after its destruction. Ticking or unticking
    // the box during the pause has no effect on it, as the mode was read above.
    QTimer::singleShot(continuousPauseMs, this, [this] {
        // The dialog may have been closed by hand during the pause.
        if (isDone())
            return;
        m_processing = false;
        m_entry->clear();
        m_entry->setFocus();
    });
}
