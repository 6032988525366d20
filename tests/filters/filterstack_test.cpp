/*
 * Tests FilterStack, an item model of image filters held in three stage queues, which inserts,
 * merges and drops color conversions so that each filter gets the pixel format it supports. It
 * also tracks an edit index, the one checked row, and ending the edit of an unapplied filter
 * removes that filter. SetUp installs StackTestFactory as the global factory, so adding a filter
 * by id uses it. ProbeFilter gives tests a filter whose stage, flags, formats and acceptance they
 * choose. StackSignalLog records every model and stack signal in order. describe and
 * expectConsistentFormats turn the resulting chain into checkable text and format links.
 */
#include "filters/colorconvert.h"
#include "context/holvikfilterfactory.h"
#include "filters/filterparameterintrange.h"
#include "filters/filterstack.h"
#include "context/trimfilter.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <variant>

namespace {

using F = ImageFilter;

// The program's factory, except that the trim filter needs no player here.
class StackTestFactory : public HolvikFilterFactory
{
public:
    // The trim filter is built with a null argument; every other id goes to the program's factory.
    std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId id) const override
    {
        if (id == ImageFilter::TRIM)
            return std::make_unique<TrimFilter>(nullptr);
        return HolvikFilterFactory::create(id);
    }
};

// A filter whose answers a test chooses, with one parameter and a count of the offers.
class ProbeFilter : public ImageFilter
{
public:
    // The format list defaults to {28}.
    ProbeFilter(ImageFilterId id, FilterStage stage, FilterFlags flags = {}, QList<int> formats = {28})
        : ImageFilter(u"probe", id)
        , m_stage(stage)
        , m_flags(flags)
        , m_formats(std::move(formats))
    {
    }

    FilterParameterIntRange level{u"Level", 0, 0, 255};
    // offered counts calls to onAddedToStack, and accept is what each call answers, so a test can
    // both refuse a filter and see whether the stack asked.
    int offered = 0;
    bool accept = true;

    bool onAddedToStack() override
    {
        ++offered;
        return accept;
    }
    // parameters() is const but hands out mutable pointers, hence the const_cast; the stack
    // forwards changes of these parameters as paramChanged.
    QList<FilterParameter*> parameters() const override { return {const_cast<FilterParameterIntRange*>(&level)}; }
    PictureData process(const PictureData& in) override { return in; }
    FilterFlags flags() const override { return m_flags; }
    FilterStage stage() const override { return m_stage; }
    QList<int> supportedPixelFormats() const override { return m_formats; }
    // The single parameter is saved and read under the key "level".
    QJsonObject paramsToJson() const override { return keyedParamsToJson({{"level", const_cast<FilterParameterIntRange*>(&level)}}); }
    bool paramsFromJson(const QJsonObject& params) override { return keyedParamsFromJson(params, {{"level", &level}}); }

private:
    FilterStage m_stage;
    FilterFlags m_flags;
    QList<int> m_formats;
};

// Every notification of the stack, in order, as short words.
class StackSignalLog : public QObject
{
public:
    // Roles in dataChanged are logged as numbers, 10 being Qt::CheckStateRole, and an empty list
    // means all roles changed; every change is expected to cover a single cell.
    explicit StackSignalLog(FilterStack& stack)
    {
        connect(&stack, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { add(QStringLiteral("ins %1 %2").arg(first).arg(last)); });
        connect(&stack, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { add(QStringLiteral("rem %1 %2").arg(first).arg(last)); });
        connect(&stack, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    EXPECT_EQ(topLeft, bottomRight);
                    QStringList names;
                    for (int role : roles)
                        names << QString::number(role);
                    add(QStringLiteral("data %1 [%2]").arg(topLeft.row()).arg(names.join(',')));
                });
        connect(&stack, &QAbstractItemModel::modelAboutToBeReset, this, [this] { add(QStringLiteral("begin reset")); });
        connect(&stack, &QAbstractItemModel::modelReset, this, [this] { add(QStringLiteral("reset")); });
        connect(&stack, &FilterStack::editIndexChanged, this, [this](int row) { add(QStringLiteral("edit %1").arg(row)); });
        connect(&stack, &FilterStack::stackChanged, this, [this] { add(QStringLiteral("stack")); });
        connect(&stack, &FilterStack::paramChanged, this, [this] { add(QStringLiteral("param")); });
    }

    // Returns the events so far and clears the log, so each check sees only what the last
    // operation emitted.
    QStringList take() { return std::exchange(m_events, {}); }

