/*
 * The editor that binds the wheel-point tool on the view, the four coordinate edits, the position
 * box and the key-point model to the frame the filter showed last. refresh reads the filter's
 * position and loads that frame's key point into the tool and the edits. Edits typed by hand and
 * points placed on the picture both go back through commit, which writes all four edits as the
 * loaded frame's key point. The guards frontGuard, rearGuard and spinGuard stop each write from
 * echoing back through the signals it fires. Model changes resync the box and force a reload, so
 * key points written anywhere show up here.
 */
#include "wheelpoint/wheelpointtoolbox.h"

#include "context/mainctx.h"
#include "context/wheelpointfilter.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"
#include "player/player.h"
#include "view/renderer.h"
#include "wheelpoint/keypointspinbox.h"
#include "wheelpoint/wheelpointtool.h"
#include "wheelpoint/wheelpointtoolbox_p.h"
#include "widgets/hboxbase.h"
#include "widgets/lineeditwidth.h"
#include "widgets/styleclasses.h"

#include <QDoubleValidator>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace wheelpointtoolbox_detail {

// Style class put on an edit whose text is not a finite number; refresh takes it off all four.
const QString Danger = QStringLiteral("danger");

// Reads one coordinate. Only a finite number counts: "inf" and "nan" convert, but a key point
// holding them would poison every distance computed from it.
bool parseCoordinateEdit(QLineEdit* edit, bool markInvalid, double& output)
{
    // With a null edit, ok stays false; on any failure output is left as it was.
    bool ok = false;
    double value = 0;
    if (edit)
        value = edit->text().toDouble(&ok);
    ok = ok && std::isfinite(value);
    if (ok)
        output = value;
    // With markInvalid false the class is left as it is, so only commit's read sets or clears it.
    if (markInvalid && edit)
        setClass(edit, Danger, !ok);
    return ok;
}

void setCoordinateText(QLineEdit* edit, double value)
{
    // commit reads this text back, so a point that comes from the picture is stored at two
    // decimals: 123.456 is kept as 123.46.
    if (edit)
        edit->setText(QString::number(value, 'f', 2));
}

QToolButton* smallButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    addClass(button, QStringLiteral("toolboxToolBtn"));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(16, 32);
    return button;
}

QIcon themeIcon(const QString& name)
{
    QIcon icon;
    // Normal and Disabled states each take a file from their own theme folder, so the trash button
    // disabled by refresh shows the disabled art.
    icon.addFile(QStringLiteral(":/theme-icons/primary/") + name, QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":/theme-icons/disabled/") + name, QSize(), QIcon::Disabled);
    return icon;
}

QLineEdit* coordinateEdit(QWidget* parent, const QString& placeholder)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(60);
    fitLineEditWidth(edit, 4, 0);
    edit->setPlaceholderText(placeholder);
    auto* validator = new QDoubleValidator(edit);
    // The text is read with QString::toDouble, which is C.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// One wheel's row: its x and y edits and its pick button.
HBoxBase* makePointRow(WheelPointToolbox* toolbox, WheelPointToolboxPrivate* d, QPointer<QLineEdit>& xEdit,
                       QPointer<QLineEdit>& yEdit, QPointer<QToolButton>& pickButton, WheelPointTool::Wheel wheel,
                       const QString& iconPath)
{
    auto* row = new HBoxBase;
    row->setSpacing(4);
    xEdit = coordinateEdit(toolbox, WheelPointToolbox::tr("x"));
    yEdit = coordinateEdit(toolbox, WheelPointToolbox::tr("y"));
    pickButton = smallButton(toolbox);
    pickButton->setCheckable(true);
    pickButton->setIcon(QIcon(iconPath));
    row->addWidget(xEdit);
    row->addWidget(yEdit);
    row->addWidget(pickButton);
    row->addStretch(1);
    // setPickButtons blocks signals, so checking this button silently unchecks the other one; the
    // tool is then switched straight to this wheel.
    QObject::connect(pickButton, &QToolButton::toggled, toolbox, [d, wheel](bool checked) {
        if (checked) {
            d->setPickButtons(wheel);
            if (d->tool)
                d->tool->setPicking(wheel);
        } else {
            d->setPickButtons(std::nullopt);
            if (d->tool)
                d->tool->stopPicking();
        }
    });
    return row;
}

