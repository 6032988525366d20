/*
 * Builds the wheel-point speed page: the units choice, the wheel-base entry, the export button and
 * the speed table. The table shows the shared WheelPointSpeedModel through a proxy that dashes
 * out, colours and explains derived cells. Delegates format numbers, edit times in seconds and
 * turn two columns into icon buttons. The private object owns the widgets and the model pointer,
 * and keeps the entry and unit buttons in step with the model behind a loop guard. setModel swaps
 * the source, rewires the model's signals and loads its current values into the controls.
 */
#include "wheelpoint/wheelpointspeedview.h"

#include "analysis/csvexporter.h"
#include "base/samefile.h"
#include "filters/wheelpointspeedmodel.h"
#include "wheelpoint/speedcellmath.h"
#include "widgets/hzseparator.h"
#include "widgets/labelbody.h"
#include "widgets/labelheader.h"
#include "widgets/lineeditwidth.h"
#include "widgets/paramloopctx.h"
#include "widgets/styleclasses.h"
#include "widgets/ui.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QColor>
#include <QDir>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <chrono>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

using std::chrono::milliseconds;

namespace {

// Accent for the highlighted columns, grey for interval rows and hover, and a dark fill for a
// pressed button.
const QColor kAccent(206, 245, 58);
const QColor kGrey(130, 130, 130);
const QColor kPressed(56, 56, 56);
// The style sheet's "danger" colour.
const QColor kDangerColour(220, 53, 69);
// What a derived cell shows when its number could not be computed.
const QString kNoNumber = QStringLiteral("\u2013");

// Style class set on the reference entry while its value is missing, unreadable or not above zero.
const QString kDanger = QStringLiteral("danger");

bool isDuration(const QVariant& value)
{
    // Matches a value stored as milliseconds, or any type Qt can convert to milliseconds.
    const QMetaType type = QMetaType::fromType<milliseconds>();
    return value.metaType() == type || QMetaType::canConvert(value.metaType(), type);
}

// A finite number in the given locale or, failing that, in the C form the page writes itself.
template <typename T>
std::optional<T> parseNumber(const QString& text, const QLocale& locale)
{
    const auto read = [&text](const QLocale& l, bool* ok) {
        if constexpr (std::is_same_v<T, float>)
            return l.toFloat(text, ok);
        else
            return l.toDouble(text, ok);
    };
    bool ok = false;
    T value = read(locale, &ok);
    if (!ok)
        value = read(QLocale::c(), &ok);
    // QLocale accepts texts such as infinity and NaN as numbers. They are refused here, so callers
    // treat them like unreadable text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Colours: the hourly speed, the acceleration and the position stand out; interval rows are
// grey, and the delete column stays uncoloured.
//
// A derived cell whose number could not be computed (no wheel base, one time on both marks,
// marks in the wrong order) shows a dash and says why in its tooltip; the model's own value
// stays for the file export. A leg whose marks stand off one line is flagged in red, with a
// "!" in its position cell.
class WheelPointSpeedViewProxyModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The derived-cell checks run first and can override text, tooltip and colour. Anything they
    // leave unanswered falls through to the column colours, then to the source model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QIdentityProxyModel::data(index, role);
        const std::optional<Check> check = checkCell(index);
        if (check) {
            switch (role) {
            case Qt::DisplayRole:
                // Only leg distance, speed and acceleration cells can be missing. A position cell
                // never is, so it is the one that can show "!".
                if (check->missing)
                    return kNoNumber;
                if (index.column() == WheelPointSpeedModel::POS && check->offLine)
                    return QStringLiteral("!");
                break;
            case Qt::ToolTipRole:
                if (!check->reasons.isEmpty())
                    return check->reasons.join(QLatin1Char('\n'));
                break;
            case Qt::ForegroundRole:
                // Red returns before the column switch, so it overrides even the accent columns.
                if (check->offLine)
                    return kDangerColour;
                break;
            default: break;
            }
        }
        if (role == Qt::ForegroundRole) {
            switch (index.column()) {
            case WheelPointSpeedModel::POS:
            case WheelPointSpeedModel::SPEED_MPH_PKH:
            case WheelPointSpeedModel::ACCEL_G: return kAccent;
            // An empty variant leaves the delete column in the view's default colour.
            case WheelPointSpeedModel::DELETE_ROW: return {};
            default:
                // Odd rows are the interval rows between key points.
                if (index.row() % 2 == 1)
                    return kGrey;
                break;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    struct Check {
        bool missing = false;
        bool offLine = false;
        QStringList reasons;
    };

    // None reaches the generic text when the maths found no fault but the model's own value is not
    // a finite number.
    static QString reason(speedcellmath::Missing missing)
    {
        switch (missing) {
        case speedcellmath::Missing::None: break;
        case speedcellmath::Missing::NoWheelBase:
            return WheelPointSpeedView::tr("No wheel base: enter the reference measurement");
        case speedcellmath::Missing::SameTime: return WheelPointSpeedView::tr("Both marks carry the same time");
        case speedcellmath::Missing::WrongOrder:
            return WheelPointSpeedView::tr("The points are in the wrong order along the line of travel");
        case speedcellmath::Missing::SamePlace:
            return WheelPointSpeedView::tr("Two marks fall on the same place along the line of travel");
        }
        return WheelPointSpeedView::tr("These marks give no number");
    }

    // Key point i as the model shows it in row 2i.
    KeyPoint keyPoint(int i) const
    {
        const QAbstractItemModel* m = sourceModel();
        // Reads the display values of row 2i. An invalid value becomes 0 or 0 ms, since QVariant
        // converts an empty value to zero.
        const auto at = [&](int column) { return m->index(2 * i, column).data(Qt::DisplayRole); };
        KeyPoint point;
        point.time = at(WheelPointSpeedModel::TIME).value<milliseconds>();
        point.rearX = at(WheelPointSpeedModel::WHEEL_REAR_X).toDouble();
        point.rearY = at(WheelPointSpeedModel::WHEEL_REAR_Y).toDouble();
        point.frontX = at(WheelPointSpeedModel::WHEEL_FRONT_X).toDouble();
        point.frontY = at(WheelPointSpeedModel::WHEEL_FRONT_Y).toDouble();
        return point;
    }

    QString offLineReason(const KeyPoint& a, const KeyPoint& b) const
    {
        // One decimal: an offset of 3.46 px reads as 3.5 px.
        return WheelPointSpeedView::tr("The marks stand off one line by up to %1 px: this distance is not reliable")
            .arg(speedcellmath::offLine(a, b), 0, 'f', 1);
    }

    // What the page says of a derived cell beyond the model's number; none for other cells.
    std::optional<Check> checkCell(const QModelIndex& index) const
    {
        // Only a WheelPointSpeedModel source gets checks. Any other source is shown with the
        // column colours alone.
        const auto* model = qobject_cast<const WheelPointSpeedModel*>(sourceModel());
        if (!model)
            return std::nullopt;
        const int row = index.row();
        const int column = index.column();
        const double wheelBase = model->wheelBase();
        Check check;
        // Odd row 2i+1 is the leg from key point i to i+1, so row 3 compares key points 1 and 2.
        if (row % 2 == 1) {
            const bool pos = column == WheelPointSpeedModel::POS;
            const bool distance = column == WheelPointSpeedModel::LEG_DIST_FT_M;
            const bool speed = column == WheelPointSpeedModel::SPEED_FTPS_MPS || column == WheelPointSpeedModel::SPEED_MPH_PKH;
            // On a leg row only the position, leg distance and two speed columns are checked.
            if (!pos && !distance && !speed)
                return std::nullopt;
            const KeyPoint a = keyPoint(row / 2);
            const KeyPoint b = keyPoint(row / 2 + 1);
            check.offLine = speedcellmath::standsOffLine(a, b);
            if (check.offLine)
                check.reasons << offLineReason(a, b);
            // A position cell carries only the off-line flag. Distance and speed cells also ask
            // whether their number can exist.
            if (!pos) {
                const speedcellmath::Missing missing =
                    distance ? speedcellmath::legDistance(a, b, wheelBase) : speedcellmath::legSpeed(a, b, wheelBase);
                // A leg the maths accepts is still dashed when the model's value is not a finite
                // number.
                check.missing = missing != speedcellmath::Missing::None || !isFiniteNumber(QIdentityProxyModel::data(index, Qt::DisplayRole));
                if (check.missing)
                    check.reasons.prepend(reason(missing));
            }
            return check;
        }
        // n key points take 2n-1 rows, so 5 rows give 3 key points.
        const int points = (model->rowCount() + 1) / 2;
        const int i = row / 2;
        // Acceleration needs a neighbour on each side, so the first and last key points and all
        // non-acceleration columns are left unchecked.
        if (column != WheelPointSpeedModel::ACCEL_G || i <= 0 || i >= points - 1)
            return std::nullopt;
        const KeyPoint before = keyPoint(i - 1);
        const KeyPoint at = keyPoint(i);
        const KeyPoint after = keyPoint(i + 1);
        const speedcellmath::Missing missing = speedcellmath::acceleration(before, at, after, wheelBase);
        check.missing = missing != speedcellmath::Missing::None || !isFiniteNumber(QIdentityProxyModel::data(index, Qt::DisplayRole));
        if (check.missing)
            check.reasons << reason(missing);
        // Both legs around the point are tested, so the tooltip may list two off-line reasons.
        for (const auto& [a, b] : {std::pair(before, at), std::pair(at, after)}) {
            if (speedcellmath::standsOffLine(a, b)) {
                check.offLine = true;
                check.reasons << offLineReason(a, b);
            }
        }
        return check;
    }

    static bool isFiniteNumber(const QVariant& value)
    {
        // A value that does not convert to double, such as an empty variant, counts as not finite.
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number);
    }
};

// Numbers with a fixed count of decimals, times in seconds, and a time editor that takes
// seconds and stores whole milliseconds.
class WheelPointSpeedViewDelegate : public QStyledItemDelegate
{
public:
    // decimals is the digit count for float and double cells: this page uses 1 for most columns
    // and 2 for acceleration.
    WheelPointSpeedViewDelegate(int decimals, QObject* parent)
        : QStyledItemDelegate(parent)
        , decimals(decimals)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Cells that do not hold a time get the default editor.
        if (!isDuration(index.data(Qt::EditRole)))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new QLineEdit(parent);
        // Seconds from 0 to 1e9 with at most three decimals, that is whole milliseconds, read in
        // the editor's locale.
        auto* validator = new QDoubleValidator(0, 1000000000, 3, editor);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(editor->locale());
        editor->setValidator(validator);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !isDuration(value)) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        // Example: 1500 ms opens as 1.500 in a locale with a dot decimal point.
        line->setText(line->locale().toString(double(value.value<milliseconds>().count()) / 1000.0, 'f', 3));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !isDuration(index.data(Qt::EditRole))) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // The editor's locale first, then the C form. Non-finite text comes back empty and leaves
        // the model untouched.
        const std::optional<double> seconds = parseNumber<double>(line->text(), line->locale());
        // Beyond 2^53 ms a double no longer holds whole milliseconds.
        if (!seconds || std::abs(*seconds) * 1000.0 > 9007199254740992.0)
            return;
        // Nearest whole millisecond, halves to even: 1.001 s is 1000.9999… ms before rounding.
        const auto ms = milliseconds(int64_t(std::nearbyint(*seconds * 1000.0)));
        // An entry that could not be read or is too large returned above without reaching the
        // model.
        model->setData(index, QVariant::fromValue(ms), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The editor covers the cell exactly.
        editor->setGeometry(option.rect);
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // With 1 decimal, 12.345 shows as 12.3.
        const int type = value.metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Float)
            return locale.toString(value.toDouble(), 'f', decimals);
        // Times show in seconds with three decimals, the same text the editor opens with.
        if (isDuration(value))
            return locale.toString(double(value.value<milliseconds>().count()) / 1000.0, 'f', 3);
        return QStyledItemDelegate::displayText(value, locale);
    }

    const int decimals;
};

