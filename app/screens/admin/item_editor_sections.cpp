// The item editor's main and inventory sections.
#include "screens/admin/image_choice.h"
#include "screens/admin/item_editor_dialog.h"
#include "screens/admin/item_editor_form.h"
#include "screens/admin/recipe_editor.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using T = AppTheme;
namespace F = ItemEditorForm;

namespace {
// Appends the mark to the translated text, so a caption "Price" becomes "Price *". It is display
// only and checks nothing.
QString required(const QString& key) { return ::tr(key) + QStringLiteral(" *"); }

// Each row holds the unit both as its text and as its data, so a choice can be read back with
// itemData. findData gives -1 for a unit that is not listed, which max turns into row 0. With rows
// "g" and "kg", a current "kg" selects row 1.
void fillUnits(ChoiceBox* box, const QString& current)
{
    for (const QString& unit : ItemEditorState::unitChoices(current))
        box->addItem(unit, unit);
    box->setCurrentIndex(std::max(0, box->findData(current)));
}
} // namespace

// Each step appends to the same column, so the order of the calls is the order on screen. Together
// they set m_priceRow, m_variantsNotice and m_cost, which refreshMain uses without a check, so
// this must run before the first refresh.
void ItemEditorDialog::buildMainSection(QVBoxLayout* into)
{
    const AppTheme& t = theme();
    QVBoxLayout* main = F::section(m_content, into, QStringLiteral("itemMainSection"),
                                   ::tr(QStringLiteral("item_name")), AppIcons::Kind::info, t);
    buildIdentityFields(main, t);
    buildPlacementFields(main, t);
    buildPriceFields(main, t);
    buildVariantsNotice(main, t);
    buildCostAndActive(main, t);
    buildImageAndDescription(main, t);
}

void ItemEditorDialog::buildIdentityFields(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    // `w` only shortens the reads made while building. The callbacks outlive this call, so they
    // capture `this` and write to m_work.
    ItemEditorState& w = m_work;
    // Typing is stored in m_work at once but asks for no re-render, unlike the drop-downs and
    // switches, whose new values change what other parts show.
    QLineEdit* name = F::entry(w.name, ::tr(QStringLiteral("eg_cappuccino")), QStringLiteral("itemName"), t, parent,
                               [this](const QString& v) { m_work.name = v; });
    main->addWidget(F::labelled(required(QStringLiteral("item_name")), name, t, parent));

    // The SKU becomes required while stock is tracked; its caption follows on each re-render.
    QLineEdit* sku = F::entry(w.sku, ::tr(QStringLiteral("eg_item_code")), QStringLiteral("itemSku"), t, parent,
                              [this](const QString& v) { m_work.sku = v; });
    QWidget* skuColumn = F::labelled(::tr(QStringLiteral("sku_label")), sku, t, parent);
    // refreshMain looks the column up by this name to change its caption, so the two strings have
    // to stay the same.
    skuColumn->setObjectName(QStringLiteral("itemSkuColumn"));
    QLineEdit* barcode = F::entry(w.barcode, ::tr(QStringLiteral("eg_barcode")), QStringLiteral("itemBarcode"), t,
                                  parent, [this](const QString& v) { m_work.barcode = v; });
    main->addWidget(F::pair(skuColumn, F::labelled(::tr(QStringLiteral("barcode")), barcode, t, parent), parent));
}