private:
    void add(const QString& event) { m_events << event; }
    QStringList m_events;
};

class FilterStackTest : public ::testing::Test
{
protected:
    // The factory is a fixture member, so TearDown must unset the global pointer before the member
    // is destroyed.
    void SetUp() override { FilterFactory::setInstance(&factory); }
    void TearDown() override { FilterFactory::setInstance(nullptr); }

    // The chain as "[pre] [filtering] [post]": a conversion as c<in>><out> (with @<stage> when
    // it carries another stage than its queue's), any other filter as <ID>:<format>.
    static QString describe(const FilterStack& stack)
    {
        QStringList queues;
        for (F::FilterStage stage : {F::PRE_FILTERING, F::FILTERING, F::POST_FILTERING}) {
            QStringList items;
            for (const auto& filter : stack.queue(stage)) {
                if (filter->id() == F::COLOR_CONVERT) {
                    QString text = QStringLiteral("c%1>%2").arg(filter->inputPixelFormat()).arg(filter->outputPixelFormat());
                    // A conversion whose stage differs from the queue it sits in gets the suffix,
                    // as in "c23>28@1" in the pre-filtering queue.
                    if (filter->stage() != stage)
                        text += QStringLiteral("@%1").arg(int(filter->stage()));
                    items << text;
                } else {
                    // A filter that is not a conversion must never change the pixel format.
                    EXPECT_EQ(filter->inputPixelFormat(), filter->outputPixelFormat());
                    items << QStringLiteral("%1:%2").arg(idName(filter->id())).arg(filter->inputPixelFormat());
                }
            }
            queues << QStringLiteral("[%1]").arg(items.join(' '));
        }
        return queues.join(' ');
    }

    static QString idName(F::ImageFilterId id)
    {
        // The names come from Qt's meta-enum of ImageFilterId, so ids print as LEVEL, TRIM and so
        // on.
        return QString::fromLatin1(QMetaEnum::fromType<F::ImageFilterId>().valueToKey(id));
    }

    // Each row takes the format the row before it delivers; the chain starts with the input
    // format and ends with the output format.
    static void expectConsistentFormats(const FilterStack& stack, int input, int output)
    {
        // Example: input 0 with c0>28 then LEVEL:28 goes 0 → 28 → 28, which must equal the output
        // format 28.
        int arriving = input;
        for (const auto& filter : stack.snapshot()) {
            EXPECT_EQ(filter->inputPixelFormat(), arriving) << idName(filter->id()).toStdString();
            arriving = filter->outputPixelFormat();
        }
        EXPECT_EQ(arriving, output);
    }

    StackTestFactory factory;
};

} // namespace

