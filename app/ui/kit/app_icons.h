#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>

// The line icons of the screens and their dialogs: one SVG file each among the assets (a kind's
// name in snake case), drawn at the size and density asked for and tinted in the caller's colour.
class AppIcons {
    Q_GADGET

public:
    // The kinds stay grouped by the screens that use them.
    // clang-format off
    enum class Kind {
        key, storefront, power, backspace, lock, settings, error, chevronDown, check,
        // the sale screen
        menu, search, barcode, scale, close, cancelCircle, bell, lightMode, darkMode, minimize, qrCode,
        membershipCard, apps, restaurant, coffee, inventory, receipt, cloudOff, refresh, play, sizes, info,
        // the cart's dialogs
        tag, basket, shield,
        // the scanner dialogs
        send, camera,
        // the drawer and the notifications
        globe, cashDrawer, logout, warning, calendarBusy, checkCircle, markRead,
        // the cart
        minus, plus, percent, note, trash, block, print, cart, person, star, split, swap, table,
        // the sales and shift history
        calendar, history,
        // the printer setup
        arrowBack, disk, sweep,
        // the membership cards
        nfc, arrowDown, arrowUp, edit,
        // the staff cards and the attendance station
        login, workBag, clock, timerOff, contactless, badge,
        // the customer look-up
        phone, personOff,
        // the layout designers
        eye, tune, restore,
        // a marked and an unmarked choice (the designers' presets and tiles)
        checkCircleFilled, circleOutline,
        // the category manager and the store profile
        folder, palette,
        // the tenders of the back office
        creditCard, bank, wallet, banknotes,
    };
    // clang-format on
    Q_ENUM(Kind)

    static QPixmap pixmap(Kind kind, int size, const QColor& color, qreal devicePixelRatio = 2.0);
    static QString resourcePath(Kind kind);
};
