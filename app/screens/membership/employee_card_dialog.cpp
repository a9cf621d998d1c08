/*
 * Looks up an employee by typed text or card tap, shows the record, and lets the cashier bind,
 * replace or remove the card serial. Typed edits pass through a timer while taps go straight to
 * performSearch, which sets m_selected or m_results; rebuild then draws the one view that fits
 * that state. Editing opens a second dialog that works on its own copy and hands the saved record
 * back through a callback. Both dialogs listen to the same card reader, so m_editingCard mutes the
 * outer one meanwhile. Coroutines hold a QPointer and test it after a wait, because the dialog may
 * close first.
 */
#include "screens/membership/employee_card_dialog.h"

#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/stored_word.h"
#include "screens/common/drawer_menu.h"
#include "screens/common/supervisor_approval.h"
#include "screens/membership/card_dialog_parts.h"
#include "screens/membership/card_scan_prompts.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/staff/staff.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
// The back office's words read in the cashier's language; any other as it came.
QString shownEmployeeStatus(const StoredWord<CardStatus>& status)
{
    // A word with no known meaning has no value, so its raw text is shown; dereferencing it in the
    // switch below would be undefined.
    if (!status.value())
        return status.text();
    switch (*status.value()) {
    case CardStatus::active: return ::tr(QStringLiteral("active_status"));
    case CardStatus::inactive: return ::tr(QStringLiteral("inactive"));
    case CardStatus::blocked: return ::tr(QStringLiteral("card_status_blocked"));
    case CardStatus::expired: return ::tr(QStringLiteral("card_status_expired"));
    }
    // Reached when the value is none of the four cases above; the stored word is then better than
    // an empty chip.
    return status.text();
}
constexpr int wideWidth = 540;
// An upper bound: sizeHint goes below it when the window is too short, whereas wideWidth is used
// as it stands.
constexpr int wideHeight = 520;
constexpr int editWidth = 420;

// Reads the mode at each call, so content built after a change of the setting takes the new theme;
// widgets already built keep theirs.
const AppTheme& themeOf(const PosState& state) { return AppTheme::forMode(state.settings().isDarkMode); }

// The small rounded label shared by the status, the avatar initial and the card mark. The parent
// owns it, and an empty name leaves the object name unset.
QLabel* chip(const QString& text, const QColor& ink, const QColor& face, QWidget* parent, const QString& name = {})
{
    auto* c = new QLabel(text, parent);
    if (!name.isEmpty())
        c->setObjectName(name);
    Look::chipLabel(c, ink, face, AppTheme::Type::caption, AppTheme::Weight::bold, AppTheme::Radius::small,
                    AppTheme::Space::xxs, AppTheme::Space::sm);
    return c;
}

// Folds a missing serial into an empty string, so callers need one isEmpty() test for "no card".
QString serialOf(const Employee& e) { return e.rfidSerialNumber.value_or(QString()); }
QString orText(const std::optional<QString>& value, const QString& fallback)
{
    // A value that is present but empty counts as missing too: a position of "" shows the fallback
    // just as an absent one does.
    return value && !value->isEmpty() ? *value : fallback;
}