namespace {

struct AddStep {
    F::ImageFilterId id;
};
struct ApplyEditedStep {};
struct RemoveStep {
    int row;
};
struct EditStep {
    int row;
};
using NegotiationStep = std::variant<AddStep, ApplyEditedStep, RemoveStep, EditStep>;

// Marks a case that never calls setUserFormats, so the chain is checked against -1 at both ends.
constexpr int kUnset = -2; // user formats never set: the stack keeps (-1, -1)

struct NegotiationCase {
    const char* name;
    int input;
    int output;
    std::vector<NegotiationStep> steps;
    // Expected describe() text after the last step.
    const char* chain;
    int editIndex;
    // Number of debug lines starting with "check if " logged during the last step only.
    int checkLinesOfLastStep; // -1: not checked
    // Number of stackChanged signals during the last step only.
    int stackChangesOfLastStep;
};

// Each case starts from a new stack, runs its steps and then checks the chain, edit index, checked
// row, counts for the last step and format links.
TEST_F(FilterStackTest, PixelFormatNegotiation)
{
    const AddStep level{F::LEVEL}, sharpen{F::SHARPEN}, deinterlace{F::DEINTERLACE}, frameInfo{F::FRAME_INFO},
        trim{F::TRIM};
    // Marks the currently edited filter applied, so a later addition or edit move keeps it in the
    // stack.
    const ApplyEditedStep apply;
    const std::vector<NegotiationCase> cases = {
        {"BGRA filter behind the decoder's conversion", 0, 28, {level}, "[] [c0>28 LEVEL:28] []", 1, 1, 1},
        {"YUV-only sharpen: the conversions around it merge and vanish", 0, 28, {sharpen}, "[] [SHARPEN:0] [c0>28]", 0, 1, 1},
        {"removing sharpen keeps the output conversion", 0, 28, {sharpen, RemoveStep{0}}, "[] [] [c0>28]", -1, 0, 1},
        {"sharpen after an applied levels filter: nothing adjacent to merge",
         0, 28, {level, apply, sharpen}, "[] [c0>28 LEVEL:28 c28>0 SHARPEN:0] [c0>28]", 3, 1, 1},
        {"an unapplied levels filter leaves when sharpen comes", 0, 28, {level, sharpen}, "[] [SHARPEN:0] [c0>28]", 0, 1, 2},
        {"BGRA frames need no conversion", 28, 28, {level, apply, frameInfo}, "[] [LEVEL:28] [FRAME_INFO:28]", 1, 1, 1},
        {"any-format filter at the end takes BGRA", 0, 28, {frameInfo}, "[] [c0>28] [FRAME_INFO:28]", 1, 1, 1},
        {"any-format pre-filter takes NV12 as it comes", 23, 28, {trim}, "[TRIM:23] [c23>28] []", 0, 1, 1},
        {"NV12 hardware frames: deinterlace converts to YUV and the conversions merge",
         23, 28, {deinterlace}, "[c23>0 DEINTERLACE:0] [c0>28] []", 1, 6, 1},
        {"NV12 hardware frames: sharpen", 23, 28, {sharpen}, "[] [c23>0 SHARPEN:0] [c0>28]", 1, 1, 1},
        {"NV12: removing the only pre-filter merges across the stage border",
         23, 28, {deinterlace, apply, level, apply, RemoveStep{1}}, "[c23>28@1] [LEVEL:28] []", 1, 0, 1},
        {"deinterlace on BGRA frames converts there and back", 28, 28, {deinterlace}, "[c28>0 DEINTERLACE:0] [c0>28] []", 1, 6, 1},
        {"formats not set yet negotiate with -1", kUnset, kUnset, {level}, "[] [c-1>28 LEVEL:28] [c28>-1]", 1, 1, 1},
        {"a merge that removes the edited conversion clears the edit index",
         0, 28, {level, apply, sharpen, apply, EditStep{2}, RemoveStep{1}}, "[] [SHARPEN:0] [c0>28]", -1, 0, 1},
        {"merges before the edited row lower the edit index",
         0, 28, {level, apply, sharpen, apply, RemoveStep{1}}, "[] [SHARPEN:0] [c0>28]", 0, 0, 1},
    };

    for (const NegotiationCase& c : cases) {
        SCOPED_TRACE(c.name);
        FilterStack stack;
        // Any inconsistency the model reports during the steps aborts the test at once.
        QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
        if (c.input != kUnset)
            stack.setUserFormats(c.input, c.output);
        QSignalSpy changes(&stack, &FilterStack::stackChanged);
        int checkLines = 0;
        for (const NegotiationStep& step : c.steps) {
            // The spy, the log capture and checkLines restart with each step, so the values
            // checked afterwards belong to the last step.
            changes.clear();
            LogCapture log;
            std::visit(
                [&](const auto& s) {
                    using S = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<S, AddStep>) {
                        EXPECT_TRUE(stack.addFilter(s.id)) << idName(s.id).toStdString();
                    } else if constexpr (std::is_same_v<S, ApplyEditedStep>) {
                        // Only valid right after an add, which leaves the new filter as the edited
                        // row.
                        stack.filterAtRow(stack.editIndex())->setIsApplied(true);
                    } else if constexpr (std::is_same_v<S, RemoveStep>) {
                        EXPECT_TRUE(stack.removeRows(s.row, 1));
                    } else {
                        stack.setEditIndex(s.row);
                    }
                },
                step);
            checkLines = 0;
            for (const auto& [type, text] : log.messages())
                checkLines += type == QtDebugMsg && text.startsWith(QStringLiteral("check if ")) ? 1 : 0;
        }
        EXPECT_EQ(describe(stack), QString::fromLatin1(c.chain));
        EXPECT_EQ(stack.editIndex(), c.editIndex);
        if (c.editIndex != -1) {
            // The edited row is the one shown checked.
            EXPECT_EQ(stack.index(c.editIndex).data(Qt::CheckStateRole), QVariant(int(Qt::Checked)));
        }
        if (c.checkLinesOfLastStep != -1) {
            EXPECT_EQ(checkLines, c.checkLinesOfLastStep);
        }
        EXPECT_EQ(changes.count(), c.stackChangesOfLastStep);
        const int input = c.input == kUnset ? -1 : c.input;
        const int output = c.output == kUnset ? -1 : c.output;
        expectConsistentFormats(stack, input, output);
        // Merging must leave no conversion that is unapplied or converts a format to itself.
        for (const auto& filter : stack.snapshot()) {
            if (filter->id() == F::COLOR_CONVERT) {
                EXPECT_TRUE(filter->isApplied());
                EXPECT_NE(filter->inputPixelFormat(), filter->outputPixelFormat());
            }
        }
    }
}

