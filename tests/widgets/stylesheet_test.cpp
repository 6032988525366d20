#include "appearance.h"
#include "logcapture.h"

#include "widgets/hzseparator.h"
#include "widgets/labelcaption.h"
#include "widgets/labelheader.h"
#include "widgets/styleclasses.h"
#include "widgets/vtseparator.h"

#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

struct StyleSheetTest : ::testing::Test
{
    void TearDown() override { appearance::restore(); }
};

TEST_F(StyleSheetTest, ParsesWithoutWarnings)
{
    LogCapture log;
    const QString sheet = appearance::apply();
    ASSERT_FALSE(sheet.isEmpty());
    // The sheet is parsed lazily, when widgets are polished: polish one of each kind.
    QWidget root;
    new QPushButton(&root);
    new LabelHeader(QStringLiteral("x"), &root);
    new QTabBar(&root);
    root.show();
    root.ensurePolished();
    for (const auto& [type, text] : log.messages())
        EXPECT_FALSE(text.contains(QStringLiteral("Could not parse"))) << text.toStdString();
    EXPECT_EQ(log.messages().size(), 0);
}

TEST_F(StyleSheetTest, EveryReferencedIconExistsAndLoads)
{
    const QString sheet = appearance::apply();
    const QRegularExpression url(QStringLiteral(R"(url\(icons:/([a-z0-9]+)/([A-Za-z0-9_\-]+\.svg)\))"));
    int count = 0;
    for (const QRegularExpressionMatch& m : url.globalMatch(sheet)) {
        const QString path = QStringLiteral(":/theme-icons/%1/%2").arg(m.captured(1), m.captured(2));
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        QImageReader reader(path);
        EXPECT_TRUE(reader.canRead()) << path.toStdString();
        ++count;
    }
    EXPECT_GT(count, 30);
    // The four colour sets of every theme icon, and the fixed icons the kit uses.
    for (const char* set : {"white", "primary", "disabled", "gray100"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/theme-icons/%1/checklist.svg").arg(QLatin1String(set)))) << set;
    for (const char* icon : {":/icons/ic_holvik_play_colored_28_regular.svg", ":/icons/ic_holvik_close_8_regular.svg",
                             ":/icons/ic_holvik_caret_right_8_regular.svg", "icons:/white/checklist.svg"})
        EXPECT_FALSE(QIcon(QString::fromLatin1(icon)).pixmap(16, 16).isNull()) << icon;
}

TEST_F(StyleSheetTest, FontsAndKitClasses)
{
    appearance::apply();
    QWidget root;
    auto* header = new LabelHeader(QStringLiteral("Source"), &root);
    auto* caption = new LabelCaption(QStringLiteral("25 fps"), &root);
    auto* button = new QPushButton(QStringLiteral("Export"), &root);
    root.ensurePolished();
    for (QWidget* w : {static_cast<QWidget*>(header), static_cast<QWidget*>(caption), static_cast<QWidget*>(button)})
        w->ensurePolished();
    EXPECT_EQ(header->font().pixelSize(), 16);
    EXPECT_EQ(header->font().weight(), QFont::Medium);
    EXPECT_EQ(caption->font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(header->font()).family(), QStringLiteral("Roboto"));
    EXPECT_EQ(button->font().weight(), QFont::Medium);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(QStringLiteral("#222222")));
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(QStringLiteral("#D9D9D9")));

    // A widget with a "class" property matches class selectors through it only.
    addClass(button, QStringLiteral("brand"));
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(QStringLiteral("#CEF53A")));
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(QStringLiteral("#1F1F1F")));
}

} // namespace
