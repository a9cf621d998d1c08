/*
 * Builds a dialog that puts a customer's loyalty points on the current order. The constructor
 * picks the layout by whether the order has a customer; with one, the balance comes first, then
 * either the reason for a refusal or the entry and its buttons. Apply Points and Clear Redemption
 * both end in `apply`, which writes to the order and closes, while USE MAX only fills the field.
 * The opener gets no result back, since the order holds it. m_points, m_clear and m_foot stay null
 * where their part is not built, so code that uses them must allow for that.
 */
#include "screens/membership/redeem_points_modal.h"

#include "l10n/app_localizations.h"
#include "models/customer_model.h"
#include "models/money_format.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using T = AppTheme;

namespace {
// Read by both sizeHint and showEvent, so the check for a narrow window works from the same width
// the dialog asks for.
constexpr int dialogWidth = 440;
// Shared by the points field and USE MAX, which stand side by side and must be equally high.
constexpr int inputHeight = 52;

QString pts(int points) { return QString::number(points) + QStringLiteral(" pts"); }

QPushButton* footButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Pressing a foot button or USE MAX leaves the keyboard focus where it was, in the points
    // field when there is one.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The buttons' row, kept to the right.
QHBoxLayout* footRow()
{
    // Has no parent yet; the caller must add it to the dialog's layout, which then owns it.
    auto* foot = new QHBoxLayout;
    foot->setSpacing(T::Space::md);
    foot->addStretch();
    return foot;
}
} // namespace

RedeemPointsModal::RedeemPointsModal(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("redeemPointsModal"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);
    // The layout has to be installed before either build method runs, because they fetch it
    // through layout() and cast it to QVBoxLayout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
    layout->setSpacing(T::Space::section);
    if (state.order().selectedCustomer())
        buildRedeem();
    else
        buildNoCustomer();
}

// The width is fixed and the height follows the content, so the short no-customer notice and the
// full form each get the height they need.
QSize RedeemPointsModal::sizeHint() const { return {dialogWidth, layout()->totalSizeHint().height()}; }

void RedeemPointsModal::buildNoCustomer()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* title = new QLabel(QStringLiteral("No Customer Attached"), this);
    title->setObjectName(QStringLiteral("redeemTitle"));
    Look::text(title, theme, T::Type::heading, &AppTheme::title, T::Weight::bold);
    layout()->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Please attach a customer before redeeming points."), this);
    text->setWordWrap(true);
    Look::text(text, theme, T::Type::body, &AppTheme::prose);
    layout()->addWidget(text);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    QPushButton* ok = footButton(QStringLiteral("OK"), QStringLiteral("redeemOk"), this);
    Look::textButton(ok, theme, &AppTheme::accent, T::Size::touch, T::Type::body);
    connect(ok, &QPushButton::clicked, this, [this] { done(); });
    foot->addWidget(ok);
    // layout() returns a plain QLayout, which has no addLayout; the cast holds because the
    // constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(foot);
}

void RedeemPointsModal::addBalanceLine(QGridLayout* grid, const QString& label, const QString& value,
                                       const QString& name, Look::Ink valueInk)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // rowCount() is the first row after those in use, so lines stack in call order. The name and
    // phone must already be in row 0 when the first line is added.
    const int row = grid->rowCount();
    // Both labels start without a parent; adding them to the grid gives them to the frame the grid
    // is installed on.
    auto* left = new QLabel(label);
    Look::text(left, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::medium);
    grid->addWidget(left, row, 0);
    auto* right = new QLabel(value);
    right->setObjectName(name);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Look::text(right, theme, T::Type::body, valueInk, T::Weight::semiBold);
    grid->addWidget(right, row, 1);
}

