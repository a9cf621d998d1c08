// The cards of the item screen's two lists: an item with its badges and prices, a shared
// modifier group with its options.
#include "screens/admin/manage_item_screen.h"

#include "l10n/app_localizations.h"
#include "models/modifier_group_words.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/word_wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
constexpr int thumbSide = 40;

// Two decimals with a point whatever the system locale, so 3.5 gives "$3.50". A negative amount
// keeps its sign after the dollar: "$-2.00".
QString dollars(double amount) { return QLatin1Char('$') + QString::number(amount, 'f', 2); }

// An item's picture, 40 by 40 with rounded corners; a shopping bag on a grey plate while there
// is none or it cannot be loaded.
class ItemThumb : public QWidget {
public:
    // Without an address there is no picture to wait for, so the constructor returns before
    // connecting and the plate is all that gets drawn. The checks use m_address because the
    // parameter has been moved from by then.
    ItemThumb(QString address, const AppTheme& theme, QWidget* parent)
        : QWidget(parent), m_address(std::move(address)), m_theme(theme)
    {
        setFixedSize(thumbSide, thumbSide);
        if (m_address.isEmpty())
            return;
        PictureLoader& loader = PictureLoader::instance();
        // The loader is shared and announces the pictures of all rows, so each thumb reacts to its
        // own address only. Passing `this` as context ends the connection when the thumb is
        // destroyed, while the loader lives on.
        connect(&loader, &PictureLoader::pictureReady, this, [this](const QString& address) {
            if (address == m_address)
                update();
        });
        // A failure repaints as well; paintEvent then asks the loader again and falls back to the
        // plate if the picture is still null.
        connect(&loader, &PictureLoader::pictureFailed, this, [this](const QString& address) {
            if (address == m_address)
                update();
        });
    }

protected:
    // Asks the loader at each paint and keeps no copy of the picture. While the result is null the
    // plate is drawn; once the loader reports the picture, update() leads back here and the image
    // takes its place.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), T::Radius::small, T::Radius::small);
        // Set before either branch draws, so the picture and the plate get the same rounded
        // corners.
        p.setClipPath(clip);
        const QImage picture = m_address.isEmpty() ? QImage() : PictureLoader::instance().picture(m_address);
        if (!picture.isNull()) {
            // Scaled in device pixels to stay sharp on dense screens, and expanded to cover the
            // square. At a ratio of 2 the target is 80 by 80, so a 400 by 200 picture becomes 160
            // by 80. The centred source then runs from x = 40 to 120, which cuts 40 off each side
            // instead of squeezing the image.
            const QImage scaled =
                picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QRectF source(QPointF(), QSizeF(size() * devicePixelRatioF()));
            source.moveCenter(QRectF(scaled.rect()).center());
            p.drawImage(QRectF(rect()), scaled, source);
            return;
        }
        p.fillRect(rect(), m_theme.tilePlate);
        const int icon = T::Size::icon;
        // Half of the space left over goes before the icon, so a 20 px icon would start at (40 -
        // 20) / 2 = 10 both ways.
        p.drawPixmap(QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                     AppIcons::pixmap(AppIcons::Kind::basket, icon, m_theme.textMuted));
    }

private:
    QString m_address;
    // Held by reference and read at paint time, so the theme must outlive the widget.
    const AppTheme& m_theme;
};

// One ink colours both the text and, tinted, the plate behind it. The fixed size policy keeps the
// badge whole, so in a narrow row the name beside it gives way.
QLabel* badge(const QString& text, const QColor& ink, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    Look::chipLabel(label, ink, T::tinted(ink, T::Tint::mark), T::Type::caption, T::Weight::bold, T::Radius::small / 2,
                    1, T::Space::sm);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The glyph and its pale face both derive from `ink`, so a caller picks one colour for each
// action.
QPushButton* rowButton(const QString& name, AppIcons::Kind icon, const QColor& ink, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::pixmap(icon, T::Size::icon, ink));
    button->setIconSize(QSize(T::Size::icon, T::Size::icon));
    Look::glyphButton(button, ink, T::tinted(ink, T::Tint::wash), T::Size::touch, T::Type::body);
    return button;
}