// An icon button in every key-point cell of its column: a press marks the cell, a release
// in the same cell clicks it. Interval rows are blank and inert.
class ButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ButtonDelegate(const QString& iconFile, QObject* parent)
        : QStyledItemDelegate(parent)
    {
        // Only the normal, off image is given. QIcon derives the disabled look that paint asks
        // for.
        buttonIcon.addFile(QStringLiteral("icons:/gray100/%1").arg(iconFile), QSize(), QIcon::Normal, QIcon::Off);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Interval rows stay blank: this delegate paints nothing there, not even a background.
        if (index.row() % 2 == 1)
            return;
        painter->save();
        // The pressed fill wins over the hover fill.
        if (pressedIndex.isValid() && pressedIndex == index)
            painter->fillRect(option.rect, kPressed);
        else if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, kGrey);
        // A 16 px icon centred in the 28 px cell that sizeHint asks for.
        QRect iconRect(0, 0, 16, 16);
        iconRect.moveCenter(option.rect.center());
        const QIcon::Mode mode = option.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        buttonIcon.paint(painter, iconRect, Qt::AlignCenter, mode, QIcon::Off);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {28, 28}; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        Q_UNUSED(model);
        // Interval rows and anything but a left-button press or release are passed back to the
        // view.
        if (index.row() % 2 == 1)
            return false;
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // A persistent index, so the mark follows its cell if rows are inserted or removed
            // before the release.
            pressedIndex = index;
            repaint(option);
            return true;
        }
        // A click needs the press and release on one cell, with the release inside its rectangle.
        // Any release clears the mark either way.
        const bool same = pressedIndex.isValid() && pressedIndex == index;
        pressedIndex = QPersistentModelIndex();
        repaint(option);
        if (same && option.rect.contains(mouse->position().toPoint())) {
            // Sends the row; the page turns it into the key point's frame.
            emit clicked(index.row());
            return true;
        }
        return false;
    }

    // A release that reaches no button cell (over another cell, or off the table) still ends
    // the press.
    void releaseElsewhere(QAbstractItemView* view)
    {
        if (!pressedIndex.isValid())
            return;
        pressedIndex = QPersistentModelIndex();
        view->viewport()->update();
    }
    // Lets the page's event filter tell which delegate owns the press under a release.
    bool isPressed(const QModelIndex& index) const { return pressedIndex.isValid() && pressedIndex == index; }