// The slider shows tenths; in single precision, as the parameter holds it, 4.7 is 47.
int sliderPosition(float size)
{
    const float tenths = size * 10.0f;
    // Also catches NaN, which fails every comparison. Worked: NaN or 0.2 gives 5, 4.7 gives 47,
    // and 20 is clamped to 150, the slider's range.
    if (!(tenths >= 5.0f))
        return 5;
    return tenths <= 150.0f ? int(tenths) : 150;
}

} // namespace wheelpointtoolbox_detail

using namespace wheelpointtoolbox_detail;

// The model is taken from the filter's model parameter once, here.
WheelPointToolboxPrivate::WheelPointToolboxPrivate(WheelPointToolbox* q, gsl::not_null<WheelPointFilter*> filter,
                                                   gsl::not_null<Renderer*> renderer)
    : q(q)
    , filter(filter.get())
    , renderer(renderer.get())
    , model(filter->modelParameter()->value())
{
}

WheelPointToolboxPrivate::~WheelPointToolboxPrivate() = default;

void WheelPointToolboxPrivate::setCurrentFrame(qlonglong frame)
{
    // Signals only on a real change, so syncSpinBox runs once per new frame.
    if (m_currentFrame == frame)
        return;
    m_currentFrame = frame;
    emit currentFrameChanged(frame);
}

void WheelPointToolboxPrivate::refresh(bool force)
{
    if (!filter)
        return;
    // Frame and time of one picture, read under one lock.
    const WheelPointFilter::Position position = filter->position();
    // Same frame and not forced: only the time is refreshed, and the tool, the edits, the marks
    // and any pick in progress stay as they are.
    if (!force && position.frameNumber == m_currentFrame) {
        m_currentTime = position.time;
        return;
    }
    // Both guards are held to the end, so the signals fired by the tool setters and setText below
    // find them taken and commit nothing. If either is already held, nothing is done. Worked: a
    // commit inserts a row, rowsInserted forces a refresh, and that refresh stops here.
    const ParamLoopGuard front = frontGuard.enter();
    if (!front)
        return;
    const ParamLoopGuard rear = rearGuard.enter();
    if (!rear)
        return;

    const std::optional<KeyPoint> kp = model->keyPointAt(position.frameNumber);
    hasKeyPoint = kp.has_value();
    if (tool) {
        if (kp) {
            tool->setImageFrontPoint(QPointF(kp->frontX, kp->frontY));
            tool->setFrontPointSet(true);
            tool->setImageRearPoint(QPointF(kp->rearX, kp->rearY));
            tool->setRearPointSet(true);
        } else {
            // No key point on this frame: both markers are hidden, the edits are emptied and,
            // below, the trash button is disabled.
            tool->setFrontPointSet(false);
            tool->setRearPointSet(false);
        }
        // The pick buttons are unchecked below; the tool must not go on picking behind them.
        if (tool->isPicking())
            tool->stopPicking();
    }
    if (kp) {
        setCoordinateText(frontXEdit, kp->frontX);
        setCoordinateText(frontYEdit, kp->frontY);
        setCoordinateText(rearXEdit, kp->rearX);
        setCoordinateText(rearYEdit, kp->rearY);
    } else {
        for (QLineEdit* edit : {frontXEdit.data(), frontYEdit.data(), rearXEdit.data(), rearYEdit.data()})
            if (edit)
                edit->clear();
    }
    // Marks are cleared even when a key point was loaded, so each frame starts unflagged.
    for (QLineEdit* edit : {frontXEdit.data(), frontYEdit.data(), rearXEdit.data(), rearYEdit.data()})
        if (edit)
            removeClass(edit, Danger);
    setPickButtons(std::nullopt);
    if (removeButton)
        removeButton->setEnabled(hasKeyPoint);
    // Frame and time are stored last and together. setCurrentFrame then signals, and the spin box
    // follows.
    m_currentTime = position.time;
    setCurrentFrame(position.frameNumber);
}

