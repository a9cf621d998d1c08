#include "screens/sale/category_dropdown.h"

#include "l10n/app_localizations.h"
#include "state/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"

#include <QComboBox>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
constexpr int kArrow = 20;

// The drop-down with its arrow drawn in the sale screen's secondary text colour.
class ArrowComboBox : public QComboBox {
public:
    QColor arrowColor;
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        const int right = AppTheme::Space::xl;
        p.drawPixmap(width() - right - kArrow, (height() - kArrow) / 2,
                     AppIcons::pixmap(AppIcons::Kind::chevronDown, kArrow, arrowColor));
    }
};

// Rows of the open list at least a finger high.
class TallRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), AppTheme::Size::touch));
        return size;
    }
};
} // namespace

CategoryDropdown::CategoryDropdown(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("categoryDropdown"));
    auto* combo = new ArrowComboBox(this);
    m_combo = combo;
    m_combo->setObjectName(QStringLiteral("categoryCombo"));
    m_combo->setView(new QListView(m_combo));
    m_combo->setItemDelegate(new TallRows(m_combo));
    m_combo->setMaxVisibleItems(8);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setMinimumHeight(AppTheme::Size::touch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::Space::section, AppTheme::Space::xs, AppTheme::Space::section,
                               AppTheme::Space::xs);
    layout->addWidget(m_combo);

    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_state.catalogue().selectCategory(m_combo->itemData(index).toInt());
    });
    connect(&state.catalogue(), &Catalogue::changed, this, &CategoryDropdown::rebuild);
    connect(&state.settings(), &TerminalSettings::changed, this, &CategoryDropdown::applySettings);
    applySettings();
    rebuild();
}

void CategoryDropdown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::forMode(m_state.settings().isDarkMode).pageBackground);
}

void CategoryDropdown::rebuild()
{
    QList<QStringList> wanted;
    for (const Category& category : m_state.catalogue().categories)
        wanted.append({QString::number(category.id), category.name});
    if (wanted != m_shown || m_combo->count() == 0) {
        m_shown = wanted;
        const QSignalBlocker quiet(m_combo);
        m_combo->clear();
        m_combo->addItem(::tr(QStringLiteral("categories")).toUpper(), 0);
        for (const Category& category : m_state.catalogue().categories)
            m_combo->addItem(category.name.toUpper(), category.id);
    }
    showSelection();
}

void CategoryDropdown::applySettings()
{
    const bool dark = m_state.settings().isDarkMode;
    if (m_themeShown != int(dark)) {
        m_themeShown = int(dark);
        const AppTheme& theme = AppTheme::forMode(dark);
        m_combo->setStyleSheet(AppStyle::dropDown(theme, AppTheme::Type::body));
        static_cast<ArrowComboBox*>(m_combo)->arrowColor = theme.textSecondary;
        update();
    }
    if (m_combo->count() > 0)
        m_combo->setItemText(0, ::tr(QStringLiteral("categories")).toUpper());
}

void CategoryDropdown::showSelection()
{
    const QSignalBlocker quiet(m_combo);
    const int index = m_combo->findData(m_state.catalogue().selectedCategoryId);
    m_combo->setCurrentIndex(qMax(0, index));
}
