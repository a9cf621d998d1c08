/*
 * Holds the colour values of the light and the dark theme and picks colours for table states and
 * service types. Each theme is built on first use: fillCommon() sets what both share, then the
 * theme's own block adds the rest, partly derived from fields set before. The finished theme is
 * constant and handed out by reference, so callers may keep that reference for the life of the
 * program. To change a shared colour edit fillCommon(); a colour that differs by mode has to be
 * set in both blocks.
 */
#include "ui/kit/app_theme.h"

#include "models/service_type.h"
#include "models/table_status.h"

namespace {
// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
// thermalShadow relies on it: 0x0C000000 is black at alpha 12 of 255, about 5 percent.
QColor argb(QRgb value) { return QColor::fromRgba(value); }
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }
// The same shade as the light title colour, 0xFF0F172A, but see-through. Alpha runs from 0 to 255
// in these helpers, so slate(30) covers about 12 percent.
QColor slate(int alpha) { return QColor(15, 23, 42, alpha); }
QColor black(int alpha) { return QColor(0, 0, 0, alpha); }

// What both themes share: the brand, danger and status colours and the layers.
void fillCommon(AppTheme& t)
{
    const auto swatch = AppColors::createMaterialColor();
    t.primary = AppColors::brand();
    t.secondary = AppColors::brand();
    t.onBrand = Qt::white;
    t.brandHover = swatch.value(600);
    t.brandPressed = swatch.value(700);
    t.brandLight = swatch.value(400);
    t.danger = argb(0xFFDC2626);
    t.dangerHover = argb(0xFFB91C1C);
    t.dangerPressed = argb(0xFF991B1B);
    t.statusFree = argb(0xFF10B981);
    t.statusBilling = argb(0xFFF59E0B);
    t.statusOccupied = argb(0xFFEF4444);
    t.statusIdle = argb(0xFF9CA3AF);
    t.statusInfo = argb(0xFF3B82F6);
    // This is statusBilling, 0xFFF59E0B, written in decimals with alpha 36, about 14 percent. It
    // is not derived from that field, so a new amber has to be entered in both places.
    t.warningSoft = QColor(245, 158, 11, 36);
    // The layers differ in how much they hide: the scrim covers about 54 percent, coverBusy 65,
    // and the veil and coverError 85.
    t.scrim = black(138);
    t.veil = black(217);
    t.coverBusy = black(166);
    t.coverError = black(217);
    // The alpha 0xF2 is 242 of 255, so about 5 percent of the page shows through.
    t.notice = QColor(0x1E, 0x29, 0x3B, 0xF2);
    t.noticeMuted = white(179);
    t.flagEdge = black(45);
    t.onBarFace = white(38);
    t.onBarFaceHot = white(64);
    t.onBarBorder = white(90);
    t.price = argb(0xFF10B981);
    t.promotion = argb(0xFFEF4444);
    t.scaleAccent = argb(0xFF0EA5E9);
    t.barStart = AppColors::brand();
    t.barEnd = argb(0xFF3B82F6);
    t.tabInkStart = argb(0xFF6366F1);
    t.tabInkEnd = argb(0xFF3B82F6);
    t.requiredInk = argb(0xFFF57C00);
    t.optionalInk = argb(0xFF1E88E5);
    t.tenderFallback = argb(0xFF4F46E5);
    t.referenceRequired = argb(0xFFEF6C00);
    t.focusRing = argb(0xFFF59E0B);
    t.flightRing = argb(0xFF3B82F6);
    t.soldOutVeil = black(153);
    t.cartPassInk = argb(0xFF6366F1);
    t.cartNote = argb(0xFFF97316);
    // Each start and end pair holds the two ends of one gradient and should be changed together.
    t.slideDeleteStart = argb(0xFFF43F5E);
    t.slideDeleteEnd = argb(0xFFE11D48);
    t.slideVoidStart = argb(0xFFF59E0B);
    t.slideVoidEnd = argb(0xFFD97706);
    t.slidePrintStart = argb(0xFF10B981);
    t.slidePrintEnd = argb(0xFF059669);
    t.billStart = AppColors::brand();
    t.billEnd = argb(0xFF3B82F6);
    t.kitchenFace = argb(0xFFF97316);
    t.kitchenIdle = argb(0xFF4B5563);
    t.customerBar = argb(0xFF3B82F6);
    t.redeemInk = argb(0xFFE65100);
    t.memberCardStart = argb(0xFF2E3192);
    t.memberCardEnd = argb(0xFF2C3E50);
    t.memberCardBlockedStart = argb(0xFF7F1D1D);
    t.memberCardBlockedEnd = argb(0xFF3B0764);
    t.memberCardBalance = argb(0xFF69F0AE);
    t.clockInFace = argb(0xFF10B981);
    t.breakInFace = argb(0xFFF59E0B);
    t.breakOutFace = argb(0xFF3B82F6);
    t.clockOutFace = argb(0xFF8B5CF6);
    t.scanOtherFace = argb(0xFF2E3192);
    t.scanFailStart = argb(0xFFEF4444);
    t.scanFailEnd = argb(0xFFB91C1C);
    t.badgePurple = argb(0xFF8B5CF6);
    t.badgeTeal = argb(0xFF0D9488);
    // White in both themes, since a QR code is read as dark modules on a light ground.
    t.qrPlate = Qt::white;
    t.thermalShadow = argb(0x0C000000);
    t.displaySplash = argb(0xFF0F172A);
}
} // namespace

