#include "chainmodel.h"
#include "filters/filterstack.h"
#include "filters/imagefilter.h"
#include "logcapture.h"
#include "mainwindow/historyproxymodel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The display texts under "History", top to bottom.
QStringList shown(const HistoryProxyModel& proxy)
{
    QStringList texts;
    const QModelIndex root = proxy.index(0, 0);
    for (int row = 0; row < proxy.rowCount(root); ++row)
        texts << proxy.index(row, 0, root).data().toString();
    return texts;
}

// Every failure of the model tester is logged as a warning; none may appear.
int testerFailures(const LogCapture& log)
{
    int failures = 0;
    for (const auto& [type, text] : log.messages())
        if (text.contains(QLatin1String("FAIL")))
            ++failures;
    return failures;
}

class HistoryProxyTest : public ::testing::Test
{
protected:
    void SetUp() override { proxy.setSourceModel(&chain); }

    // A filter that has been set up and applied.
    int applied(const QString& name, int id, bool changesFormat = false)
    {
        const int row = chain.addFilter(name, id, changesFormat);
        chain.setApplied(row, true);
        return row;
    }

    ChainModel chain;
    HistoryProxyModel proxy;
};

TEST_F(HistoryProxyTest, NewestFirstWithOnlyTheFirstConversion)
{
    chain.insertConversion(0, false);
    applied(QStringLiteral("Exposure"), ImageFilter::EXPOSURE);
    chain.addFilter(QStringLiteral("Sharpening"), ImageFilter::SHARPEN); // being set up
    chain.insertConversion(3);
    applied(QStringLiteral("Crop"), ImageFilter::CROP);
    EXPECT_EQ(proxy.mappedRows(), (QList<int>{4, 1, 0}));
    EXPECT_EQ(shown(proxy), (QStringList{"Crop", "Exposure", "Color Convert"}));
    proxy.setShowLoadVideo(true);
    EXPECT_EQ(shown(proxy), (QStringList{"Crop", "Exposure", "Color Convert", "Load Video"}));
}

TEST_F(HistoryProxyTest, EmptyChainShowsTheHeadingAlone)
{
    ASSERT_EQ(proxy.rowCount(), 1);
    const QModelIndex root = proxy.index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("History"));
    EXPECT_FALSE(root.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(root.data(258).toBool());
    EXPECT_FALSE(root.data(259).isValid());
    EXPECT_TRUE(proxy.hasChildren(root));
    EXPECT_EQ(proxy.rowCount(root), 0);
    EXPECT_FALSE(proxy.index(1, 0).isValid());
    EXPECT_FALSE(proxy.index(0, 1).isValid());
    EXPECT_FALSE(proxy.index(0, 0, root).isValid());
    EXPECT_FALSE(proxy.parent(root).isValid());
}

TEST_F(HistoryProxyTest, FilterRowsMapBothWays)
{
    applied(QStringLiteral("Crop"), ImageFilter::CROP);
    chain.addFilter(QStringLiteral("Tone"), ImageFilter::TONE);
    applied(QStringLiteral("Flip"), ImageFilter::FLIP);
    const QModelIndex root = proxy.index(0, 0);
    const QModelIndex flip = proxy.index(0, 0, root);
    EXPECT_EQ(proxy.parent(flip), root);
    EXPECT_EQ(proxy.mapToSource(flip), chain.index(2, 0));
    EXPECT_EQ(flip.internalPointer(), chain.index(2, 0).internalPointer());
    EXPECT_EQ(proxy.mapFromSource(chain.index(0, 0)), proxy.index(1, 0, root));
    EXPECT_FALSE(proxy.mapFromSource(chain.index(1, 0)).isValid()); // not applied, not shown
    EXPECT_FALSE(proxy.mapToSource(root).isValid());
    EXPECT_EQ(flip.data(257).toInt(), int(ImageFilter::FLIP));
    EXPECT_EQ(flip.data(Qt::CheckStateRole).toInt(), 2); // the edited filter
}

