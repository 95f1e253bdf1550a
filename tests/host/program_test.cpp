// The real program as a process, offscreen, in a folder of its own with the test module (or
// without a usable one) in data/ beside it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    // This is -1 when the process did not end normally or never ended.
    int exitCode = -1;
    QString stdErr;
    std::optional<QJsonObject> report;  // written by the module when its window was shown
};

class Program : public ::testing::Test {
  public:
    // Each test gets its own temporary folder, removed with the fixture.
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A copy, not a link: the program finds data/ beside its own real path.
        ASSERT_TRUE(QFile::copy(ZUVO_HOST_BIN, dir.filePath("zuvo_radiology")));
        // The copy is given owner execute permission so that it can be started.
        QFile(dir.filePath("zuvo_radiology"))
            .setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    }

    // A link is enough here because only the program's own path is used to find data/.
    void installTestModule() {
        ASSERT_TRUE(QFile::link(ZUVO_TEST_MODULE, dir.filePath("data/app.so")));
    }

    // mode reaches the test module through its environment variable, which is set even when mode
    // is empty.
    Outcome start(const QStringList& arguments, const QString& mode = {}) {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        // Offscreen needs no display. The debug rule turns on the host's "window shown" message
        // that the tests look for in standard error.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "zuvo.host.debug=true");
        env.insert("ZUVO_TEST_MODULE_REPORT", dir.filePath("report.json"));
        env.insert("ZUVO_TEST_MODULE_MODE", mode);
        env.remove("DBUS_SESSION_BUS_ADDRESS");  // the secure store is not used here
        process.setProcessEnvironment(env);
        process.start(dir.filePath("zuvo_radiology"), arguments);
        Outcome outcome;
        // Waits up to 120 seconds. A program still running then is killed and recorded as a
        // failure, and the default Outcome is returned with no report.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return outcome;
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.stdErr = QString::fromUtf8(process.readAllStandardError());
        // The report exists only if the module wrote one. Text that does not parse gives an empty
        // object, not an empty optional.
        QFile report(dir.filePath("report.json"));
        if (report.open(QIODevice::ReadOnly)) {
            outcome.report = QJsonDocument::fromJson(report.readAll()).object();
        }
        return outcome;
    }
};

TEST_F(Program, WithoutAUsableModuleFailsWithTheMessageAndShowsNoWindow) {
    struct Case {
        const char* what;
        std::function<void(Program&)> prepare;
        QString mode;
    };
    // Three ways to lack a usable module: no file, a file that is not a library, and the test
    // module told to give no view.
    const Case cases[] = {
        {"missing", [](Program&) {}, {}},
        {"not a library",
         [](Program& p) {
             QFile file(p.dir.filePath("data/app.so"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("this is not a library");
         },
         {}},
        {"gives no view", [](Program& p) { p.installTestModule(); }, "no-view"},
    };
    for (const Case& c : cases) {
        // The module file is removed before each case, so a file from one case cannot carry into
        // the next.
        QFile::remove(dir.filePath("data/app.so"));
        c.prepare(*this);
        const Outcome outcome = start({}, c.mode);
        // All three cases must end with code 1 and print the same message, without reaching the
        // point of showing the window or writing a report.
        EXPECT_EQ(outcome.exitCode, 1) << c.what;
        EXPECT_TRUE(outcome.stdErr.contains("Failed to create view controller.")) << c.what;
        EXPECT_FALSE(outcome.stdErr.contains("window shown")) << c.what;
        EXPECT_FALSE(outcome.report) << c.what;
    }
}

TEST_F(Program, ShowsTheWindowAfterTheFirstFrameAndEndsWithZeroWhenItIsClosed) {
    installTestModule();
    const Outcome outcome = start({"--x"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.stdErr.toStdString();
    EXPECT_TRUE(outcome.stdErr.contains("window shown"));
    ASSERT_TRUE(outcome.report);
    const QJsonObject& report = *outcome.report;
    EXPECT_EQ(report["arguments"].toArray(), QJsonArray({"--x"}));
    EXPECT_EQ(report["title"].toString(), QString::fromUtf8("زوفو أشعة"));
    // The placement is the unscaled one, matching the 96 dpi case in the logic tests.
    EXPECT_EQ(report["x"].toInt(), 10);
    EXPECT_EQ(report["y"].toInt(), 10);
    EXPECT_EQ(report["width"].toInt(), 1366);
    EXPECT_EQ(report["height"].toInt(), 820);
    // At least one paint must have happened before the window was shown.
    EXPECT_GE(report["paintsBeforeShow"].toInt(), 1);
    // All six plug-ins must be registered before the module runs, in this order.
    EXPECT_EQ(report["plugins"].toArray(),
              QJsonArray({"zuvo.file_selection", "zuvo.push_messaging", "zuvo.secure_storage",
                          "zuvo.geolocation", "zuvo.link_opening", "zuvo.image_picking"}));
}

TEST_F(Program, PassesExactlyTheGivenArguments) {
    installTestModule();
    // The list holds an empty argument, non-ASCII text, one with a space and a Qt option with its
    // value. All must reach the module exactly, so -platform offscreen must not be consumed as an
    // option.
    const QStringList arguments = {"", QString::fromUtf8("أشعة"), "two words", "-platform",
                                   "offscreen"};
    const Outcome outcome = start(arguments);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.stdErr.toStdString();
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ((*outcome.report)["arguments"].toArray(), QJsonArray::fromStringList(arguments));
}

}  // namespace