// The category and the kitchen printer the item's lines go to.
void ItemEditorDialog::buildPlacementFields(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    ItemEditorState& w = m_work;
    ChoiceBox* category = F::choice(QStringLiteral("itemCategory"), t, parent);
    for (const Category& c : w.lists().categories)
        category->addItem(c.name, c.id);
    // The result is used as a row number, so the categories must be added in the list's own order.
    // Sorting or skipping rows in the loop above would select the wrong one.
    category->setCurrentIndex(w.shownCategoryIndex());
    connect(category, &ChoiceBox::activated, this, [this, category](int index) {
        // The category's id is read from the row's data; the index is only its position in the
        // list.
        m_work.categoryId = category->itemData(index).toInt();
        rerender();
    });
    ChoiceBox* printer = F::choice(QStringLiteral("itemPrinterLocation"), t, parent);
    printer->setPlaceholderText(::tr(QStringLiteral("select_printer_location_optional")));
    // The first row carries an invalid QVariant, which stands for "no printer". The callback below
    // tells it from the real locations by isValid.
    printer->addItem(::tr(QStringLiteral("none_default")), QVariant());
    for (const QString& location : w.printerLocationChoices(m_state.settings().printerLocations))
        printer->addItem(location, location);
    // No stored printer selects row 0. With the rows none, "Bar" and "Kitchen", a stored "Kitchen"
    // selects row 2, and a name that is not found falls back to row 0 instead of -1.
    printer->setCurrentIndex(w.printerLocation ? std::max(0, printer->findData(*w.printerLocation)) : 0);
    connect(printer, &ChoiceBox::activated, this, [this, printer](int index) {
        const QVariant value = printer->itemData(index);
        // The "none" row clears the optional, so an item without a printer is stored as nullopt
        // and not as an empty string.
        m_work.printerLocation = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        rerender();
    });
    main->addWidget(F::pair(F::labelled(required(QStringLiteral("category_name")), category, t, parent),
                            F::labelled(::tr(QStringLiteral("printer_location")), printer, t, parent), parent));
}

void ItemEditorDialog::buildPriceFields(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    ItemEditorState& w = m_work;
    QLineEdit* price = F::entry(
        w.priceText, ::tr(QStringLiteral("eg_price")), QStringLiteral("itemPrice"), t, parent,
        [this](const QString& v) { m_work.priceText = v; }, true);
    QLineEdit* wholesale = F::entry(
        w.wholesalePriceText, ::tr(QStringLiteral("eg_price")), QStringLiteral("itemWholesalePrice"), t, parent,
        [this](const QString& v) { m_work.wholesalePriceText = v; }, true);
    // Both prices share one row kept in a member, so refreshMain can hide them together.
    m_priceRow = F::pair(F::labelled(required(QStringLiteral("price")), price, t, parent),
                         F::labelled(::tr(QStringLiteral("wholesale_price")), wholesale, t, parent), parent);
    m_priceRow->setObjectName(QStringLiteral("itemPriceRow"));
    main->addWidget(m_priceRow);
}

void ItemEditorDialog::buildVariantsNotice(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    // The notice is always built, and refreshMain decides whether it shows. The tinted colour is
    // computed and is no member of the theme, hence the overload of F::box that takes a QColor.
    m_variantsNotice = F::box(QStringLiteral("itemVariantsNotice"), T::tinted(t.statusInfo, T::Tint::wash), t,
                              T::Radius::small, parent);
    auto* notice = new QHBoxLayout(m_variantsNotice);
    notice->setContentsMargins(T::Space::xl, T::Space::lg, T::Space::xl, T::Space::lg);
    notice->setSpacing(T::Space::md);
    auto* info = new QLabel(m_variantsNotice);
    info->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, 18, t.statusInfo));
    // Top alignment holds the icon beside the first line when the text wraps.
    notice->addWidget(info, 0, Qt::AlignTop);
    QLabel* noticeText = textLabel(::tr(QStringLiteral("variants_desc")), T::Type::label, t, &AppTheme::statusInfo,
                                   T::Weight::medium, m_variantsNotice);
    noticeText->setWordWrap(true);
    notice->addWidget(noticeText, 1);
    main->addWidget(m_variantsNotice);
}