// The proxy stays a sound item model while the chain changes under it in every way it can.
TEST_F(HistoryProxyTest, StaysConsistentWhileTheChainChanges)
{
    LogCapture log;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    proxy.setShowLoadVideo(true);
    chain.insertConversion(0);
    const int crop = applied(QStringLiteral("Crop"), ImageFilter::CROP);
    chain.addFilter(QStringLiteral("Tone"), ImageFilter::TONE);
    EXPECT_EQ(shown(proxy), (QStringList{"Crop", "Color Convert", "Load Video"}));
    chain.setApplied(2, true);
    EXPECT_EQ(shown(proxy), (QStringList{"Tone", "Crop", "Color Convert", "Load Video"}));
    chain.setEditIndex(crop);
    chain.rename(crop, QStringLiteral("Crop 2"));
    const int resize = applied(QStringLiteral("Resize"), ImageFilter::RESIZE, true);
    chain.insertConversion(resize + 1);
    applied(QStringLiteral("Sharpening"), ImageFilter::SHARPEN);
    EXPECT_EQ(shown(proxy), (QStringList{"Sharpening", "Resize", "Tone", "Crop 2", "Color Convert", "Load Video"}));
    EXPECT_TRUE(proxy.removeRows(3, 1, proxy.index(0, 0))); // Crop 2, removed outright
    EXPECT_EQ(shown(proxy), (QStringList{"Sharpening", "Resize", "Tone", "Color Convert", "Load Video"}));
    EXPECT_TRUE(proxy.removeRows(1, 1, proxy.index(0, 0))); // Resize, replaced by a conversion
    EXPECT_EQ(shown(proxy), (QStringList{"Sharpening", "Tone", "Color Convert", "Load Video"}));
    proxy.setShowLoadVideo(false);
    chain.clear();
    EXPECT_EQ(shown(proxy), QStringList());
    proxy.setSourceModel(nullptr);
    proxy.setSourceModel(&chain);
    EXPECT_EQ(testerFailures(log), 0);
}

// A filter replaced in place by a conversion arrives as a change of all roles; the mapping is
// rebuilt, so a conversion that is not the chain's first disappears at once.
TEST_F(HistoryProxyTest, AllRolesChangeRebuildsTheMapping)
{
    chain.insertConversion(0);
    const int resize = applied(QStringLiteral("Resize"), ImageFilter::RESIZE, true);
    applied(QStringLiteral("Tone"), ImageFilter::TONE);
    ASSERT_EQ(proxy.mappedRows(), (QList<int>{2, 1, 0}));
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(chain.removeRows(resize, 1));
    EXPECT_EQ(chain.rowCount(), 3); // still three rows: the filter became a conversion
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(proxy.mappedRows(), (QList<int>{2, 0}));
    EXPECT_EQ(shown(proxy), (QStringList{"Tone", "Color Convert"}));
}

