/*
 * Dresses widgets by writing dynamic properties that the application's one style sheet selects on.
 * A call that takes inks by name typically installs the theme through use, asks ruled whether the
 * sheet knows the values, then either marks the widget with them or gives it a sheet of its own
 * built by LookRules. A marked widget follows a later change of theme by itself, while one with
 * its own sheet keeps its colours until it is dressed again. The shared state is the installed
 * theme and, on each widget, the lookOwnSheet flag that tells mark to take such a sheet off.
 */
#include "ui/kit/look.h"

#include "shell/log_categories.h"
#include "ui/kit/look_ring.h"
#include "ui/kit/look_rules.h"
#include "ui/kit/look_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <utility>

using T = AppTheme;
using LookSheet::inkName;
using LookSheet::ruled;

namespace {
// Kept as a dynamic property so that a button of whatever class can carry the mark: enterPresses
// writes it and the event filter reads it.
constexpr char enterChoosesKey[] = "lookEnterChooses";

// Enter or Return on any push or tool button that has the keyboard presses it, as Space does, on
// every screen and dialog alike; a held key does not press it again. A checkable button is a
// choice and a control of its own kind (a picker, a row) has its own keys: Enter there goes on to
// what holds it (a dialog accepts what was chosen), unless the control asked to be pressed by
// Enter (enterPresses).
class EnterPresses : public QObject {
public:
    // The static local makes repeated calls cheap and keeps it to one filter, since a second one
    // would click a second time. The application object must exist by then, because the filter is
    // installed on it and owned by it.
    static void install()
    {
        static EnterPresses* one = [] {
            auto* filter = new EnterPresses(qApp);
            qApp->installEventFilter(filter);
            return filter;
        }();
        Q_UNUSED(one);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with KeypadModifier, so that one is masked out. With
        // Ctrl, Shift or Alt held the key is left to whoever else handles it.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // A filter on the application sees the events of every object, and an unanswered key
        // travels on to the parents, so only the button that itself has the focus may answer.
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        const auto* push = qobject_cast<QPushButton*>(button);
        // A push button with autoDefault counts as marked even when it is checkable. Qt gives
        // autoDefault to push buttons inside a QDialog unless it is switched off.
        const bool marked = button->property(enterChoosesKey).toBool() || (push && push->autoDefault());
        // A checkable button or another QAbstractButton subclass is not plain and needs the mark
        // to be pressed here.
        const bool plain = (push || qobject_cast<QToolButton*>(button)) && !button->isCheckable();
        if (!plain && !marked)
            return false;
        // The repeats of a held key are swallowed below without a click. Passed on, they could
        // reach the dialog around the button and set off its default button.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }

private:
    using QObject::QObject;
};

// A look's property value naming `inks` in order, as the sheet's selectors write them; empty
// when one of them has no name there.
QString named(std::initializer_list<Look::Ink> inks)
{
    // Order matters, because the result is matched as one string: inks named "a" and "b" give "a
    // b", which is another look than "b a". One ink without a name empties the whole result rather
    // than leaving a shorter name that could belong to a different look.
    QStringList names;
    for (Look::Ink ink : inks) {
        const char* name = inkName(ink);
        if (!name)
            return {};
        names << QLatin1String(name);
    }
    return names.join(QLatin1Char(' '));
}

// For 14 this asks for the selector *[type="14"], so the text here has to match the way the sheet
// writes it.
bool typeRuled(int pixelSize) { return ruled(QStringLiteral("*[type=\"%1\"]").arg(pixelSize)); }
bool radiusRuled(int radius) { return ruled(QStringLiteral("*[radius=\"%1\"]").arg(radius)); }

// Face "a", border "b" and width 2 give "a b 2". An empty part gives an empty name, so that a
// half-named box is not taken for a ruled one.
QString boxName(const QString& face, const QString& border, int width)
{
    if (face.isEmpty() || border.isEmpty())
        return {};
    return QStringLiteral("%1 %2 %3").arg(face, border).arg(width);
}

// Null until the first use with an application. The theme is held and compared by address, not
// copied, so it must outlive its time as the installed one, and a copy with equal colours counts
// as another theme.
const AppTheme* installed = nullptr;

// Sets a look's properties. Qt reads a dynamic property only when it polishes, and keeps the
// rules it found for each widget, so a widget or a child (some looks select children) already
// polished is polished again.
constexpr char ownSheetKey[] = "lookOwnSheet";

// A look the application's sheet has no rule for: a sheet of the widget's own, remembered, so that
// dressing the widget by name again takes it off (its own sheet would outweigh the application's).
void ownSheet(QWidget* widget, const QString& sheet)
{
    // The flag is what lets mark find and remove the sheet later, so a sheet set on a widget
    // without going through here would stay on.
    widget->setProperty(ownSheetKey, true);
    // Setting a sheet makes Qt polish the widget and its children again, so an equal one is not
    // set twice.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// Writes all the properties first and polishes once afterwards, so the style never looks for rules
// with half of a look in place. Dressing a widget again with the same values costs only the
// comparisons.
void mark(QWidget* widget, std::initializer_list<std::pair<const char*, QVariant>> properties)
{
    bool changed = false;
    // An invalid QVariant removes a dynamic property, and a property that was never set reads as
    // invalid, so clearing one that is not there does not count as a change.
    for (const auto& [name, value] : properties) {
        if (widget->property(name) != value) {
            widget->setProperty(name, value);
            changed = true;
        }
    }
    // Tested before the early return on purpose: a widget that was marked, then given its own
    // sheet, then marked with the same values has no changed property, yet the sheet still has to
    // come off.
    if (widget->property(ownSheetKey).toBool()) {
        // Taking the sheet off polishes the widget and its children again, by the properties above.
        widget->setProperty(ownSheetKey, QVariant());
        widget->setStyleSheet(QString());
        return;
    }
    if (!changed)
        return;
    // findChildren goes down through all levels, so grandchildren that a selector reaches through
    // this widget are covered as well.
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : std::as_const(widgets)) {
        // A widget not polished yet is skipped, since Qt polishes it before it is first shown and
        // reads the properties then.
        if (w->testAttribute(Qt::WA_WState_Polished)) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
}

// A look of one property, whose rules hold whatever else the widget is.
void dress(QWidget* widget, const AppTheme& theme, const char* name, const QString& value)
{
    // The sheet goes in before the properties, so that the polish in mark already finds the rules
    // of this theme.
    Look::use(theme);
    mark(widget, {{name, value}});
}

// A box the sheet has no rule for, dressed by a sheet of its own that selects it by name.
QString boxSelector(QWidget* box)
{
    // A widget's own sheet also applies to its children. Selecting by object name keeps the face
    // and border on the box itself, provided no child shares that name. A name already given is
    // kept, and a box without one becomes "#box".
    if (box->objectName().isEmpty())
        box->setObjectName(QStringLiteral("box"));
    return QLatin1Char('#') + box->objectName();
}

// A small tool button of the sheet: its inks by `name` (face, ink and border, or a tone and how it
// is framed), its height, corners and size.
bool toolRuled(const QString& name, int radius, int height, int fontPixelSize)
{
    // All four parts have to be in the sheet. If just one is missing, such as an unusual height,
    // the caller falls back to a complete sheet of the widget's own instead of a look with a gap
    // in it.
    return ruled(QStringLiteral("QPushButton[tool=\"%1\"]").arg(name))
        && ruled(QStringLiteral("QPushButton[tool][tall=\"%1\"]").arg(height)) && radiusRuled(radius)
        && typeRuled(fontPixelSize);
}
void markTool(QWidget* button, const QString& name, int radius, int height, int fontPixelSize)
{
    // These are the same four properties that toolRuled asks about, and the two have to change
    // together. Numbers are stored as text, the form in which the selectors quote them.
    mark(button,
         {{"tool", name},
          {"tall", QString::number(height)},
          {"radius", QString::number(radius)},
          {"type", QString::number(fontPixelSize)}});
}

// The result becomes the value of the "button" property. There is no default case, so a compiler
// that warns about unhandled enumerators points here when a kind is added.
const char* buttonName(Look::Button kind)
{
    switch (kind) {
    case Look::Button::primary: return "primary";
    case Look::Button::danger: return "danger";
    case Look::Button::secondary: break;
    }
    return "secondary";
}
} // namespace

namespace Look {
QString sheet(const AppTheme& theme)
{
    // A token the kit does not know is logged, and the sheet is returned all the same, so a
    // mistake in it shows up in the log rather than stopping the application.
    const LookSheet::Filled filled = LookSheet::fill(LookSheet::shipped(), theme);
    if (!filled.unknown.isEmpty())
        qCCritical(lcUi) << "the style sheet names tokens the kit does not know:" << filled.unknown;
    return filled.sheet;
}

// Never null: before a theme is installed the light one stands in.
const AppTheme& current() { return installed ? *installed : AppTheme::light(); }

QPalette palette(const AppTheme& t)
{
    // No colour group is named, so each colour holds for active, inactive and disabled widgets
    // alike.
    QPalette p;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, t.onBackground);
    p.setColor(QPalette::Base, t.inputFill);
    p.setColor(QPalette::AlternateBase, t.card);
    p.setColor(QPalette::Text, t.onSurface);
    p.setColor(QPalette::Button, t.surface);
    p.setColor(QPalette::ButtonText, t.onSurface);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onBrand);
    p.setColor(QPalette::ToolTipBase, t.surface);
    p.setColor(QPalette::ToolTipText, t.onSurface);
    p.setColor(QPalette::PlaceholderText, t.bodyMedium);
    p.setColor(QPalette::Link, t.primary);
    return p;
}

void use(const AppTheme& theme)
{
    // Focus handling and the Enter filter come before the early return, so they are asked for even
    // when the theme is already in place.
    followFocus();
    if (qApp)
        EnterPresses::install();
    // Without an application there is nothing to carry the sheet. The theme is then not recorded
    // either, so a later call with the application running still installs it.
    if (installed == &theme || !qApp)
        return;
    // Recorded before the sheet is set, because setting it polishes the widgets at once: code that
    // runs during that and calls current or use already meets the new theme and does not start a
    // second installation.
    installed = &theme;
    qApp->setStyleSheet(sheet(theme));
}

void text(QWidget* widget, const AppTheme& theme, int pixelSize, Ink ink, int weight)
{
    use(theme);
    // An ink is a pointer to a colour member of AppTheme. named turns it into the word the
    // selectors use, while theme.*ink reads the colour itself for a sheet of the widget's own.
    const QString name = named({ink});
    if (!ruled(QStringLiteral("*[ink=\"%1\"]").arg(name)) || !typeRuled(pixelSize)) {
        ownSheet(widget, LookRules::text(pixelSize, theme.*ink, weight));
        return;
    }
    mark(widget, {{"type", QString::number(pixelSize)}, {"weight", QString::number(weight)}, {"ink", name}});
}

void button(QWidget* button, const AppTheme& theme, Button kind, int height, int fontPixelSize)
{
    use(theme);
    if (!typeRuled(fontPixelSize)) {
        ownSheet(button, LookRules::button(kind, theme, height, fontPixelSize));
        return;
    }
    // The height is set on the widget and is not a property for the sheet to match, so it needs no
    // rule there and only the font size decides between the two ways.
    button->setFixedHeight(height);
    mark(button,
         {{"button", QString::fromLatin1(buttonName(kind))},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::semiBold)}});
}

