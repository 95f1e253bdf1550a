// The runtime in-process with the test module: the module starts with its arguments and the
// plug-ins registered before it, and a next-frame callback fires for a view not yet on screen.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/async.h"
#include "support/fake_plugins.h"
#include "zuvo/runtime/engine.h"

namespace zuvo::runtime {
namespace {

// Links the test module into data/ under the temporary folder. It then sets two entry arguments,
// the second one empty.
ProjectDescription projectWithTestModule(const QTemporaryDir& dir) {
    QDir().mkpath(dir.filePath("data"));
    QFile::link(ZUVO_TEST_MODULE, dir.filePath("data/app.so"));
    auto project = ProjectDescription::inDataFolder(dir.path());
    project.entryArguments = {"--x", ""};
    return project;
}

TEST(Runtime, StartsTheModuleWithItsArgumentsAndTheRegisteredPlugins) {
    QTemporaryDir dir;
    auto engine = Engine::create(projectWithTestModule(dir));
    ASSERT_TRUE(engine);
    // The plug-ins are registered after the engine exists but before the view controller is
    // created, which is when the module starts and reads them.
    test::FakePlugins fakes;
    fakes.registerIn(*engine->plugins());

    auto controller = ViewController::create(300, 200, engine);
    ASSERT_TRUE(controller);
    // The module's content widget exposes what it received as Qt properties.
    QWidget* content = controller->view()->findChild<QWidget*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->property("arguments").toStringList(), QStringList({"--x", ""}));
    EXPECT_EQ(content->property("plugins").toStringList(), engine->plugins()->names());
    EXPECT_EQ(content->property("assetsDir").toString(), dir.filePath("data/assets"));
    EXPECT_EQ(controller->view()->size(), QSize(300, 200));
}

TEST(Runtime, NextFrameCallbackFiresOnceAfterAForcedRedrawOfAHiddenView) {
    QTemporaryDir dir;
    auto controller = ViewController::create(300, 200, Engine::create(projectWithTestModule(dir)));
    ASSERT_TRUE(controller);
    // The view is never shown, so any frame has to come from forceRedraw alone.
    ASSERT_FALSE(controller->view()->isVisible());

    int frames = 0;
    int paintsAtFrame = -1;
    QWidget* content = controller->view()->findChild<QWidget*>();
    // Records the module's paint count at the moment the callback runs.
    controller->setNextFrameCallback([&] {
        ++frames;
        paintsAtFrame = content->property("paints").toInt();
    });
    controller->forceRedraw();
    controller->forceRedraw();  // one frame for both
    test::processEvents(50);
    EXPECT_EQ(frames, 1);
    EXPECT_GE(paintsAtFrame, 1);  // the module had drawn when the callback ran

    // A redraw after the callback has fired does not fire it again.
    controller->forceRedraw();
    test::processEvents(50);
    EXPECT_EQ(frames, 1);  // one-shot
}

TEST(Runtime, AModuleThatIsMissingOrNotALibraryGivesNoEngine) {
    QTemporaryDir dir;
    // The folder is empty, so there is no data/app.so, and why has to name the missing module.
    const auto project = ProjectDescription::inDataFolder(dir.path());
    QString why;
    EXPECT_FALSE(Engine::create(project, &why));
    EXPECT_TRUE(why.contains("app.so")) << why.toStdString();

    QDir().mkpath(dir.filePath("data"));
    // Second case: a file at the module path that is not a library.
    QFile garbage(project.modulePath);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    garbage.close();
    EXPECT_FALSE(Engine::create(project, &why));
    // A null engine also gives no controller.
    EXPECT_FALSE(ViewController::create(10, 10, nullptr));
}

}  // namespace
}  // namespace zuvo::runtime