QFrame* card(const QString& name, QWidget* parent, const AppTheme& theme)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    Look::box(frame, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::control);
    return frame;
}
} // namespace

// Builds one card from a snapshot of the product; nothing here updates it later, so a changed
// product needs a new row. Object names end in the product's id, for example "itemRow7" and
// "itemEdit7" for id 7, which keeps them distinct as long as the ids are.
QWidget* ManageItemScreen::buildItemRow(const Product& product, QWidget* parent, const AppTheme& theme)
{
    const QString id = QString::number(product.id);
    QFrame* row = card(QStringLiteral("itemRow") + id, parent, theme);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(T::Space::xl, T::Space::md, T::Space::md, T::Space::md);
    layout->setSpacing(T::Space::xl);
    layout->addWidget(new ItemThumb(m_state.api().resolveImageUrl(product.imageUrl), theme, row), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xs);
    auto* first = new QHBoxLayout;
    first->setSpacing(T::Space::sm);
    auto* name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("itemName") + id);
    name->setText(product.name);
    Look::text(name, theme, T::Type::bodyStrong, product.isActive ? &AppTheme::title : &AppTheme::textMuted,
               T::Weight::bold);
    if (!product.isActive) {
        // Taken from the label after Look::text, so the line through the name is added to the
        // styled font and keeps its size and weight.
        QFont struck = name->font();
        struck.setStrikeOut(true);
        name->setFont(struck);
    }
    // As wide as its text while there is room, then cut; the badges follow it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    first->addWidget(name);
    if (product.madeFromRecipe())
        first->addWidget(badge(QStringLiteral("BOM"), theme.badgePurple, QStringLiteral("itemBom") + id, row));
    // Either sign is enough: the product's own flag, or its id among those known to have sizes.
    if (product.isMultiSize || m_productIdsWithSizes.contains(product.id))
        first->addWidget(badge(QStringLiteral("SIZES"), theme.statusInfo, QStringLiteral("itemSizes") + id, row));
    if (!product.isActive)
        first->addWidget(
            badge(::tr(QStringLiteral("inactive")), theme.danger, QStringLiteral("itemInactive") + id, row));
    // Takes up the spare width, so the badges stay next to the name instead of spreading over the
    // row.
    first->addStretch(1);
    texts->addLayout(first);

    auto* second = new QHBoxLayout;
    // No gap, because the printer label continues the sentence that ends in "Printer: ".
    second->setSpacing(0);
    QString facts = QStringLiteral("SKU: ") + product.sku;
    // An active product reads like "SKU: A1 • Price: $3.50 (WS: $3.00, Cost: $1.20)". An inactive
    // one reads "SKU: A1 • Price: N/A (Cost: $1.20)": its selling prices are left out, but the
    // cost stays.
    if (product.isActive)
        facts += QStringLiteral(" • Price: ") + dollars(product.price) + QStringLiteral(" (WS: ")
            + dollars(product.wholesalePrice) + QStringLiteral(", Cost: ") + dollars(product.costPrice)
            + QLatin1Char(')');
    else
        facts += QStringLiteral(" • Price: N/A (Cost: ") + dollars(product.costPrice) + QLatin1Char(')');
    facts += QStringLiteral(" • Cat: ") + categoryName(product.categoryId) + QStringLiteral(" • Printer: ");
    // The facts and the printer are separate labels, so that the printer can have its own colour
    // and weight, and a narrow row cuts the facts first.
    auto* details = new ElidedLabel(row);
    details->setObjectName(QStringLiteral("itemDetails") + id);
    details->setText(facts);
    Look::text(details, theme, T::Type::small, &AppTheme::textSecondary);
    details->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    second->addWidget(details);
    const std::optional<QString> printer = product.printerStation();
    const bool hasPrinter = printer.has_value();
    // A product without a printer shows "None" in bold and in the requiredInk colour, so that it
    // stands out from the grey facts.
    QLabel* printerLabel =
        textLabel(printer.value_or(QStringLiteral("None")), T::Type::small, theme,
                  hasPrinter ? &AppTheme::textSecondary : &AppTheme::requiredInk,
                  hasPrinter ? T::Weight::semiBold : T::Weight::bold, row, QStringLiteral("itemPrinter") + id);
    // Fixed width, so the printer's name is not squeezed when the facts beside it are cut.
    printerLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    second->addWidget(printerLabel);
    second->addStretch(1);
    texts->addLayout(second);
    layout->addLayout(texts, 1);

    QPushButton* edit = rowButton(QStringLiteral("itemEdit") + id, AppIcons::Kind::edit, theme.statusInfo, row);
    // Captures a copy of the product, since the reference may be gone by the time of the click.
    // The editor therefore opens with the values the row was built from; the delete button below
    // does the same.
    connect(edit, &QPushButton::clicked, this, [this, product] { openItemEditor(this, product); });
    layout->addWidget(edit);
    QPushButton* remove = rowButton(QStringLiteral("itemDelete") + id, AppIcons::Kind::trash, theme.danger, row);
    connect(remove, &QPushButton::clicked, this, [this, product] { confirmDeleteItem(this, product); });
    layout->addWidget(remove);
    return row;
}

