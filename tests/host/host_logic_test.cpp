// The decisions of the host as portable functions: window placement, title bar, arguments, links,
// image limits and plug-in registration.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "arguments.h"
#include "image_picking.h"
#include "link_opening.h"
#include "plugin_registration.h"
#include "title_bar_theme.h"
#include "window_metrics.h"
#include "zuvo/runtime/project.h"

namespace zuvo::host {
namespace {

TEST(WindowMetrics, ScalesTheLogicalPlacementByTheMonitorDpiAndTruncates) {
    struct Case {
        int dpi;
        PhysicalPlacement expected;
    };
    // The scale is dpi / 96. At 144 dpi, 1366 × 1.5 = 2049. At 120 dpi, 1366 × 1.25 = 1707.5
    // becomes 1707, and the origin's 10 × 1.25 = 12.5 becomes 12.
    const Case cases[] = {
        {96, {{10, 10}, {1366, 820}}},
        {144, {{15, 15}, {2049, 1230}}},
        {120, {{12, 12}, {1707, 1025}}},  // 1707.5 truncated, not rounded
        {0, {{10, 10}, {1366, 820}}},     // an unknown DPI is taken as 100 %
    };
    for (const Case& c : cases) {
        // The 96 dpi case shows that kWindowOrigin is (10, 10) and kWindowSize is 1366 × 820.
        EXPECT_EQ(scaleToDpi(kWindowOrigin, kWindowSize, c.dpi), c.expected) << c.dpi << " dpi";
    }
    // A monitor left of the primary one: truncation goes toward zero.
    EXPECT_EQ(scaleToDpi({-1366, 10}, kWindowSize, 120).origin, QPoint(-1707, 12));
}

// The argument is an optional unsigned value, and only an exact 0 selects the dark bar.
TEST(TitleBar, FollowsTheAppsUseLightThemeValue) {
    EXPECT_EQ(titleBarFor(std::nullopt), TitleBar::keepDefault);  // missing or not a DWORD
    EXPECT_EQ(titleBarFor(0u), TitleBar::dark);
    EXPECT_EQ(titleBarFor(1u), TitleBar::light);
    EXPECT_EQ(titleBarFor(2u), TitleBar::light);  // anything but 0 is light
}

TEST(Arguments, DropTheProgramAndKeepAnUnconvertibleArgumentAsEmptyText) {
    // loneHigh holds an unpaired high surrogate between two letters, and loneLow is a single low
    // surrogate. Both are invalid UTF-16.
    const std::u16string loneHigh = std::u16string(u"a") + char16_t(0xD800) + u"b";
    const std::u16string loneLow = std::u16string(1, char16_t(0xDC00));
    const std::vector<std::u16string> commandLine = {
        u"C:\\zuvo\\zuvo_radiology.exe", u"--x", loneHigh, u"أشعة 😀", loneLow, u""};
    // The first element, the program path, is dropped. Each other argument keeps its position,
    // with invalid ones as empty text, so six inputs give five entries.
    EXPECT_EQ(entryArgumentsFromUtf16(commandLine),
              QStringList({"--x", "", QString::fromUtf8("أشعة 😀"), "", ""}));
    // Only the program, or no elements at all, gives an empty list.
    EXPECT_TRUE(entryArgumentsFromUtf16({u"program"}).isEmpty());
    EXPECT_TRUE(entryArgumentsFromUtf16({}).isEmpty());

    const char* argv[] = {"/opt/zuvo/zuvo_radiology", "--x", "\xff\xfe", "عربي"};
    // The UTF-8 form likewise drops argv[0] and turns the invalid bytes in the third argument into
    // empty text.
    EXPECT_EQ(entryArgumentsFromUtf8(4, argv), QStringList({"--x", "", QString::fromUtf8("عربي")}));
}

TEST(Arguments, ReadAtMostTheLongestCommandLineArgument) {
    const std::u16string longArgument(kMaxArgumentLength + 10, u'a');
    // An argument ten units past the limit is cut to exactly kMaxArgumentLength units.
    EXPECT_EQ(argumentFromUtf16(longArgument).size(), kMaxArgumentLength);
    // Cut inside a surrogate pair, what is left is not valid text.
    std::u16string cutPair(kMaxArgumentLength - 1, u'a');
    // The emoji takes two UTF-16 units, so the string is one unit past the limit and the cut keeps
    // only its high surrogate. The result is then a null QString, not partial text.
    cutPair += u"😀";
    EXPECT_EQ(argumentFromUtf16(cutPair), QString());
}

TEST(Project, LooksForTheModuleAndAssetsInDataBesideTheProgram) {
    const auto project = runtime::ProjectDescription::inDataFolder("/opt/zuvo");
    EXPECT_EQ(project.modulePath, "/opt/zuvo/data/app.so");
    EXPECT_EQ(project.assetsPath, "/opt/zuvo/data/assets");
    EXPECT_TRUE(project.entryPoint.isEmpty());
}

TEST(LinkOpening, OpensOnlyWebMailAndPhoneAddresses) {
    struct Case {
        const char* url;
        bool openable;
    };
    // Only http, https, mailto and tel are accepted, with the scheme compared without regard to
    // case. A web address with no host, a relative path and empty text are refused.
    const Case cases[] = {
        {"https://api.zuvo.example/print/receipt/12?sig=ab", true},
        {"HTTP://wa.me/201001234567?text=%D8%A3", true},
        {"mailto:support@zuvo.example", true},
        {"tel:+201001234567", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"javascript:alert(1)", false},
        {"ms-settings:privacy", false},
        {"smb://attacker/share", false},
        {"https://", false},
        {"/print/receipt/12", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenableLink(QUrl(QString::fromUtf8(c.url))), c.openable) << c.url;
    }
}

// Builds the PNG bytes in memory; the path given in the result is never written. With alpha the
// image is fully transparent, otherwise solid red.
runtime::PickedFile pngFile(int width, int height, bool alpha = false) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? Qt::transparent : Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {"scan.png", "/tmp/scan.png", bytes};
}

// Reads from a copy of the bytes. When format is given, it receives the format the reader detects,
// such as png or jpeg.
QImage decode(const runtime::PickedFile& file, QByteArray* format = nullptr) {
    QByteArray bytes = file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format) {
        *format = reader.format();
    }
    return reader.read();
}