// The holder's name on a band in the colour of the record's status.
QWidget* buildHolderCard(const Employee& e, const AppTheme& theme, QWidget* parent)
{
    // A record without a status counts as active, so it gets the primary band and the active
    // wording rather than the danger look.
    const StoredWord<CardStatus> status = e.status.value_or(CardStatus::active);
    const bool active = status == CardStatus::active;
    const QString shownStatus = shownEmployeeStatus(status);
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("employeeHeaderCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // Band and chip colours hang on this one test: whatever does not compare equal to active, be
    // it inactive, blocked or expired, takes the danger face.
    const Look::Ink face = active ? &AppTheme::primary : &AppTheme::danger;
    Look::box(card, theme, face, face, 0, AppTheme::Radius::control);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(AppTheme::Space::block, AppTheme::Space::md, AppTheme::Space::block,
                                AppTheme::Space::md);
    auto* name = new ElidedLabel(card);
    name->setObjectName(QStringLiteral("employeeName"));
    name->setText(e.fullName());
    Look::text(name, theme, AppTheme::Type::heading, &AppTheme::onBrand, AppTheme::Weight::bold);
    cardRow->addWidget(name, 1);
    cardRow->addWidget(chip(shownStatus, theme.onBrand, active ? theme.statusFree : theme.statusOccupied, card,
                            QStringLiteral("employeeStatus")));
    return card;
}

// The code and position, and the department when there is one.
void addHolderFacts(QVBoxLayout* column, const Employee& e, const AppTheme& theme, QWidget* parent)
{
    // Both parts have a fallback, so this line keeps its shape for a bare record: "not available"
    // for the code and "staff" for the position, each in the cashier's language.
    auto* facts = textLabel(ShownText::withDetail(::tr(QStringLiteral("employee_code_label")),
                                                  orText(e.employeeCode, ::tr(QStringLiteral("not_available"))))
                                + QStringLiteral("  |  ")
                                + ShownText::withDetail(::tr(QStringLiteral("position_label")),
                                                        orText(e.position, ::tr(QStringLiteral("staff")))),
                            AppTheme::Type::body, theme, &AppTheme::textSecondary, AppTheme::Weight::regular, parent);
    facts->setWordWrap(true);
    column->addWidget(facts);
    // Unlike code and position, the department has no fallback; an absent or empty one adds no
    // line.
    if (e.department && !e.department->isEmpty())
        column->addWidget(textLabel(ShownText::withDetail(::tr(QStringLiteral("department_label")), *e.department),
                                    AppTheme::Type::body, theme, &AppTheme::textSecondary, AppTheme::Weight::regular,
                                    parent));
}

// The serial bound now, masked, or "unassigned".
QWidget* buildSerialBox(const Employee& e, const AppTheme& theme, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("employeeSerialBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    Look::box(box, theme, &AppTheme::inputFill, &AppTheme::cardBorder, 1, AppTheme::Radius::control);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(AppTheme::Space::block, AppTheme::Space::md, AppTheme::Space::block,
                                  AppTheme::Space::md);
    boxColumn->addWidget(textLabel(::tr(QStringLiteral("assigned_rfid_serial")), AppTheme::Type::label, theme,
                                   &AppTheme::textSecondary, AppTheme::Weight::semiBold, box));
    auto* serialRow = new QHBoxLayout;
    // The wording, its colour and the check mark below all follow from whether this is empty. A
    // bound serial goes through maskSerial, so the full number is not put on screen.
    const QString serial = serialOf(e);
    serialRow->addWidget(
        textLabel(serial.isEmpty() ? ::tr(QStringLiteral("unassigned")) : RfidNfcService::maskSerial(serial),
                  AppTheme::Type::heading, theme, serial.isEmpty() ? &AppTheme::textMuted : &AppTheme::title,
                  AppTheme::Weight::bold, box, QStringLiteral("employeeSerial")),
        1);
    if (!serial.isEmpty()) {
        auto* check = new QLabel(box);
        check->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, AppTheme::Size::icon, theme.statusFree));
        serialRow->addWidget(check);
    }
    boxColumn->addLayout(serialRow);
    return box;
}