signals:
    void clicked(int row);

private:
    static void repaint(const QStyleOptionViewItem& option)
    {
        // The whole viewport is repainted since the option names no single cell. The const_cast is
        // needed because the option only carries a const widget.
        if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            const_cast<QAbstractItemView*>(view)->viewport()->update();
        else if (option.widget)
            const_cast<QWidget*>(option.widget)->update();
    }

    QIcon buttonIcon;
    QPersistentModelIndex pressedIndex;
};

// Holds the page's widgets, the proxy and the model. Its handlers keep the settings row in step
// with the model and end stray button presses.
class WheelPointSpeedViewPrivate : public QObject
{
    Q_OBJECT

public:
    explicit WheelPointSpeedViewPrivate(WheelPointSpeedView* page)
        : q(page)
    {
    }

    void onUseMetricsChanged(bool metric)
    {
        if (unitsGroup) {
            // Button ids are 0 for imperial and 1 for metric, as the constructor adds them. A
            // button already checked is left alone.
            QAbstractButton* button = unitsGroup->button(metric ? 1 : 0);
            if (button && !button->isChecked())
                button->setChecked(true);
        }
        if (unitLabel)
            unitLabel->setText(metric ? WheelPointSpeedView::tr("m") : WheelPointSpeedView::tr("ft"));
    }