// The alpha is replaced, not multiplied, so a colour that was already see-through loses its old
// alpha: white(20) with Tint::edge ends at 0.4. The colour comes in by value, so the caller's
// stays as it was. Tint::wash on an opaque red gives an alpha of about 31 of 255.
QColor AppTheme::tinted(QColor color, Tint strength)
{
    switch (strength) {
    case Tint::wash: color.setAlphaF(0.12); break;
    case Tint::soft: color.setAlphaF(0.15); break;
    case Tint::mark: color.setAlphaF(0.18); break;
    case Tint::edge: color.setAlphaF(0.4); break;
    case Tint::half: color.setAlphaF(0.5); break;
    }
    return color;
}

// A missing status counts as available and gives the free colour; so does a value that matches no
// case.
QColor AppTheme::tableStatus(std::optional<TableStatus> status) const
{
    switch (status.value_or(TableStatus::available)) {
    case TableStatus::occupied: return statusOccupied;
    case TableStatus::billing: return statusBilling;
    case TableStatus::available: break;
    }
    return statusFree;
}

// Takes free text, so it has to cope with names it does not know. Dine-in is matched by its
// beginning, so a longer text that starts with that name still gets the green pair, while the
// other kinds must parse as a type. Empty or unknown text keeps the blue pair set first. In dark
// mode both new colours come from the original ink: a lighter one for the text, and the ink at
// alpha 0.4, or 102 of 255, for the face.
AppTheme::Chip AppTheme::serviceTypeChip(const QString& serviceType) const
{
    const std::optional<ServiceType> type = fromText<ServiceType>(serviceType, Qt::CaseInsensitive);
    Chip chip{argb(0xFF0369A1), argb(0xFFE0F2FE)};
    if (type == ServiceType::takeaway)
        chip = {argb(0xFFD46B08), argb(0xFFFFF7E6)};
    else if (serviceType.startsWith(toText(ServiceType::dineIn), Qt::CaseInsensitive))
        chip = {argb(0xFF389E0D), argb(0xFFF6FFED)};
    else if (type == ServiceType::delivery)
        chip = {argb(0xFF531DAB), argb(0xFFF9F0FF)};
    else if (type == ServiceType::driveThrough)
        chip = {argb(0xFFD4B106), argb(0xFFFFFBE6)};
    // On the dark card the pale faces would glare: the ink lifts and its own wash is the face.
    if (dark)
        chip = {chip.ink.lighter(160), tinted(chip.ink, Tint::edge)};
    return chip;
}