// The card of one employee: bind, replace or remove its serial, then write the record back.
// The save button stays disabled while the request (and any approval) runs, so a bounce of
// the finger sends one record.
class EmployeeCardEditDialog : public ModalDialog {
public:
    // m_serial is initialised from m_employee, not from the parameter, which has been moved from
    // by then. This relies on m_employee being declared before m_serial, since members are
    // initialised in declaration order.
    EmployeeCardEditDialog(PosState& state, Employee employee, std::function<void(const Employee&)> saved)
        : m_state(state), m_employee(std::move(employee)), m_serial(serialOf(m_employee)), m_saved(std::move(saved))
    {
        const AppTheme& theme = themeOf(state);
        QVBoxLayout* layout = CardDialogParts::formColumn(this, QStringLiteral("employeeCardEdit"), theme);
        layout->addLayout(buildTitle(theme));
        buildSerialField(layout, theme);
        layout->addLayout(buildActions(theme));

        // Must come after buildSerialField, because setSerial writes to m_field and m_clear, which
        // are null until then. It also hides the clear button when the employee has no card.
        setSerial(m_serial);
        RfidNfcService::instance()->registerModalListener(this);
        attachCardListener();
    }
    ~EmployeeCardEditDialog() override
    {
        // Ends the subscription while the members the handler uses still exist; Qt's own
        // disconnect would come only in the QObject base destructor. The unregister call pairs
        // with the one in the constructor.
        disconnect(m_cardSub);
        RfidNfcService::instance()->unregisterModalListener(this);
    }
    QSize sizeHint() const override { return CardDialogParts::formSize(this, editWidth); }

private:
    // The reader's mark and the employee's code.
    QLayout* buildTitle(const AppTheme& theme)
    {
        auto* head = new QHBoxLayout;
        auto* mark = new QLabel(this);
        mark->setPixmap(AppIcons::pixmap(AppIcons::Kind::nfc, AppTheme::Size::icon, theme.accent));
        head->addWidget(mark);
        // Falls back to the record's id, so the title still tells which employee is edited: with
        // no code and id 17 it is filled with "17".
        const QString code = orText(m_employee.employeeCode, QString::number(m_employee.id));
        auto* title = new ElidedLabel(this);
        title->setText(
            AppLocalizations::fill(::tr(QStringLiteral("edit_employee_card_code")), {{QStringLiteral("code"), code}}));
        Look::text(title, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
        head->addWidget(title, 1);
        return head;
    }

    // The serial's label with its clear button, the read-only field with the scan button, and
    // the caption under them.
    void buildSerialField(QVBoxLayout* layout, const AppTheme& theme)
    {
        auto* labelRow = new QHBoxLayout;
        labelRow->addWidget(textLabel(::tr(QStringLiteral("rfid_card_serial")), AppTheme::Type::label, theme,
                                      &AppTheme::textSecondary, AppTheme::Weight::semiBold, this),
                            1);
        m_clear = styledButton(::tr(QStringLiteral("clear")), QStringLiteral("employeeSerialClear"), this);
        Look::textButton(m_clear, theme, &AppTheme::dangerInk, AppTheme::Size::touch, AppTheme::Type::body);
        // Clearing changes this dialog alone; the record keeps its card until save is pressed and
        // goes through.
        connect(m_clear, &QPushButton::clicked, this, [this] { setSerial(QString()); });
        labelRow->addWidget(m_clear);
        layout->addLayout(labelRow);

        auto* fieldRow = new QHBoxLayout;
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("employeeSerialField"));
        // Keeps typing out, since the field holds the masked form. The serial changes through
        // setSerial only: by a tap, the scan prompt or the clear button.
        m_field->setReadOnly(true);
        m_field->setPlaceholderText(::tr(QStringLiteral("tap_card_to_scan_serial")));
        m_field->addAction(AppIcons::pixmap(AppIcons::Kind::nfc, 18, theme.textSecondary), QLineEdit::LeadingPosition);
        Look::lineEdit(m_field, theme, AppTheme::Type::body, AppTheme::Size::touch);
        fieldRow->addWidget(m_field, 1);
        QToolButton* scan =
            CardDialogParts::roundTool(this, QStringLiteral("employeeSerialScan"), ::tr(QStringLiteral("scan_card")),
                                       AppIcons::Kind::contactless, theme.accent, theme);
        // scanCard takes the pointer by value and keeps it in its coroutine frame, where it turns
        // null if the dialog is destroyed during the scan.
        const QPointer<EmployeeCardEditDialog> self(this);
        connect(scan, &QToolButton::clicked, this, [self] {
            if (self)
                scanCard(self);
        });
        fieldRow->addWidget(scan);
        layout->addLayout(fieldRow);
        auto* caption = textLabel(::tr(QStringLiteral("tap_new_card_to_update_serial")), AppTheme::Type::small, theme,
                                  &AppTheme::textMuted, AppTheme::Weight::regular, this);
        caption->setWordWrap(true);
        layout->addWidget(caption);
    }

    // Save and the spinner sit side by side in the row, and setSaving shows one and hides the
    // other.
    QLayout* buildActions(const AppTheme& theme)
    {
        const QPointer<EmployeeCardEditDialog> self(this);
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        actions->addWidget(CardDialogParts::cancelButton(this, QStringLiteral("employeeCardCancel"), theme));
        m_save = styledButton(::tr(QStringLiteral("save")), QStringLiteral("employeeCardSave"), theme,
                              Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body, this);
        // The m_saving test backs up the disabled button: a click that still arrives while a save
        // runs starts no second one.
        connect(m_save, &QPushButton::clicked, this, [self] {
            if (self && !self->m_saving)
                save(self);
        });
        actions->addWidget(m_save);
        m_spinner = new BusySpinner(20, theme.accent, this);
        m_spinner->setObjectName(QStringLiteral("employeeCardSaving"));
        m_spinner->hide();
        actions->addWidget(m_spinner);
        return actions;
    }

    // Keeps the full serial in m_serial and puts only its masked form in the field. Saving must
    // therefore read m_serial; taking the field's text would store the mask. An empty serial
    // stands for "no card" and hides the clear button.
    void setSerial(const QString& serial)
    {
        m_serial = serial;
        m_field->setText(RfidNfcService::maskSerial(serial));
        m_clear->setVisible(!serial.isEmpty());
    }

