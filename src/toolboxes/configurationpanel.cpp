/*
 * Builds two check boxes, each bound both ways to one setting of the context. Toggling a box calls
 * the context's setter, and the context's change signal moves the box back through follow. Because
 * follow only touches a box whose state differs, a round trip stops after one step.
 */
#include "toolboxes/configurationpanel.h"

#include "context/mainctx.h"

#include <QCheckBox>

class ConfigurationPanelPrivate
{
public:
    ConfigurationPanel* q = nullptr;
    MainCtx* mainctx = nullptr;
    QCheckBox* hardwareAcceleration = nullptr;
    QCheckBox* hardwareEncoding = nullptr;
};

namespace configurationpanel {

// The box follows the context only when it shows something else, so a change never echoes
// back into the setter.
void follow(QCheckBox* box, bool value)
{
    if (box->isChecked() != value)
        box->setChecked(value);
}

} // namespace configurationpanel

ConfigurationPanel::ConfigurationPanel(gsl::not_null<MainCtx*> mainctx, QWidget* parent)
    : ToolBox(parent)
    , d(std::make_unique<ConfigurationPanelPrivate>())
{
    d->q = this;
    d->mainctx = mainctx;

    d->hardwareAcceleration = new QCheckBox(tr("Enable hardware acceleration"), this);
    // The box takes the context's current value before its toggled signal is connected, so this
    // setChecked never reaches the setter.
    d->hardwareAcceleration->setChecked(mainctx->hardwareAccelerationEnabled());
    addRow(tr("Playback"), d->hardwareAcceleration);
    connect(d->hardwareAcceleration, &QCheckBox::toggled, mainctx.get(), &MainCtx::setHardwareAccelerationEnabled);
    // The box is the connection's context object, so the connection ends when the box is
    // destroyed. An echoed value equal to the box's state changes nothing and emits no toggled.
    connect(mainctx.get(), &MainCtx::hardwareAccelerationEnabledChanged, d->hardwareAcceleration,
            [box = d->hardwareAcceleration](bool value) { configurationpanel::follow(box, value); });

    d->hardwareEncoding = new QCheckBox(tr("Enable hardware encoding"), this);
    d->hardwareEncoding->setChecked(mainctx->hardwareEncodingEnabled());
    addRow(tr("Export"), d->hardwareEncoding);
    connect(d->hardwareEncoding, &QCheckBox::toggled, mainctx.get(), &MainCtx::setHardwareEncodingEnabled);
    // Same guard as for acceleration: a value the box already shows leaves it untouched.
    connect(mainctx.get(), &MainCtx::hardwareEncodingEnabledChanged, d->hardwareEncoding,
            [box = d->hardwareEncoding](bool value) { configurationpanel::follow(box, value); });
}

ConfigurationPanel::~ConfigurationPanel() = default;