void RedeemPointsModal::buildRedeem()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const ActiveOrder& order = m_state.order();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(DialogTitleRow::create(
        this, QStringLiteral("Redeem Loyalty Points"), QStringLiteral("redeemClose"), theme, T::Type::heading,
        [this] { done(); }, T::Size::touch));
    layout->addWidget(buildBalance(theme));
    // Tested after the balance is added, so a refused customer still sees the points and tier
    // behind the refusal. Returning here leaves out the field and the Apply button, so this layout
    // has no way to change the order.
    if (const std::optional<QString> refusal = order.customerRedeemEligibilityError()) {
        buildRefusal(theme, *refusal);
        return;
    }
    // Must be set before buildEntry, which writes it into the text above the field. USE MAX and
    // Apply Points read the same member later, when they are clicked.
    m_maximum = order.maxRedeemablePoints();
    buildEntry(theme);
    buildFoot(theme);
    // Focus given to the dialog goes on to the points field, so typing can start at once.
    setFocusProxy(m_points);
}

// The customer, the tier and the points: the balance, or what the order already took of it.
QWidget* RedeemPointsModal::buildBalance(const AppTheme& theme)
{
    const ActiveOrder& order = m_state.order();
    // Dereferenced without a test: the constructor calls buildRedeem, and through it this method,
    // only when a customer is selected.
    const CustomerModel& customer = *order.selectedCustomer();
    auto* balance = new QFrame(this);
    balance->setObjectName(QStringLiteral("redeemBalance"));
    Look::box(balance, theme, &AppTheme::pageBackground, &AppTheme::cardBorder, 1, T::Radius::control);
    auto* grid = new QGridLayout(balance);
    grid->setContentsMargins(T::Space::xl, T::Space::xl, T::Space::xl, T::Space::xl);
    grid->setHorizontalSpacing(T::Space::xl);
    grid->setVerticalSpacing(T::Space::md);
    grid->setColumnStretch(0, 1);
    auto* name = new ElidedLabel(balance);
    name->setText(customer.name);
    Look::text(name, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    grid->addWidget(name, 0, 0);
    auto* phone = new QLabel(customer.phone, balance);
    phone->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Look::text(phone, theme, T::Type::label, &AppTheme::textSecondary);
    grid->addWidget(phone, 0, 1);
    const std::optional<CustomerGroupModel>& group = customer.customerGroup;
    addBalanceLine(grid, QStringLiteral("Membership Tier:"), group ? group->name : QStringLiteral("Standard"),
                   QStringLiteral("redeemTier"));
    // With nothing redeemed one balance line is enough. With 200 points on the order and a
    // customer record of 500, the lines read 500 pts, then -200 pts, then what the order reports
    // as remaining.
    if (order.loyaltyPointsRedeemed() < 1) {
        addBalanceLine(grid, QStringLiteral("Total Points Balance:"), pts(customer.loyaltyPoints),
                       QStringLiteral("redeemBalanceTotal"));
    } else {
        addBalanceLine(grid, QStringLiteral("Original Balance:"), pts(customer.loyaltyPoints),
                       QStringLiteral("redeemBalanceOriginal"));
        addBalanceLine(grid, QStringLiteral("Redeemed on Order:"),
                       QStringLiteral("-") + pts(order.loyaltyPointsRedeemed()),
                       QStringLiteral("redeemBalanceRedeemed"), &AppTheme::statusOccupied);
        addBalanceLine(grid, QStringLiteral("Remaining Points:"), pts(order.remainingLoyaltyPoints()),
                       QStringLiteral("redeemBalanceRemaining"));
    }
    // A tier without a minimum gets no line. The colour compares the customer's whole balance, not
    // what remains after this order: with a minimum of 100, a balance of 80 takes statusOccupied
    // and exactly 100 takes statusFree.
    if (group && group->minimumPoints > 0)
        addBalanceLine(grid, QStringLiteral("Tier Minimum Points to Redeem:"), pts(group->minimumPoints),
                       QStringLiteral("redeemTierMinimum"),
                       customer.loyaltyPoints < group->minimumPoints ? &AppTheme::statusOccupied
                                                                     : &AppTheme::statusFree);
    return balance;
}

// Why this customer may not redeem, and Close as the only way on.
void RedeemPointsModal::buildRefusal(const AppTheme& theme, const QString& refusal)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QHBoxLayout* foot = footRow();
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("redeemIneligible"));
    Look::box(box, theme, &AppTheme::dangerSoft, &AppTheme::dangerBorder, 1, T::Radius::control);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(T::Space::xl, T::Space::xl, T::Space::xl, T::Space::xl);
    line->setSpacing(T::Space::lg);
    auto* icon = new QLabel(box);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, 20, theme.dangerText));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(refusal, box);
    text->setObjectName(QStringLiteral("redeemIneligibleText"));
    text->setWordWrap(true);
    Look::text(text, theme, T::Type::body, &AppTheme::dangerText, T::Weight::medium);
    line->addWidget(text, 1);
    layout->addWidget(box);
    QPushButton* close = footButton(::tr(QStringLiteral("close")), QStringLiteral("redeemCloseButton"), this);
    Look::textButton(close, theme, &AppTheme::accent, T::Size::touch, T::Type::body);
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    foot->addWidget(close);
    layout->addLayout(foot);
}