    // Runs from the constructor and again after a scan prompt. The previous connection must be
    // gone by then, or one tap would be handled twice and m_cardSub would track only the newer
    // one.
    void attachCardListener()
    {
        m_cardSub =
            connect(RfidNfcService::instance(), &RfidNfcService::cardScanned, this, [this](const QString& code) {
                // Blank codes are dropped after trimming, so an empty read cannot wipe the serial
                // already in the field. A real one replaces it, but is stored only on save.
                const QString serial = code.trimmed();
                if (serial.isEmpty())
                    return;
                setSerial(serial);
                ToastService::info(
                    ShownText::withDetail(::tr(QStringLiteral("card_scanned")), RfidNfcService::maskSerial(serial)));
            });
    }

    // The tap prompt takes the next code alone; this dialog listens again once it has closed.
    static QCoro::Task<void> scanCard(QPointer<EmployeeCardEditDialog> self)
    {
        // Without this, a code read during the prompt would also reach this dialog's own handler,
        // which would set the serial and show its toast. The state reference is taken before the
        // wait so that it does not depend on the dialog.
        disconnect(self->m_cardSub);
        PosState& state = self->m_state;
        const std::optional<QString> code = co_await CardScanPrompts::waitForCard(self, state);
        if (!self)
            co_return;
        // Listening resumes before the code is looked at, so a prompt that returned nothing leaves
        // the dialog able to take taps again.
        self->attachCardListener();
        // No code or a blank one leaves the serial as it was; cancelling the prompt is not the
        // same as clearing the card.
        if (code && !code->trimmed().isEmpty())
            self->setSerial(code->trimmed());
    }

    // Every way out of save that leaves the dialog alive must call this with false, or the button
    // would stay hidden and the cashier could not try again.
    void setSaving(bool saving)
    {
        m_saving = saving;
        m_save->setEnabled(!saving);
        m_save->setVisible(!saving);
        m_spinner->setVisible(saving);
    }

    // Static, with the dialog passed as a QPointer, because the coroutine may outlive it: it waits
    // for the approval and then for the back office, and either wait can end after the dialog is
    // gone.
    static QCoro::Task<void> save(QPointer<EmployeeCardEditDialog> self)
    {
        self->setSaving(true);
        PosState& state = self->m_state;
        // The new serial goes into a copy, so a refused approval or a failed request leaves
        // m_employee as it was loaded and the next attempt compares against the same serial.
        Employee copy = self->m_employee;
        const QString serial = self->m_serial.trimmed();
        // An empty serial becomes nullopt, the record's form of "no card". With "04A1" bound and
        // the field cleared, nullopt differs from "04A1", so removing a card needs approval just
        // as replacing it does. Saving an unchanged serial, or saving as a manager, skips the
        // request.
        copy.rfidSerialNumber = serial.isEmpty() ? std::nullopt : std::optional<QString>(serial);
        // Whoever holds a card clocks in as its holder: a change of card is a manager's call.
        if (copy.rfidSerialNumber != self->m_employee.rfidSerialNumber && !state.session().isManager()) {
            const bool approved = co_await SupervisorApproval::request(self, state, EmployeeCardDialog::bindPermission);
            if (!self)
                co_return;
            // A refusal writes nothing and keeps the dialog open with the chosen serial still in
            // it.
            if (!approved) {
                self->setSaving(false);
                co_return;
            }
        }
        try {
            co_await Staff::saveEmployee(state, copy);
            if (!self)
                co_return;
            self->setSaving(false);
            // The callback is copied into the coroutine frame before done(), since closing may
            // destroy the dialog and m_saved with it. After done() nothing here touches self.
            const auto saved = self->m_saved;
            self->done();
            if (saved)
                saved(copy);
        } catch (const std::exception& error) {
            // The failure is shown only while the dialog is still there; it stays open so that the
            // same change can be sent again.
            if (!self)
                co_return;
            self->setSaving(false);
            ToastService::error(QString::fromUtf8(error.what()));
        }
    }

    PosState& m_state;
    Employee m_employee;
    // The full serial chosen so far, which may differ from m_employee's until it is saved.
    QString m_serial;
    // Called once the record is written and the dialog has been told to close, with the record as
    // sent; may be empty.
    std::function<void(const Employee&)> m_saved;
    QMetaObject::Connection m_cardSub;
    QLineEdit* m_field = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    BusySpinner* m_spinner = nullptr;
    bool m_saving = false;
};
} // namespace

