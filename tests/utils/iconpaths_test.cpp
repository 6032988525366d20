// Every icon the program names is an embedded resource that draws at its size.
#include "utils/iconpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// True when some pixel is not fully transparent: the drawing really rendered.
bool drawsSomething(const QImage& image)
{
    // Converting to ARGB32 gives qAlpha a real alpha channel whatever format the reader returned;
    // a format without alpha converts to opaque pixels and so counts as drawn.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return true;
    return false;
}

// Each icon macro must expand to the resource path built from its short name, and its SVG must
// render at the size written at the end of that name.
TEST(IconPaths, EveryTableEntryIsAnEmbeddedIconOfItsNamedSize)
{
    const std::vector<std::pair<QString, QString>> table = {
        {ICON_ADJUST_20, "adjust_20"},
        {ICON_ANALYSE_20, "analyse_20"},
        {ICON_ANNOTATE_20, "annotate_20"},
        {ICON_CARET_DOWN_8, "caret_down_8"},
        {ICON_CARET_RIGHT_8, "caret_right_8"},
        {ICON_CLOCK_16, "clock_16"},
        {ICON_CLOSE_8, "close_8"},
        {ICON_CROSSHAIR_RED_20, "crosshair_red_20"},
        {ICON_CROSSHAIR_WHITE_20, "crosshair_white_20"},
        {ICON_EDIT_20, "edit_20"},
        {ICON_FAST_BACKWARD_16, "fast_backward_16"},
        {ICON_FAST_FORWARD_16, "fast_forward_16"},
        {ICON_FRAME_BACKWARD_16, "frame_backward_16"},
        {ICON_FRAME_FORWARD_16, "frame_forward_16"},
        {ICON_PAUSE_24, "pause_24"},
        {ICON_PLAY_COLORED_28, "play_colored_28"},
        {ICON_PROCESS_20, "process_20"},
        {ICON_RENDER_20, "render_20"},
        {ICON_SPEAKER_0_20, "speaker_0_20"},
        {ICON_SPEAKER_1_20, "speaker_1_20"},
        {ICON_SPEAKER_2_20, "speaker_2_20"},
        {ICON_SPEAKER_MUTE_20, "speaker_mute_20"},
    };
    // Captures the digits after the last underscore: "caret_down_8" gives 8 and "crosshair_red_20"
    // gives 20.
    const QRegularExpression sizeInName(QStringLiteral("_(\\d+)$"));
    for (const auto& [path, name] : table) {
        SCOPED_TRACE(path.toStdString());
        // For example, "edit_20" must give ":/icons/ic_holvik_edit_20_regular.svg".
        EXPECT_EQ(path, ":/icons/ic_holvik_" + name + "_regular.svg");
        const int size = sizeInName.match(name).captured(1).toInt();
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // The SVG's natural size read without scaling must equal the size in the name, for example
        // 8x8 for the carets.
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(drawsSomething(image));
        // QIcon is checked as well, since widgets load the icons through it rather than through
        // QImageReader.
        EXPECT_FALSE(QIcon(path).pixmap(size, size).isNull());
    }
}

TEST(IconPaths, ThemeIconsComeInFourColourSetsReachableThroughTheSearchPrefix)
{
    // Registers the "icons" prefix, so "icons:/white/lock.svg" resolves to
    // ":/theme-icons/white/lock.svg"; this must happen before any lookup below.
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    const QStringList sets = {"white", "primary", "disabled", "gray100"};
    // The white set's sorted file list is the reference; the loop at the end requires every set to
    // list exactly these names.
    const QStringList names = QDir(QStringLiteral(":/theme-icons/white")).entryList(QDir::Files, QDir::Name);
    // The icons the style sheet and the widgets name by this prefix.
    for (const char* needed : {"checklist.svg", "checklist_menu.svg", "csd_close.svg", "csd_maximize.svg",
                               "csd_minimize.svg", "csd_reduce.svg", "lock.svg", "unlock.svg", "sizegrip.svg",
                               "slider.svg", "caret-open.svg", "flip_ar.svg", "ic_holvik_spinbox_left_arrow.svg",
                               "ic_holvik_spinbox_right_arrow.svg", "ic_holvik_plus_16_regular.svg",
                               "ic_holvik_trash_16_regular.svg", "ic_holvik_edit_20_regular.svg"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed;
    // first holds the white image of the current name: white is sets.first() and the inner loop
    // visits it first, so each later set is compared with the same icon in white.
    QImage first;
    for (const QString& name : names) {
        for (const QString& set : sets) {
            const QString path = "icons:/" + set + "/" + name;
            SCOPED_TRACE(path.toStdString());
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            EXPECT_FALSE(image.size().isEmpty());
            EXPECT_TRUE(drawsSomething(image));
            if (set == sets.first()) {
                first = image;
            } else if (!name.contains(QLatin1String("_invert"))) {
                EXPECT_NE(image, first); // each set has its own colour (inverted ones are drawn dark)
            }
        }
    }
    // Equal sorted lists mean no set has an extra or a missing file compared with white.
    for (const QString& set : sets)
        EXPECT_EQ(QDir(":/theme-icons/" + set).entryList(QDir::Files, QDir::Name), names) << set.toStdString();
}

} // namespace