TEST(ImageLimits, ScaleDownWideImagesAndReencodeOnlyWhenAsked) {
    struct Case {
        const char* what;
        QSize size;
        std::optional<int> maxWidth;
        std::optional<int> quality;
        QSize expected;
        const char* name;
        QByteArray format;
    };
    // A quality, or a width over maxWidth, re-encodes the image as JPEG and renames it to .jpg.
    // Otherwise the PNG is kept. For example, 400 × 200 with maxWidth 100 becomes 100 × 50,
    // keeping the aspect ratio.
    const Case cases[] = {
        {"too wide", {400, 200}, 100, std::nullopt, {100, 50}, "scan.jpg", "jpeg"},
        {"within the width", {80, 40}, 100, std::nullopt, {80, 40}, "scan.png", "png"},
        {"quality only", {80, 40}, std::nullopt, 50, {80, 40}, "scan.jpg", "jpeg"},
        {"no limits", {80, 40}, std::nullopt, std::nullopt, {80, 40}, "scan.png", "png"},
    };
    for (const Case& c : cases) {
        const runtime::PickedFile original = pngFile(c.size.width(), c.size.height());
        const runtime::PickedFile limited = limitImage(original, c.maxWidth, c.quality);
        QByteArray format;
        EXPECT_EQ(decode(limited, &format).size(), c.expected) << c.what;
        EXPECT_EQ(format, c.format) << c.what;
        EXPECT_EQ(limited.name, c.name) << c.what;
        // For the cases that keep PNG, the bytes must be the original ones, not an identical
        // re-encoding.
        if (c.format == "png") {
            EXPECT_EQ(limited.bytes, original.bytes) << c.what;
        }
    }
}

TEST(ImageLimits, FlattenTransparencyOntoWhiteAndRefuseWhatIsNotAnImage) {
    // A fully transparent image re-encoded at quality 90 must come out near white: a gray level
    // above 240 of 255 at its centre.
    const QImage flat = decode(limitImage(pngFile(20, 20, true), std::nullopt, 90));
    EXPECT_GT(qGray(flat.pixel(10, 10)), 240);
    // Bytes that are not an image make limitImage throw, even though limits are set.
    EXPECT_THROW(limitImage({"notes.png", "", "not an image"}, 100, 80), runtime::PluginError);
}

// These are kept at file scope because the handler is a lambda without captures, converted to a
// plain function pointer that cannot reach local variables.
QtMessageHandler previousHandler = nullptr;
QStringList* capturedWarnings = nullptr;

TEST(PluginRegistration, OneFailureIsReportedAndTheOthersStillRegister) {
    struct Quiet : runtime::PushMessagingPlugin {
        QCoro::Task<void> start() override { co_return; }
        QCoro::Task<void> stop() override { co_return; }
        QCoro::Task<std::optional<QString>> deviceToken() override { co_return std::nullopt; }
    };
    // The entries are ordered. The one that throws and the one that publishes null are both
    // expected to be skipped with a warning, while the rest still register.
    const PluginSet plugins = {
        {"first", [](runtime::PluginRegistrar& r) { r.publish(std::make_shared<Quiet>()); }},
        {"broken", [](runtime::PluginRegistrar&) { throw runtime::PluginError("no service"); }},
        {"empty", [](runtime::PluginRegistrar& r) { r.publish(nullptr); }},
        {"last", [](runtime::PluginRegistrar& r) { r.publish(std::make_shared<Quiet>()); }},
    };
    QStringList warnings;
    capturedWarnings = &warnings;
    // Every Qt message is captured only while registerPlugins runs. The previous handler is
    // restored right after, so later tests log as before.
    previousHandler =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            *capturedWarnings << text;
        });
    runtime::PluginRegistry registry;
    const QStringList registered = registerPlugins(registry, plugins);
    qInstallMessageHandler(previousHandler);

    // Both the returned names and the registry keep the set's order, with the two failing entries
    // left out.
    EXPECT_EQ(registered, QStringList({"first", "last"}));
    EXPECT_EQ(registry.names(), QStringList({"first", "last"}));
    // There is one warning for each failing entry, in order. The first carries both the entry's
    // name and the error's text.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains("broken") && warnings[0].contains("no service"))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains("empty"));
}

}  // namespace
}  // namespace zuvo::host