// The header and search field go into m_root once and stay; rebuild appends the changing content
// below them. It therefore comes last, when m_root exists and the fields it reads are set.
EmployeeCardDialog::EmployeeCardDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    m_root = CardDialogParts::dialogColumn(this, QStringLiteral("employeeCardDialog"), themeOf(state));
    m_root->setSpacing(AppTheme::Space::md);
    m_root->addWidget(buildHeader(this));
    m_root->addWidget(buildSearchField(this));
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(searchDelayMs);
    // Reads the field when the timer fires, so the search uses the latest text. The returned task
    // is dropped on purpose of the call style: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_searchTimer, &QTimer::timeout, this, [this] { performSearch(m_search->text()); });

    RfidNfcService::instance()->holdCardTapsWhileOpen(this);
    RfidNfcService::instance()->registerModalListener(this);
    m_cardSub = connect(RfidNfcService::instance(), &RfidNfcService::cardScanned, this,
                        [this](const QString& code) { onCardCode(code); });
    rebuild();
}

EmployeeCardDialog::~EmployeeCardDialog()
{
    // Stops a pending search and the card handler before the members they use are destroyed; the
    // unregister call matches the register in the constructor.
    m_searchTimer->stop();
    disconnect(m_cardSub);
    RfidNfcService::instance()->unregisterModalListener(this);
}

QSize EmployeeCardDialog::sizeHint() const
{
    // Below compactBelow the dialog takes 95 % of the width and 85 % of the height: if 400 x 600
    // counts as compact, the size is 380 x 510. Otherwise the width is fixed and the height
    // shrinks to leave one block of space above and below.
    const QSize host = hostSize();
    if (host.width() < compactBelow)
        return {int(host.width() * 0.95), int(host.height() * 0.85)};
    return {wideWidth, qMin(wideHeight, host.height() - 2 * AppTheme::Space::block)};
}

// In a compact window the size is a share of the window, which the default margin would cut.
QRect EmployeeCardDialog::placement(const QSize& area) const { return centredAt(area, sizeHint()); }

void EmployeeCardDialog::registerDrawerEntry()
{
    // The predicate ties the entry to the attendance-tracker business type and reads the setting
    // from the state it is given, so it follows a later change when asked again.
    DrawerMenu::addEntry(CardDialogParts::drawerEntry<EmployeeCardDialog>(
        DrawerMenu::employeeCard, QStringLiteral("drawerEmployeeCard"), AppIcons::Kind::badge,
        QStringLiteral("employee_card"),
        [](const PosState& state) { return state.settings().businessType == BusinessType::attendanceTracker; }));
}

QCoro::Task<void> EmployeeCardDialog::open(QWidget* anchor, PosState& state)
{
    return CardDialogParts::openOver<EmployeeCardDialog>(anchor, state);
}

QWidget* EmployeeCardDialog::buildHeader(QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    auto* header = new QWidget(parent);
    QHBoxLayout* row =
        DialogTitleRow::marked(header, AppIcons::Kind::badge, ::tr(QStringLiteral("employee_card")), theme);
    QToolButton* close = DialogTitleRow::quietClose(header, QStringLiteral("employeeCardClose"), theme);
    connect(close, &QToolButton::clicked, this, [this] { done(); });
    row->addWidget(close);
    return header;
}

QWidget* EmployeeCardDialog::buildSearchField(QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    m_search = new QLineEdit(parent);
    m_search->setObjectName(QStringLiteral("employeeSearch"));
    m_search->setPlaceholderText(::tr(QStringLiteral("search_employee_hint")));
    m_search->addAction(AppIcons::pixmap(AppIcons::Kind::search, 18, theme.textSecondary), QLineEdit::LeadingPosition);
    Look::lineEdit(m_search, theme, AppTheme::Type::body, AppTheme::Size::touch);
    auto* clear = m_search->addAction(AppIcons::pixmap(AppIcons::Kind::cancelCircle, 18, theme.textSecondary),
                                      QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("employeeSearchClear"));
    clear->setVisible(false);
    // textChanged fires for typed and for written text alike, so the clear button also appears
    // when a card tap fills the field. At the start the field is empty and the button hidden.
    connect(m_search, &QLineEdit::textChanged, clear,
            [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(clear, &QAction::triggered, this, [this] { startOver(); });
    // Only the cashier's own edits wait for a pause; text the dialog writes is searched at once.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { onTextEdited(text); });
    // Return searches without the pause. The timer is stopped first, or the same text would be
    // searched a second time when it ran out.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_searchTimer->stop();
        performSearch(m_search->text());
    });
    return m_search;
}

// Starting a running timer restarts it, so a search begins searchDelayMs after the last key: edits
// at 0 and 100 ms give one search, at 100 ms plus the delay. The text is ignored because the
// timeout reads the field.
void EmployeeCardDialog::onTextEdited(const QString&) { m_searchTimer->start(); }

