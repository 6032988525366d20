// Needs a real X display: the window in the program's full look, as the analyst sees it on a
// full-HD screen and at laptop size, read off the screen where pixels matter.
#include "windowtestsupport.h"

#include "../widgets/appearance.h"
#include "analysis/mediapacketmodel.h"
#include "fixtures.h"
#include "hex/hexwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "mainwindow/statusbar.h"
#include "mainwindow/windowsizemath.h"
#include "pages/gopanalysisview.h"
#include "player/player.h"
#include "view/captionlabel.h"
#include "view/playercontrolbar.h"
#include "widgets/installembeddedfonts.h"
#include "widgets/labelcaption.h"
#include "widgets/vtseparator.h"
#include "shownwidget.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

class ScreenLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X display";
        appearance::apply();
    }
    void TearDown() override { appearance::restore(); }

    // Opens a clip and waits until its first picture is shown.
    static bool open(QuietContext& q, fixtures::Media media)
    {
        const QString clip = fixtures::path(media);
        if (clip.isEmpty())
            return false;
        q.ctx->openVideo(clip);
        Player* player = q.ctx->player();
        return QTest::qWaitFor(
            [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
            30000);
    }

    static void closeWindow(QuietContext& q, MainWindow& window)
    {
        q.answer = SaveSessionPrompt::DontSave;
        window.close();
        q.ctx->close();
        (void)QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::UNLOADED; }, 10000);
    }
};

QRect inside(const QWidget* ancestor, const QWidget* w)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

QString describe(const QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text += QStringLiteral(" \"%1\"").arg(label->text());
    return text;
}

// The control bar's captions are whole at the window's current size.
void expectCaptionsWhole(MainWindow& window)
{
    auto* bar = window.findChild<PlayerControlbar*>();
    ASSERT_NE(bar, nullptr);
    QStringList seen;
    for (CaptionLabel* caption : bar->findChildren<CaptionLabel*>()) {
        if (!caption->isVisibleTo(&window))
            continue;
        seen << caption->text();
        EXPECT_EQ(caption->shownText(), caption->text()) << caption->width() << " px";
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width())
            << caption->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(inside(bar, caption))) << caption->text().toStdString();
    }
    EXPECT_EQ(seen, (QStringList{"Frame", "Time", "Frame Type", "Zoom", "Speed"}));
}

// The status bar's fields and the version lie apart, inside the bar, each text whole.
void expectStatusFieldsApart(MainWindow& window)
{
    auto* bar = qobject_cast<StatusBar*>(window.statusBar());
    ASSERT_NE(bar, nullptr);
    QList<QWidget*> fields;
    for (QWidget* w : bar->stateWidgets()) {
        const auto* label = qobject_cast<QLabel*>(w);
        // The two empty labels only push the captions to the middle.
        if (w->isVisibleTo(bar) && (!label || !label->text().isEmpty()))
            fields << w;
    }
    fields << bar->versionCaption();
    ASSERT_GE(fields.size(), 2);
    for (int i = 0; i < fields.size(); ++i) {
        const QRect a = inside(bar, fields[i]);
        EXPECT_TRUE(bar->rect().contains(a)) << describe(fields[i]).toStdString() << " in a bar " << bar->width() << " wide";
        if (const auto* label = qobject_cast<QLabel*>(fields[i])) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << describe(label).toStdString();
        }
        for (int j = i + 1; j < fields.size(); ++j)
            EXPECT_FALSE(a.intersects(inside(bar, fields[j])))
                << describe(fields[i]).toStdString() << " overlaps " << describe(fields[j]).toStdString();
    }
}

