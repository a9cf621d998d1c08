#include "root/app_main.h"

#include "root/first_paint_exit.h"
#include "root/my_app.h"
#include "screens/devices/secondary_display_screen.h"
#include "shell/app_frame.h"
#include "shell/log_categories.h"
#include "shell/picture_cache.h"
#include "state/pos_state.h"
#include "ui/kit/app_theme.h"

QWidget* AppMain::createRootView(const QString& initialRoute)
{
    FirstPaintExit::mark("app library entered");
    AppFonts::registerBundledFonts();
    FirstPaintExit::mark("fonts registered");
    if (AppFrame::isCustomerDisplayRoute(initialRoute))
        return new SecondaryDisplayScreen;

    QString error;
    if (!PictureCache::clear(&error))
        qCDebug(lcShell).noquote() << QStringLiteral("Failed to clear cache: ") + error;
    // A desktop window has no system bars to hide, so the immersive mode request is a no-op here.
    // The application's one store: it starts the start-up load and the notification poll.
    auto* root = new MyApp(new PosState(PosState::Options::application()));
    FirstPaintExit::mark("root view built");
    FirstPaintExit::watchFirstPaint(root);
    return root;
}