void EmployeeCardDialog::onCardCode(const QString& code)
{
    // While the edit dialog is open a tap is meant for the card being bound; searching here would
    // change the selected employee behind it.
    if (m_editingCard)
        return;
    const QString serial = code.trimmed();
    if (serial.isEmpty())
        return;
    // The field gets the masked serial, while the search needs the full one and so receives it
    // directly. setText does not emit textEdited, so the masked text starts no timer.
    m_search->setText(RfidNfcService::maskSerial(serial));
    performSearch(serial);
}

void EmployeeCardDialog::startOver()
{
    // A search still waiting on the timer must not fire after the reset. Clearing m_lastSearched
    // also takes the "not found" notice off the start view.
    m_searchTimer->stop();
    m_search->clear();
    m_selected.reset();
    m_results.clear();
    m_lastSearched.reset();
    rebuild();
}

// Takes the text by value because the coroutine goes on after its caller has returned; a reference
// to a temporary such as m_search->text() would dangle after the first wait.
QCoro::Task<void> EmployeeCardDialog::performSearch(QString text)
{
    const QString query = text.trimmed();
    // A blank query asks the back office nothing; it drops the selection and list and goes back to
    // the plain start view.
    if (query.isEmpty()) {
        m_selected.reset();
        m_results.clear();
        m_lastSearched.reset();
        m_searching = false;
        rebuild();
        co_return;
    }
    // Set and drawn before the wait, so the spinner is on screen while the request runs.
    // m_searching comes first in rebuild, so an employee shown earlier is covered without being
    // cleared.
    m_searching = true;
    m_lastSearched = query;
    rebuild();
    const QPointer<EmployeeCardDialog> self(this);
    PosState& state = m_state;
    QList<Employee> found;
    try {
        found = co_await Staff::findEmployees(state, query);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // A failure leaves m_selected and m_results alone, so an employee or list that was on
        // screen before the search comes back.
        self->m_searching = false;
        self->rebuild();
        ToastService::error(
            ShownText::withDetail(::tr(QStringLiteral("search_error")), QString::fromUtf8(error.what())));
        co_return;
    }
    if (!self)
        co_return;
    // A card match wins over text matches. Without one, a single text match opens at once, several
    // fill the list, and none leaves both members empty: 1 match shows the detail view, 3 show a
    // list of 3, 0 shows the start view with its notice.
    const Staff::EmployeeMatch match = Staff::matchEmployees(found, query);
    self->m_searching = false;
    self->m_results.clear();
    if (match.card)
        self->m_selected = match.card;
    else if (match.textMatches.size() == 1)
        self->m_selected = match.textMatches.first();
    else {
        self->m_selected.reset();
        if (match.textMatches.size() > 1)
            self->m_results = match.textMatches;
    }
    self->rebuild();
    // With several matches no toast is shown, since the list carries its own heading with the
    // count.
    if (self->m_selected)
        ToastService::success(
            ShownText::withDetail(::tr(QStringLiteral("employee_found")), self->m_selected->fullName()));
    else if (self->m_results.isEmpty())
        ToastService::error(AppLocalizations::fill(::tr(QStringLiteral("error_employee_not_found_query")),
                                                   {{QStringLiteral("query"), query}}));
}