void WheelPointToolboxPrivate::commit()
{
    // One empty or bad edit stops the write, so a key point needs all four numbers. Worked: typing
    // only the front pair on a new frame marks both rear edits.
    const std::optional<Coordinates> r = readEdits(true);
    if (!r)
        return;
    // Before the first picture there is no frame to write on.
    if (m_currentFrame < 0)
        return;
    // The time is the one read with m_currentFrame, not the filter's time now.
    model->setKeyPoint(KeyPoint{m_currentFrame, m_currentTime, r->frontX, r->frontY, r->rearX, r->rearY});
    hasKeyPoint = true;
    if (removeButton)
        removeButton->setEnabled(true);
    // Writing a key point sets the filter applied.
    if (filter)
        filter->setIsApplied(true);
}

std::optional<WheelPointToolboxPrivate::Coordinates> WheelPointToolboxPrivate::readEdits(bool markInvalid)
{
    Coordinates c;
    // Every edit is read, so that each one that fails is marked.
    const bool frontX = parseCoordinateEdit(frontXEdit, markInvalid, c.frontX);
    const bool frontY = parseCoordinateEdit(frontYEdit, markInvalid, c.frontY);
    const bool rearX = parseCoordinateEdit(rearXEdit, markInvalid, c.rearX);
    const bool rearY = parseCoordinateEdit(rearYEdit, markInvalid, c.rearY);
    if (frontX && frontY && rearX && rearY)
        return c;
    return std::nullopt;
}

void WheelPointToolboxPrivate::setPickButtons(std::optional<WheelPointTool::Wheel> wheel)
{
    // wheel nullopt unchecks both buttons. The blocker keeps toggled from reaching makePointRow's
    // handler, which would start or stop the tool's pick again.
    const struct {
        QToolButton* button;
        WheelPointTool::Wheel wheel;
    } buttons[] = {{frontPickButton.data(), WheelPointTool::Front}, {rearPickButton.data(), WheelPointTool::Rear}};
    for (const auto& b : buttons) {
        if (!b.button)
            continue;
        const QSignalBlocker block(b.button);
        b.button->setChecked(wheel == b.wheel);
    }
}

void WheelPointToolboxPrivate::onFrontEdited()
{
    // Held while refresh loads or while a picture point is written into the edits, so those text
    // changes do not come back here. While this guard is held, the tool's imageFrontPointChanged
    // handler returns, leaving the text being typed untouched.
    const ParamLoopGuard guard = frontGuard.enter();
    if (!guard)
        return;
    double x = 0;
    double y = 0;
    // Both coordinates are needed to move the marker; until then nothing changes and nothing is
    // marked.
    if (!parseCoordinateEdit(frontXEdit, false, x) || !parseCoordinateEdit(frontYEdit, false, y))
        return;
    if (tool) {
        tool->setImageFrontPoint(QPointF(x, y));
        tool->setFrontPointSet(true);
    }
    // commit reads all four edits, so an empty rear pair is marked and blocks the write.
    commit();
}

void WheelPointToolboxPrivate::onRearEdited()
{
    const ParamLoopGuard guard = rearGuard.enter();
    if (!guard)
        return;
    double x = 0;
    double y = 0;
    if (!parseCoordinateEdit(rearXEdit, false, x) || !parseCoordinateEdit(rearYEdit, false, y))
        return;
    if (tool) {
        tool->setImageRearPoint(QPointF(x, y));
        tool->setRearPointSet(true);
    }
    commit();
}

void WheelPointToolboxPrivate::removeKeyPoint()
{
    // The loaded frame's, whose points are on screen, not a newer frame's still on its way.
    if (m_currentFrame >= 0)
        model->removeKeyPoint(m_currentFrame);
    refresh(false);
}