// Object names end in the row's index and not in an id as for items, for example "groupRow2" and
// "groupEdit2". The caller must give each row its own index, and a group's names change when its
// place in the list does.
QWidget* ManageItemScreen::buildGroupRow(int index, const ProductModifierGroup& group, QWidget* parent,
                                         const AppTheme& theme)
{
    const QString n = QString::number(index);
    QFrame* row = card(QStringLiteral("groupRow") + n, parent, theme);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(T::Space::section, T::Space::md, T::Space::md, T::Space::md);
    layout->setSpacing(T::Space::xxs);

    auto* first = new QHBoxLayout;
    first->setSpacing(T::Space::md);
    auto* name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("groupName") + n);
    name->setText(group.name);
    Look::text(name, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    first->addWidget(name);
    // Two types are tested by name and whatever remains gets requiredInk, so a new type would take
    // that colour unless it is added here.
    const QColor typeInk = group.type == ModifierGroupType::instructional ? theme.statusInfo
        : group.type == ModifierGroupType::required                       ? theme.danger
                                                                          : theme.requiredInk;
    first->addWidget(badge(group.type.text(), typeInk, QStringLiteral("groupType") + n, row));
    // Works the same way: product and category have their own colours, and any other scope falls
    // to badgePurple.
    const QColor scopeInk = group.scope == ModifierGroupScope::product ? theme.statusFree
        : group.scope == ModifierGroupScope::category                  ? theme.badgeTeal
                                                                       : theme.badgePurple;
    first->addWidget(badge(group.scope.text(), scopeInk, QStringLiteral("groupScope") + n, row));
    first->addStretch(1);
    QPushButton* edit = rowButton(QStringLiteral("groupEdit") + n, AppIcons::Kind::edit, theme.statusInfo, row);
    // Both buttons hold their own copy of the group, including its options, so they do not depend
    // on the list this row was built from.
    connect(edit, &QPushButton::clicked, this, [this, group] { showGroupDialog(this, group); });
    first->addWidget(edit);
    QPushButton* remove = rowButton(QStringLiteral("groupDelete") + n, AppIcons::Kind::trash, theme.danger, row);
    connect(remove, &QPushButton::clicked, this, [this, group] { confirmDeleteGroup(this, group); });
    first->addWidget(remove);
    layout->addLayout(first);

    QStringList options;
    // Each option is written with its price, even a price of zero: "Oat ($0.50), Soy ($0.00)".
    for (const ProductModifierOption& option : group.options)
        options << option.name + QStringLiteral(" (") + dollars(option.price) + QLatin1Char(')');
    // A group without options shows "None", so the line does not end after its caption.
    const QString listed = options.isEmpty() ? QStringLiteral("None") : options.join(QStringLiteral(", "));
    // This label wraps, so a long list of options makes the card taller, whereas the group's name
    // above is cut to one line.
    auto* line = new WordWrapLabel(ShownText::withDetail(::tr(QStringLiteral("options_choices")), listed), row);
    line->setObjectName(QStringLiteral("groupOptions") + n);
    Look::text(line, theme, T::Type::small, &AppTheme::textSecondary, T::Weight::regular);
    layout->addWidget(line);
    return row;
}
