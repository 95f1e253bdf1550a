// Saves one PNG per screen for review: starts the local server on a temporary database, runs the
// application module offscreen, signs in as demo accounts and photographs what each one reaches.
//
//   zuvo_screenshots OUTPUT_DIR [--only NAME_PART]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include "app.h"
#include "desk/desk_screen.h"
#include "kit/theme.h"
#include "module.h"
#include "provider_orders/provider_order_screen.h"
#include "provider_orders/result_upload_sheet.h"
#include "repositories.h"
#include "router/router.h"
#include "routes.h"
#include "signin/forgot_password_screen.h"
#include "staff_session.h"
#include "support/async.h"
#include "support/devserver_fixture.h"

using namespace zuvo;

namespace {

// Saves views as PNGs into out, skips any name that does not contain only when only is set, and
// counts what it saved.
struct Shooter {
    QDir out;
    QString only;
    int saved = 0;

    void wait(int ms) { zuvo::test::processEvents(ms); }

    void shoot(QWidget* view, const QString& name) {
        if (!only.isEmpty() && !name.contains(only)) {
            return;
        }
        // 150 ms of events lets pending layout and painting settle before grab.
        wait(150);
        const QString path = out.filePath(name + QStringLiteral(".png"));
        view->grab().save(path);
        QTextStream(stdout) << path << '\n';
        ++saved;
    }
};

// Starts a fresh application module per scenario, shows it at the given size and waits for it to
// leave the splash; destroying the Run destroys the view.
struct Run {
    std::unique_ptr<QWidget> view;
    ZuvoRadiologyApp* app = nullptr;

    explicit Run(QSize size) {
        view.reset(startModule({}, QStringLiteral(ZUVO_SOURCE_ASSETS_DIR), nullptr));
        // The returned widget is used as the application so its scope can be read.
        app = static_cast<ZuvoRadiologyApp*>(view.get());
        view->resize(size);
        view->show();
        settle();
    }
    ui::Router& router() { return *app->scope().read(routerProvider); }
    std::shared_ptr<StaffSessionNotifier> session() {
        return cells::controllerOf(app->scope(), sessionProvider);
    }
    // Polls in 10 ms steps while the router is on /splash, giving up after 10 seconds, then allows
    // 400 ms more for the landing screen to load.
    void settle() {
        QElapsedTimer t;
        t.start();
        while (router().location() == QLatin1String("/splash") && t.elapsed() < 10000) {
            zuvo::test::processEvents(10);
        }
        zuvo::test::processEvents(400);
    }
    // Signs in through the session controller and waits for the resulting navigation.
    void signIn(const char* email, const char* password) {
        zuvo::test::run(session()->login(email, password));
        settle();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so no display is needed, but keeps any platform the
    // caller set; this has to happen before QApplication is created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: zuvo_screenshots OUTPUT_DIR [--only NAME_PART]\n";
        return 2;
    }
    // Aggregate initialisation sets only out; only and saved keep their defaults.
    Shooter shooter{QDir(QString::fromLocal8Bit(argv[1]))};
    // --only is recognised only as the second argument.
    if (argc >= 4 && QByteArray(argv[2]) == "--only") {
        shooter.only = QString::fromLocal8Bit(argv[3]);
    }
    shooter.out.mkpath(QStringLiteral("."));

    DevServer server;
    if (!server.start()) {
        QTextStream(stderr) << "the local server did not start\n";
        return 1;
    }
    // The server's URL goes into the environment before any module starts, so each Run talks to
    // it.
    qputenv("ZUVO_API_BASE_URL", server.baseUrl().toUtf8());

