#pragma once

#include "models/table_status.h"
#include "shell/app_colors.h"
#include "shell/app_fonts.h"

#include <QColor>
#include <QString>

// The one style source: every colour, type size, spacing step and corner radius a screen uses,
// for the light and the dark theme. Screens name a role here instead of writing a value, so the
// dark theme and any later retouch follow everywhere.
struct AppTheme {
    bool dark = false;

    // --- Colours: the frame ---
    QColor pageBackground;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    QColor card;
    QColor divider;
    QColor bodyLarge, bodyMedium;
    QColor titleBarBackground, titleBarForeground;
    QColor inputFill, inputOutline;

    // --- Colours: text and marks ---
    QColor title;     // headings and the strongest text
    QColor faint;     // hints that step back behind body text
    QColor accent;    // the brand colour lifted where it must read on the background
    QColor onBrand;   // text and icons on a brand, danger or status fill
    QColor brandSoft; // a quiet brand wash behind icons and chosen chips
    QColor brandHover, brandPressed, brandLight;

    // --- Colours: controls ---
    QColor outline;        // the border of buttons, entries and pickers at rest
    QColor outlineStrong;  // the same under the pointer
    QColor cardBorder;     // the hairline around cards and dialogs
    QColor hover, pressed; // quiet fills of secondary buttons
    QColor rowHover;       // a row of a list under the pointer
    QColor disabledFace, disabledInk;
    QColor raised, raisedHover, raisedPressed, raisedBorder; // key tiles and open pop-ups
    QColor popup, popupBorder;                               // a list that opens over the page
    QColor liftShadow;                                       // the hairline under a raised tile
    QColor cardShadow;                                       // the soft shadow under a page card
    QColor popupShadow;                                      // one layer of the stacked shadow under a pop-up
    QColor scrollHandle;

    // --- Colours: danger and status ---
    QColor danger, dangerHover, dangerPressed;
    QColor dangerInk; // a short error line without a box
    QColor dangerSoft, dangerSoftHover, dangerSoftPressed, dangerBorder, dangerText;
    QColor statusFree;     // green: free tables, success
    QColor statusBilling;  // amber: billing, warnings
    QColor statusOccupied; // red: occupied tables, totals due
    QColor statusIdle;     // grey: closed or unknown
    QColor statusInfo;     // blue: information
    QColor warningText, warningSoft;

    // --- Colours: layers ---
    QColor scrim;               // behind a modal dialog
    QColor veil;                // the offline veil
    QColor coverBusy;           // over a panel while it loads
    QColor coverError;          // over a panel after a failure
    QColor notice, noticeMuted; // the face of a notice and its close mark

    // --- Colours: smaller parts ---
    QColor prose;                                // a paragraph that explains, under a title
    QColor hintFace, hintBorder, hintText;       // a box with advice (amber)
    QColor flagEdge;                             // the hairline round a flag
    QColor onBarFace, onBarFaceHot, onBarBorder; // a control on the brand-coloured header bar
    QColor chooserBorder, chooserShadow;         // the language chooser's button
    QColor chosenInk, chosenRow;                 // the text and the wash of a pop-up list's chosen row

    // --- Colours: the sale screen ---
    QColor textSecondary;            // labels beside the strongest text
    QColor textMuted;                // stock counts, struck-through prices
    QColor panelBorder;              // dividers and the hairline of the sale screen's boxes
    QColor tilePlate;                // behind a product picture, and where it is missing
    QColor price;                    // a price as it will be charged
    QColor promotion;                // a promotion's mark and price
    QColor scaleAccent;              // the scale-label button
    QColor barStart, barEnd;         // the sale screen's header bar, left to right
    QColor tabInkStart, tabInkEnd;   // the chosen tab's icon and label
    QColor requiredInk, optionalInk; // badges of modifier groups
    QColor tenderFallback;           // a back-office tender that names no colour of its own
    QColor referenceRequired;        // the caption of a reference the tender cannot do without
    QColor focusRing;                // the ring round a chip that has the keyboard
    QColor flightRing;               // the ring round a picture flying to the cart
    QColor soldOutVeil;              // the dark layer over a product tile that is out of stock
    QColor keyFace, keyInk;          // a number key of the cart's keypads
    QColor qrPlate;                  // behind a payment code, light in both themes so cameras read it
    QColor paperGround;              // behind a white strip of receipt paper, so its edges show
    QColor paperFace;                // a strip of receipt paper (both themes alike)
    QColor thermalShadow;            // under the strip of the layout designers' previews

    // --- Colours: the cart ---
    QColor cartPassInk;                      // the order-pass strip
    QColor cartNote;                         // a line's comment
    QColor slideDeleteStart, slideDeleteEnd; // the tiles behind a swiped line
    QColor slideVoidStart, slideVoidEnd;
    QColor slidePrintStart, slidePrintEnd;
    QColor billStart, billEnd;       // the print bill button
    QColor kitchenFace, kitchenIdle; // the send to kitchen button, ready and with nothing to send
    QColor customerBar;              // the attach-customer bar
    QColor redeemInk;                // the redeem-points chip
    // A membership card drawn as a card: usable, and blocked or expired (both themes alike).
    QColor memberCardStart, memberCardEnd, memberCardBlockedStart, memberCardBlockedEnd;
    QColor memberCardBalance; // the balance on the card, bright on its dark face
    // The customer display, light or dark as the till is; its splash is the same in both.
    QColor displayPage, displayPanel, displayInset, displayInk, displayInkSoft, displayInkMuted, displayBorder;
    QColor displayAccent, displaySplash;

    // The attendance station: one colour per scan of the day, brand for another, and a failure.
    QColor clockInFace, breakInFace, breakOutFace, clockOutFace, scanOtherFace, scanFailStart, scanFailEnd;
    // Badges of the catalogue administration: recipes and other scopes, and the category scope.
    QColor badgePurple, badgeTeal;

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