void textButton(QWidget* button, const AppTheme& theme, Ink ink, int height, int fontPixelSize)
{
    use(theme);
    const QString name = named({ink});
    if (!ruled(QStringLiteral("QPushButton[textButton=\"%1\"]").arg(name)) || !typeRuled(fontPixelSize)) {
        ownSheet(button, LookRules::textButton(theme.*ink, theme, height, fontPixelSize));
        return;
    }
    // An unknown ink or font size gets a sheet of its own above, but a height does not. A debug
    // build stops here, so a new height needs its rule in the sheet first.
    Q_ASSERT(ruled(QStringLiteral("QPushButton[textButton][tall=\"%1\"]").arg(height)));
    mark(button,
         {{"textButton", name},
          {"tall", QString::number(height)},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::semiBold)}});
}

void lineEdit(QWidget* entry, const AppTheme& theme, int fontPixelSize, int height)
{
    use(theme);
    // Zero means that no height is asked for, and needs no rule.
    Q_ASSERT(height == 0 || ruled(QStringLiteral("QLineEdit[entry][tall=\"%1\"]").arg(height)));
    // With height 0 the "tall" property is removed rather than set to "0", so an entry dressed
    // earlier with a fixed height loses that rule when it is dressed again without one.
    mark(
        entry,
        {{"entry", QString::number(fontPixelSize)}, {"tall", height ? QVariant(QString::number(height)) : QVariant()}});
}