TEST_F(FilterStackTest, SignalSequenceOfEveryOperation)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    StackSignalLog log(stack);
    auto probe = std::make_shared<ProbeFilter>(F::EXPOSURE, F::FILTERING);

    // Formats 0 → 28 differ, so a conversion row appears at row 0.
    stack.setUserFormats(0, 28);
    EXPECT_EQ(log.take(), QStringList({"ins 0 0"}));

    ASSERT_TRUE(stack.addFilter(F::LEVEL));
    // The new filter is inserted, checked and made the edited row, then the stack reports its
    // change.
    EXPECT_EQ(log.take(), QStringList({"ins 1 1", "data 1 [10]", "edit 1", "stack"}));

    stack.filterAtRow(1)->setIsApplied(true);
    EXPECT_EQ(log.take(), QStringList({"data 1 [259]"}));

    ASSERT_TRUE(stack.addFilter(F::SHARPEN));
    // The applied levels filter loses its check mark, then sharpen arrives with a conversion on
    // each side (rows 2 to 4) and becomes the edited row 3.
    EXPECT_EQ(log.take(), QStringList({"data 1 [10]", "edit -1", "ins 2 2", "ins 3 3", "ins 4 4", "data 3 [10]", "edit 3",
                                       "stack"}));

    // The unapplied sharpen filter leaves first; its conversions merge into one that
    // converts nothing and goes too.
    ASSERT_TRUE(stack.addFilter(F::EXPOSURE));
    // Row numbers: sharpen at row 3 goes, the conversion at row 2 is rewritten in place, and the
    // conversions then at rows 3 and 2 go in turn, before exposure enters as row 2.
    EXPECT_EQ(log.take(), QStringList({"rem 3 3", "edit -1", "data 2 []", "rem 3 3", "rem 2 2", "stack", "edit -1",
                                       "ins 2 2", "data 2 [10]", "edit 2", "stack"}));

    // Selecting another row withdraws the unapplied exposure filter.
    EXPECT_TRUE(stack.setData(stack.index(1), QVariant(), Qt::CheckStateRole));
    // Checking row 1 ends the edit of row 2; being unapplied, it is removed before row 1 is
    // checked.
    EXPECT_EQ(log.take(), QStringList({"rem 2 2", "edit -1", "stack", "data 1 [10]", "edit 1"}));

    ASSERT_TRUE(stack.addFilter(probe));
    EXPECT_EQ(log.take(), QStringList({"data 1 [10]", "edit -1", "ins 2 2", "data 2 [10]", "edit 2", "stack"}));
    probe->level.setValue(7);
    // A parameter change of a filter in the stack is reported only as paramChanged.
    EXPECT_EQ(log.take(), QStringList({"param"}));

    // A count of 3 still removes just the row given.
    EXPECT_TRUE(stack.removeRows(2, 3));
    EXPECT_EQ(log.take(), QStringList({"rem 2 2", "edit -1", "stack"}));
    // A filter that left the stack no longer speaks for it, though a snapshot may still run it.
    probe->level.setValue(9);
    probe->setIsApplied(!probe->isApplied());
    EXPECT_EQ(log.take(), QStringList());

    // Reset removes every row, the automatic conversion included; a second reset on an empty stack
    // emits nothing.
    stack.reset();
    EXPECT_EQ(log.take(), QStringList({"begin reset", "reset", "stack"}));
    EXPECT_EQ(stack.rowCount(), 0);
    stack.reset();
    EXPECT_EQ(log.take(), QStringList());

    FilterStack::Filters filters = {std::shared_ptr<ImageFilter>(factory.create(F::LEVEL)),
                                    std::shared_ptr<ImageFilter>(factory.create(F::SHARPEN))};
    // The model reset covers every row the insertions put in: views hear of no single row
    // while it lasts.
    EXPECT_TRUE(stack.setFilters(filters));
    // Each filter added inside the reset still moves the edit index and reports stackChanged, and
    // the last one added (row 3) ends up edited.
    EXPECT_EQ(log.take(), QStringList({"begin reset", "edit 1", "stack", "edit -1", "edit 3", "stack", "reset", "stack"}));
    EXPECT_EQ(describe(stack), "[] [c0>28 LEVEL:28 c28>0 SHARPEN:0] [c0>28]");

    // Ending the edit of an applied filter only moves the check mark.
    stack.setEditIndex(-1);
    // Sharpen was applied by setFilters, so ending its edit leaves it in the stack.
    EXPECT_EQ(log.take(), QStringList({"data 3 [10]", "edit -1"}));
    stack.setEditIndex(-1);
    // Setting -1 again, or an index one past the last row, emits nothing.
    stack.setEditIndex(stack.rowCount());
    EXPECT_EQ(log.take(), QStringList());

    // Reset while an unapplied filter is edited: the edit ends first and removes it.
    ASSERT_TRUE(stack.addFilter(F::FRAME_INFO));
    // Discards the signals of the add; frame info becomes row 5, after the output conversion at
    // row 4.
    log.take();
    stack.reset();
    EXPECT_EQ(log.take(), QStringList({"rem 5 5", "edit -1", "stack", "edit -1", "begin reset", "reset", "stack"}));
}

