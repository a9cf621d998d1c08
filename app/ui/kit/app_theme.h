#pragma once

#include "models/table_status.h"
#include "shell/app_colors.h"
#include "shell/app_fonts.h"

#include <QColor>
#include <QString>

// Every colour of the theme, each named once: AppTheme's members and the list of the inks by name
// (themeInks, from which the application's style sheet fills its placeholders) are both made from
// it, so a colour added here is a token of the sheet at once.
// clang-format off
#define KIRRALO_THEME_INKS(X)                                                                                          \
    /* --- Colours: the frame --- */                                                                                   \
    X(pageBackground)                                                                                                  \
    X(primary) X(onPrimary)                                                                                            \
    X(secondary) X(onSecondary)                                                                                        \
    X(error) X(onError)                                                                                                \
    X(surface) X(onSurface)                                                                                            \
    X(background) X(onBackground)                                                                                      \
    X(card)                                                                                                            \
    X(divider)                                                                                                         \
    X(bodyLarge) X(bodyMedium)                                                                                         \
    X(titleBarBackground) X(titleBarForeground)                                                                        \
    X(inputFill) X(inputOutline)                                                                                       \
    /* --- Colours: text and marks --- */                                                                              \
    X(title) /* headings and the strongest text */                                                                     \
    X(faint) /* hints that step back behind body text */                                                               \
    X(accent) /* the brand colour lifted where it must read on the background */                                       \
    X(onBrand) /* text and icons on a brand, danger or status fill */                                                  \
    X(brandSoft) /* a quiet brand wash behind icons and chosen chips */                                                \
    X(brandHover) X(brandPressed) X(brandLight)                                                                        \
    /* --- Colours: controls --- */                                                                                    \
    X(outline) /* the border of buttons, entries and pickers at rest */                                                \
    X(outlineStrong) /* the same under the pointer */                                                                  \
    X(cardBorder) /* the hairline around cards and dialogs */                                                          \
    X(hover) X(pressed) /* quiet fills of secondary buttons */                                                         \
    X(rowHover) /* a row of a list under the pointer */                                                                \
    X(disabledFace) X(disabledInk)                                                                                     \
    X(raised) X(raisedHover) X(raisedPressed) X(raisedBorder) /* key tiles and open pop-ups */                         \
    X(popup) X(popupBorder) /* a list that opens over the page */                                                      \
    X(liftShadow) /* the hairline under a raised tile */                                                               \
    X(cardShadow) /* the soft shadow under a page card */                                                              \
    X(popupShadow) /* one layer of the stacked shadow under a pop-up */                                                \
    X(scrollHandle)                                                                                                    \
    /* --- Colours: danger and status --- */                                                                           \
    X(danger) X(dangerHover) X(dangerPressed)                                                                          \
    X(dangerInk) /* a short error line without a box */                                                                \
    X(dangerSoft) X(dangerSoftHover) X(dangerSoftPressed) X(dangerBorder) X(dangerText)                                \
    X(statusFree) /* green: free tables, success */                                                                    \
    X(statusBilling) /* amber: billing, warnings */                                                                    \
    X(statusOccupied) /* red: occupied tables, totals due */                                                           \
    X(statusIdle) /* grey: closed or unknown */                                                                        \
    X(statusInfo) /* blue: information */                                                                              \
    X(warningText) X(warningSoft)                                                                                      \
    /* --- Colours: layers --- */                                                                                      \
    X(scrim) /* behind a modal dialog */                                                                               \
    X(veil) /* the offline veil */                                                                                     \
    X(coverBusy) /* over a panel while it loads */                                                                     \
    X(coverError) /* over a panel after a failure */                                                                   \
    X(notice) X(noticeMuted) /* the face of a notice and its close mark */                                             \
    /* --- Colours: smaller parts --- */                                                                               \
    X(prose) /* a paragraph that explains, under a title */                                                            \
    X(hintFace) X(hintBorder) X(hintText) /* a box with advice (amber) */                                              \
    X(flagEdge) /* the hairline round a flag */                                                                        \
    X(onBarFace) X(onBarFaceHot) X(onBarBorder) /* a control on the brand-coloured header bar */                       \
    X(chooserBorder) X(chooserShadow) /* the language chooser's button */                                              \
    X(chosenInk) X(chosenRow) /* the text and the wash of a pop-up list's chosen row */                                \
    /* --- Colours: the sale screen --- */                                                                             \
    X(textSecondary) /* labels beside the strongest text */                                                            \
    X(textMuted) /* stock counts, struck-through prices */                                                             \
    X(panelBorder) /* dividers and the hairline of the sale screen's boxes */                                          \
    X(tilePlate) /* behind a product picture, and where it is missing */                                               \
    X(price) /* a price as it will be charged */                                                                       \
    X(promotion) /* a promotion's mark and price */                                                                    \
    X(scaleAccent) /* the scale-label button */                                                                        \
    X(barStart) X(barEnd) /* the sale screen's header bar, left to right */                                            \
    X(tabInkStart) X(tabInkEnd) /* the chosen tab's icon and label */                                                  \
    X(requiredInk) X(optionalInk) /* badges of modifier groups */                                                      \
    X(tenderFallback) /* a back-office tender that names no colour of its own */                                       \
    X(referenceRequired) /* the caption of a reference the tender cannot do without */                                 \
    X(focusRing) /* the ring round a chip that has the keyboard */                                                     \
    X(flightRing) /* the ring round a picture flying to the cart */                                                    \
    X(soldOutVeil) /* the dark layer over a product tile that is out of stock */                                       \
    X(keyFace) X(keyInk) /* a number key of the cart's keypads */                                                      \
    X(qrPlate) /* behind a payment code, light in both themes so cameras read it */                                    \
    X(paperGround) /* behind a white strip of receipt paper, so its edges show */                                      \
    X(paperFace) /* a strip of receipt paper (both themes alike) */                                                    \
    X(thermalShadow) /* under the strip of the layout designers' previews */                                           \
    /* --- Colours: the cart --- */                                                                                    \
    X(cartPassInk) /* the order-pass strip */                                                                          \
    X(cartNote) /* a line's comment */                                                                                 \
    X(slideDeleteStart) X(slideDeleteEnd) /* the tiles behind a swiped line */                                         \
    X(slideVoidStart) X(slideVoidEnd)                                                                                  \
    X(slidePrintStart) X(slidePrintEnd)                                                                                \
    X(billStart) X(billEnd) /* the print bill button */                                                                \
    X(kitchenFace) X(kitchenIdle) /* the send to kitchen button, ready and with nothing to send */                     \
    X(customerBar) /* the attach-customer bar */                                                                       \
    X(redeemInk) /* the redeem-points chip */                                                                          \
    /* A membership card drawn as a card: usable, and blocked or expired (both themes alike). */                       \
    X(memberCardStart) X(memberCardEnd) X(memberCardBlockedStart) X(memberCardBlockedEnd)                              \
    X(memberCardBalance) /* the balance on the card, bright on its dark face */                                        \
    /* The customer display, light or dark as the till is; its splash is the same in both. */                          \
    X(displayPage) X(displayPanel) X(displayInset) X(displayInk) X(displayInkSoft) X(displayInkMuted) X(displayBorder) \
    X(displayAccent) X(displaySplash)                                                                                  \
    /* The attendance station: one colour per scan of the day, brand for another, and a failure. */                    \
    X(clockInFace) X(breakInFace) X(breakOutFace) X(clockOutFace) X(scanOtherFace) X(scanFailStart) X(scanFailEnd)     \
    /* Badges of the catalogue administration: recipes and other scopes, and the category scope. */                    \
    X(badgePurple) X(badgeTeal)