void filledField(QWidget* entry, const AppTheme& theme, int fontPixelSize)
{
    use(theme);
    // There is no fallback sheet for this field, so a new font size has to be added to the sheet
    // before it is used here.
    Q_ASSERT(typeRuled(fontPixelSize));
    mark(entry, {{"field", QString::fromLatin1("filled")}, {"type", QString::number(fontPixelSize)}});
}

void choiceChip(QWidget* chip, const AppTheme& theme) { dress(chip, theme, "chip", QString::fromLatin1("choice")); }

void rielRoom(QWidget* label, const AppTheme& theme) { dress(label, theme, "rielRoom", QStringLiteral("true")); }

void keyRing(QWidget* button, const AppTheme& theme)
{
    // TabFocus lets the Tab key reach the button, while a click or tap on it leaves the keyboard
    // focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    enterPresses(button);
    dress(button, theme, "keyRing", QStringLiteral("true"));
}

void enterPresses(QWidget* button)
{
    // The filter is installed here as well, so a button can be marked before any theme is in use.
    if (qApp)
        EnterPresses::install();
    // The property serves buttons that have no autoDefault, such as tool buttons. For a push
    // button the autoDefault set below would already count as the mark.
    button->setProperty(enterChoosesKey, true);
    // Such a push button keeps the default frame its screen was laid out with.
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setAutoDefault(true);
}

