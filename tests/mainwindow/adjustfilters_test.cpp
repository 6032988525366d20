// Sharpening, Threshold and Tone in the running program: added from the menu tree over the
// indexed clip, they change the published picture exactly as the filters do on their own, and
// a saved session keeps their parameters and brings the same chain back.
#include "windowtestsupport.h"

#include "filters/colorconvert.h"
#include "filters/filterfactory.h"
#include "filters/filterstack.h"
#include "filters/tonefilter.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "shownwidget.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace adjustfilterstest {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// The chain's filters without the inserted conversions, as JSON.
QJsonArray userFilters(FilterStack* stack)
{
    QJsonArray out;
    for (const std::shared_ptr<ImageFilter>& filter : stack->snapshot())
        if (filter->isUserFilter())
            out.append(filter->toJson());
    return out;
}

void setValue(QJsonArray& filters, int index, const char* key, double value)
{
    QJsonObject filter = filters[index].toObject();
    QJsonObject params = filter.value(QStringLiteral("params")).toObject();
    QJsonObject param = params.value(QLatin1StringView(key)).toObject();
    param.insert(QStringLiteral("value"), value);
    params.insert(QLatin1StringView(key), param);
    filter.insert(QStringLiteral("params"), params);
    filters[index] = filter;
}

std::vector<uint8_t> bgraBytes(const AVFrame* f)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < f->height; ++y)
        out.insert(out.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + 4 * f->width);
    return out;
}

// The decoded frame of a picture through fresh filters made from `filters` (sharpening on
// the decoder's 4:2:0 picture, then the conversion to BGRA, then the rest).
std::vector<uint8_t> expectedBytes(const PictureData& shown, const QJsonArray& filters)
{
    PictureData picture;
    picture.frame = shown.source;
    picture.source = shown.source;
    for (const QJsonValue& json : filters) {
        const auto id = ImageFilter::ImageFilterId(json.toObject().value(QStringLiteral("id")).toInt());
        std::unique_ptr<ImageFilter> filter = FilterFactory::instance()->create(id);
        EXPECT_TRUE(filter->fromJson(json.toObject()));
        const int format = filter->supportedPixelFormats().front();
        if (picture.pixelFormat() != format) {
            ColorConvert convert;
            convert.setPixelFormat(picture.pixelFormat());
            convert.setOutputPixelFormat(format);
            picture = convert.process(picture);
        }
        picture = filter->process(picture);
    }
    return bgraBytes(picture.frame.get());
}

class AdjustFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::showExposed(*window));
    }

    bool waitLoaded()
    {
        Player* player = q.ctx->player();
        return QTest::qWaitFor(
            [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
            30000);
    }

    // Opens the section and clicks the entry, as the user does.
    void clickMenu(const QString& section, const QString& entry)
    {
        MenuTreeView* menu = window->privatePart()->menuView;
        ASSERT_TRUE(menu);
        QAbstractItemModel* model = menu->model();
        QModelIndex category;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == section)
                category = model->index(row, 0);
        ASSERT_TRUE(category.isValid()) << section.toStdString();
        if (!menu->isExpanded(category)) {
            menu->scrollTo(category);
            QApplication::processEvents();
            QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualRect(category).center());
        }
        ASSERT_TRUE(menu->isExpanded(category));
        QModelIndex leaf;
        for (int row = 0; row < model->rowCount(category); ++row)
            if (model->index(row, 0, category).data().toString() == entry)
                leaf = model->index(row, 0, category);
        ASSERT_TRUE(leaf.isValid()) << entry.toStdString();
        menu->scrollTo(leaf);
        QApplication::processEvents();
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualRect(leaf).center());
    }

    // Whether the shown picture comes to equal the decoded frame through `filters`.
    bool showsChain(const QJsonArray& filters)
    {
        Player* player = q.ctx->player();
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player->currentPicture();
                return picture && picture->frame && picture->frame->format == AV_PIX_FMT_BGRA
                       && bgraBytes(picture->frame.get()) == expectedBytes(*picture, filters);
            },
            10000);
    }

    QuietContext q;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(q.ctx);
};