    // Every scenario runs once per theme; ZUVO_THEME is set before each Run is created.
    for (const char* theme : {"light", "dark"}) {
        qputenv("ZUVO_THEME", theme);
        const QString t = QString::fromLatin1(theme);
        {
            Run run(QSize(1366, 820));
            shooter.shoot(run.view.get(), "signin-empty-" + t);
            // The login is expected to fail for this application, so any exception is swallowed
            // and the resulting screen photographed.
            try {
                zuvo::test::run(run.session()->login("pharmacy@alshifa.test", "pharmacy-1234"));
            } catch (...) {
            }
            run.settle();
            shooter.shoot(run.view.get(), "signin-wrong-application-" + t);

            run.router().push("/forgot-password");
            shooter.wait(100);
            shooter.shoot(run.view.get(), "forgot-asking-" + t);
            // The email is typed straight into the field's line edit and the code request awaited,
            // so the next shot shows the resetting stage.
            if (auto* screen = run.view->findChild<ui::ForgotPasswordScreen*>()) {
                screen->findChild<QWidget*>("emailField")
                    ->findChild<QLineEdit*>()
                    ->setText("owner@alnour.test");
                zuvo::test::run(screen->sendCode());
            }
            shooter.shoot(run.view.get(), "forgot-resetting-" + t);
        }
        {
            Run run(QSize(1366, 820));
            run.signIn("invited@alnour.test", "invited-1234");
            shooter.shoot(run.view.get(), "select-with-invitation-" + t);
        }
        {
            Run run(QSize(1366, 820));
            run.signIn("doctor@alnour.test", "doctor-1234");
            shooter.shoot(run.view.get(), "select-two-centres-" + t);
        }
        {
            Run run(QSize(1366, 820));
            run.signIn("suspended@alsalam.test", "suspended-1234");
            shooter.shoot(run.view.get(), "blocked-" + t);
        }
        {
            Run run(QSize(1366, 820));
            run.signIn("pending@alamal.test", "pending-1234");
            shooter.shoot(run.view.get(), "pending-banner-" + t);
        }
        {
            Run run(QSize(1366, 1100));
            run.signIn("reception@alnour.test", "reception-1234");
            run.router().go("/desk");
            shooter.wait(800);
            shooter.shoot(run.view.get(), "desk-empty-" + t);
            // Desk fields are found by object name, and the checkbox names pick the scans.
            if (auto* desk = run.view->findChild<desk::DeskScreen*>()) {
                auto type = [desk](const char* field, const QString& text) {
                    desk->findChild<QWidget*>(field)->findChild<QLineEdit*>()->setText(text);
                };
                type("deskPhone", "01555000111");
                type("deskName", "منى عبد الحميد");
                type("deskAge", "34");
                for (const char* scan : {"test-8", "test-21"}) {
                    desk->findChild<QCheckBox*>(scan)->setChecked(true);
                }
                auto* company = desk->findChild<QComboBox*>("deskCompany");
                company->setCurrentIndex(1);
                // setCurrentIndex does not emit activated, so it is emitted by hand for handlers
                // that listen to it.
                emit company->activated(1);
                shooter.wait(200);
                shooter.shoot(run.view.get(), "desk-filled-" + t);
                zuvo::test::run(desk->save());
                shooter.wait(300);
                // After save is awaited, each saved dialog found is photographed and closed.
                for (QDialog* d : run.view->findChildren<QDialog*>("deskSavedDialog")) {
                    shooter.shoot(d, "desk-saved-" + t);
                    d->close();
                }
            }
        }
        // Each owner tab is shot at two window widths.
        for (const int width : {1366, 800}) {
            Run run(QSize(width, 820));
            run.signIn("owner@alnour.test", "owner-1234");
            for (const char* tab : {"/", "/orders", "/desk", "/settings"}) {
                run.router().go(tab);
                shooter.wait(600);
                // "/" gives an empty name, which is saved as today.
                QString name = QString::fromLatin1(tab).mid(1);
                shooter.shoot(run.view.get(), QStringLiteral("shell-%1-%2-%3")
                                                  .arg(name.isEmpty() ? "today" : name)
                                                  .arg(width)
                                                  .arg(t));
            }
        }
        {
            // The order page in each state of the demo orders, the quote editor and the sheet.
            Run run(QSize(1366, 900));
            run.signIn("owner@alnour.test", "owner-1234");
            const std::pair<int, const char*> states[] = {{1, "pending"},
                                                          {5, "past-deadline"},
                                                          {6, "quoted"},
                                                          {8, "accepted-home-visit"},
                                                          {12, "dispatched-with-result"},
                                                          {14, "completed"},
                                                          {18, "rejected"},
                                                          {21, "cancelled-by-centre"}};
            // Each order page is reached by go to /orders then push, so it opens above the orders
            // branch with a way back.
            for (const auto& [id, state] : states) {
                run.router().go("/orders");
                run.router().push(QStringLiteral("/orders/%1").arg(id));
                shooter.wait(700);
                shooter.shoot(run.view.get(), QStringLiteral("order-%1-%2").arg(state, t));
            }
            run.router().go("/orders");
            run.router().push("/orders/2");
            run.router().push("/orders/2/quote");
            shooter.wait(700);
            shooter.shoot(run.view.get(), "quote-editor-contract-" + t);
            run.router().go("/orders");
            run.router().push("/orders/10");
            shooter.wait(700);
            // The sheet is opened only when the page found has loaded its order.
            if (auto* page = run.view->findChild<ui::ProviderOrderScreen*>();
                page && page->order()) {
                auto sheet = ui::showResultUploadSheet(page, run.app->scope(),
                                                       run.app->scope().read(ordersContextProvider),
                                                       *page->order());
                shooter.wait(300);
                // The sheet is found among top-level widgets by name, photographed and rejected so
                // its task can finish.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->objectName() == QLatin1String("resultSheet") && w->isVisible()) {
                        shooter.shoot(w, "upload-sheet-" + t);
                        static_cast<QDialog*>(w)->reject();
                    }
                }
                // Awaited after rejection so the task completes before the Run is destroyed.
                zuvo::test::run(std::move(sheet));
            }
        }
    }
    // Reports how many screenshots were saved, after any --only filtering.
    QTextStream(stdout) << shooter.saved << " screenshots\n";
    return 0;
}