void dropDown(QWidget* box, const AppTheme& theme, int fontPixelSize)
{
    use(theme);
    // The font size is itself the value of the property, so each size in use needs its own
    // dropDown rule.
    Q_ASSERT(ruled(QStringLiteral("QComboBox[dropDown=\"%1\"]").arg(fontPixelSize)));
    mark(box, {{"dropDown", QString::number(fontPixelSize)}});
}

void roundIconButton(QToolButton* button, const AppTheme& theme, Ink face, Ink border, Ink hover, int diameter)
{
    use(theme);
    const QString name = named({face, border, hover});
    // Colours and diameter are looked up as separate rules, so the sheet need not list each
    // pairing of the two, but both must be there.
    if (!ruled(QStringLiteral("QToolButton[roundIcon=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QToolButton[roundIcon][round=\"%1\"]").arg(diameter))) {
        ownSheet(button, LookRules::roundIconButton(theme.*face, theme.*border, theme.*hover, diameter));
        return;
    }
    mark(button, {{"roundIcon", name}, {"round", QString::number(diameter)}});
}

void quietGlyph(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int fontPixelSize)
{
    use(theme);
    // Ink and hover are named apart, so the sheet can combine any ruled ink with any ruled hover.
    // glyphButton names the two as one pair instead.
    const QString name = named({ink});
    const QString hoverName = named({hover});
    if (!ruled(QStringLiteral("QToolButton[glyph=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QToolButton[glyph][glyphHover=\"%1\"]").arg(hoverName))
        || !typeRuled(fontPixelSize)) {
        ownSheet(button, LookRules::quietGlyph(theme.*ink, theme.*hover, fontPixelSize));
        return;
    }
    mark(button, {{"glyph", name}, {"glyphHover", hoverName}, {"type", QString::number(fontPixelSize)}});
}

void glyphButton(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int diameter, int fontPixelSize)
{
    use(theme);
    // The pair is one value, so an ink and a hover that are each known on their own still need a
    // rule for this combination.
    const QString name = named({ink, hover});
    if (!ruled(QStringLiteral("QPushButton[glyphButton=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QPushButton[glyphButton][round=\"%1\"]").arg(diameter))
        || !typeRuled(fontPixelSize)) {
        ownSheet(button, LookRules::glyphButton(theme.*ink, theme.*hover, diameter, fontPixelSize));
        return;
    }
    mark(button,
         {{"glyphButton", name}, {"round", QString::number(diameter)}, {"type", QString::number(fontPixelSize)}});
}

