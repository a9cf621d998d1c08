/*
 * Keeps one chosen size and a flat list of chosen options, and turns them into a price and the
 * cart's modifiers. A choice begins with its defaults filled in, is changed by taps given as row
 * indexes, and is read back from the same two fields. The option list does not record which group
 * an option came from, so membership is worked out by comparing ids. An index out of range changes
 * nothing on a tap and reads as not chosen.
 */
#include "state/active_order/customization_choice.h"

#include "models/modifier_group_words.h"

#include <algorithm>

CustomizationChoice CustomizationChoice::start(const QList<ProductSize>& sizes,
                                               const QList<ProductModifierGroup>& groups)
{
    CustomizationChoice choice;
    choice.sizes = sizes;
    choice.groups = groups;
    // Without sizes the choice stays empty, which makes price() fall back to the product's own
    // price.
    if (!sizes.isEmpty())
        choice.size = sizes.first();
    for (const ProductModifierGroup& group : groups) {
        if (isRequired(group) && !group.options.isEmpty())
            choice.options.append(group.options.first());
    }
    return choice;
}

bool CustomizationChoice::isRequired(const ProductModifierGroup& group)
{
    return group.type == ModifierGroupType::required;
}

void CustomizationChoice::chooseSize(int sizeIndex)
{
    if (sizeIndex >= 0 && sizeIndex < sizes.size())
        size = sizes[sizeIndex];
}

bool CustomizationChoice::isChosen(const QString& optionId) const
{
    return std::any_of(options.begin(), options.end(),
                       [&](const ProductModifierOption& o) { return o.id == optionId; });
}

void CustomizationChoice::tapOption(int groupIndex, int optionIndex)
{
    if (groupIndex < 0 || groupIndex >= groups.size())
        return;
    const ProductModifierGroup& group = groups[groupIndex];
    if (optionIndex < 0 || optionIndex >= group.options.size())
        return;
    const ProductModifierOption& option = group.options[optionIndex];
    if (isRequired(group)) {
        // Clears whatever the group held before adding the tapped option, so tapping the chosen
        // radio again leaves it chosen. The reference to the tapped option points into groups, so
        // it survives this removal.
        options.removeIf([&](const ProductModifierOption& chosen) {
            return std::any_of(group.options.begin(), group.options.end(),
                               [&](const ProductModifierOption& o) { return o.id == chosen.id; });
        });
        options.append(option);
    } else if (isChosen(option.id)) {
        options.removeIf([&](const ProductModifierOption& chosen) { return chosen.id == option.id; });
    } else {
        options.append(option);
    }
}

bool CustomizationChoice::isSizeChosen(int sizeIndex) const
{
    return size && sizeIndex >= 0 && sizeIndex < sizes.size() && sizes[sizeIndex].id == size->id;
}

bool CustomizationChoice::isOptionOn(int groupIndex, int optionIndex) const
{
    if (groupIndex < 0 || groupIndex >= groups.size())
        return false;
    const ProductModifierGroup& group = groups[groupIndex];
    if (optionIndex < 0 || optionIndex >= group.options.size())
        return false;
    const QString& id = group.options[optionIndex].id;
    if (!isRequired(group))
        return isChosen(id);
    // The first chosen option that belongs to the group decides, so a later one from the same
    // group shows as off.
    for (const ProductModifierOption& chosen : options) {
        const bool inGroup = std::any_of(group.options.begin(), group.options.end(),
                                         [&](const ProductModifierOption& o) { return o.id == chosen.id; });
        if (inGroup)
            return chosen.id == id;
    }
    return false;
}

double CustomizationChoice::price(double productPrice) const
{
    // A size price replaces the product price and is not added to it: product 10, size 12 and
    // options 1.5 and 0.5 give 14, or 12 without a size.
    double total = size ? size->price : productPrice;
    for (const ProductModifierOption& option : options)
        total += option.price;
    return total;
}

QList<CartItemModifier> CustomizationChoice::modifiers() const
{
    struct Placed {
        int group;
        int option;
        const ProductModifierOption* chosen;
    };
    QList<Placed> placed;
    for (const ProductModifierOption& chosen : options) {
        // An option is listed where it first stands among the groups.
        Placed place{int(groups.size()), 0, &chosen};
        // A group index equal to groups.size() means "not found yet"; the loop ends as soon as a
        // place is set. An option found in no group keeps that index, sorts last and gets an empty
        // group name.
        for (int g = 0; g < groups.size() && place.group == groups.size(); ++g) {
            const QList<ProductModifierOption>& list = groups[g].options;
            for (int o = 0; o < list.size(); ++o) {
                if (list[o].id == chosen.id) {
                    place.group = g;
                    place.option = o;
                    break;
                }
            }
        }
        placed.append(place);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.group != b.group ? a.group < b.group : a.option < b.option;
    });
    QList<CartItemModifier> result;
    for (const Placed& p : placed) {
        const QString groupName = p.group < groups.size() ? groups[p.group].name : QString();
        result.append(CartItemModifier{p.chosen->modifierProductId.value_or(0),
                                       groupName + QStringLiteral(" - ") + p.chosen->name, p.chosen->price});
    }
    return result;
}
