#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "screens/admin/category_dialog.h"
#include "screens/admin/item_editor_dialog.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/catalogue/category_admin.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

namespace test_admin_late_saves {

// Category and item saves whose answer comes after the till gave up on it: the back office is
// read back before Save is offered again, so it ends with exactly one record whether the request
// was applied late or never, and a press while the outcome is open sends nothing.
namespace {
using Json = nlohmann::ordered_json;

constexpr int kLimitMs = 500;   // the till gives up on a request here
constexpr int kLateMs = 2500;   // and the stand-in answers it here
constexpr int kWindowMs = 5000; // a write missing from the read-back after this never landed

QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The stand-in's records of `list` named `name`.
int countNamed(const Json& data, const char* list, const QString& name)
{
    int count = 0;
    for (const Json& record : data[list])
        count += text(record["name"]) == name ? 1 : 0;
    return count;
}

QString nameOf(const Json& data, const char* list, int id)
{
    for (const Json& record : data[list])
        if (record["id"].get<int>() == id)
            return text(record["name"]);
    return {};
}

void retype(QWidget* dialog, const QString& field, const QString& value)
{
    auto* edit = named<QLineEdit>(dialog, field);
    QVERIFY2(edit, qPrintable(field));
    edit->selectAll();
    QTest::keyClicks(edit, value);
}

// What a row saves and where: the dialog's controls, the write's address and the stand-in's list.
struct Kind {
    bool category = true;
    bool update = false;
    const char* list() const { return category ? "categories" : "products"; }
    int editedId() const { return category ? 2 : 1; }
    QString path() const
    {
        const QString base = category ? QStringLiteral("/api/categories") : QStringLiteral("/api/products");
        return update ? base + QLatin1Char('/') + QString::number(editedId()) : base;
    }
    QString method() const { return update ? QStringLiteral("PUT") : QStringLiteral("POST"); }
    QString nameField() const { return category ? QStringLiteral("categoryName") : QStringLiteral("itemName"); }
    QString saveButton() const
    {
        return category ? QStringLiteral("categoryDialogConfirm") : QStringLiteral("itemEditorSave");
    }
    QString checkLine() const
    {
        return category ? QStringLiteral("categoryDialogCheck") : QStringLiteral("itemEditorCheck");
    }
    QString savedKey() const
    {
        if (category)
            return update ? QStringLiteral("category_updated_success") : QStringLiteral("category_created_success");
        return update ? QStringLiteral("item_updated_success") : QStringLiteral("item_created_success");
    }
};
} // namespace

class TestAdminLateSaves : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;
    QWidget* m_host = nullptr;
    std::optional<QCoro::Task<bool>> m_categoryDialog;

    // The dialog of `kind` opened over the page, for a new record or the edited one.
    ModalDialog* open(const Kind& kind)
    {
        if (kind.category) {
            const CategoryAdmin::Listing listing = awaitTask(CategoryAdmin::load(*m_state));
            std::optional<Category> editing;
            for (const Category& c : listing.categories)
                if (kind.update && c.id == kind.editedId())
                    editing = c;
            m_categoryDialog.emplace(
                CategoryDialog::open(m_host, *m_state, listing.categories, listing.branches, editing));
        } else {
            ApiService& api = m_state->api();
            ItemEditorContext context{awaitTask(api.fetchAllProducts()),
                                      awaitTask(api.fetchCategories()),
                                      awaitTask(api.fetchModifierGroups()),
                                      {},
                                      {}};
            std::optional<Product> product;
            if (kind.update)
                product = awaitTask(api.fetchProductById(kind.editedId()));
            awaitTask(ItemEditorDialog::showItemDialog(m_host, *m_state, std::move(context), product));
        }
        ModalDialog* dialog = nullptr;
        QTest::qWaitFor([&] { return (dialog = m_stack->topModal()) != nullptr; }, 5000);
        return dialog;
    }

