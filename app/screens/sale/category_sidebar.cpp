/*
 * Keeps a scrolling column of CategoryEntry buttons in step with the catalogue, the settings and
 * the picture loader. A click only calls selectCategory; when the catalogue reports a change,
 * rebuild remakes the buttons if an id, name or picture differs, and then showSelection marks the
 * chosen one. Settings changes reach the existing buttons through applySettings, and picture
 * results through onPicture.
 */
#include "screens/sale/category_sidebar.h"

#include "l10n/app_localizations.h"
#include "screens/sale/category_entry.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

CategorySidebar::CategorySidebar(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("categorySidebar"));
    setFixedWidth(CategoryEntry::sidebarWidth);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("categoryScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::clearScrollArea(m_scroll);
    KineticScroll::enable(m_scroll);
    m_column = new QWidget;
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // This stretch stays the last item and pushes the entries to the top when they do not fill the
    // height.
    m_layout->addStretch(1);
    m_scroll->setWidget(m_column);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    connect(&state.catalogue(), &Catalogue::changed, this, &CategorySidebar::rebuild);
    connect(&state.settings(), &TerminalSettings::changed, this, &CategorySidebar::applySettings);
    // Both outcomes share one slot: a loaded picture needs a repaint, and a failed one also lowers
    // the entry's visual from 100 to 80.
    connect(&PictureLoader::instance(), &PictureLoader::pictureReady, this, &CategorySidebar::onPicture);
    connect(&PictureLoader::instance(), &PictureLoader::pictureFailed, this, &CategorySidebar::onPicture);
    rebuild();
}

void CategorySidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::forMode(m_state.settings().isDarkMode).card);
}

void CategorySidebar::rebuild()
{
    QList<QStringList> wanted;
    for (const Category& category : m_state.catalogue().categories)
        wanted.append({QString::number(category.id), category.name, category.imageUrl});
    // An empty catalogue equals the initial m_shown, so the second test is what creates the entry
    // with id 0 on the first run.
    if (wanted != m_shown || m_entries.isEmpty()) {
        m_shown = wanted;
        // Deleting a widget also takes it out of its layout, so only the stretch is left in
        // m_layout.
        qDeleteAll(m_entries);
        m_entries.clear();
        const auto add = [this](int id, const QString& address) {
            auto* entry = new CategoryEntry(id, address, m_column);
            connect(entry, &QAbstractButton::clicked, this, [this, id] { m_state.catalogue().selectCategory(id); });
            // count() - 1 is the place just before the stretch: the first entry goes in at 0, the
            // next at 1, which keeps the catalogue's order.
            m_layout->insertWidget(m_layout->count() - 1, entry);
            m_entries.append(entry);
            return entry;
        };
        // Must be added first: applySettings gives m_entries.first() its translated name.
        add(0, {});
        for (const Category& category : m_state.catalogue().categories)
            add(category.id, m_state.api().resolveImageUrl(category.imageUrl))->setName(category.name);
        // New entries start with the light theme and the first one has no name yet, so this has to
        // follow every remake.
        applySettings();
    }
    showSelection();
}

void CategorySidebar::applySettings()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    if (!m_entries.isEmpty())
        m_entries.first()->setName(::tr(QStringLiteral("all")));
    for (CategoryEntry* entry : m_entries)
        entry->setTheme(theme);
    update();
}

void CategorySidebar::showSelection()
{
    for (CategoryEntry* entry : m_entries)
        entry->setSelected(entry->categoryId() == m_state.catalogue().selectedCategoryId);
}

void CategorySidebar::onPicture(const QString& address)
{
    // Several entries may share one address, so the loop goes on after a match.
    for (CategoryEntry* entry : m_entries) {
        if (entry->address() == address) {
            entry->updateGeometry(); // a failed picture gives way to the smaller icon
            entry->update();
        }
    }
}