void WheelPointToolboxPrivate::syncSpinBox()
{
    // spinGuard is a child of the spin box, so it can go with it.
    if (!spinBox || !spinGuard)
        return;
    const ParamLoopGuard guard = spinGuard->enter();
    if (!guard)
        return;
    // Worked: 5 rows give 3 and 4 rows give 2.
    spinBox->setKeyCount((model->rowCount() + 1) / 2);
    const std::optional<KeyPointIndex> at = model->indexAtOrBefore(m_currentFrame);
    // Only an exact match selects an index. Between key points the box gets -1, the bottom of its
    // range, shown as the blank special text. The guard keeps the box's handler from seeking.
    spinBox->setIndex(at && at->exact ? at->index : -1);
}

WheelPointToolbox::WheelPointToolbox(gsl::not_null<WheelPointFilter*> filter, gsl::not_null<Renderer*> renderer,
                                     std::shared_ptr<MainCtx> mainCtx, QWidget* parent)
    : ImageFilterEditor(filter.get(), parent)
    , d(std::make_unique<WheelPointToolboxPrivate>(this, filter, renderer))
{
    WheelPointToolboxPrivate* p = d.get();
    WheelPointSpeedModel* model = p->model.get();

    // Parented to the toolbox and deleted by hand in the destructor, after it is taken off the
    // view.
    auto* tool = new WheelPointTool(this);
    p->tool = tool;
    p->installedTool.reset(renderer, tool);
    connect(renderer.get(), &Renderer::contentSizeChanged, tool, &WheelPointTool::onContentSizeChanged);

    FilterParameterFloatRange* markerSize = filter->markerSizeParameter();
    // The tool follows the parameter whoever sets it, the slider included.
    connect(markerSize, &FilterParameterFloatRange::valueChanged, tool,
            [tool, markerSize] { tool->setMarkerSize(markerSize->value()); });
    tool->setMarkerSize(markerSize->value());

    // The position row.
    auto* position = new HBoxBase;
    position->setSpacing(8);
    auto* spin = new KeyPointSpinBox(p, this);
    p->spinBox = spin;
    spin->setFixedWidth(110);
    spin->setAlignment(Qt::AlignCenter);
    spin->setSpecialValueText(tr(" "));
    spin->validator().setTop(-1);
    spin->setReadOnly(true);
    auto* spinGuard = new ParamLoopCtx(spin);
    p->spinGuard = spinGuard;
    // One reference to the context, shared by the connections of the box and of "+".
    const auto player = [ctx = std::make_shared<const std::shared_ptr<MainCtx>>(std::move(mainCtx))]() -> Player* {
        return *ctx ? (*ctx)->player() : nullptr;
    };
    connect(spin, &KeyPointSpinBox::valueChanged, this, [p, spinGuard, player](int i) {
        const ParamLoopGuard guard = spinGuard->enter();
        // Only a change made by the user seeks: syncSpinBox holds the guard. A frame outside int
        // range is skipped, since seekFrame takes an int.
        if (!guard || i < 0 || i >= p->model->keyPointCount())
            return;
        const int64_t frame = p->model->keyPoints().at(i).frame;
        Player* target = player();
        if (target && frame >= 0 && frame <= std::numeric_limits<int>::max())
            target->seekFrame(int(frame), Player::PRECISE);
    });
    // Moves the box each time a new frame is loaded.
    connect(p, &WheelPointToolboxPrivate::currentFrameChanged, spin, [p] { p->syncSpinBox(); });
    // Emitted on the display thread: queued, since the toolbox lives on the GUI thread.
    connect(filter.get(), &WheelPointFilter::frameNumberChanged, this, [p] { p->refresh(false); });
    // Keeps the key-point count in the box in step with the model.
    connect(model, &QAbstractItemModel::rowsInserted, this, [p] { p->syncSpinBox(); });
    connect(model, &QAbstractItemModel::modelReset, this, [p] { p->syncSpinBox(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [p] { p->syncSpinBox(); });
    // Before the first refresh m_currentFrame is -1, so the box starts with no index.
    p->syncSpinBox();

    auto* next = smallButton(this);
    next->setIcon(themeIcon(QStringLiteral("ic_holvik_plus_16_regular.svg")));
    p->nextFrameButton = next;
    auto* remove = smallButton(this);
    remove->setIcon(themeIcon(QStringLiteral("ic_holvik_trash_16_regular.svg")));
    p->removeButton = remove;
    // Only advances the player; this frame's key point is loaded by the frameNumberChanged refresh
    // that follows.
    connect(next, &QToolButton::clicked, this, [player] {
        if (Player* target = player())
            target->nextFrame();
    });
    connect(remove, &QToolButton::clicked, this, [p] { p->removeKeyPoint(); });
    position->addWidget(spin);
    position->addWidget(next);
    position->addWidget(remove);
    position->addStretch(1);
    addRow(tr("Position"), position);

    addRow(tr("Rear (x,y)"), makePointRow(this, p, p->rearXEdit, p->rearYEdit, p->rearPickButton, WheelPointTool::Rear,
                                          QStringLiteral(":/icons/ic_holvik_crosshair_white_20_regular.svg")));
    addRow(tr("Front (x,y)"), makePointRow(this, p, p->frontXEdit, p->frontYEdit, p->frontPickButton, WheelPointTool::Front,
                                           QStringLiteral(":/icons/ic_holvik_crosshair_red_20_regular.svg")));

    // Each keystroke tries to commit; nothing is written until all four edits parse.
    connect(p->frontXEdit, &QLineEdit::textChanged, this, [p] { p->onFrontEdited(); });
    connect(p->frontYEdit, &QLineEdit::textChanged, this, [p] { p->onFrontEdited(); });
    connect(p->rearXEdit, &QLineEdit::textChanged, this, [p] { p->onRearEdited(); });
    connect(p->rearYEdit, &QLineEdit::textChanged, this, [p] { p->onRearEdited(); });

    // A point placed or dragged on the picture.
    connect(tool, &WheelPointTool::imageFrontPointChanged, this, [p](const QPointF& point) {
        const ParamLoopGuard guard = p->frontGuard.enter();
        if (!guard)
            return;
        // The textChanged this fires reaches onFrontEdited while the guard is held, so commit runs
        // once, below.
        setCoordinateText(p->frontXEdit, point.x());
        setCoordinateText(p->frontYEdit, point.y());
        // A point that has landed unchecks both pick buttons, without running their toggled
        // handler.
        p->setPickButtons(std::nullopt);
        p->commit();
    });
    connect(tool, &WheelPointTool::imageRearPointChanged, this, [p](const QPointF& point) {
        const ParamLoopGuard guard = p->rearGuard.enter();
        if (!guard)
            return;
        setCoordinateText(p->rearXEdit, point.x());
        setCoordinateText(p->rearYEdit, point.y());
        p->setPickButtons(std::nullopt);
        p->commit();
    });

    auto* slider = new QSlider(Qt::Horizontal, this);
    p->markerSlider = slider;
    slider->setRange(5, 150);
    slider->setValue(sliderPosition(markerSize->value()));
    // slider to parameter to tool: 47 sets 4.7, and the parameter's valueChanged then resizes the
    // markers.
    connect(slider, &QSlider::valueChanged, tool, [param = QPointer<FilterParameterFloatRange>(markerSize)](int v) {
        if (param)
            param->setValue(float(v / 10.0));
    });
    addRow(tr("Marker Size"), slider);

    // Key points written elsewhere (the Speed page, Reset, a session) reload the frame's.
    connect(model, &QAbstractItemModel::rowsInserted, this, [p] { p->refresh(true); });
    connect(model, &QAbstractItemModel::modelReset, this, [p] { p->refresh(true); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [p] { p->refresh(true); });
    // m_currentFrame is still -1, so any real frame is loaded in full.
    p->refresh(false);
}

WheelPointToolbox::~WheelPointToolbox()
{
    // The panel makes the next editor before it deletes this one: a tool installed since
    // then is that editor's and stays.
    d->installedTool.remove();
    // The handlers reach the private part, which goes before the base classes disconnect
    // them; nothing outside may call them from here on.
    if (d->model)
        d->model->disconnect(this);
    if (d->filter)
        d->filter->disconnect(this);
    // The QPointer is null if the tool is already gone, and then nothing is deleted.
    delete d->tool.data();
}