TEST_F(AdjustFiltersTest, MenuFiltersChangeThePictureAndTheSessionKeepsThem)
{
    const QString clip = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(clip.isEmpty());
    q.ctx->openVideo(clip);
    ASSERT_TRUE(waitLoaded());
    FilterStack* stack = q.ctx->filterStack();

    for (const char* entry : {"Sharpening", "Threshold", "Tone"}) {
        SCOPED_TRACE(entry);
        const int rows = stack->rowCount();
        ASSERT_NO_FATAL_FAILURE(clickMenu(QStringLiteral("Adjust"), QString::fromLatin1(entry)));
        ASSERT_GT(stack->rowCount(), rows);
        ASSERT_GE(stack->editIndex(), 0);
        // What the editor's apply does; an unapplied filter would leave when the next comes.
        stack->filterAtRow(stack->editIndex())->setIsApplied(true);
    }
    const QJsonArray added = userFilters(stack);
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0].toObject().value(QStringLiteral("id")).toInt(), int(ImageFilter::SHARPEN));
    EXPECT_EQ(added[1].toObject().value(QStringLiteral("id")).toInt(), int(ImageFilter::THRESHOLD));
    EXPECT_EQ(added[2].toObject().value(QStringLiteral("id")).toInt(), int(ImageFilter::TONE));
    EXPECT_TRUE(showsChain(added));

    // The saved session holds the new filters' own values.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("adjust.holvik"));
    q.ctx->saveSession(saved);
    QJsonObject session = readJson(saved);
    QJsonArray filters = session.value(QStringLiteral("filters")).toArray();
    ASSERT_EQ(filters, added);
    const QJsonObject sharpen = filters[0].toObject().value(QStringLiteral("params")).toObject();
    EXPECT_EQ(sharpen.value(QStringLiteral("filterType")).toObject().value(QStringLiteral("value")).toDouble(), 1.0);
    EXPECT_EQ(sharpen.value(QStringLiteral("casStrength")).toObject().value(QStringLiteral("value")).toDouble(), 0.0);
    EXPECT_EQ(filters[1].toObject().value(QStringLiteral("params")).toObject(),
              QJsonDocument::fromJson(R"({"threshold": {"name": "Threshold", "enabled": true, "value": 128}})").object());

    // Values set through a session: unsharp mask, threshold 100, then brightness -100 and
    // gamma 2 on what the threshold left, so every byte ends as 0 or the curve's value at 155.
    setValue(filters, 0, "filterType", 0);
    setValue(filters, 0, "maskSize", 2.0);
    setValue(filters, 0, "maskStrength", 1.5);
    setValue(filters, 1, "threshold", 100);
    setValue(filters, 2, "brightness", -100);
    setValue(filters, 2, "gamma", 2.0);
    session.insert(QStringLiteral("filters"), filters);
    const QString edited = dir.filePath(QStringLiteral("edited.holvik"));
    ASSERT_TRUE(writeJson(edited, session));
    q.ctx->openSession(edited);
    // The chain is restored once the reopened clip's first frame is decoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return userFilters(stack) == filters; }, 30000));
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(showsChain(filters));
    const PictureDataPtr shown = q.ctx->player()->currentPicture();
    const std::vector<uint8_t> bytes = bgraBytes(shown->frame.get());
    const uint8_t white = ToneFilter::gammaCurve(2.0f)[155];
    EXPECT_EQ(white, 94);
    EXPECT_EQ(std::set<uint8_t>(bytes.begin(), bytes.end()), (std::set<uint8_t>{0, white}));

    // Saved again, the reopened chain is the same.
    const QString again = dir.filePath(QStringLiteral("again.holvik"));
    q.ctx->saveSession(again);
    EXPECT_EQ(readJson(again).value(QStringLiteral("filters")).toArray(), filters);
}

} // namespace adjustfilterstest