    void onWheelBaseChanged(float wheelBase)
    {
        if (!referenceEdit)
            return;
        // While onReferenceEdited holds the guard, the wheelBaseChanged it triggers stops here and
        // leaves the typed text as it is.
        const ParamLoopGuard guard = loopCtx.enter();
        if (!guard)
            return;
        // NaN means no wheel base: the entry is emptied and marked.
        if (std::isnan(wheelBase)) {
            referenceEdit->clear();
            addClass(referenceEdit, kDanger);
            return;
        }
        // A base of zero or less is shown but marked.
        setClass(referenceEdit, kDanger, wheelBase <= 0);
        // Two decimals, so 1.234 shows as 1.23. setText emits textChanged, and onReferenceEdited
        // then finds the guard held and does not write the rounded value back.
        referenceEdit->setText(QString::number(double(wheelBase), 'f', 2));
    }

    void onReferenceEdited(const QString& text)
    {
        if (!model)
            return;
        const ParamLoopGuard guard = loopCtx.enter();
        if (!guard)
            return;
        // An emptied entry is only marked; the model keeps its last wheel base.
        if (text.isEmpty()) {
            addClass(referenceEdit, kDanger);
            return;
        }
        // Read in the page's locale, falling back to the C form the page writes itself.
        const std::optional<float> value = parseNumber<float>(text, q->locale());
        if (!value) {
            addClass(referenceEdit, kDanger);
            return;
        }
        model->setWheelBase(*value);
        removeClass(referenceEdit, kDanger);
    }