QImage grabOnScreen(QWidget* w)
{
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    return w->screen()->grabWindow(0, origin.x(), origin.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// First start on this screen: most of it, never below the minimum. From there down to the
// minimum, and at a laptop's 1366 x 768, the control bar's captions are whole and the status
// bar's fields apart; the menu's longest category opens without scrolling.
TEST_F(ScreenLook, FirstStartFitsTheScreenAndNothingIsCutDownToTheMinimum)
{
    QuietContext q;
    MainWindow window(q.ctx);
    const QRect available = window.screen()->availableGeometry();
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QSize first = window.size();
    EXPECT_EQ(first, windowsizemath::firstStartSize(available.size(), minimum));
    EXPECT_GE(first.width(), available.width() * 8 / 10);
    EXPECT_GE(first.height(), available.height() * 8 / 10);
    EXPECT_TRUE(available.contains(window.geometry())) << "on a screen of " << available.width() << "x" << available.height();
    EXPECT_LE(minimum.width(), 1366);
    EXPECT_LE(minimum.height(), 768);

    ASSERT_TRUE(testsupport::showExposed(window));
    ASSERT_TRUE(open(q, fixtures::Media::IndexedH264));

    MenuTreeView* menu = window.privatePart()->menuView;
    ASSERT_NE(menu, nullptr);
    const QAbstractItemModel* model = menu->model();
    ASSERT_NE(model, nullptr);

    // With a clip open the status bar holds all its fields: the smallest window still fits.
    QApplication::processEvents();
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 768);
    const QSize laptop(1366, 768);
    for (const QSize size : {first, laptop, QSize(1129, 543), least, QSize(least.width() + 57, least.height())}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == size.expandedTo(least); }, 5000))
            << window.width() << "x" << window.height() << ", smallest " << least.width() << "x" << least.height();
        QApplication::processEvents();
        expectCaptionsWhole(window);
        expectStatusFieldsApart(window);
        // Every category opened in turn shows all its entries: no scrolling needed.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex category = model->index(row, 0);
            menu->expand(category);
            const QModelIndex last = model->index(model->rowCount(category) - 1, 0, category);
            // The view lays its rows out on a later turn of the event loop.
            (void)QTest::qWaitFor([&] { return menu->viewport()->rect().contains(menu->visualRect(last)); }, 2000);
            EXPECT_EQ(menu->verticalScrollBar()->maximum(), 0) << category.data().toString().toStdString() << ": the menu is " << menu->height() << " px tall, asks for " << menu->minimumSizeHint().height();
            EXPECT_TRUE(menu->viewport()->rect().contains(menu->visualRect(last)))
                << last.data().toString().toStdString();
        }
        menu->collapseAll();
        if (size == first || size == laptop)
            window.grab().save(fixtures::artefactPath(QStringLiteral("screenlook-%1x%2.png").arg(size.width()).arg(size.height())));
    }
    closeWindow(q, window);
}

// The hex page shows the theme's background behind the transparent byte cells, not a colour
// of its own.
TEST_F(ScreenLook, TheHexPageHasTheThemesBackground)
{
    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1366, 768)));
    ASSERT_TRUE(open(q, fixtures::Media::IndexedH264));
    emit q.ctx->actionModel()->showTab(ActionModel::TabHex);
    auto* hex = window.findChild<HexWidget*>();
    ASSERT_NE(hex, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hex->isVisible() && hex->hexDocument() && hex->hexDocument()->length() > 0; }, 5000));
    // What the screen shows: the most common colour and the count of red pixels.
    struct Reading {
        QColor common;
        int reddish = 0;
    };
    const auto read = [&] {
        Reading r;
        const QImage shot = grabOnScreen(hex->viewport());
        std::map<QRgb, int> colours;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = QColor::fromRgb(shot.pixel(x, y));
                ++colours[c.rgb()];
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    ++r.reddish;
            }
        }
        if (!colours.empty())
            r.common = QColor::fromRgb(
                std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first);
        shot.save(fixtures::artefactPath(QStringLiteral("screenlook-hex.png")));
        return r;
    };
    // The window system shows what was painted on a later turn: wait for the dump to be drawn.
    Reading shown;
    (void)QTest::qWaitFor([&] { shown = read(); return shown.common == QColor(0x2C, 0x2C, 0x2C) && shown.reddish == 0; }, 5000);
    EXPECT_EQ(shown.reddish, 0);
    EXPECT_EQ(shown.common, QColor(0x2C, 0x2C, 0x2C)) << shown.common.name().toStdString();
    closeWindow(q, window);
}