// What the order can take, then the points field with its unit inside and USE MAX beside it.
void RedeemPointsModal::buildEntry(const AppTheme& theme)
{
    const ActiveOrder& order = m_state.order();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The points' value in money: 200 points at a rate of 0.05 show as a reduction of 10.00,
    // formatted by the store's money settings.
    const double worth = m_maximum * m_state.settings().pointRedemptionRate;
    auto* maximum = new QLabel(QStringLiteral("Max Redeemable on this order: %1 pts (-%2)")
                                   .arg(m_maximum)
                                   .arg(m_state.money().formatPrice(worth)),
                               this);
    maximum->setObjectName(QStringLiteral("redeemMaximum"));
    maximum->setWordWrap(true);
    Look::text(maximum, theme, T::Type::body, &AppTheme::accent, T::Weight::semiBold);
    layout->addWidget(maximum);

    auto* label = new QLabel(QStringLiteral("Points to redeem"), this);
    Look::text(label, theme, T::Type::label, &AppTheme::textSecondary, T::Weight::medium);
    layout->addWidget(label);
    auto* entry = new QHBoxLayout;
    entry->setSpacing(T::Space::md);
    m_points = new QLineEdit(this);
    m_points->setObjectName(QStringLiteral("redeemPointsInput"));
    m_points->setInputMethodHints(Qt::ImhDigitsOnly);
    Look::lineEdit(m_points, theme, T::Type::lead, inputHeight);
    // Reopening the dialog shows the number already on the order, so it can be edited rather than
    // typed anew.
    if (order.loyaltyPointsRedeemed() > 0)
        m_points->setText(QString::number(order.loyaltyPointsRedeemed()));
    // The unit sits inside the entry's right end.
    auto* inside = new QHBoxLayout(m_points);
    inside->setContentsMargins(0, 0, T::Space::xl, 0);
    inside->addStretch();
    auto* suffix = new QLabel(QStringLiteral("pts"), m_points);
    // Clicks on the unit fall through to the field beneath, so tapping there still places the
    // cursor.
    suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    Look::text(suffix, theme, T::Type::body, &AppTheme::textSecondary);
    inside->addWidget(suffix);
    // Keeps typed digits from running under the unit: the reserved space is the label's width plus
    // the same gap the inner layout leaves at the right.
    m_points->setTextMargins(0, 0, suffix->sizeHint().width() + T::Space::xl, 0);
    entry->addWidget(m_points, 1);
    QPushButton* useMax = footButton(QStringLiteral("USE MAX"), QStringLiteral("redeemUseMax"), this);
    Look::toolButton(useMax, theme, &AppTheme::brandSoft, &AppTheme::accent, &AppTheme::accent, T::Radius::control,
                     inputHeight, T::Type::label);
    // Only fills the field; the order stays as it is until Apply Points is pressed.
    connect(useMax, &QPushButton::clicked, this, [this] { m_points->setText(QString::number(m_maximum)); });
    entry->addWidget(useMax);
    layout->addLayout(entry);
}