void ItemEditorDialog::buildCostAndActive(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    ItemEditorState& w = m_work;
    // The hint is left empty here because it depends on whether the item is composite; refreshMain
    // fills it in.
    m_cost = F::entry(
        w.costPriceText, {}, QStringLiteral("itemCostPrice"), t, parent,
        [this](const QString& v) { m_work.costPriceText = v; }, true);
    // The caption is empty because F::labelled puts one above, which leaves the switch at the left
    // of its column. The re-render is needed because the price row is shown for active items only.
    QWidget* active = F::switchRow({}, QStringLiteral("itemActive"), w.active, t, parent, [this](bool on) {
        m_work.active = on;
        rerender();
    });
    QWidget* activeColumn = F::labelled(::tr(QStringLiteral("active_status")), active, t, parent);
    main->addWidget(F::pair(F::labelled(::tr(QStringLiteral("cost_price")), m_cost, t, parent), activeColumn, parent));
}

void ItemEditorDialog::buildImageAndDescription(QVBoxLayout* main, const AppTheme& t)
{
    QWidget* parent = m_content;
    ItemEditorState& w = m_work;
    m_image = new ImageChoice(m_state, parent);
    m_image->setFixedHeight(90);
    // The start picture is set before the signals are connected, so showing it cannot be written
    // back to m_work as a change.
    m_image->setImageUrl(w.previewUrl);
    connect(m_image, &ImageChoice::imageChanged, this, [this] {
        // The state keeps two addresses: previewUrl is what the widget starts with, while imageUrl
        // is set only by a change. A new picture replaces both, so a rebuilt widget would show it
        // again.
        m_work.imageUrl = m_image->imageUrl();
        m_work.previewUrl = m_image->imageUrl();
    });
    connect(m_image, &ImageChoice::uploadingChanged, this, [this](bool on) { m_work.uploading = on; });
    main->addWidget(m_image);

    auto* description = new QPlainTextEdit(w.description, parent);
    description->setObjectName(QStringLiteral("itemDescription"));
    Look::lineEdit(description, t, T::Type::body, 0);
    // Room for two lines of text plus spacing, measured after the look has been applied. With a
    // line spacing of 20, the text takes 40 px and 2 * xl + md comes on top.
    description->setFixedHeight(2 * QFontMetrics(description->font()).lineSpacing() + 2 * T::Space::xl + T::Space::md);
    // textChanged carries no text, so the callback reads the whole description from the widget.
    // The start text went in through the constructor, before this connection, and is not reported.
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { m_work.description = description->toPlainText(); });
    main->addWidget(F::labelled(::tr(QStringLiteral("description")), description, t, parent));
}

// Brings the widgets of the main section in line with m_work without building them again, so the
// entries survive a re-render. The inventory section works the other way: inventoryBody makes new
// widgets on each call.
void ItemEditorDialog::refreshMain()
{
    const bool hasVariants = m_work.hasVariants();
    // The item's own prices show only while it is active and has no variants. An active item with
    // variants shows the notice instead, and an inactive one with variants also shows just the
    // notice.
    m_priceRow->setVisible(m_work.active && !hasVariants);
    m_variantsNotice->setVisible(hasVariants);
    // While the user types, the field and m_work already agree, and a needless setText would throw
    // the cursor to the end. They differ only when the cost was changed from elsewhere, and
    // setText does not trigger the entry's callback.
    if (m_cost->text() != m_work.costPriceText)
        m_cost->setText(m_work.costPriceText);
    // For a composite item the cost worked out from its recipe appears as the hint, so 3.5 reads
    // "3.50". It is visible only while the field is empty and is not written to costPriceText.
    m_cost->setPlaceholderText(m_work.composite ? QString::number(m_work.calculateBOMTotalCost(), 'f', 2)
                                                : ::tr(QStringLiteral("eg_price")));
    // The inner search returns the first QLabel in the column, which is the caption that
    // F::labelled puts above the entry.
    if (auto* skuCaption = m_content->findChild<QWidget*>(QStringLiteral("itemSkuColumn"))->findChild<QLabel*>()) {
        skuCaption->setText(m_work.trackStock ? required(QStringLiteral("sku_label"))
                                              : ::tr(QStringLiteral("sku_label")));
    }
}