// The views set in columns have a monospaced face once styled, whichever monospaced family
// stands in for the one the style sheet names: Noto Sans Mono, DejaVu Sans Mono, or whatever
// the font database offers.
TEST_F(ScreenLook, ColumnViewsAreMonospacedOnEveryFontSet)
{
    const QString mono = QString::fromLatin1(kMonospaceFamily);
    if (QFontDatabase::hasFamily(mono))
        GTEST_SKIP() << "Roboto Mono is installed here";
    const QStringList before = QFont::substitutes(mono);
    QStringList sets;
    for (const QString& family : {QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono")})
        if (QFontDatabase::hasFamily(family))
            sets << family;
    sets << firstMonospacedFamily({});
    ASSERT_FALSE(sets.last().isEmpty());
    for (const QString& family : sets) {
        SCOPED_TRACE(family.toStdString());
        QFont::removeSubstitutions(mono);
        QFont::insertSubstitution(mono, family);
        // Fonts already resolved are cached: a change of the database drops them.
        QFontDatabase::removeApplicationFont(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Medium.ttf")));
        ASSERT_EQ(QFontInfo(QFont(mono)).family(), family);

        QuietContext q;
        MainWindow window(q.ctx);
        ASSERT_TRUE(testsupport::showExposed(window, QSize(1366, 768)));
        QList<QWidget*> views;
        for (const ActionModel::TabId tab : {ActionModel::TabMetadata, ActionModel::TabGOP, ActionModel::TabHex}) {
            emit q.ctx->actionModel()->showTab(tab);
            QApplication::processEvents();
        }
        views << window.findChild<QTextEdit*>(QStringLiteral("gopList"))
              << window.findChild<QTextEdit*>(QStringLiteral("metadataExternalParserTextEdit")) << window.findChild<HexWidget*>();
        for (QLineEdit* edit : window.findChildren<QLineEdit*>())
            if (edit->property("class").toStringList().contains(QStringLiteral("monospace")))
                views << edit;
        ASSERT_EQ(views.size(), 4);
        for (QWidget* view : views) {
            ASSERT_NE(view, nullptr);
            view->ensurePolished();
            EXPECT_EQ(QFontInfo(view->font()).family(), family) << describe(view).toStdString();
            EXPECT_TRUE(isMonospaced(view->font())) << describe(view).toStdString();
            if (auto* text = qobject_cast<QTextEdit*>(view)) {
                EXPECT_TRUE(isMonospaced(text->document()->defaultFont())) << view->objectName().toStdString();
            }
        }
        auto* hex = window.findChild<HexWidget*>();
        EXPECT_DOUBLE_EQ(hex->cellWidth(), QFontMetricsF(QFont(family, hex->font().pointSize())).horizontalAdvance(QLatin1Char(' ')));
        closeWindow(q, window);
    }
    QFont::removeSubstitutions(mono);
    QFont::insertSubstitutions(mono, before);
    QFontDatabase::removeApplicationFont(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Medium.ttf")));
}

// The GOP list's columns line up on screen: the offsets are padded to one width and the
// letters after them start at one x on every row, and so does the last letter of a full GOP.
TEST_F(ScreenLook, TheGopListsColumnsLineUp)
{
    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1366, 768)));
    ASSERT_TRUE(open(q, fixtures::Media::AnalysisOpenGop));
    emit q.ctx->actionModel()->showTab(ActionModel::TabGOP);
    auto* page = window.findChild<GopAnalysisView*>();
    ASSERT_NE(page, nullptr);
    MediaPacketModel* packets = q.ctx->videoPacketModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible() && packets->status() == MediaPacketModel::Parsed; }, 60000));
    auto* list = page->findChild<QTextEdit*>(QStringLiteral("gopList"));
    ASSERT_NE(list, nullptr);
    QTextDocument* document = list->document();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->blockCount() >= 9; }, 5000));
    EXPECT_TRUE(isMonospaced(document->defaultFont())) << QFontInfo(document->defaultFont()).family().toStdString();

    // Rows "0        IBBPBBPBPBBP", "12       IBBPBBPBBPBP", ...: the letters begin at column 9.
    constexpr int lettersAt = 9;
    constexpr int lastLetter = lettersAt + 11;
    std::map<int, QList<int>> xs;
    int rows = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().size() <= lastLetter)
            continue; // the last, shorter GOP
        ++rows;
        for (const int column : {lettersAt, lastLetter}) {
            QTextCursor at(block);
            at.setPosition(block.position() + column);
            xs[column] << list->cursorRect(at).x();
        }
    }
    ASSERT_GE(rows, 8);
    for (const auto& [column, positions] : xs)
        for (const int x : positions)
            EXPECT_EQ(x, positions.first()) << "column " << column << " drifts: " << ::testing::PrintToString(positions);
    // And the page as drawn: the first letter of each row (an I, in the GOP colour) begins at
    // one x in the screen's pixels.
    QTest::qWait(100);
    const QImage shot = grabOnScreen(list->viewport());
    shot.save(fixtures::artefactPath(QStringLiteral("screenlook-goplist.png")));
    QList<int> firstInk;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        at.setPosition(block.position() + lettersAt);
        const QRect row = list->cursorRect(at);
        if (row.bottom() >= shot.height() || block.text().size() <= lettersAt)
            continue;
        int left = -1;
        for (int x = 0; x < shot.width() && left < 0; ++x)
            for (int y = std::max(row.top(), 0); y <= row.bottom() && left < 0; ++y) {
                const QColor c = QColor::fromRgb(shot.pixel(x, y));
                // The GOP letters are light grey; the offsets before them are the accent colour.
                if (c.red() > 120 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12)
                    left = x;
            }
        if (left >= 0)
            firstInk << left;
    }
    ASSERT_GE(firstInk.size(), 5);
    for (const int x : firstInk)
        EXPECT_EQ(x, firstInk.first()) << ::testing::PrintToString(firstInk);
    closeWindow(q, window);
}

} // namespace