const AppTheme& AppTheme::light()
{
    // The lambda runs once, on the first call, and C++ makes that safe when threads meet here.
    static const AppTheme theme = [] {
        AppTheme t;
        // Has to come first: dangerInk and warningText below are derived from colours it sets.
        fillCommon(t);
        t.dark = false;
        t.pageBackground = argb(0xFFF1F5F9);
        t.onPrimary = Qt::white;
        t.onSecondary = Qt::black;
        t.error = argb(0xFFB00020);
        t.onError = Qt::white;
        t.surface = Qt::white;
        t.onSurface = Qt::black;
        t.background = argb(0xFFF1F5F9);
        t.onBackground = Qt::black;
        t.card = Qt::white;
        t.divider = argb(0xFFE2E8F0);
        t.bodyLarge = argb(0xFF334155);
        t.bodyMedium = argb(0xFF64748B);
        t.titleBarBackground = Qt::white;
        t.titleBarForeground = argb(0xFF0F172A);
        t.inputFill = argb(0xFFF8FAFC);
        t.inputOutline = argb(0xFFE2E8F0);

        t.title = argb(0xFF0F172A);
        t.faint = argb(0xFF94A3B8);
        t.accent = AppColors::brand();
        t.brandSoft = argb(0xFFEEF0FB);
        t.outline = argb(0xFFCBD5E1);
        t.outlineStrong = argb(0xFF94A3B8);
        // Copies the value the divider has at this point, so the divider must be set above. The
        // same goes for the popup colours and the other borders taken from it.
        t.cardBorder = t.divider;
        t.hover = argb(0xFFF1F5F9);
        t.pressed = argb(0xFFE2E8F0);
        // See-through, about 4 percent, so it darkens whatever colour the row already has.
        t.rowHover = slate(10);
        t.disabledFace = argb(0xFFCBD5E1);
        t.disabledInk = Qt::white;
        t.raised = argb(0xFFF8FAFC);
        t.keyFace = Qt::white;
        t.keyInk = argb(0xFF1E1B4B);
        t.raisedHover = argb(0xFFF1F2FA);
        t.raisedPressed = argb(0xFFE4E5F4);
        t.raisedBorder = t.divider;
        t.popup = t.surface;
        t.popupBorder = t.divider;
        t.dangerInk = t.danger;
        t.liftShadow = slate(14);
        t.cardShadow = slate(30);
        t.popupShadow = black(4);
        t.scrollHandle = slate(50);
        t.dangerSoft = argb(0xFFFEF2F2);
        t.dangerSoftHover = argb(0xFFFEE2E2);
        t.dangerSoftPressed = argb(0xFFFEE2E2);
        t.dangerBorder = argb(0xFFFECACA);
        t.dangerText = argb(0xFFB91C1C);
        // darker(140) divides the brightness by 1.4, here from 245 to 175, which makes the amber
        // readable as text on a light ground.
        t.warningText = t.statusBilling.darker(140);
        t.prose = argb(0xFF475569);
        t.hintFace = argb(0xFFFFFBEB);
        t.hintBorder = argb(0xFFFDE68A);
        t.hintText = argb(0xFF92400E);
        t.chooserBorder = t.divider;
        t.chooserShadow = black(7);
        t.chosenInk = AppColors::brand();
        // Built from chosenInk, which must be set first; alpha 24 leaves a tint of about 9 percent
        // behind the chosen row.
        t.chosenRow = QColor(t.chosenInk.red(), t.chosenInk.green(), t.chosenInk.blue(), 24);
        t.textSecondary = argb(0xFF475569);
        t.textMuted = argb(0xFF94A3B8);
        t.panelBorder = argb(0xFFE2E8F0);
        t.tilePlate = argb(0xFFE2E8F0);
        t.paperGround = argb(0xFFCBD2DC);
        t.paperFace = Qt::white;
        // The display colours are written out even where they equal a general one, such as
        // pageBackground here, so changing the general colour does not move them.
        t.displayPage = argb(0xFFF1F5F9);
        t.displayPanel = Qt::white;
        t.displayInset = argb(0xFFF8FAFC);
        t.displayInk = argb(0xFF0F172A);
        t.displayInkSoft = argb(0xFF475569);
        t.displayInkMuted = argb(0xFF94A3B8);
        t.displayBorder = argb(0xFFE2E8F0);
        t.displayAccent = argb(0xFF4F46E5);
        return t;
    }();
    return theme;
}