TEST_F(HistoryProxyTest, OtherEditsRepaintWithoutRebuilding)
{
    applied(QStringLiteral("Crop"), ImageFilter::CROP);
    applied(QStringLiteral("Flip"), ImageFilter::FLIP);
    chain.addFilter(QStringLiteral("Tone"), ImageFilter::TONE); // edited, not shown
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&proxy, &QAbstractItemModel::dataChanged);
    chain.setEditIndex(0); // Tone (unmapped) loses it, Crop gains it
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    const QModelIndex crop = proxy.index(1, 0, proxy.index(0, 0));
    EXPECT_EQ(changes.at(0).at(0).toModelIndex(), crop);
    EXPECT_EQ(changes.at(0).at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    chain.rename(1, QStringLiteral("Mirror"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(shown(proxy), (QStringList{"Mirror", "Crop"}));
}

TEST_F(HistoryProxyTest, WritingRows)
{
    applied(QStringLiteral("Crop"), ImageFilter::CROP);
    applied(QStringLiteral("Flip"), ImageFilter::FLIP);
    proxy.setShowLoadVideo(true);
    const QModelIndex root = proxy.index(0, 0);
    EXPECT_FALSE(proxy.setData(root, true, Qt::CheckStateRole));
    EXPECT_FALSE(proxy.setData(QModelIndex(), true, Qt::CheckStateRole));

    // A filter row: the chain makes it the edited filter.
    EXPECT_TRUE(proxy.setData(proxy.index(1, 0, root), true, Qt::CheckStateRole));
    EXPECT_EQ(chain.editIndex(), 0);

    // "Load Video" toggles its own check state whatever the value.
    const QModelIndex loadVideo = proxy.index(2, 0, root);
    EXPECT_EQ(loadVideo.data().toString(), QStringLiteral("Load Video"));
    EXPECT_TRUE(loadVideo.data(258).toBool());
    // It can become the current row, so the Delete key reaches it.
    EXPECT_TRUE(proxy.flags(loadVideo).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(proxy.flags(loadVideo).testFlag(Qt::ItemIsEnabled));
    QSignalSpy changes(&proxy, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(proxy.setData(loadVideo, true, Qt::CheckStateRole));
    EXPECT_TRUE(loadVideo.data(Qt::CheckStateRole).toBool());
    EXPECT_TRUE(proxy.setData(loadVideo, true, Qt::CheckStateRole));
    EXPECT_FALSE(loadVideo.data(Qt::CheckStateRole).toBool());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(proxy.setData(loadVideo, QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(HistoryProxyTest, RemovingRows)
{
    chain.insertConversion(0);
    applied(QStringLiteral("Crop"), ImageFilter::CROP);
    proxy.setShowLoadVideo(true);
    const QModelIndex root = proxy.index(0, 0);
    QSignalSpy unload(&proxy, &HistoryProxyModel::unloadVideo);

    EXPECT_FALSE(proxy.removeRows(0, 1, QModelIndex()));
    EXPECT_FALSE(proxy.removeRows(0, 2, root));
    EXPECT_FALSE(proxy.removeRows(1, 1, root)); // the conversion: the chain refuses
    EXPECT_EQ(chain.rowCount(), 2);

    EXPECT_FALSE(proxy.removeRows(2, 1, root)); // "Load Video"
    EXPECT_EQ(unload.count(), 1);
    EXPECT_EQ(shown(proxy).last(), QStringLiteral("Load Video")); // until the owner says otherwise

    EXPECT_TRUE(proxy.removeRows(0, 1, root));
    EXPECT_EQ(chain.rowCount(), 1);
    EXPECT_EQ(shown(proxy), (QStringList{"Color Convert", "Load Video"}));
    EXPECT_EQ(unload.count(), 1);
}

TEST_F(HistoryProxyTest, ShowLoadVideoResetsOnChangeOnly)
{
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&proxy, &HistoryProxyModel::showLoadVideoChanged);
    proxy.setShowLoadVideo(true);
    proxy.setShowLoadVideo(true);
    proxy.setShowLoadVideo(false);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(changed.count(), 2);
}

// Over the real chain, whose automatic conversions come, merge in place (a change of all
// roles) and go as filters are added, applied, edited and removed.
TEST(HistoryProxyOverFilterStack, StaysASoundModelThroughEveryChainOperation)
{
    LogCapture log;
    FilterStack stack;
    HistoryProxyModel proxy;
    proxy.setSourceModel(&stack);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changes(&stack, &QAbstractItemModel::dataChanged);
    const auto applyEdited = [&stack] { stack.filterAtRow(stack.editIndex())->setIsApplied(true); };
    const auto rowNamed = [&proxy](const QString& name) {
        const QModelIndex root = proxy.index(0, 0);
        for (int row = 0; row < proxy.rowCount(root); ++row)
            if (proxy.index(row, 0, root).data().toString() == name)
                return proxy.index(row, 0, root);
        return QModelIndex();
    };

    proxy.setShowLoadVideo(true);
    stack.setUserFormats(0, 28); // the decoder's conversion to BGRA
    EXPECT_EQ(shown(proxy), (QStringList{"Color Convert", "Load Video"}));
    ASSERT_TRUE(stack.addFilter(ImageFilter::LEVEL));
    EXPECT_EQ(shown(proxy), (QStringList{"Color Convert", "Load Video"})); // being set up
    applyEdited();
    EXPECT_EQ(shown(proxy), (QStringList{"Levels", "Color Convert", "Load Video"}));
    ASSERT_TRUE(stack.addFilter(ImageFilter::SHARPEN)); // YUV only: converted there and back
    applyEdited();
    EXPECT_EQ(shown(proxy), (QStringList{"Sharpening", "Levels", "Color Convert", "Load Video"}));

    // Editing: the history makes a row the edited one; a new unapplied filter leaves again
    // when another row is chosen.
    EXPECT_TRUE(proxy.setData(rowNamed(QStringLiteral("Levels")), true, Qt::CheckStateRole));
    EXPECT_EQ(stack.editIndex(), 1);
    ASSERT_TRUE(stack.addFilter(ImageFilter::EXPOSURE));
    const int rowsWithExposure = stack.rowCount();
    EXPECT_TRUE(proxy.setData(rowNamed(QStringLiteral("Sharpening")), true, Qt::CheckStateRole));
    EXPECT_LT(stack.rowCount(), rowsWithExposure);

    // Removing the levels filter makes the conversions around it adjacent: they merge in
    // place and, converting nothing, go.
    changes.clear();
    EXPECT_TRUE(proxy.removeRows(rowNamed(QStringLiteral("Levels")).row(), 1, proxy.index(0, 0)));
    bool allRoles = false;
    for (const QList<QVariant>& change : changes)
        allRoles = allRoles || change.at(2).value<QList<int>>().isEmpty();
    EXPECT_TRUE(allRoles);
    // What is left is the conversion behind the sharpening filter, back to BGRA.
    EXPECT_EQ(shown(proxy), (QStringList{"Color Convert", "Sharpening", "Load Video"}));

    stack.reset();
    EXPECT_EQ(shown(proxy), (QStringList{"Load Video"}));
    proxy.setShowLoadVideo(false);
    EXPECT_EQ(shown(proxy), QStringList());
    EXPECT_EQ(testerFailures(log), 0);
}

TEST(HistoryProxyWithoutSource, AnnouncesNoRows)
{
    LogCapture log;
    HistoryProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_FALSE(proxy.index(0, 0).isValid());
    EXPECT_FALSE(proxy.hasChildren());
    proxy.setShowLoadVideo(true);
    EXPECT_EQ(testerFailures(log), 0);
}

} // namespace