// Makes only the frame and its title row and keeps the layout in m_inventoryLayout. The fields
// come from inventoryBody as a separate widget.
void ItemEditorDialog::buildInventorySection(QVBoxLayout* into)
{
    m_inventoryLayout = F::section(m_content, into, QStringLiteral("itemInventorySection"),
                                   ::tr(QStringLiteral("inventory")), AppIcons::Kind::inventory, theme());
}

// Builds a new body from the current m_work in one of three shapes. A composite item gets its
// switch and the recipe editor; an item without stock tracking gets the two switches; a tracked
// item also gets the quantities and units. The switches re-render because they change the shape.
// The result is not yet in any layout, so the caller has to place it.
QWidget* ItemEditorDialog::inventoryBody()
{
    const AppTheme& t = theme();
    ItemEditorState& w = m_work;
    auto* body = new QWidget(m_content);
    body->setObjectName(QStringLiteral("itemInventoryBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xl);

    // Created without a parent; F::switchRow takes it over as its extra widget and puts it right
    // after the caption.
    auto* infoMark = new QLabel;
    infoMark->setPixmap(AppIcons::pixmap(AppIcons::Kind::info, 18, t.textSecondary));
    infoMark->setToolTip(::tr(QStringLiteral("composite_item_desc")));
    layout->addWidget(F::switchRow(
        ::tr(QStringLiteral("composite_item")), QStringLiteral("itemComposite"), w.composite, t, body,
        [this](bool on) {
            m_work.setComposite(on);
            rerender();
        },
        infoMark));
    // A composite item stops here, so its stock switch and fields are not built. Their values in
    // m_work are left as they are.
    if (w.composite) {
        layout->addWidget(new RecipeEditor(
            w, t, [this] { rerender(); }, body));
        return body;
    }
    layout->addWidget(F::switchRow(::tr(QStringLiteral("track_stock")), QStringLiteral("itemTrackStock"), w.trackStock,
                                   t, body, [this](bool on) {
                                       m_work.trackStock = on;
                                       rerender();
                                   }));
    // The quantity and unit fields exist only while stock is tracked. Hiding them clears nothing
    // in m_work.
    if (!w.trackStock)
        return body;
    QLineEdit* stock = F::entry(
        w.stockQuantityText, {}, QStringLiteral("itemStockQuantity"), t, body,
        [this](const QString& v) { m_work.stockQuantityText = v; }, true);
    QLineEdit* low = F::entry(
        w.lowStockThresholdText, {}, QStringLiteral("itemLowStock"), t, body,
        [this](const QString& v) { m_work.lowStockThresholdText = v; }, true);
    layout->addWidget(F::pair(F::labelled(::tr(QStringLiteral("stock_quantity")), stock, t, body),
                              F::labelled(::tr(QStringLiteral("low_stock_threshold")), low, t, body), body));
    ChoiceBox* deduction = F::choice(QStringLiteral("itemDeductionUnit"), t, body);
    // The box starts from trackingUnit, but a choice goes through setDeductionUnit: the two names
    // belong to the same field on screen.
    fillUnits(deduction, w.trackingUnit);
    connect(deduction, &ChoiceBox::activated, this, [this, deduction](int index) {
        m_work.setDeductionUnit(deduction->itemData(index).toString());
        rerender();
    });
    ChoiceBox* purchasing = F::choice(QStringLiteral("itemPurchasingUnit"), t, body);
    fillUnits(purchasing, w.purchasingUnit);
    connect(purchasing, &ChoiceBox::activated, this, [this, purchasing](int index) {
        // Units are changed through the state's setters and not by direct assignment as with the
        // text fields. The re-render then rebuilds both boxes from what the state holds.
        m_work.setPurchasingUnit(purchasing->itemData(index).toString());
        rerender();
    });
    layout->addWidget(F::pair(F::labelled(::tr(QStringLiteral("deduction_unit")), deduction, t, body),
                              F::labelled(::tr(QStringLiteral("purchasing_unit")), purchasing, t, body), body));
    return body;
}