    int writes(const Kind& kind)
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            count += text(entry["method"]) == kind.method() && text(entry["path"]) == kind.path() ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->isLoading = false;
        m_state->api().setTimeouts({.requestMs = kLimitMs});
        m_state->pendingWrites().setWindow(kWindowMs);
        m_stack = std::make_unique<LayerStack>();
        m_stack->resize(1366, 768);
        m_host = new QWidget;
        m_stack->setPage(m_host);
        m_stack->show();
    }

    void cleanup()
    {
        m_categoryDialog.reset();
        m_stack.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // {category, item} × {create, update} × {applied when it was answered, late; never applied}.
    // Never applied, the save is said as not stored in the cashier's language and may go again.
    void lateAnswerStoresOneRecord_data()
    {
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("language");
        for (const bool category : {true, false}) {
            for (const bool update : {false, true}) {
                for (const bool applied : {true, false}) {
                    const QString tag = QStringLiteral("%1 %2, %3")
                                            .arg(category ? "category" : "item", update ? "update" : "create",
                                                 applied ? "applied late" : "never applied");
                    QTest::newRow(qPrintable(tag))
                        << category << update << applied << (applied ? QStringLiteral("en") : QStringLiteral("km"));
                }
            }
        }
    }
    void lateAnswerStoresOneRecord()
    {
        QFETCH(bool, category);
        QFETCH(bool, update);
        QFETCH(bool, applied);
        QFETCH(QString, language);
        const Kind kind{category, update};
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        m_state->settings().setLanguage(language);
        const QString name = QStringLiteral("Saved: ") + QString::fromLatin1(QTest::currentDataTag());
        const int before = int(m_backoffice.data()[kind.list()].size());
        ModalDialog* opened = open(kind);
        QVERIFY(opened);
        QPointer<ModalDialog> dialog(opened);
        retype(dialog, kind.nameField(), name);
        if (!category && !update)
            retype(dialog, QStringLiteral("itemPrice"), QStringLiteral("2.5"));
        QVERIFY(m_backoffice.resetJournal());
        Json script{{"method", kind.method().toStdString()}, {"path", kind.path().toStdString()}, {"delayMs", kLateMs}};
        if (!applied) { // answered as stored, late, without having been applied
            script["status"] = update ? 204 : 201;
            script["body"] = update ? "" : "{}";
        }
        QVERIFY(m_backoffice.script(script));
        tap(dialog, kind.saveButton());

        // The outcome is open: said, Save off, and a press sends nothing.
        auto* line = named<QLabel>(dialog, kind.checkLine());
        QVERIFY(line);
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 5000);
        QCOMPARE(line->text(), ::tr(QStringLiteral("catalogue_save_checking")));
        saveScreenshot(m_stack.get(),
                       QStringLiteral("admin-late-save-%1-%2-%3")
                           .arg(category ? "category" : "item", update ? "update" : "create", language));
        auto* save = named<QPushButton>(dialog, kind.saveButton());
        QVERIFY(!save->isEnabled());
        save->click();

        if (applied) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 15000);
            QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
            QCOMPARE(writes(kind), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))), 15000);
            QVERIFY(dialog && !dialog->isDone());
            QVERIFY(save->isEnabled());
            QVERIFY(!line->isVisible());
            QCOMPARE(named<QLineEdit>(dialog, kind.nameField())->text(), name);
            QCOMPARE(writes(kind), 1);
            QVERIFY(m_backoffice.clearScripts());
            tap(dialog, kind.saveButton());
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 10000);
            QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
            QCOMPARE(writes(kind), 2);
        }
        QVERIFY2(!toastTexts().join(QLatin1Char('|')).contains(QLatin1String("Error")),
                 qPrintable(toastTexts().join(QLatin1Char('|'))));

        // The back office holds it once: a create added one record, an update none.
        const Json data = m_backoffice.data();
        QCOMPARE(countNamed(data, kind.list(), name), 1);
        QCOMPARE(int(data[kind.list()].size()), before + (update ? 0 : 1));
        if (update)
            QCOMPARE(nameOf(data, kind.list(), kind.editedId()), name);
    }

    // While the back office cannot be read, nothing is concluded, even past the window: the
    // dialog says so and keeps Save off until a read-back finds the category.
    void unreadableBackOfficeKeepsSaveOff()
    {
        const InterfaceLanguage shown(QLocale::English);
        m_state->settings().setLanguage(QStringLiteral("en"));
        const Kind kind{true, false};
        const QString name = QStringLiteral("Read back at last");
        QPointer<ModalDialog> dialog(open(kind));
        QVERIFY(dialog);
        retype(dialog, kind.nameField(), name);
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", "/api/categories"}, {"delayMs", kLateMs}}));
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/categories"}, {"status", 503}, {"body", "busy"}, {"times", -1}}));
        tap(dialog, kind.saveButton());
        auto* line = named<QLabel>(dialog, kind.checkLine());
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 5000);
        QCOMPARE(line->text(), ::tr(QStringLiteral("catalogue_save_check_failed")));
        // Read-backs refused from the limit on, a pace apart, until the window has passed.
        const int refusals = 2 + kWindowMs / m_state->pendingWrites().settleInterval();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int gets = 0;
                for (const Json& entry : m_backoffice.settledJournal())
                    gets += text(entry["method"]) == "GET" && text(entry["path"]) == "/api/categories" ? 1 : 0;
                return gets >= refusals;
            }(),
            20000);
        QVERIFY(dialog && !dialog->isDone());
        QVERIFY(!named<QPushButton>(dialog, kind.saveButton())->isEnabled());
        QVERIFY(named<QPushButton>(dialog, QStringLiteral("categoryDialogCancel"))->isEnabled());
        QVERIFY(!toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))));

        QVERIFY(m_backoffice.clearScripts());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 15000);
        QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
        QCOMPARE(countNamed(m_backoffice.data(), kind.list(), name), 1);
        QCOMPARE(writes(kind), 1);
    }
};

KIRRALO_TEST_MAIN(TestAdminLateSaves)
} // namespace test_admin_late_saves
#include "test_admin_late_saves.moc"