// Adding a second UniqueInStack filter of the same id and stage refuses it and selects the one
// already in the stack instead.
TEST_F(FilterStackTest, UniqueFilterIsSelectedInsteadOfAddedTwice)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    stack.setUserFormats(28, 28);
    auto first = std::make_shared<ProbeFilter>(F::TRIM, F::PRE_FILTERING, F::UniqueInStack, QList<int>{-1});
    auto second = std::make_shared<ProbeFilter>(F::TRIM, F::PRE_FILTERING, F::UniqueInStack, QList<int>{-1});
    ASSERT_TRUE(stack.addFilter(first));
    first->setIsApplied(true);
    ASSERT_TRUE(stack.addFilter(F::LEVEL));
    stack.filterAtRow(1)->setIsApplied(true);
    ASSERT_EQ(stack.editIndex(), 1);

    QSignalSpy changes(&stack, &FilterStack::stackChanged);
    QSignalSpy edits(&stack, &FilterStack::editIndexChanged);
    // The duplicate is refused before it is offered; the existing one was offered once when it was
    // added.
    EXPECT_FALSE(stack.addFilter(second));
    EXPECT_EQ(second->offered, 0);
    EXPECT_EQ(first->offered, 1);
    EXPECT_EQ(stack.rowCount(), 2);
    EXPECT_EQ(stack.editIndex(), 0);
    EXPECT_EQ(edits.count(), 1);
    // One edit move and no stackChanged: the edit moves off levels, which is applied and stays.
    EXPECT_EQ(changes.count(), 0);

    // The program's trim filter is unique too; adding it by id selects the one in the stack.
    FilterStack programStack;
    // This stack has no user formats set.
    ASSERT_TRUE(programStack.addFilter(F::TRIM));
    programStack.filterAtRow(0)->setIsApplied(true);
    ASSERT_TRUE(programStack.addFilter(F::LEVEL));
    programStack.filterAtRow(programStack.editIndex())->setIsApplied(true);
    const int rows = programStack.rowCount();
    EXPECT_FALSE(programStack.addFilter(F::TRIM));
    EXPECT_EQ(programStack.rowCount(), rows);
    EXPECT_EQ(programStack.editIndex(), 0);

    // A unique filter of another stage's queue does not count.
    auto post = std::make_shared<ProbeFilter>(F::TRIM, F::POST_FILTERING, F::UniqueInStack, QList<int>{-1});
    EXPECT_TRUE(stack.addFilter(post));
}