// Clear Redemption while points are on the order, Cancel and Apply Points.
void RedeemPointsModal::buildFoot(const AppTheme& theme)
{
    QHBoxLayout* foot = footRow();
    if (m_state.order().loyaltyPointsRedeemed() > 0) {
        QPushButton* clear = footButton(QStringLiteral("Clear Redemption"), QStringLiteral("redeemClear"), this);
        Look::textButton(clear, theme, &AppTheme::dangerInk, T::Size::touch, T::Type::body);
        connect(clear, &QPushButton::clicked, this, [this] { apply(0); });
        foot->addWidget(clear);
        // Kept for showEvent, which may have to move this button. It stays null when no points are
        // on the order.
        m_clear = clear;
    }
    QPushButton* cancel = footButton(::tr(QStringLiteral("cancel")), QStringLiteral("redeemCancel"), this);
    Look::textButton(cancel, theme, &AppTheme::textSecondary, T::Size::touch, T::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    foot->addWidget(cancel);
    QPushButton* applyButton = footButton(QStringLiteral("Apply Points"), QStringLiteral("redeemApply"), this);
    Look::button(applyButton, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    // The text is read and cut at the click, not while typing. An empty field counts as 0, which
    // makes the same call as Clear Redemption.
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(pointsOf(m_points->text(), m_maximum)); });
    foot->addWidget(applyButton);
    static_cast<QVBoxLayout*>(layout())->addLayout(foot);
    m_foot = foot;
}

// The fit is tested here because it needs the host's size, and `open` builds the dialog before
// handing it to the layer stack.
void RedeemPointsModal::showEvent(QShowEvent* event)
{
    // On a narrow window the three buttons do not fit one row: Clear Redemption goes above them.
    if (m_clear && m_foot && m_foot->indexOf(m_clear) >= 0) {
        const QMargins margins = layout()->contentsMargins();
        // The width left for the buttons: the dialog's 440, or the host's width less 32 if that is
        // smaller, minus the side margins. A host 400 wide gives 368 before margins.
        const int room = std::min(dialogWidth, hostSize().width() - 32) - margins.left() - margins.right();
        if (m_foot->sizeHint().width() > room) {
            // Takes the button out of the row only; it stays a child of the dialog with its click
            // handler. Its index in the foot is -1 from then on, so a later show does not move it
            // twice.
            m_foot->removeWidget(m_clear);
            auto* row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(m_clear);
            auto* column = static_cast<QVBoxLayout*>(layout());
            // Inserting at the foot's own index pushes the foot down one place, so the new row
            // lands directly above it.
            column->insertLayout(column->indexOf(m_foot), row);
        }
    }
    ModalDialog::showEvent(event);
}

int RedeemPointsModal::pointsOf(const QString& entry, int maximum)
{
    bool whole = false;
    // Parsed as 64 bits so that a long entry such as 99999999999 still counts as a number and is
    // cut to the maximum; as an int it would fail to parse and become 0.
    const qlonglong points = entry.trimmed().toLongLong(&whole);
    if (!whole)
        return 0;
    // std::clamp needs its lower bound not to exceed the upper, hence a negative maximum is raised
    // to 0 first. With a maximum of 180, "250" gives 180, "120" stays 120 and "-5" gives 0. The
    // result is bounded by an int, so the cast loses nothing.
    return int(std::clamp<qlonglong>(points, 0, std::max(0, maximum)));
}

// The one place where the dialog changes the order. The number replaces the redemption through the
// order's own method, with 0 for clearing it, and the dialog closes right after.
void RedeemPointsModal::apply(int points)
{
    m_state.order().applyRedeemedLoyaltyPoints(points);
    done();
}

QCoro::Task<void> RedeemPointsModal::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    // Without a layer stack around the anchor there is nowhere to show the dialog, so none is
    // created and the order is left alone.
    if (!stack)
        co_return;
    co_await stack->openModal(new RedeemPointsModal(state), true);
}
