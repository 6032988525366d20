#include "editors/rotatefiltereditor.h"

#include "editors/editmodehold.h"
#include "editors/paramwidgets.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "view/installedtool.h"
#include "view/renderer.h"
#include "view/rotatetool.h"
#include "widgets/ui.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <cmath>
#include <optional>

class RotateFilterEditorPrivate
{
public:
    // Either may go first: the stack drops an unapplied filter, the player page its view.
    QPointer<RotateFilter> filter;
    QPointer<Renderer> renderer;
    // Goes before the tool, a Qt child of the editor, is deleted.
    InstalledTool installedTool;
    // Keeps the edit mode on while a newer editor of the filter stands when this one goes.
    std::optional<EditModeHold> editHold;
};

RotateFilterEditor::RotateFilterEditor(RotateFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , d(std::make_unique<RotateFilterEditorPrivate>())
{
    d->filter = filter;
    d->renderer = renderer;
    RotateFilterAngleParameter* angle = filter->angleParam();
    auto* tool = new RotateTool(this);
    d->installedTool.reset(renderer, tool);
    angle->setEdit(true);
    d->editHold.emplace(angle, [angle] { angle->setEdit(false); });
    tool->setAngle(angle->value());

    if (renderer) {
        connect(renderer, &Renderer::contentSizeChanged, tool, &RotateTool::onContentSizeChanged);
        connect(tool, &RotateTool::showGridChanged, renderer, [renderer] { renderer->update(); });
    }
    // No guard: both setters emit only on a change, so the round trip through the float ends
    // once the tool holds the float's value. NaN counts as a change on both sides, so it is
    // stopped here.
    connect(tool, &RotateTool::angleChanged, angle, [angle](double a) {
        const float value = static_cast<float>(a);
        if (std::isnan(value) && std::isnan(angle->value()))
            return;
        angle->setValue(value);
    });
    connect(angle, &RotateFilterAngleParameter::valueChanged, tool, [tool](float v) {
        tool->setAngle(v);
        tool->setShowGrid(true);
    });
    connect(filter, &ImageFilter::isAppliedChanged, tool, [tool](bool applied) { tool->setShowGrid(!applied); });

    contentForm()->addRow(makeRotateEditor(angle, renderer));
}

RotateFilterEditor::~RotateFilterEditor()
{
    d->installedTool.remove();
    d->editHold.reset();
}

QWidget* makeRotateEditor(RotateFilterAngleParameter* angle, Renderer* renderer)
{
    struct Preset {
        const char* text;
        float angle;
    };
    static constexpr Preset presets[] = {
        {QT_TRANSLATE_NOOP("RotateFilterAngleParameter", "None"), 0.0f},
        {QT_TRANSLATE_NOOP("RotateFilterAngleParameter", "180°"), 180.0f},
        {QT_TRANSLATE_NOOP("RotateFilterAngleParameter", "90° L"), 90.0f},
        {QT_TRANSLATE_NOOP("RotateFilterAngleParameter", "90° R"), -90.0f},
    };
    UI<QWidget> root;
    return root.vbox([&](UI<QWidget>& column) {
        column.hbox([&](UI<QWidget>& row) {
            row.layout->setSpacing(24);
            auto* group = new QButtonGroup(row.widget);
            group->setExclusive(true);
            for (const Preset& preset : presets) {
                auto* button = new QRadioButton(QCoreApplication::translate("RotateFilterAngleParameter", preset.text),
                                                row.widget);
                row.layout->addWidget(button);
                group->addButton(button);
                const float value = preset.angle;
                QObject::connect(button, &QRadioButton::clicked, angle, [angle, value](bool checked) {
                    if (checked)
                        angle->setValue(value);
                });
                QObject::connect(angle, &RotateFilterAngleParameter::valueChanged, button,
                                 [button] { button->setChecked(false); });
            }
        });
        column.layout->addSpacing(18);
        QWidget* editor = makeEditor(angle, renderer, 52);
        column.layout->addWidget(editor);
        if (auto* edit = editor->findChild<QLineEdit*>())
            edit->setFixedWidth(65);
    });
}