// Draws the view for the current state, tested in this order: searching, selected employee, result
// list, start view. Code that changes one of those members must call this afterwards, as nothing
// else refreshes the content.
void EmployeeCardDialog::rebuild()
{
    m_wasCompact = hostSize().width() < compactBelow;
    // The call may come from a button inside the old content, such as a result row or "search
    // again", whose click is still being handled. The content therefore goes through retire rather
    // than a plain delete here.
    CardDialogParts::retire(m_content);
    if (m_searching) {
        m_content = new QWidget(this);
        auto* column = new QVBoxLayout(m_content);
        column->addStretch();
        auto* spinner = new BusySpinner(40, themeOf(m_state).accent, m_content);
        spinner->setObjectName(QStringLiteral("employeeSearchBusy"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addWidget(textLabel(::tr(QStringLiteral("searching_ellipsis")), AppTheme::Type::body, themeOf(m_state),
                                    &AppTheme::textSecondary, AppTheme::Weight::regular, m_content),
                          0, Qt::AlignHCenter);
        column->addStretch();
    } else if (m_selected) {
        m_content = buildDetail(this);
    } else if (!m_results.isEmpty()) {
        m_content = buildResults(this);
    } else {
        m_content = buildStartView(this);
    }
    m_root->addWidget(m_content, 1);
    // A child created after its parent is on screen starts hidden, so it is shown explicitly.
    m_content->show();
}

QWidget* EmployeeCardDialog::buildStartView(QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("employeeStartView"));
    auto* column = new QVBoxLayout(view);
    column->setSpacing(AppTheme::Space::md);
    column->addStretch();
    auto* mark = new QLabel(view);
    mark->setPixmap(AppIcons::pixmap(AppIcons::Kind::contactless, 56, theme.accent));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = textLabel(::tr(QStringLiteral("scan_or_search_employee")), AppTheme::Type::heading, theme,
                            &AppTheme::title, AppTheme::Weight::bold, view);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* hint = textLabel(::tr(QStringLiteral("scan_or_search_employee_hint")), AppTheme::Type::body, theme,
                           &AppTheme::prose, AppTheme::Weight::regular, view);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    QPushButton* scan =
        CardDialogParts::touchButton(::tr(QStringLiteral("tap_to_scan_card")), QStringLiteral("employeeTapToScan"),
                                     theme, Look::Button::secondary, AppIcons::Kind::nfc, theme.accent, view);
    const QPointer<EmployeeCardDialog> self(this);
    connect(scan, &QPushButton::clicked, this, [self] {
        if (self)
            self->scanFromStart();
    });
    column->addWidget(scan, 0, Qt::AlignHCenter);
    // Empty on first opening, after startOver and after a blank search, so the notice appears only
    // once something has been looked for. The query is masked because it may be a full serial from
    // a tap.
    if (m_lastSearched) {
        auto* notice =
            textLabel(AppLocalizations::fill(::tr(QStringLiteral("card_not_found_for_employee")),
                                             {{QStringLiteral("card"), RfidNfcService::maskSerial(*m_lastSearched)}}),
                      AppTheme::Type::body, theme, &AppTheme::hintText, AppTheme::Weight::semiBold, view,
                      QStringLiteral("employeeNotFound"));
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignCenter);
        Look::chipLabel(notice, theme, &AppTheme::hintText, &AppTheme::hintFace, AppTheme::Type::body,
                        AppTheme::Weight::semiBold, AppTheme::Radius::control, AppTheme::Space::md,
                        AppTheme::Space::md);
        column->addWidget(notice);
    }
    column->addStretch();
    return view;
}

QCoro::Task<void> EmployeeCardDialog::scanFromStart()
{
    // The prompt can outlast the dialog, so the members are reached through self after the wait,
    // not through this.
    const QPointer<EmployeeCardDialog> self(this);
    const std::optional<QString> code = co_await CardScanPrompts::waitForCard(this, m_state);
    if (!self || !code || code->trimmed().isEmpty())
        co_return;
    // As with a direct tap, the field shows the mask and the search gets the real code;
    // performSearch trims it itself.
    self->m_search->setText(RfidNfcService::maskSerial(code->trimmed()));
    co_await self->performSearch(*code);
}

QWidget* EmployeeCardDialog::buildResults(QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("employeeResults"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::Space::sm);
    column->addWidget(textLabel(AppLocalizations::fill(::tr(QStringLiteral("select_employee_found")),
                                                       {{QStringLiteral("count"), QString::number(m_results.size())}}),
                                AppTheme::Type::label, theme, &AppTheme::textSecondary, AppTheme::Weight::semiBold,
                                view, QStringLiteral("employeeResultsHeading")));
    // The list takes the spare height, and each entry of m_results is turned into a row by
    // buildResultRow.
    column->addWidget(CardDialogParts::dividedList(
                          m_results, theme, view, CardDialogParts::Hairlines::between,
                          [this, &theme](const Employee& e, QWidget* list) { return buildResultRow(e, theme, list); }),
                      1);
    return view;
}