    // The table hands a release to a button delegate only over the cell it was pressed in.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each button delegate whose pressed cell is not under the release drops its mark. The
        // delegate pressed over this very cell is left for its editorEvent.
        if (table && watched == table->viewport() && event->type() == QEvent::MouseButtonRelease) {
            const QModelIndex at = table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            for (ButtonDelegate* buttons : {editButtons, deleteButtons})
                if (buttons && !buttons->isPressed(at))
                    buttons->releaseElsewhere(table);
        }
        // The event is never consumed, so the table still handles the release.
        return QObject::eventFilter(watched, event);
    }

    int frameOfRow(int row) const
    {
        // The FRAME column of the clicked key-point row, read through the display role.
        return model->data(model->index(row, WheelPointSpeedModel::FRAME), Qt::DisplayRole).toInt();
    }

    void exportCsv()
    {
        // An empty path is taken as a cancelled dialog and writes nothing.
        const QString path = askSaveFileName(runner, WheelPointSpeedView::tr("CSV files (*.csv)"), QStringLiteral("csv"),
                                             QStringLiteral("cross-ratio-speed.csv"), mediaPath);
        if (!path.isEmpty())
            exportToFile(path);
    }

    void exportToFile(const QString& path)
    {
        if (!model)
            return;
        const QString title = WheelPointSpeedView::tr("Export");
        // The media file itself is never overwritten; a warning is shown instead.
        if (isSameFile(path, mediaPath)) {
            emit q->userWarning(mediaFileRefusal(path), title);
            return;
        }
        QList<int> columns;
        // The edit and delete columns hold only buttons and are left out of the file.
        for (int column = 0; column < model->columnCount(); ++column)
            if (column != WheelPointSpeedModel::MODIFY_ROW && column != WheelPointSpeedModel::DELETE_ROW)
                columns << column;
        CSVExporter exporter;
        // The exporter reads the source model, not the proxy, so dashes and "!" markers never
        // reach the file. A failure is reported with the exporter's own error text.
        if (!exporter.exportModel(model.get(), path, columns))
            emit q->userWarning(WheelPointSpeedView::tr("The speed table could not be written to %1: %2")
                                    .arg(QDir::toNativeSeparators(path), exporter.errorString()),
                                title);
    }

    WheelPointSpeedView* const q;
    // Its source is the raw pointer that model holds, so model must outlive that use.
    WheelPointSpeedViewProxyModel proxy;
    // Shared ownership keeps the shown model alive for as long as the page holds it.
    std::shared_ptr<WheelPointSpeedModel> model;
    QTableView* table = nullptr;
    QButtonGroup* unitsGroup = nullptr;
    QLineEdit* referenceEdit = nullptr;
    // Guard shared by the wheel-base handlers, breaking the loop between the entry and the model.
    ParamLoopCtx loopCtx{nullptr};
    QLabel* unitLabel = nullptr;
    ButtonDelegate* editButtons = nullptr;
    ButtonDelegate* deleteButtons = nullptr;
    QString mediaPath;
    // Used by exportCsv to ask for the export file name.
    WheelPointSpeedView::DialogRunner runner;
};

