#pragma once

#include "builders.h"
#include "models/payment_method.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// A till with one coffee of `total` in the cart, in English, at 4000 riel to the dollar, whose
// window the checkout dialog opens over; the back office's address leads nowhere until a test
// aims it.
struct CheckoutTill {
    explicit CheckoutTill(const QString& base = QStringLiteral("USD"), double total = 12.30, QSize size = {1366, 768})
        : state(PosState::Options::quiet(folder.path()))
    {
        state.isLoading = false;
        state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
        state.settings().setLanguage(QStringLiteral("en"));
        state.settings().enableTax = false;
        state.catalogue().paymentMethods = PaymentMethod::builtInMethods();
        state.order().presetServiceType(ServiceType::takeaway);
        StoreProfile& profile = state.profile();
        profile.overrideStoreProfile = false;
        profile.webadmin.baseCurrency = baseCurrencyOf(base);
        profile.webadmin.exchangeRate = 4000;
        profile.activate();
        state.order().addToCartWithQuantity(kit::product(1, QStringLiteral("Coffee"), total), 1);
        // The cart's push waits for its record on the disk: it ends at the unreachable address
        // above, not at a back office a test aims the till at next.
        static_cast<void>(QTest::qWaitFor([this] { return !state.order().isWritingOrder(); }, 5000));
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
    }
    CheckoutDialog* open()
    {
        CheckoutDialog::open(page, state);
        QCoreApplication::processEvents();
        return qobject_cast<CheckoutDialog*>(stack.topModal());
    }
    QString text(const QString& name) const { return named<QLabel>(stack.topModal(), name)->text(); }
    QPushButton* button(const QString& name) const { return named<QPushButton>(stack.topModal(), name); }
    // A completed sale ends in the success dialog; Done closes it and leaves the sale screen bare.
    bool closeSuccessDialog()
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<PaymentSuccessDialog*>(stack.topModal()) != nullptr; }, 15000))
            return false;
        tap(stack.topModal(), QStringLiteral("paidDone"));
        return QTest::qWaitFor([&] { return stack.modalCount() == 0; }, 5000);
    }
    // Each character as a key press to `widget`.
    static void keys(QWidget* widget, const QString& typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(widget, c.toLatin1());
    }
    // A back-office tender that wants the slip's reference.
    static PaymentMethod bankTransfer()
    {
        PaymentMethod transfer;
        transfer.id = 9;
        transfer.name = QStringLiteral("Bank Transfer");
        transfer.code = QStringLiteral("BT");
        transfer.requireReference = true;
        transfer.accountName = QStringLiteral("Kirralo Cafe");
        return transfer;
    }

    QTemporaryDir folder;
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;
};
