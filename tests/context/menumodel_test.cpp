/*
 * Checks MenuModel, a fixed two-level item model whose top rows are categories and whose children
 * are filter or action entries. One test runs Qt's QAbstractItemModelTester over it. Another walks
 * the whole expected tree and compares titles, node types, icons, ids and parent links. The last
 * probes out-of-range indexes, header data and item flags. ProbeMenuModel exposes createIndex so
 * the test can build an index in a column the model never hands out.
 */
#include "context/actionmodel.h"
#include "context/menumodel.h"
#include "context/holvikfilterfactory.h"

#include <QAbstractItemModelTester>
#include <QIcon>

#include <gtest/gtest.h>

namespace {

// The id is checked under FilterIdRole for filter leaves and under ActionIdRole for action leaves.
struct Leaf {
    QString title;
    MenuModel::NodeType type;
    int id; // filter id or action id
};

struct Category {
    QString title;
    std::vector<Leaf> leaves;
};

// Reaches createIndex, to ask about a column the model never hands out itself.
struct ProbeMenuModel : MenuModel {
    using MenuModel::createIndex;
};

// Short aliases keep the rows of the expected tree readable.
constexpr auto F = MenuModel::FilterType;
constexpr auto A = MenuModel::ActionType;

// The filter titles come from the registered factory, as at start-up.
class MenuModelTest : public ::testing::Test
{
protected:
    // The factory is registered for each test and removed before the fixture's factory member is
    // destroyed.
    void SetUp() override { FilterFactory::setInstance(&factory); }
    void TearDown() override { FilterFactory::setInstance(nullptr); }

    HolvikFilterFactory factory;
};

TEST_F(MenuModelTest, PassesTheItemModelTester)
{
    MenuModel model;
    // In Fatal mode, any inconsistency the tester finds while checking the model aborts the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    (void)tester;
}

TEST_F(MenuModelTest, CategoriesAndLeavesInOrderWithTheirRoles)
{
    // Categories and leaves appear in row order. Leaf ids are ImageFilter ids for F leaves and
    // ActionModel ids for A leaves.
    const std::vector<Category> tree = {
        {"Analyze", {{"Macroblock", F, 0}, {"Speed (DXR)", F, 17}}},
        {"Process", {{"Perspective", F, 7}, {"Deinterlace", F, 10}}},
        {"Edit", {{"Crop", F, 9}, {"Rotate", F, 8}, {"Flip", F, 4}, {"Resize", F, 5}, {"Trim", F, 14}}},
        {"Annotate", {{"Frame Info", F, 16}}},
        {"Adjust",
         {{"Tone", F, 13}, {"Levels", F, 1}, {"Threshold", F, 6}, {"Sharpening", F, 3}, {"Aspect Ratio", F, 12}}},
        {"Render",
         {{"Export Frames", A, ActionModel::ExportFrame},
          {"Export Video", A, ActionModel::ExportVideo},
          {"Convert", A, ActionModel::ConvertVideo}}},
    };
    MenuModel model;
    ASSERT_EQ(model.rowCount(), int(tree.size()));
    EXPECT_EQ(model.columnCount(), 1);
    for (int row = 0; row < int(tree.size()); ++row) {
        const Category& category = tree[row];
        SCOPED_TRACE(category.title.toStdString());
        const QModelIndex c = model.index(row, 0);
        ASSERT_TRUE(c.isValid());
        EXPECT_EQ(c.data().toString(), category.title);
        EXPECT_EQ(c.data(MenuModel::NodeTypeRole), QVariant(int(MenuModel::ParentType)));
        // The node type comes back as a plain int, not as the enum type.
        EXPECT_EQ(c.data(MenuModel::NodeTypeRole).typeId(), QMetaType::Int);
        const QVariant icon = c.data(Qt::DecorationRole);
        ASSERT_TRUE(icon.canConvert<QIcon>());
        // Each category carries an icon that renders a pixmap in the Selected mode; leaves carry
        // none.
        EXPECT_FALSE(icon.value<QIcon>().pixmap(20, 20, QIcon::Selected).isNull());
        EXPECT_FALSE(model.parent(c).isValid());
        // Category rows answer neither id role.
        EXPECT_FALSE(c.data(MenuModel::FilterIdRole).isValid());
        EXPECT_FALSE(c.data(MenuModel::ActionIdRole).isValid());
        ASSERT_EQ(model.rowCount(c), int(category.leaves.size()));
        for (int i = 0; i < int(category.leaves.size()); ++i) {
            const Leaf& leaf = category.leaves[i];
            SCOPED_TRACE(leaf.title.toStdString());
            const QModelIndex l = model.index(i, 0, c);
            ASSERT_TRUE(l.isValid());
            EXPECT_EQ(l.data().toString(), leaf.title);
            EXPECT_EQ(l.data(MenuModel::NodeTypeRole).toInt(), int(leaf.type));
            EXPECT_FALSE(l.data(Qt::DecorationRole).isValid());
            EXPECT_EQ(model.rowCount(l), 0);
            EXPECT_EQ(model.parent(l), c);
            if (leaf.type == F) {
                const QVariant filter = l.data(MenuModel::FilterIdRole);
                // The filter id variant holds the ImageFilterId type itself, not an int.
                EXPECT_EQ(filter.metaType(), QMetaType::fromType<ImageFilter::ImageFilterId>());
                EXPECT_EQ(filter.value<ImageFilter::ImageFilterId>(), leaf.id);
                EXPECT_FALSE(l.data(MenuModel::ActionIdRole).isValid());
            } else {
                const QVariant action = l.data(MenuModel::ActionIdRole);
                EXPECT_EQ(action.metaType(), QMetaType::fromType<ActionModel::ActionId>());
                EXPECT_EQ(action.value<ActionModel::ActionId>(), leaf.id);
                EXPECT_FALSE(l.data(MenuModel::FilterIdRole).isValid());
            }
            // Roles past ActionIdRole return an invalid variant.
            EXPECT_FALSE(l.data(MenuModel::ActionIdRole + 1).isValid());
        }
    }
}

TEST_F(MenuModelTest, EdgeIndexesAndHeaders)
{
    ProbeMenuModel model;
    // Row 6 is one past the six categories, and column 1 is never handed out.
    EXPECT_FALSE(model.index(6, 0).isValid());
    EXPECT_FALSE(model.index(-1, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    const QModelIndex edit = model.index(2, 0);
    // Edit has five leaves, so row 5 is out of range and row 4 is Trim.
    EXPECT_FALSE(model.index(5, 0, edit).isValid());
    const QModelIndex trim = model.index(4, 0, edit);
    EXPECT_EQ(trim.data().toString(), "Trim");
    EXPECT_EQ(model.parent(trim).row(), 2);
    EXPECT_EQ(model.parent(trim).column(), 0);
    EXPECT_FALSE(model.parent(QModelIndex()).isValid());
    // This index shares Edit's internal pointer but sits in column 1, and the model reports no
    // children for it.
    EXPECT_EQ(model.rowCount(model.createIndex(2, 1, edit.internalPointer())), 0);
    EXPECT_FALSE(model.data(QModelIndex()).isValid());

    // Only horizontal section 0 in the display role has a header, "Title".
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Title");
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());

    // A leaf is selectable and enabled, with no other flags.
    EXPECT_EQ(model.flags(trim), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

} // namespace