// Builds the layout first, then wires the entry, the unit buttons and the table. The model arrives
// later through setModel, so every handler checks for one.
WheelPointSpeedView::WheelPointSpeedView(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<WheelPointSpeedViewPrivate>(this))
{
    UI<QWidget> root{nullptr, nullptr, this};
    root.vlayout([&](UI<QWidget>& page) {
        page.layout->setSpacing(0);
        page.vbox([&](UI<QWidget>& top) {
            top.layout->setContentsMargins(24, 24, 24, 24);
            top.hbox([&](UI<QWidget>& row) {
                row.vbox([&](UI<QWidget>& settings) {
                    settings.add<LabelHeader>({}, tr("Units"));
                    settings.hbox([&](UI<QWidget>& units) {
                        units.layout->setSpacing(24);
                        // Gives the radio buttons exclusive ids, which onUseMetricsChanged and the
                        // idClicked handler rely on.
                        d->unitsGroup = new QButtonGroup(units.widget);
                        d->unitsGroup->setExclusive(true);
                        auto* imperial = units.add<QRadioButton>({}, tr("Imperial"));
                        // Imperial starts checked to match the "ft" label, until a model reports
                        // its units.
                        imperial->setChecked(true);
                        auto* metric = units.add<QRadioButton>({}, tr("Metric"));
                        units.layout->addStretch(1);
                        d->unitsGroup->addButton(imperial, 0);
                        d->unitsGroup->addButton(metric, 1);
                    });
                    // Makes the gap before the next header 24 px in total, taking off the spacing
                    // the layout already adds.
                    settings.layout->addSpacing(24 - settings.layout->spacing());
                    settings.add<LabelHeader>({}, tr("Reference Measurement"));
                    settings.hbox([&](UI<QWidget>& reference) {
                        reference.layout->setSpacing(8);
                        d->referenceEdit = reference.add<QLineEdit>({});
                        d->referenceEdit->setObjectName(QStringLiteral("referenceEdit"));
                        d->unitLabel = reference.add<LabelBody>({}, tr("ft"));
                        d->unitLabel->setObjectName(QStringLiteral("unitLabel"));
                        reference.layout->addStretch(1);
                    });
                });
                row.layout->addStretch(0);
                row.vbox([&](UI<QWidget>& actions) {
                    auto* exportButton = actions.add<QPushButton>({}, tr("Export"));
                    exportButton->setObjectName(QStringLiteral("exportButton"));
                    connect(exportButton, &QPushButton::clicked, this, [this] { d->exportCsv(); });
                    actions.layout->addStretch(1);
                });
            });
        });
        page.add<HzSeparator>({});
        QWidget* bottom = page.vbox([&](UI<QWidget>& tableColumn) {
            tableColumn.layout->setContentsMargins(24, 24, 6, 48);
            tableColumn.layout->setSpacing(12);
            d->table = tableColumn.add<QTableView>({});
            d->table->setObjectName(QStringLiteral("speedTable"));
            tableColumn.layout->setStretchFactor(d->table, 1);
        });
        page.layout->setStretchFactor(bottom, 1);
    });

    QLineEdit* entry = d->referenceEdit;
    // Accepts 0 to 1000 with up to five decimals in the C form, the same form onWheelBaseChanged
    // writes.
    auto* validator = new QDoubleValidator(0, 1000, 5, entry);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    entry->setValidator(validator);
    // Starts empty and marked, as no wheel base is known yet.
    entry->clear();
    addClass(entry, kDanger);
    fitLineEditWidth(entry, 0, 46);
    connect(entry, &QLineEdit::textChanged, this, [this](const QString& text) { d->onReferenceEdited(text); });
    // idClicked fires on user clicks, not on setChecked, so loading the units from the model does
    // not write back to it.
    connect(d->unitsGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (d->model)
            d->model->setUseMetrics(id == 1);
    });

    QTableView* table = d->table;
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The default delegate shows one decimal. Acceleration gets its own delegate with two, and the
    // two button columns get icon delegates.
    table->setItemDelegate(new WheelPointSpeedViewDelegate(1, table));
    d->editButtons = new ButtonDelegate(QStringLiteral("ic_holvik_edit_20_regular.svg"), table);
    d->deleteButtons = new ButtonDelegate(QStringLiteral("ic_holvik_trash_16_regular.svg"), table);
    table->setItemDelegateForColumn(WheelPointSpeedModel::MODIFY_ROW, d->editButtons);
    table->setItemDelegateForColumn(WheelPointSpeedModel::DELETE_ROW, d->deleteButtons);
    table->setItemDelegateForColumn(WheelPointSpeedModel::ACCEL_G, new WheelPointSpeedViewDelegate(2, table));
    // Edit asks the page's owner to go to the key point's frame; delete removes the key point in
    // the model directly.
    connect(d->editButtons, &ButtonDelegate::clicked, this, [this](int row) {
        if (d->model)
            emit editPointRequested(d->frameOfRow(row));
    });
    connect(d->deleteButtons, &ButtonDelegate::clicked, this, [this](int row) {
        if (d->model)
            d->model->removeKeyPoint(d->frameOfRow(row));
    });
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->hide();
    // Mouse tracking and hover on the viewport give the button cells the State_MouseOver their
    // hover fill needs.
    table->setMouseTracking(true);
    table->viewport()->setMouseTracking(true);
    table->viewport()->setAttribute(Qt::WA_Hover);
    // The private object sees viewport releases so it can end presses that the button delegates
    // never receive.
    table->viewport()->installEventFilter(d.get());
}