void fill(QWidget* widget, const AppTheme& theme, Ink face, int radius)
{
    use(theme);
    const QString name = named({face});
    // Only an unruled face leads to a sheet of the widget's own, and that one takes any radius. A
    // ruled face must come with a radius the sheet knows, which the assertion checks in debug
    // builds.
    if (!ruled(QStringLiteral("*[face=\"%1\"][radius]").arg(name))) {
        ownSheet(widget, LookRules::fill(theme.*face, radius));
        return;
    }
    Q_ASSERT(radiusRuled(radius));
    mark(widget, {{"face", name}, {"radius", QString::number(radius)}});
}

// It takes no theme and so cannot replace the one in place: the light theme goes in only when
// there is none.
void clearScrollArea(QWidget* area)
{
    // The rule is the same in both themes: any sheet will do until the root installs its own.
    if (!installed)
        use(AppTheme::light());
    mark(area, {{"scroll", QString::fromLatin1("clear")}});
}

void thinScrollArea(QWidget* area, const AppTheme& theme) { dress(area, theme, "scroll", QString::fromLatin1("thin")); }

void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, int borderWidth, int radius)
{
    use(theme);
    // A box without a border names its face twice, whatever ink its caller gave the border.
    const QString name = boxName(named({face}), named({borderWidth == 0 ? face : border}), borderWidth);
    if (!ruled(QStringLiteral("*[box=\"%1\"]").arg(name)) || !radiusRuled(radius)) {
        // Only this way may give the box an object name, through boxSelector. A box the sheet has
        // a rule for keeps its name as it was, even an empty one.
        ownSheet(box, LookRules::box(boxSelector(box), theme.*face, theme.*border, borderWidth, radius));
        return;
    }
    mark(box, {{"box", name}, {"radius", QString::number(radius)}});
}

void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, AppTheme::Tint borderTint, int borderWidth,
         int radius)
{
    use(theme);
    const QString borderName = named({border});
    // The tint joins the border's name as its enumerator's number: face "a", border "b", tint 1
    // and width 2 give "a b/1 2". Renumbering AppTheme::Tint therefore changes which rules match.
    // An unnamed border stays empty, because "/1" alone would pass the test for empty parts in
    // boxName.
    const QString name = boxName(
        named({face}), borderName.isEmpty() ? borderName : borderName + QStringLiteral("/%1").arg(int(borderTint)),
        borderWidth);
    if (!ruled(QStringLiteral("*[box=\"%1\"]").arg(name)) || !radiusRuled(radius)) {
        ownSheet(
            box,
            LookRules::box(boxSelector(box), theme.*face, T::tinted(theme.*border, borderTint), borderWidth, radius));
        return;
    }
    mark(box, {{"box", name}, {"radius", QString::number(radius)}});
}

void toneFill(QWidget* widget, const AppTheme& theme, Ink tone, int radius)
{
    use(theme);
    const QString name = named({tone});
    if (!ruled(QStringLiteral("*[toneFill=\"%1\"][radius]").arg(name)) || !radiusRuled(radius)) {
        // The wash is worked out from the tone here, whereas the marked widget gets its colour
        // from the toneFill rule, so the two should agree on the tint.
        ownSheet(widget, LookRules::fill(T::tinted(theme.*tone, T::Tint::wash), radius));
        return;
    }
    mark(widget, {{"toneFill", name}, {"radius", QString::number(radius)}});
}

void solidButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, int height, int fontPixelSize, int radius)
{
    use(theme);
    const QString name = named({face, ink});
    // Colours, height, corners and font size are four separate rules, and a single missing one
    // moves the whole button to its own sheet. The weight is not asked about and is bold when
    // marked.
    if (!ruled(QStringLiteral("QPushButton[solid=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QPushButton[solid][tall=\"%1\"]").arg(height)) || !radiusRuled(radius)
        || !typeRuled(fontPixelSize)) {
        ownSheet(button, LookRules::solidButton(theme.*face, theme.*ink, height, fontPixelSize, radius));
        return;
    }
    mark(button,
         {{"solid", name},
          {"tall", QString::number(height)},
          {"radius", QString::number(radius)},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::bold)}});
}

void toolButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, Ink border, int radius, int height,
                int fontPixelSize)
{
    use(theme);
    // Three inks in the order face, ink, border. toneButton writes to the same "tool" property
    // with a tone and a framing word, so the sheet tells the two apart by the value alone.
    const QString name = named({face, ink, border});
    if (!toolRuled(name, radius, height, fontPixelSize)) {
        ownSheet(button, LookRules::toolButton(theme.*face, theme.*ink, theme.*border, radius, height, fontPixelSize));
        return;
    }
    markTool(button, name, radius, height, fontPixelSize);
}

void gradientButton(QWidget* button, const AppTheme& theme, Ink start, Ink end, Ink idleFace, Ink idleInk, Ink ink,
                    int height, int fontPixelSize)
{
    use(theme);
    // All five inks form one value, so a change to any of them, the idle ones included, needs a
    // rule of its own or ends in the fallback.
    const QString name = named({start, end, idleFace, idleInk, ink});
    if (!ruled(QStringLiteral("QPushButton[gradient=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QPushButton[gradient][tall=\"%1\"]").arg(height)) || !typeRuled(fontPixelSize)) {
        ownSheet(button,
                 LookRules::gradientButton(theme.*start, theme.*end, theme.*idleFace, theme.*idleInk, theme.*ink,
                                           height, fontPixelSize));
        return;
    }
    mark(button, {{"gradient", name}, {"tall", QString::number(height)}, {"type", QString::number(fontPixelSize)}});
}

void toneBox(QWidget* box, const AppTheme& theme, Ink tone, int radius)
{
    use(theme);
    const QString name = named({tone});
    if (!ruled(QStringLiteral("*[toneBox=\"%1\"]").arg(name)) || !radiusRuled(radius)) {
        // The fallback draws a border one pixel wide in the edge tint around a face in the wash
        // tint, both taken from the one tone.
        ownSheet(box,
                 LookRules::box(boxSelector(box), T::tinted(theme.*tone, T::Tint::wash),
                                T::tinted(theme.*tone, T::Tint::edge), 1, radius));
        return;
    }
    mark(box, {{"toneBox", name}, {"radius", QString::number(radius)}});
}

void toneRoundIcon(QWidget* button, const AppTheme& theme, Ink tone, int diameter)
{
    use(theme);
    const QString name = named({tone});
    if (!ruled(QStringLiteral("QToolButton[toneIcon=\"%1\"]").arg(name))
        || !ruled(QStringLiteral("QToolButton[toneIcon][round=\"%1\"]").arg(diameter))) {
        // Built from the rules of roundIconButton: wash for the face, edge for the border and soft
        // for the hover.
        ownSheet(button,
                 LookRules::roundIconButton(T::tinted(theme.*tone, T::Tint::wash),
                                            T::tinted(theme.*tone, T::Tint::edge),
                                            T::tinted(theme.*tone, T::Tint::soft), diameter));
        return;
    }
    mark(button, {{"toneIcon", name}, {"round", QString::number(diameter)}});
}

void topBar(QWidget* bar, const AppTheme& theme) { dress(bar, theme, "bar", QString::fromLatin1("top")); }

void saleAppBar(QWidget* bar, const AppTheme& theme) { dress(bar, theme, "bar", QString::fromLatin1("sale")); }

void clearItemView(QWidget* view)
{
    // The rule is the same in both themes: any sheet will do until the root installs its own.
    if (!installed)
        use(AppTheme::light());
    // Like clearScrollArea, this is a mark with a fixed value, so it holds through a change of
    // theme without being set again.
    mark(view, {{"view", QString::fromLatin1("clear")}});
}

void toneButton(QWidget* button, const AppTheme& theme, Ink tone, bool framed, int radius, int height,
                int fontPixelSize)
{
    use(theme);
    const QString toneName = named({tone});
    // A tone named "a" gives "a framed" or "a edged". An unnamed tone stays empty, since the
    // framing word on its own would look like a name.
    const QString name =
        toneName.isEmpty() ? toneName : toneName + (framed ? QStringLiteral(" framed") : QStringLiteral(" edged"));
    if (!toolRuled(name, radius, height, fontPixelSize)) {
        const QColor ink = theme.*tone;
        // A framed button has its border in the full tone, an edged one in the paler edge tint.
        // Face and text are the same in both.
        ownSheet(button,
                 LookRules::toolButton(T::tinted(ink, T::Tint::wash), ink, framed ? ink : T::tinted(ink, T::Tint::edge),
                                       radius, height, fontPixelSize));
        return;
    }
    markTool(button, name, radius, height, fontPixelSize);
}

