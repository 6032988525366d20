#include "appearance.h"
#include "logcapture.h"

#include "widgets/hzseparator.h"
#include "widgets/installembeddedfonts.h"
#include "widgets/labelcaption.h"
#include "widgets/labelheader.h"
#include "widgets/styleclasses.h"
#include "widgets/vtseparator.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>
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

TEST_F(StyleSheetTest, EmbeddedFontsAndTheMonospaceFallback)
{
    ASSERT_TRUE(installEmbeddedFonts().has_value());
    // Both weights are in the program itself, not only on this machine.
    for (const char* file : {":/fonts/Roboto-VariableFont_wdth_wght.ttf", ":/fonts/Roboto-Medium.ttf"}) {
        QFile font(QString::fromLatin1(file));
        ASSERT_TRUE(font.open(QIODevice::ReadOnly)) << file;
        const int id = QFontDatabase::addApplicationFontFromData(font.readAll());
        ASSERT_GE(id, 0) << file;
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Roboto"))) << file;
        QFontDatabase::removeApplicationFont(id);
    }
    QFont medium(QStringLiteral("Roboto"));
    medium.setWeight(QFont::Medium);
    EXPECT_EQ(QFontInfo(medium).weight(), QFont::Medium);

    // "Roboto Mono" is not embedded: without an installed copy, monospaced text still gets a
    // face whose letters all advance alike, the stylesheet's monospaced views included.
    const QString mono = QString::fromLatin1(kMonospaceFamily);
    if (QFontDatabase::hasFamily(mono))
        GTEST_SKIP() << "Roboto Mono is installed here";
    const QString fallback = monospaceFallbackFamily();
    ASSERT_FALSE(fallback.isEmpty());
    EXPECT_TRUE(isMonospaced(QFont(fallback))) << fallback.toStdString();
    EXPECT_TRUE(isMonospaced(QFont(mono))) << QFontInfo(QFont(mono)).family().toStdString();
    appearance::apply();
    for (const char* name : {"gopList", "metadataExternalParserTextEdit"}) {
        QTextEdit view;
        view.setObjectName(QLatin1String(name));
        view.setPlainText(QStringLiteral("0        IBBP"));
        view.show();
        view.ensurePolished();
        EXPECT_TRUE(isMonospaced(view.font())) << name << " " << QFontInfo(view.font()).family().toStdString();
        EXPECT_TRUE(isMonospaced(view.document()->defaultFont())) << name;
    }
    QLineEdit digest;
    addClass(&digest, QStringLiteral("monospace"));
    digest.show();
    EXPECT_TRUE(isMonospaced(digest.font())) << QFontInfo(digest.font()).family().toStdString();
}

// Monospaced is told by how the letters advance, whatever the font set flags: fontconfig does
// not flag Noto Sans Mono as fixed pitch.
TEST_F(StyleSheetTest, MonospacedFamiliesAreToldByTheirAdvances)
{
    ASSERT_TRUE(installEmbeddedFonts().has_value());
    const struct {
        const char* family;
        bool monospaced;
    } cases[] = {
        {"Roboto", false},
        {"DejaVu Sans", false},
        {"DejaVu Sans Mono", true},
        {"Noto Sans Mono", true},
        {"Noto Mono", true},
    };
    int measured = 0;
    for (const auto& c : cases) {
        const QString family = QString::fromLatin1(c.family);
        if (!QFontDatabase::hasFamily(family))
            continue; // not in this machine's font set
        ++measured;
        EXPECT_EQ(isMonospaced(QFont(family)), c.monospaced) << c.family;
        if (c.monospaced) {
            // A monospaced family asked for first is the one chosen.
            EXPECT_EQ(firstMonospacedFamily({family}), family);
            EXPECT_EQ(firstMonospacedFamily({QStringLiteral("Roboto"), family}), family);
        }
    }
    EXPECT_GE(measured, 2); // Roboto is embedded; the install script brings the others

    // With nothing monospaced asked for, the choice is among what the font database has.
    for (const QStringList& preferred : {QStringList{}, QStringList{QStringLiteral("Roboto")}}) {
        const QString chosen = firstMonospacedFamily(preferred);
        ASSERT_FALSE(chosen.isEmpty());
        EXPECT_NE(chosen, QStringLiteral("Roboto"));
        EXPECT_TRUE(isMonospaced(QFont(chosen))) << chosen.toStdString();
    }
}

// The width a line edit has for its text: inside its padding and its own 2 px margins.
int textRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 2 * 2;
}

// A spin box laid out at its size hint, squeezed by a wide neighbour, shows its whole value
// between its two buttons.
TEST_F(StyleSheetTest, SpinBoxShowsItsWholeValue)
{
    appearance::apply();
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new QLineEdit(QStringLiteral("00:01:23.480")), 1);
    auto* spin = new QSpinBox;
    spin->setRange(0, 255);
    spin->setValue(128);
    layout->addWidget(spin);
    row.resize(300, 60);
    row.show();
    QApplication::processEvents();
    const QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_GE(textRoom(edit), edit->fontMetrics().horizontalAdvance(QStringLiteral("255")))
        << "edit " << edit->width() << " of spin box " << spin->width();
    // The field sits between the buttons, not under them.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = spin->rect();
    option.buttonSymbols = spin->buttonSymbols();
    const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
    const QRect down = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin);
    EXPECT_FALSE(edit->geometry().intersects(up));
    EXPECT_FALSE(edit->geometry().intersects(down));
}

} // namespace