// clang-format on

// The one style source: every colour, type size, spacing step and corner radius a screen uses,
// for the light and the dark theme. Screens name a role here instead of writing a value, so the
// dark theme and any later retouch follow everywhere.
struct AppTheme {
    bool dark = false;

    // The colours, each a member named as its token.
#define KIRRALO_THEME_INK_MEMBER(name) QColor name;
    KIRRALO_THEME_INKS(KIRRALO_THEME_INK_MEMBER)
#undef KIRRALO_THEME_INK_MEMBER

    QString fontFamily = QStringLiteral("NotoSansKhmer");
    int inputRadius = 8;

    // Type sizes in pixels, smallest first.
    struct Type {
        static constexpr int caption = 11;
        static constexpr int small = 12;
        static constexpr int label = 13;
        static constexpr int body = 14;
        static constexpr int bodyStrong = 15;
        static constexpr int lead = 16;
        static constexpr int heading = 18;
        static constexpr int title = 20;
        static constexpr int titleLarge = 22;
        static constexpr int headline = 26;
        static constexpr int display = 30;
        static constexpr int figure = 36; // the one amount a dialog is about, e.g. what was paid
        static constexpr int jumbo = 40;  // read across a counter (the customer display)
        static constexpr int poster = 56;
    };
    // Font weights as the style sheets write them.
    struct Weight {
        static constexpr int regular = 400;
        static constexpr int medium = 500;
        static constexpr int semiBold = 600;
        static constexpr int bold = 700;
    };
    // Gaps and paddings.
    struct Space {
        static constexpr int xxs = 2;
        static constexpr int xs = 4;
        static constexpr int sm = 6;
        static constexpr int md = 8;
        static constexpr int lg = 10;
        static constexpr int xl = 12;
        static constexpr int xxl = 14;
        static constexpr int section = 16;
        static constexpr int block = 20;
        static constexpr int page = 24;
        static constexpr int wide = 28;
        static constexpr int card = 32;
    };
    // Corner radii.
    struct Radius {
        static constexpr int small = 8;
        static constexpr int medium = 10;
        static constexpr int control = 12; // buttons, entries, list cards
        static constexpr int tile = 16;
        static constexpr int dialog = 20;
        static constexpr int page = 24; // the sign-in card
    };
    // Heights of touch targets: nothing a finger taps is smaller than `touch`.
    struct Size {
        static constexpr int touch = 48;
        static constexpr int control = 54; // the main buttons and entries of a form
        static constexpr int compact = 44; // buttons in a dialog's foot row
        static constexpr int icon = 22;
        static constexpr int headerBar = 72; // a screen's top bar; notices start below it
        static constexpr int notice = 320;   // the width of a notice
    };
    // How strongly a colour shows through as a wash or a border.
    enum class Tint { wash, soft, mark, edge, half };
    static QColor tinted(QColor color, Tint strength);
    // Red for an occupied table, amber for one being billed, green for a free one.
    QColor tableStatus(std::optional<TableStatus> status) const;
    // A past order's service-type chip: ink on face, by the type in lower case ("walk-in",
    // "takeaway", "dine-in …" with its table, "delivery", "drive-through"; others as walk-in).
    struct Chip {
        QColor ink, face;
    };
    Chip serviceTypeChip(const QString& serviceType) const;

    static const AppTheme& light();
    static const AppTheme& darkTheme();
    static const AppTheme& forMode(bool isDarkMode) { return isDarkMode ? darkTheme() : light(); }
};

// A colour of the theme by the name of its token, as the style sheet's placeholders write it.
struct ThemeInk {
    const char* name;
    QColor AppTheme::*member;
};
// Every colour of the theme, in the order KIRRALO_THEME_INKS lists them.
inline constexpr ThemeInk themeInks[] = {
#define KIRRALO_THEME_INK_ENTRY(name) ThemeInk{#name, &AppTheme::name},
    KIRRALO_THEME_INKS(KIRRALO_THEME_INK_ENTRY)
#undef KIRRALO_THEME_INK_ENTRY
};