// One employee found: the initial, the name with code and position, the card or "no card"; a
// tap shows the employee.
QWidget* EmployeeCardDialog::buildResultRow(const Employee& e, const AppTheme& theme, QWidget* list)
{
    auto* row = new QPushButton(list);
    // The id makes the name distinct per employee: id 17 gives "employeeRow17".
    row->setObjectName(QStringLiteral("employeeRow%1").arg(e.id));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(AppTheme::Size::touch + AppTheme::Space::md);
    Look::textButton(row, theme, &AppTheme::accent, AppTheme::Size::touch, AppTheme::Type::body);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppTheme::Space::sm, AppTheme::Space::xs, AppTheme::Space::sm, AppTheme::Space::xs);
    line->setSpacing(AppTheme::Space::md);
    // The avatar shows the first letter in upper case, "maria" giving "M"; an empty first name
    // gives "E" so the circle is not blank.
    const QString letter = e.firstName.isEmpty() ? QStringLiteral("E") : e.firstName.left(1).toUpper();
    auto* avatar = chip(letter, theme.accent, theme.brandSoft, row);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(36, 36);
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new ElidedLabel(row);
    name->setText(e.fullName());
    Look::text(name, theme, AppTheme::Type::body, &AppTheme::title, AppTheme::Weight::semiBold);
    texts->addWidget(name);
    auto* sub = new ElidedLabel(row);
    sub->setText(ShownText::withDetail(::tr(QStringLiteral("employee_code_label")),
                                       orText(e.employeeCode, ::tr(QStringLiteral("not_available"))))
                 + QStringLiteral(" | ") + orText(e.position, ::tr(QStringLiteral("staff"))));
    Look::text(sub, theme, AppTheme::Type::small, &AppTheme::textMuted);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    const QString serial = serialOf(e);
    line->addWidget(serial.isEmpty() ? chip(::tr(QStringLiteral("no_card")), theme.onBrand, theme.statusIdle, row)
                                     : chip(RfidNfcService::maskSerial(serial), theme.onBrand, theme.statusFree, row),
                    0, Qt::AlignVCenter);
    // The row is a button with labels laid over it. Letting the mouse pass through them makes a
    // tap anywhere on the row reach the button. This must follow the last child added, since
    // findChildren sees only those that exist.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointer<EmployeeCardDialog> self(this);
    // The handler needs its own copy: it runs long after this call, and e may refer to an entry of
    // m_results, which the handler clears.
    const Employee picked = e;
    connect(row, &QPushButton::clicked, this, [self, picked] {
        if (!self)
            return;
        self->m_selected = picked;
        self->m_results.clear();
        self->rebuild();
    });
    return row;
}

QWidget* EmployeeCardDialog::buildDetail(QWidget* parent)
{
    const AppTheme& theme = themeOf(m_state);
    // Requires a selected employee; rebuild comes here only after testing m_selected. The
    // reference is used just while the view is built, and the button handlers do not capture it.
    const Employee& e = *m_selected;
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("employeeDetail"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::Space::md);
    column->addWidget(buildHolderCard(e, theme, view));
    addHolderFacts(column, e, theme, view);
    column->addWidget(buildSerialBox(e, theme, view));
    column->addStretch();
    column->addLayout(buildDetailActions(theme, view));
    return view;
}

QLayout* EmployeeCardDialog::buildDetailActions(const AppTheme& theme, QWidget* parent)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(AppTheme::Space::md);
    const QPointer<EmployeeCardDialog> self(this);
    QPushButton* edit =
        CardDialogParts::touchButton(::tr(QStringLiteral("edit_card")), QStringLiteral("employeeEditCard"), theme,
                                     Look::Button::primary, AppIcons::Kind::nfc, theme.onPrimary, parent);
    connect(edit, &QPushButton::clicked, this, [self] {
        if (self)
            self->editCard();
    });
    actions->addWidget(edit, 1);
    QPushButton* again =
        CardDialogParts::touchButton(::tr(QStringLiteral("search_again")), QStringLiteral("employeeSearchAgain"), theme,
                                     Look::Button::secondary, AppIcons::Kind::search, theme.accent, parent);
    // Drops the employee and the search text together, so the cashier is back at the start view
    // rather than at the earlier list.
    connect(again, &QPushButton::clicked, this, [this] { startOver(); });
    actions->addWidget(again, 1);
    return actions;
}

QCoro::Task<void> EmployeeCardDialog::editCard()
{
    // Without a selected employee, or without a layer stack to open on, nothing happens; both are
    // tested before m_editingCard is set, so an early return cannot leave card taps muted.
    if (!m_selected)
        co_return;
    LayerStack* stack = LayerStack::of(this);
    if (!stack)
        co_return;
    const QPointer<EmployeeCardDialog> self(this);
    // Set before the edit dialog opens and cleared once it has closed, whether by save or cancel;
    // in between onCardCode ignores taps.
    m_editingCard = true;
    // The edit dialog gets a copy of the employee, and this callback runs only after a successful
    // save. It puts the saved record in place of the selected one, so the detail view shows the
    // new serial without another search.
    auto* dialog = new EmployeeCardEditDialog(m_state, *m_selected, [self](const Employee& saved) {
        if (!self)
            return;
        self->m_selected = saved;
        self->rebuild();
        ToastService::success(::tr(QStringLiteral("employee_card_updated")));
    });
    co_await stack->openModal(dialog, true);
    // The outer dialog may have been destroyed while the edit dialog was open, hence the test
    // before writing the flag.
    if (self)
        self->m_editingCard = false;
}

bool EmployeeCardDialog::rejectByKey()
{
    // Closes through the same done() as the close button in the header.
    done();
    return true;
}