// Built like light(), once and for good, with a value of its own for each field that light() sets
// after the shared ones.
const AppTheme& AppTheme::darkTheme()
{
    static const AppTheme theme = [] {
        AppTheme t;
        fillCommon(t);
        t.dark = true;
        t.pageBackground = argb(0xFF0F172A);
        t.onPrimary = Qt::black;
        t.onSecondary = Qt::black;
        t.error = argb(0xFFCF6679);
        t.onError = Qt::black;
        t.surface = argb(0xFF1E293B);
        t.onSurface = Qt::white;
        t.background = argb(0xFF0F172A);
        t.onBackground = Qt::white;
        t.card = argb(0xFF1E293B);
        // Many lines and faces here are white at a low alpha, so they lighten whatever lies
        // beneath. Over the card, (30, 41, 59), white(31) comes out near (57, 67, 83).
        t.divider = white(31);
        t.bodyLarge = white(179);
        t.bodyMedium = white(153);
        t.titleBarBackground = argb(0xFF1E293B);
        t.titleBarForeground = Qt::white;
        t.inputFill = argb(0xFF0F172A);
        t.inputOutline = white(97); // the toolkit's default outline on dark

        t.title = Qt::white;
        t.faint = white(110);
        t.accent = argb(0xFFA9ACEB);
        t.brandSoft = QColor(99, 102, 241, 48);
        t.outline = white(40);
        t.outlineStrong = white(80);
        t.cardBorder = white(20);
        t.hover = white(18);
        t.pressed = white(30);
        t.rowHover = white(20);
        t.disabledFace = white(30);
        t.disabledInk = white(110);
        t.raised = argb(0xFF273449);
        t.keyFace = argb(0xFF334155);
        t.keyInk = Qt::white;
        t.raisedHover = argb(0xFF2F3D55);
        t.raisedPressed = AppColors::brand();
        t.raisedBorder = white(22);
        t.popup = argb(0xFF273449);
        t.popupBorder = white(28);
        t.dangerInk = argb(0xFFFCA5A5);
        // Shadows need far more alpha than in the light theme (60 and 140 against 14 and 30),
        // because darkening hardly shows on a dark ground.
        t.liftShadow = black(60);
        t.cardShadow = black(140);
        t.popupShadow = black(10);
        t.scrollHandle = white(50);
        // One red at rising alpha, about 15, 27 and 31 percent for rest, hover and pressed, so the
        // face grows stronger under the finger.
        t.dangerSoft = QColor(239, 68, 68, 38);
        t.dangerSoftHover = QColor(239, 68, 68, 70);
        t.dangerSoftPressed = QColor(239, 68, 68, 80);
        t.dangerBorder = QColor(239, 68, 68, 90);
        t.dangerText = argb(0xFFFCA5A5);
        // A factor below 100 makes darker() lighten. The amber is already near full brightness, so
        // the surplus is taken from its saturation and the result is a paler amber.
        t.warningText = t.statusBilling.darker(60);
        t.prose = white(179);
        // The shared amber tint is enough as a face here, where the light theme needs an opaque
        // cream.
        t.hintFace = t.warningSoft;
        t.hintBorder = QColor(245, 158, 11, 90);
        t.hintText = argb(0xFFFCD34D);
        t.chooserBorder = white(40);
        t.chooserShadow = black(24);
        t.chosenInk = AppColors::createMaterialColor().value(300);
        // Alpha 56, about 22 percent, against 24 in the light theme, so the tint still stands out
        // on the dark card.
        t.chosenRow = QColor(t.chosenInk.red(), t.chosenInk.green(), t.chosenInk.blue(), 56);
        t.textSecondary = white(179);
        t.textMuted = white(97);
        t.panelBorder = argb(0xFF334155);
        t.tilePlate = argb(0xFF334155);
        t.paperGround = argb(0xFF0B1220);
        // Paper stays white in the dark theme too; only the ground around it darkens.
        t.paperFace = Qt::white;
        t.displayPage = argb(0xFF0F172A);
        t.displayPanel = argb(0xFF1E293B);
        t.displayInset = white(10);
        t.displayInk = Qt::white;
        t.displayInkSoft = white(179);
        t.displayInkMuted = white(97);
        t.displayBorder = white(26);
        t.displayAccent = argb(0xFF818CF8);
        return t;
    }();
    return theme;
}