void face(QWidget* widget, const AppTheme& theme, Face face)
{
    Look::use(theme);
    // Beside a sheet of the widget's own (a colour the application's sheet has no rule for),
    // which must stay: only the one property changes.
    const QVariant value = face == Face::mono ? QVariant(QStringLiteral("mono"))
        : face == Face::italic                ? QVariant(QStringLiteral("italic"))
                                              : QVariant();
    // The regular face is an invalid value, which equals a property that was never set, so a
    // widget without a special face returns here.
    if (widget->property("face") == value)
        return;
    widget->setProperty("face", value);
    // Only the widget itself is polished again, not its children as in mark.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
void markChip(QWidget* button, const AppTheme& theme, bool marked)
{
    // The unmarked state is written as "0" rather than removed, so the sheet can style it as a
    // chip at rest, apart from a button that is no chip at all. markTile and tabButton do the
    // same.
    dress(button, theme, "markChip", QString::number(marked ? 1 : 0));
}

void markTile(QWidget* button, const AppTheme& theme, bool marked)
{
    dress(button, theme, "markTile", QString::number(marked ? 1 : 0));
}

void tabButton(QWidget* button, const AppTheme& theme, bool chosen)
{
    dress(button, theme, "tab", QString::number(chosen ? 1 : 0));
}

void choiceTile(QWidget* button, const AppTheme& theme) { dress(button, theme, "tile", QString::fromLatin1("choice")); }

void roundStepper(QWidget* button, const AppTheme& theme, int diameter)
{
    use(theme);
    // One property carries both the look and the diameter, so a single rule decides.
    if (!ruled(QStringLiteral("QPushButton[stepper=\"%1\"]").arg(diameter))) {
        ownSheet(button, LookRules::roundStepper(theme, diameter));
        return;
    }
    mark(button, {{"stepper", QString::number(diameter)}});
}

void chipLabel(QWidget* label, const AppTheme& theme, Ink ink, Ink fill, int pixelSize, int weight, int radius,
               int vertical, int horizontal)
{
    use(theme);
    const QString name = named({ink, fill});
    // Vertical padding comes first: 4 and 10 give "4 10", and the sheet has to write the pair in
    // that order and with one space.
    const QString pad = QStringLiteral("%1 %2").arg(vertical).arg(horizontal);
    // The first selector asks for the colours and the second for the padding, so each can be added
    // to the sheet without listing its combinations.
    if (!ruled(QStringLiteral("QLabel[pill=\"%1\"][pad]").arg(name))
        || !ruled(QStringLiteral("QLabel[pill][pad=\"%1\"]").arg(pad)) || !radiusRuled(radius)
        || !typeRuled(pixelSize)) {
        ownSheet(label, LookRules::chipLabel(theme.*ink, theme.*fill, pixelSize, weight, radius, vertical, horizontal));
        return;
    }
    mark(label,
         {{"pill", name},
          {"pad", pad},
          {"radius", QString::number(radius)},
          {"type", QString::number(pixelSize)},
          {"weight", QString::number(weight)}});
}

void pageScrollArea(QWidget* area, const AppTheme& theme) { dress(area, theme, "scroll", QString::fromLatin1("page")); }

void errorBox(QWidget* box, const AppTheme& theme) { dress(box, theme, "notice", QString::fromLatin1("error")); }

void dialogCard(QWidget* dialog, const AppTheme& theme) { dress(dialog, theme, "card", QString::fromLatin1("dialog")); }
void gradientButton(QWidget* button, const AppTheme& theme, Ink start, Ink end, Ink ink, int height, int fontPixelSize,
                    int radius, Ink restFace, Ink restInk)
{
    use(theme);
    // This overload takes any radius and resting colours and does not ask the sheet, so it has to
    // be called again after a change of theme. A null restFace or restInk must not be read through
    // the theme and is passed as an invalid QColor instead.
    ownSheet(button,
             LookRules::gradientButton(theme.*start, theme.*end, theme.*ink, height, fontPixelSize, radius,
                                       restFace ? theme.*restFace : QColor(), restInk ? theme.*restInk : QColor()));
}

void gradientBox(QWidget* box, const AppTheme& theme, Ink start, Ink end, int radius)
{
    use(theme);
    // A sheet of its own in every case, selected by object name so that the gradient does not
    // spread to the children.
    ownSheet(box, LookRules::gradientBox(boxSelector(box), theme.*start, theme.*end, radius));
}

void outlinedGlyphButton(QWidget* button, const AppTheme& theme, int radius, int fontPixelSize)
{
    use(theme);
    ownSheet(button, LookRules::outlinedGlyphButton(theme, radius, fontPixelSize));
}

void calendar(QWidget* calendar, const AppTheme& theme, int fontPixelSize)
{
    use(theme);
    // The colours are fixed into the sheet at this call. The same holds for the progress bar,
    // slider and text area below: a new theme reaches them when they are dressed again.
    ownSheet(calendar, LookRules::calendar(theme, fontPixelSize));
}

void progressBar(QWidget* bar, const AppTheme& theme, Ink track, Ink chunk, int height)
{
    use(theme);
    ownSheet(bar, LookRules::progressBar(theme.*track, theme.*chunk, height));
}

void slider(QWidget* slider, const AppTheme& theme)
{
    use(theme);
    ownSheet(slider, LookRules::slider(theme));
}

void textArea(QWidget* entry, const AppTheme& theme, int fontPixelSize)
{
    use(theme);
    ownSheet(entry, LookRules::textArea(theme, fontPixelSize));
}

void secretEntry(QWidget* entry, const AppTheme& theme, int fontPixelSize, int height)
{
    use(theme);
    // Uses the line edit rules as a sheet of its own and leaves the "entry" property alone, so the
    // height and font size need no rule in the application's sheet.
    ownSheet(entry, LookRules::lineEdit(theme, fontPixelSize, height));
}

// The overloads that take a QColor have no ink name to look up, so they go straight to a sheet of
// the widget's own. They do not call use either, and leave the installed theme untouched.
void text(QWidget* widget, const QColor& ink, int pixelSize, int weight)
{
    ownSheet(widget, LookRules::text(pixelSize, ink, weight));
}

void fill(QWidget* widget, const QColor& face, int radius) { ownSheet(widget, LookRules::fill(face, radius)); }

void box(QWidget* box, const QColor& face, const QColor& border, int borderWidth, int radius)
{
    // Unlike the overloads with inks, this gives an unnamed box an object name on each first call,
    // as the sheet selects by it.
    ownSheet(box, LookRules::box(boxSelector(box), face, border, borderWidth, radius));
}

void chipLabel(QWidget* label, const QColor& ink, const QColor& fill, int pixelSize, int weight, int radius,
               int vertical, int horizontal)
{
    ownSheet(label, LookRules::chipLabel(ink, fill, pixelSize, weight, radius, vertical, horizontal));
}

void glyphButton(QWidget* button, const QColor& ink, const QColor& hover, int diameter, int fontPixelSize)
{
    ownSheet(button, LookRules::glyphButton(ink, hover, diameter, fontPixelSize));
}

void solidButton(QWidget* button, const QColor& face, const QColor& ink, int height, int fontPixelSize, int radius)
{
    ownSheet(button, LookRules::solidButton(face, ink, height, fontPixelSize, radius));
}

void snackBar(QWidget* label, const QColor& face)
{
    if (label->objectName().isEmpty())
        label->setObjectName(QStringLiteral("snackBar"));
    // Apart from the face, the values come from the light theme whichever one is installed, so the
    // bar looks the same in both.
    ownSheet(label, LookRules::snackBar(QLatin1Char('#') + label->objectName(), face, AppTheme::light()));
}

void fixedButton(QWidget* button, const AppTheme& theme, Button kind, int height, int fontPixelSize)
{
    // The look of button for the theme passed in, without installing it: the button keeps that
    // theme's colours even while the application wears another. Dressing it with button later
    // takes this sheet off when the font size is ruled.
    ownSheet(button, LookRules::button(kind, theme, height, fontPixelSize));
}
} // namespace Look