WheelPointSpeedView::~WheelPointSpeedView() = default;

std::shared_ptr<WheelPointSpeedModel> WheelPointSpeedView::model() const
{
    return d->model;
}

void WheelPointSpeedView::setModel(std::shared_ptr<WheelPointSpeedModel> newModel)
{
    // The same model needs no rewiring and emits nothing.
    if (newModel == d->model)
        return;
    // Drops every connection from the old model to this page.
    if (d->model)
        disconnect(d->model.get(), nullptr, this, nullptr);
    // The proxy switches source while d->model still holds the old model, so the old model is
    // alive while the proxy detaches from it.
    d->proxy.setSourceModel(newModel.get());
    d->model = std::move(newModel);
    // Without a model the table gets no model at all, not an empty proxy.
    QAbstractItemModel* shown = d->model ? &d->proxy : nullptr;
    if (d->table && d->table->model() != shown) {
        // The view makes a selection model for every model it is given and keeps the old one.
        QItemSelectionModel* oldSelection = d->table->selectionModel();
        d->table->setModel(shown);
        // Deleted only after setModel, so the view never points at a freed selection model.
        delete oldSelection;
    }
    if (d->model) {
        WheelPointSpeedModel* model = d->model.get();
        connect(model, &WheelPointSpeedModel::useMetricsChanged, this, [this](bool metric) { d->onUseMetricsChanged(metric); });
        connect(model, &WheelPointSpeedModel::wheelBaseChanged, this, [this](float base) { d->onWheelBaseChanged(base); });
        // The controls take the new model's current values at once, not only on its next change.
        d->onUseMetricsChanged(model->useMetrics());
        d->onWheelBaseChanged(model->wheelBase());
    }
    // Emitted for a null model too.
    emit modelChanged(d->model);
}

void WheelPointSpeedView::setMediaPath(const QString& path)
{
    // Kept for the save dialog and for refusing an export onto the media file.
    d->mediaPath = path;
}

void WheelPointSpeedView::setDialogRunner(DialogRunner runner)
{
    d->runner = std::move(runner);
}

#include "wheelpointspeedview.moc"
