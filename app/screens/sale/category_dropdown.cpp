/*
 * Fills a drop-down list from the catalogue's categories and passes the user's choice back to the
 * catalogue. Each Catalogue::changed runs rebuild, which ends in showSelection, so the catalogue's
 * selectedCategoryId decides which entry is shown. Settings changes go through applySettings,
 * which restyles and retranslates without remaking the entries.
 */
#include "screens/sale/category_dropdown.h"

#include "l10n/app_localizations.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"

#include <QComboBox>
#include <QPainter>
#include <QVBoxLayout>

CategoryDropdown::CategoryDropdown(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("categoryDropdown"));
    m_combo = new ChoiceBox(this);
    m_combo->setObjectName(QStringLiteral("categoryCombo"));
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppTheme::Space::section, AppTheme::Space::xs, AppTheme::Space::section,
                               AppTheme::Space::xs);
    layout->addWidget(m_combo);

    // activated is emitted for a choice by the user, not for setCurrentIndex, so showSelection
    // cannot set off another selectCategory.
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { m_state.catalogue().selectCategory(m_combo->itemData(index).toInt()); });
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
    // The count test matters on the first run: with no categories, wanted and m_shown are both
    // empty and therefore equal, yet the leading entry with id 0 must still be added.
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
    // m_themeShown starts at -1, which matches neither 0 nor 1, so the first call applies the
    // style whatever the mode.
    if (m_themeShown != int(dark)) {
        m_themeShown = int(dark);
        const AppTheme& theme = AppTheme::forMode(dark);
        Look::dropDown(m_combo, theme, AppTheme::Type::body);
        static_cast<ChoiceBox*>(m_combo)->setArrowColor(theme.textSecondary);
        update();
    }
    // When the constructor calls this the list is still empty; rebuild adds the entry right
    // afterwards.
    if (m_combo->count() > 0)
        m_combo->setItemText(0, ::tr(QStringLiteral("categories")).toUpper());
}

void CategoryDropdown::showSelection()
{
    const QSignalBlocker quiet(m_combo);
    const int index = m_combo->findData(m_state.catalogue().selectedCategoryId);
    // findData gives -1 for an id that is not listed, and qMax turns that into entry 0.
    m_combo->setCurrentIndex(qMax(0, index));
}