TEST_F(FilterStackTest, RefusedFilterChangesNothing)
{
    FilterStack stack;
    stack.setUserFormats(28, 28);
    ASSERT_TRUE(stack.addFilter(F::LEVEL));
    auto refused = std::make_shared<ProbeFilter>(F::EXPOSURE, F::FILTERING);
    // onAddedToStack will answer false.
    refused->accept = false;
    QSignalSpy changes(&stack, &FilterStack::stackChanged);
    QSignalSpy edits(&stack, &FilterStack::editIndexChanged);
    EXPECT_FALSE(stack.addFilter(refused));
    EXPECT_EQ(refused->offered, 1);
    EXPECT_EQ(stack.rowCount(), 1);
    // The unapplied levels filter is still being edited: the refusal came before the edit ended.
    EXPECT_EQ(stack.editIndex(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(edits.count(), 0);

    LogCapture log;
    // An id the factory cannot make is refused with a warning naming the number.
    EXPECT_FALSE(stack.addFilter(F::ImageFilterId(42)));
    EXPECT_TRUE(log.contains(QtWarningMsg, "invalid filter id 42"));
    EXPECT_FALSE(stack.addFilter(std::shared_ptr<ImageFilter>()));
    EXPECT_EQ(stack.rowCount(), 1);
}

TEST_F(FilterStackTest, AddingACopyFromJson)
{
    FilterStack stack;
    stack.setUserFormats(28, 28);
    // The factory makes its own flip filter; the copy reads the JSON of one.
    const QJsonObject json = std::unique_ptr<ImageFilter>(factory.create(F::FLIP))->toJson();
    // With the third argument true the new filter enters already applied, as IsAppliedRole also
    // shows.
    EXPECT_TRUE(stack.addFilter(F::FLIP, json, true, -1));
    ASSERT_EQ(stack.rowCount(), 1);
    EXPECT_TRUE(stack.filterAtRow(0)->isApplied());
    EXPECT_EQ(stack.index(0).data(FilterStack::IsAppliedRole), QVariant(true));

    // JSON of another kind is refused and nothing enters.
    QSignalSpy changes(&stack, &FilterStack::stackChanged);
    // The flip JSON does not suit a levels filter, so nothing enters and no signal is emitted.
    EXPECT_FALSE(stack.addFilter(F::LEVEL, json, true, -1));
    EXPECT_EQ(stack.rowCount(), 1);
    EXPECT_EQ(changes.count(), 0);
    LogCapture log;
    EXPECT_FALSE(stack.addFilter(F::IMAGE_FILTER_ID_MAX, json, true, -1));
    // The warning names IMAGE_FILTER_ID_MAX by its number, 18.
    EXPECT_TRUE(log.contains(QtWarningMsg, "invalid filter id 18"));
}

TEST_F(FilterStackTest, RemovingRows)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    stack.setUserFormats(0, 28);
    for (F::ImageFilterId id : {F::LEVEL, F::EXPOSURE, F::TONE}) {
        ASSERT_TRUE(stack.addFilter(id));
        // Each filter is applied before the next add, so none is removed when the edit moves on.
        stack.filterAtRow(stack.editIndex())->setIsApplied(true);
    }
    // Input 0 needs one conversion before the three filters, which then work in 28 up to the
    // output.
    ASSERT_EQ(describe(stack), "[] [c0>28 LEVEL:28 EXPOSURE:28 TONE:28] []");

    // One row, whatever the count.
    QSignalSpy removed(&stack, &QAbstractItemModel::rowsRemoved);
    EXPECT_TRUE(stack.removeRows(1, 3));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(describe(stack), "[] [c0>28 EXPOSURE:28 TONE:28] []");
    EXPECT_EQ(stack.editIndex(), 2); // the tone filter, one row up

    {
        LogCapture log;
        // The automatic conversion cannot be removed; the attempt is only logged as a debug line.
        EXPECT_FALSE(stack.removeRows(0, 1)); // the automatic conversion
        EXPECT_TRUE(log.contains(QtDebugMsg, "remove filter COLOR_CONVERT at row 0"));
        // Row -1 is refused without the out-of-range warning, while row 3 (== rowCount) logs it.
        EXPECT_FALSE(stack.removeRows(-1, 1));
        EXPECT_FALSE(log.containsSubstring(QtWarningMsg, "OOB"));
        EXPECT_FALSE(stack.removeRows(stack.rowCount(), 1));
        EXPECT_TRUE(log.contains(QtWarningMsg, "filterAtRow index OOB 3"));
    }
    EXPECT_EQ(stack.rowCount(), 3);

    ProbeFilter stranger(F::LEVEL, F::FILTERING);
    EXPECT_FALSE(stack.removeFilter(&stranger));
    EXPECT_FALSE(stack.removeFilter(nullptr));
    // Row 0 is the conversion, which removeFilter refuses like removeRows.
    EXPECT_FALSE(stack.removeFilter(stack.filterAtRow(0).get()));
    EXPECT_TRUE(stack.removeFilter(stack.filterAtRow(1).get()));
    EXPECT_EQ(describe(stack), "[] [c0>28 TONE:28] []");
}

TEST_F(FilterStackTest, ResetAndUserFormats)
{
    FilterStack stack;
    // Reset on a stack that never had rows emits nothing at all.
    QSignalSpy changes(&stack, &FilterStack::stackChanged);
    QSignalSpy resets(&stack, &QAbstractItemModel::modelReset);
    stack.reset();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(resets.count(), 0);

    stack.setUserFormats(28, 28);
    // Equal user formats need no conversion, so the stack stays empty.
    EXPECT_EQ(stack.rowCount(), 0);
    ASSERT_TRUE(stack.addFilter(F::FRAME_INFO));
    stack.filterAtRow(0)->setIsApplied(true);
    EXPECT_EQ(describe(stack), "[] [] [FRAME_INFO:28]");
    changes.clear();
    stack.reset();
    EXPECT_EQ(stack.rowCount(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(stack.editIndex(), -1);

    QSignalSpy inserted(&stack, &QAbstractItemModel::rowsInserted);
    stack.setUserFormats(0, 28);
    // New formats add the conversion row without a stackChanged signal.
    EXPECT_EQ(describe(stack), "[] [c0>28] []");
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(stack.filterAtRow(0)->isApplied());
    EXPECT_EQ(stack.filterAtRow(0)->stage(), F::FILTERING);
    // The conversion is applied, works in the filtering stage, and is named after its two formats.
    EXPECT_EQ(stack.filterAtRow(0)->name(), QStringLiteral("yuv420p \u2192 bgra"));
}

// setFilters replaces the whole stack, the unapplied tone filter included, skips a filter that
// refuses, applies the rest and returns false to report the refusal.
TEST_F(FilterStackTest, SetFiltersKeepsWhatItCanAndReportsTheRest)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    stack.setUserFormats(0, 28);
    ASSERT_TRUE(stack.addFilter(F::TONE));

    auto refused = std::make_shared<ProbeFilter>(F::EXPOSURE, F::FILTERING);
    refused->accept = false;
    FilterStack::Filters filters = {std::shared_ptr<ImageFilter>(factory.create(F::LEVEL)), refused,
                                    std::shared_ptr<ImageFilter>(factory.create(F::FRAME_INFO))};
    EXPECT_FALSE(stack.setFilters(filters));
    EXPECT_EQ(describe(stack), "[] [c0>28 LEVEL:28] [FRAME_INFO:28]");
    EXPECT_TRUE(filters[0]->isApplied());
    EXPECT_TRUE(filters[2]->isApplied());
    // The last accepted filter, frame info at row 2, is the edited one.
    EXPECT_EQ(stack.editIndex(), 2);
    // The stack holds the caller's own shared pointer, not a copy.
    EXPECT_EQ(stack.filterAtRow(2), filters[2]);
}

TEST_F(FilterStackTest, MovingTheEditAwayFromAnUnappliedFilter)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    stack.setUserFormats(28, 28);
    for (F::ImageFilterId id : {F::LEVEL, F::EXPOSURE, F::TONE, F::RESIZE, F::ROTATE, F::CROP}) {
        ASSERT_TRUE(stack.addFilter(id));
        stack.filterAtRow(stack.editIndex())->setIsApplied(true);
    }
    const std::shared_ptr<ImageFilter> crop = stack.filterAtRow(5);
    // The tone filter at row 2 is made unapplied and edited again, so moving the edit elsewhere
    // removes it.
    stack.filterAtRow(2)->setIsApplied(false);
    stack.setEditIndex(2);
    ASSERT_EQ(stack.editIndex(), 2);

    QSignalSpy edits(&stack, &FilterStack::editIndexChanged);
    stack.setEditIndex(5);
    EXPECT_EQ(describe(stack), "[] [LEVEL:28 EXPOSURE:28 RESIZE:28 ROTATE:28 CROP:28] []");
    // Tone leaves before the move, so crop moves from row 5 to row 4 and the edit follows it.
    EXPECT_EQ(stack.editIndex(), 4);
    EXPECT_EQ(stack.filterAtRow(4), crop);
    ASSERT_EQ(edits.count(), 2);
    // The edit index first passes through -1 while the tone filter is removed.
    EXPECT_EQ(edits.at(0).at(0).toInt(), -1);
    EXPECT_EQ(edits.at(1).at(0).toInt(), 4);
    EXPECT_EQ(stack.index(4).data(Qt::CheckStateRole), QVariant(int(Qt::Checked)));
    EXPECT_EQ(stack.index(3).data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
}

TEST_F(FilterStackTest, RolesAndModelFace)
{
    FilterStack stack;
    QAbstractItemModelTester tester(&stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    stack.setUserFormats(0, 28);
    ASSERT_TRUE(stack.addFilter(F::LEVEL));

    const QModelIndex conversion = stack.index(0);
    const QModelIndex levels = stack.index(1);
    // Conversion rows show as unchecked (0) and the edited row as checked (2); FilterRole and
    // internalPointer both hold the raw filter pointer.
    EXPECT_EQ(conversion.data().toString(), "Color Convert");
    EXPECT_EQ(levels.data().toString(), "Levels");
    EXPECT_EQ(conversion.data(Qt::CheckStateRole), QVariant(0));
    EXPECT_EQ(levels.data(Qt::CheckStateRole), QVariant(2));
    EXPECT_EQ(levels.data(FilterStack::FilterRole).value<ImageFilter*>(), stack.filterAtRow(1).get());
    EXPECT_EQ(levels.internalPointer(), stack.filterAtRow(1).get());
    const QVariant id = levels.data(FilterStack::FilterIdRole);
    // FilterIdRole keeps the enum's own meta-type rather than a plain int.
    EXPECT_EQ(id.metaType(), QMetaType::fromType<F::ImageFilterId>());
    EXPECT_EQ(id.value<F::ImageFilterId>(), F::LEVEL);
    EXPECT_EQ(conversion.data(FilterStack::IsUserFilterRole), QVariant(false));
    EXPECT_EQ(levels.data(FilterStack::IsUserFilterRole), QVariant(true));
    EXPECT_EQ(conversion.data(FilterStack::IsAppliedRole), QVariant(true));
    EXPECT_EQ(levels.data(FilterStack::IsAppliedRole), QVariant(false));
    // EditRole and role 260 have no data, and the model has no header.
    EXPECT_FALSE(levels.data(Qt::EditRole).isValid());
    EXPECT_FALSE(levels.data(260).isValid());
    EXPECT_FALSE(stack.headerData(0, Qt::Horizontal).isValid());
    EXPECT_TRUE(QMetaType::fromName("ImageFilter*").isValid());
    // A row has no children: the model is a flat list.
    EXPECT_EQ(stack.rowCount(levels), 0);
    EXPECT_EQ(stack.indexOf(stack.filterAtRow(1).get()), 1);
    EXPECT_EQ(stack.indexOf(nullptr), -1);
    EXPECT_EQ(stack.filterAtRow(-1), nullptr);

    // Role 10 selects the row, whatever the value; other roles write nothing.
    EXPECT_FALSE(stack.setData(conversion, 2, Qt::DisplayRole));
    EXPECT_EQ(stack.editIndex(), 1);
    // Levels is applied first, so moving the edit keeps it.
    stack.filterAtRow(1)->setIsApplied(true);
    // Even the conversion row can become the edited row.
    EXPECT_TRUE(stack.setData(conversion, QStringLiteral("anything"), Qt::CheckStateRole));
    EXPECT_EQ(stack.editIndex(), 0);

    LogCapture log;
    FilterStack other;
    EXPECT_FALSE(other.data(QModelIndex()).isValid());
    EXPECT_FALSE(stack.setData(QModelIndex(), 2, Qt::CheckStateRole));
    // other has no rows, so other.index(0) is invalid just like QModelIndex().
    EXPECT_FALSE(stack.data(other.index(0)).isValid());
    // Each of the three invalid-index calls logs the same warning.
    EXPECT_EQ(log.count(QtWarningMsg, "filter is OOB false -1"), 3);
    EXPECT_EQ(stack.editIndex(), 0);
}

// snapshot() returns the filters in stage order (pre, filtering, post), whatever order they were
// added in; the trim filter, unapplied and still edited, is included.
TEST_F(FilterStackTest, SnapshotRunsInStageOrder)
{
    FilterStack stack;
    stack.setUserFormats(28, 28);
    ASSERT_TRUE(stack.addFilter(F::FRAME_INFO));
    stack.filterAtRow(stack.editIndex())->setIsApplied(true);
    ASSERT_TRUE(stack.addFilter(F::LEVEL));
    stack.filterAtRow(stack.editIndex())->setIsApplied(true);
    ASSERT_TRUE(stack.addFilter(F::TRIM));

    const FilterStack::Filters chain = stack.snapshot();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0]->id(), F::TRIM);
    EXPECT_EQ(chain[1]->id(), F::LEVEL);
    EXPECT_EQ(chain[2]->id(), F::FRAME_INFO);

    // A snapshot keeps its filters alive after the stack lets them go.
    std::weak_ptr<ImageFilter> trim = chain[0];
    stack.reset();
    EXPECT_FALSE(trim.expired());
}

} // namespace
